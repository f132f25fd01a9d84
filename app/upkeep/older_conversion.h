#pragma once
// What both converters of older generations share: the refusal of a data
// folder that already holds vouchers, the question, the run with the busy
// cursor, and the closing message.

#include <string>

#include "app/upkeep/older_books.h"

class QWidget;

namespace app {

// True when the data folder's `denpyou1` holds no line; otherwise shows
// the refusal and returns false.
bool DataFolderIsNew();

// A folder field's text (UTF-8) with a final separator ('/' or '\')
// trimmed; the root stays.
std::string TrimmedFolder(const std::string& text);

// Asks `question` (UTF-8, with `details` below it when not empty); then
// writes `books` under the busy cursor and shows the closing message, which
// names `generation` ("V9" or "W9") and every template that could not be
// converted. False when the user did not say Yes.
bool RunOlderConversion(const TOlderBooks& books, const std::string& question, const std::string& details,
                        const std::string& generation);

}  // namespace app
