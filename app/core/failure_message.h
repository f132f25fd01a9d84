#pragma once
// What a failure means to the person at the desk. The engine and the value
// conversions speak English ("Kura Engine Error # 10051 …", "'15' is not a
// valid integer value"): that text never reaches a box. It is turned into a
// Japanese sentence that says what happened and what to do, and the
// failure's own words go behind the box's 詳細 button and into the message
// log of the program folder, for the maker's support to read.

#include <exception>
#include <optional>
#include <string>

#include "platform/os/cp932.h"
#include "platform/ui/message_box.h"

namespace app {

struct TFailureMessage {
  // What happened and what to do (UTF-8 Japanese).
  std::string Cause;
  // The failure's own text when it is not the user's language (UTF-8 or
  // the engine's CP932 bytes); empty when the cause is that text itself.
  std::string Details;
};

// The failure told for the user: engine errors by their code (a damaged
// table file names the table and 破損ファイルの修復, a folder that cannot be
// written names the folder, a disk without room says so, a journal kept
// aside says the data is intact),
// conversion texts by the value that did not read, other English texts as a
// general failure; a text already in Japanese is its own cause.
TFailureMessage DescribeFailure(const std::exception& error);
TFailureMessage DescribeFailure(std::exception_ptr error);

// A failure while reading the books of `source` (UTF-8), a folder other
// than the one in use (a department's exchange folder, another year's data
// folder): a damaged table there is told as that folder's, followed by
// `remedy` (UTF-8: what the user can do about that folder), since the
// repair of the main menu mends only the folder in use. Other failures as
// DescribeFailure.
TFailureMessage DescribeSourceFailure(const std::exception& error, const std::string& source,
                                      const std::string& remedy);

// A failure while writing the books of `folder` (an operating-system
// path): when the folder cannot be written, that is the cause, whatever
// the failure's own words (a table opened read-only refuses an edit as the
// data layer's "読み取り専用のデータセット…", which names no folder).
TFailureMessage DescribeWriteFailure(const std::exception& error, const std::string& folder);

// The warning for a data folder whose books cannot be written, found
// before the first write fails: the folder, why and what to do, as a write
// failure says it; nothing when the folder can be written.
std::optional<std::string> FolderWriteWarning(const std::string& folder);

// True for the system's errors of a disk without room (ENOSPC, and EDQUOT
// of a user's quota spent).
bool IsDiskFull(int os_error);
// The cause told for a disk without room under `folder` (UTF-8; "" names
// no folder): what happened and what to do.
std::string DiskFullCause(const std::string& folder);

// True when `text` reads as English (Latin letters and no Japanese, or
// three words of Latin letters in a row): text a bookkeeper is never shown.
bool IsForeignText(const std::string& text);

// The box's text: `lead` (the screen's own message, may be empty), then the
// cause on a new line.
platform::Cp932String FailureText(const platform::Cp932String& lead, const TFailureMessage& failure);

// The details as the box's CP932 text.
platform::Cp932String FailureDetails(const TFailureMessage& failure);

// Shows the failure in a box of `type` with OK: `lead` then the cause, the
// failure's own text behind 詳細.
void ShowFailure(const std::exception& error, const platform::Cp932String& lead = {},
                 platform::TMsgDlgType type = platform::TMsgDlgType::mtError);
void ShowFailure(const TFailureMessage& failure, const platform::Cp932String& lead = {},
                 platform::TMsgDlgType type = platform::TMsgDlgType::mtError);

}  // namespace app
