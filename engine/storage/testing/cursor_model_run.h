#pragma once
// One cursor driven by a string of bytes against a model of the records it
// must show: appends, modifies and deletes, every move and read, index
// switches, ranges, key searches, bookmarks, a filter, transactions (and an
// append rolled back and read after), a second cursor to be moved onto, and
// close and reopen. After every step the
// model says what the cursor must report; the first difference ends the run.
// Shared by the cursor's libFuzzer target and its model test (no test
// framework here).

#include <cstddef>
#include <cstdint>
#include <string>

namespace kura {
class TDataDirectory;
}

namespace kura::testing {

// Runs the steps the bytes describe on a fresh table "cursormodel" of the
// directory; returns the first difference from the model described in words,
// or an empty text when the cursor did everything the model said.
std::string RunCursorModel(TDataDirectory* directory, const std::uint8_t* data, std::size_t size);

}  // namespace kura::testing
