#pragma once
// Whether the program can keep books in a folder: a data folder the program
// cannot write fails only later, at the first voucher written, with a
// message that no longer says why. Asked before a folder is taken.

#include <optional>
#include <string>

namespace app {

// Why `folder` (an operating-system path) cannot be written, as the end of
// a sentence naming it ("は読み取り専用です" …), or nothing when it can. A
// folder is read-only when nobody may write it (its mode has no write bit,
// which even the administrator's programs respect), when a file cannot be
// made in it, or when a table file in it is marked read-only.
std::optional<std::string> FolderWriteRefusal(const std::string& folder);

}  // namespace app
