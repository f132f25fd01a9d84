#pragma once
// The one crossing of text between the program and Qt. The program keeps the
// books' text as CP932 bytes and its literals as UTF-8 source text; widgets
// take and give QString. Every caption, message and typed text passes here,
// so that a character CP932 cannot hold is refused at the widget's edge.

#include <string_view>

#include <QString>

#include "platform/os/cp932.h"

namespace platform {

// CP932 text for a widget. Invalid CP932 bytes raise ECp932ConversionError.
QString ToQString(const Cp932String& text);

// A widget's text for the program. A character CP932 cannot hold (typed or
// pasted) raises ECp932ConversionError; nothing is replaced.
Cp932String FromQString(const QString& text);

// A caption written as a UTF-8 literal in the source, checked to be text the
// program could also store (CP932), for a widget.
QString CaptionText(std::string_view utf8);

}  // namespace platform
