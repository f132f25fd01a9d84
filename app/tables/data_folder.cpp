/*
 * Turns a recorded data path into the operating-system folder it names, and settles which product
 * owns such a folder. Paths stay CP932 bytes while separators and the program folder are added,
 * and become an operating-system path in DataFolderOf. ClaimDataFolder goes the other way,
 * converting the folder name back to CP932 before it opens the table there.
 */
#include "app/tables/data_folder.h"

#include <cctype>
#include <optional>

#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/os/file_path.h"

namespace app {

namespace {

// Walks from the front because the last byte alone is ambiguous: 表 is 0x95 0x5C in CP932, and its
// second byte equals '\'. An empty text has no separator.
bool PathEndsWithSeparator(const std::string& bytes) {
  bool last_is_separator = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (platform::IsCp932DoubleByteAt(bytes, i)) {
      last_is_separator = false;
      i += 2;
      continue;
    }
    last_is_separator = bytes[i] == '/' || bytes[i] == '\\';
    ++i;
  }
  return last_is_separator;
}

// The cast to unsigned char is needed, since toupper is undefined for the negative values that
// CP932 bytes can have as plain char.
std::string PathAsciiUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The CP932 name of an operating-system folder, for the engine.
std::optional<std::string> FolderEngineName(const std::string& folder) {
  try {
    return Cp932String::FromUtf8(folder).bytes();
  } catch (const platform::ECp932ConversionError&) {
    return std::nullopt;
  }
}

}  // namespace

Cp932String WithFinalPathSeparator(const Cp932String& path) {
  if (PathEndsWithSeparator(path.bytes())) return path;
  return Cp932String(path.bytes() + "/");
}

// With program folder "/app/", "2024/" becomes "/app/2024/". The two are joined without a
// separator, hence the final '/' asked of program_dir.
Cp932String AbsoluteDataPath(const Cp932String& path, const std::string& program_dir) {
  if (path.empty() || path.bytes()[0] == '/') return path;
  const std::optional<std::string> base = FolderEngineName(program_dir);
  if (!base) return {};
  return Cp932String(*base + path.bytes());
}

std::string DataFolderOf(const Cp932String& path, const std::string& program_dir) {
  const Cp932String absolute = AbsoluteDataPath(path, program_dir);
  if (absolute.empty()) return {};
  const std::optional<std::string> folder = platform::ResolveFilePath(absolute.bytes());
  if (!folder || folder->empty()) return {};
  // Looking at the last byte is enough here, because in UTF-8 '/' is never part of a longer
  // character.
  return folder->back() == '/' ? *folder : *folder + "/";
}

// 2025-02-28 gives 2024, and 2025-03-01 already gives 2025.
int CurrentFiscalYear() {
  const platform::LocalDateTime today = platform::GetLocalTime();
  return today.Month <= 2 ? today.Year - 1 : today.Year;
}

TFolderOwnership ClaimDataFolder(const std::string& folder, const Cp932String& product_code) {
  const std::optional<std::string> database = FolderEngineName(folder);
  if (!database) return TFolderOwnership::NotDataFolder;
  kura::TKuraTable table2;
  table2.SetName("Table2");
  PointTable(table2, *database, "head");
  // Asked before Open, so that a folder without the table gives a result instead of an engine
  // error.
  if (!table2.Exists()) return TFolderOwnership::NotDataFolder;
  table2.Open();
  try {
    platform::TField* owner = table2.FieldByName("PassWord");
    const std::string current = owner->AsString().bytes();
    TFolderOwnership result = TFolderOwnership::Foreign;
    if (current.empty()) {
      table2.Edit();
      owner->SetAsString(product_code);
      table2.Post();
      result = TFolderOwnership::Claimed;
    } else if (PathAsciiUpper(current) == PathAsciiUpper(product_code.bytes())) {
      result = TFolderOwnership::Owned;
    }
    table2.Close();
    return result;
  } catch (...) {
    // Drops a claim that was begun but not posted, before the table is closed and the error goes
    // on to the caller.
    if (table2.State() == platform::dsEdit || table2.State() == platform::dsInsert) table2.Cancel();
    table2.Close();
    throw;
  }
}

Cp932String NotDataFolderMessage() {
  return Cp932String::FromUtf8("この会計のデータディレクトリではありませんので、ご確認ください。");
}

Cp932String ForeignDataFolderMessage() {
  return Cp932String::FromUtf8("他の製品のデータフォルダですので、使用できません。");
}

}  // namespace app
