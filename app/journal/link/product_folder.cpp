/*
 * Checks a typed folder step by step before relying on it. Open resolves the text, refuses a
 * missing folder and then, through SameFolder, the data folder, and only after that sets up
 * database_ and looks for the table. The first step that fails puts its message in Error and ends
 * the call.
 */
#include "app/journal/link/product_folder.h"

#include <filesystem>
#include <optional>

#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "platform/os/file_path.h"

namespace app {

namespace fs = std::filesystem;

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code e1, e2;
  const fs::path ca = fs::weakly_canonical(fs::path(a), e1);
  const fs::path cb = fs::weakly_canonical(fs::path(b), e2);
  // A path that cannot be resolved counts as different.
  if (e1 || e2) return false;
  auto strip = [](fs::path p) {
    // Makes "/data/" equal "/data"; a lone "/" stays.
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return strip(ca) == strip(cb);
}

TProductFolder::TProductFolder() = default;
// Defined here because deleting database_ needs the complete TKuraDatabase, which the header only
// declares.
TProductFolder::~TProductFolder() = default;

bool TProductFolder::Open(TProgram& program, const platform::Cp932String& folder, const char* needed_table) {
  const std::string text = TrimSpaces(folder).bytes();
  const std::optional<std::string> os_folder = platform::ResolveFilePath(text);
  fs::path path = os_folder ? fs::path(*os_folder) : fs::path();
  if (!path.empty() && path.is_relative()) path = fs::path(program.Folders().ProgramDir) / path;
  std::error_code error;
  if (text.empty() || path.empty() || !fs::is_directory(path, error)) {
    Error = "保育所会計のデータがある場所「" + folder.ToUtf8() + "」がありません。";
    return false;
  }
  if (SameFolder(path.string(), program.Folders().DataPath)) {
    Error = "保育所会計のデータがある場所に、このプログラムのデータフォルダが指定されています。";
    return false;
  }
  // TableExists finds the database by name, so it is set up first.
  database_ = std::make_unique<kura::TKuraDatabase>();
  database_->SetSessionName("BBB");
  database_->SetDatabaseName(kProductDatabase);
  database_->SetDirectory(path.string() + "/");
  if (!TableExists(kProductDatabase, needed_table)) {
    Error = std::string("保育所会計のデータがある場所に ") + needed_table + " がありません。";
    return false;
  }
  return true;
}

}  // namespace app
