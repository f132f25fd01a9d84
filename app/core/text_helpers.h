#pragma once
// Small helpers on CP932 text for the input controls: a search that respects
// character boundaries, trimming of half-width and full-width blanks, removal
// or blanking of double-byte characters, and reduction to a plain number.

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// 1-based position in `text` of the first occurrence of `sub` that starts and
// ends on the same byte types (single, lead, trail) as `sub`'s first and last
// byte, so that a match never starts on a trail byte or ends on a lead byte;
// 0 when there is none or either text is empty.
int DbcsPos(const Cp932String& sub, const Cp932String& text);

// Removes half-width " " and full-width "　" blanks. Empty `sides` trims both
// ends; otherwise "L" or "l" in `sides` trims the start, "R" or "r" the end.
Cp932String TrimSpaces(const Cp932String& text, std::string_view sides = {});

// Removes every half-width " " and full-width "　" blank, wherever it stands.
Cp932String RemoveSpaces(const Cp932String& text);

// The short form of an account name made of a main part, "／" and a detail
// part: as many half-width blanks as the name holds, then as many full-width
// blanks, then at most 100 bytes of what follows the first "／" (cut on a
// character boundary). A name without "／" comes back unchanged.
Cp932String ShortAccountName(const Cp932String& name);

// Drops every double-byte character and keeps the single bytes.
Cp932String RemoveDoubleByteChars(const Cp932String& text);
// Replaces every double-byte character by two half-width blanks, so that the
// length in bytes stays.
Cp932String BlankDoubleByteChars(const Cp932String& text);

// Removes every occurrence of `sub` that DbcsPos would accept.
Cp932String DeleteAll(const Cp932String& sub, const Cp932String& text);

// A whole number as typed (blanks around allowed, full-width digits too), or nothing.
std::optional<long long> WholeNumberText(const Cp932String& text);

// Reduces a text to a plain number: a leading "-" when the text holds one
// anywhere, then its digits and its first "."; "0" when nothing is left.
// "-1,234.5.6" gives "-1234.56".
Cp932String NumericText(const Cp932String& text);

// The byte-level search behind DbcsPos: the 0-based offset of the first
// accepted match of `sub` at or after `from`, or npos. Byte types are those
// of the whole `text`.
std::size_t DbcsFind(std::string_view sub, std::string_view text, std::size_t from = 0);

}  // namespace app
