#pragma once
// The fiscal year's data folder as the program folder records it: a CP932
// text (`HeadM.PathName1`, `PathRec.データパス名`) with '/' or '\' between
// folders, relative to the program folder unless it starts with '/', and
// the operating-system folder it names. A data folder is one that holds the
// table `head`; its `Head.PassWord` names the product that owns it.

#include <cstddef>
#include <string>

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// The longest path `HeadM.PathName1` and `PathRec.データパス名` hold, in
// CP932 bytes with the final separator.
inline constexpr std::size_t kMaxDataPathBytes = 100;

// `path` ending in a separator: '/' is added unless it ends in a single-byte
// '/' or '\' (the second byte of a double-byte character is no separator).
Cp932String WithFinalPathSeparator(const Cp932String& path);

// `path` as an absolute CP932 path, under `program_dir` (an operating-system
// path with a final '/') when it is relative; empty when it cannot be named.
Cp932String AbsoluteDataPath(const Cp932String& path, const std::string& program_dir);

// The operating-system folder (UTF-8, final '/') that `path` names, taken
// under `program_dir` (an operating-system path with a final '/') when it
// is relative; empty when it names none (empty, or not a CP932 path).
std::string DataFolderOf(const Cp932String& path, const std::string& program_dir);

// The fiscal year of today as the data paths name it: the year, the
// previous one in January and February (the year starts in April).
int CurrentFiscalYear();

enum class TFolderOwnership {
  NotDataFolder,  // no table `head`
  Owned,          // Head.PassWord is `product_code`, whatever the letter case
  Claimed,        // Head.PassWord was empty and now holds `product_code`
  Foreign,        // another product's folder
};

// Looks at the data folder `folder` (an operating-system path) and claims
// it for `product_code` when nobody owns it. Engine errors propagate.
TFolderOwnership ClaimDataFolder(const std::string& folder, const Cp932String& product_code);

// "この会計のデータディレクトリではありませんので、ご確認ください。" and the
// refusal of another product's folder.
Cp932String NotDataFolderMessage();
Cp932String ForeignDataFolderMessage();

}  // namespace app
