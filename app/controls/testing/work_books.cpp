/*
 * Builds a program folder with its data and work folders, opens them in a TProgram and has both
 * sets of tables made before a test body runs. AddRows and Column then reach the tables through a
 * table component of their own instead of through program_, so a test can seed rows and later
 * check what was stored.
 */
#include "app/controls/testing/work_books.h"

#include <filesystem>

#include "app/tables/make_table.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app::testing {

namespace {

std::string Cp932Name(const std::string& utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

}  // namespace

WorkBooksTest::WorkBooksTest() {
  // create_directory makes only the last level of a path, so "program" has to come before the two
  // folders inside it.
  for (const char* folder : {"program", "program/WKData", "program/2026"})
    std::filesystem::create_directory(File(folder));
  program_ = std::make_unique<TProgram>(File("program"));
  program_->OpenDataFolder(File("program/2026"), File("program/WKData"));
  TCorporationSettings settings;
  settings.ProductCode = platform::Cp932String(kProductCodeQ7K3);
  program_->ReloadSettings(settings);
  TMakeTable make_table(*program_);
  make_table.MakeDataTables();
  make_table.MakeWorkTables();
}

WorkBooksTest::~WorkBooksTest() {
  // Reset by hand because a member is otherwise destroyed after the destructor's body, which would
  // leave the program alive while FinalizeSessions runs.
  program_.reset();
  kura::FinalizeSessions();
}

void WorkBooksTest::AddRows(const std::string& database, const std::string& table, const std::vector<TextRow>& rows) {
  kura::TKuraTable component;
  component.SetSessionName("BBB");
  component.SetDatabaseName(database);
  component.SetTableName(table);
  component.Open();
  for (const TextRow& row : rows) {
    component.Append();
    for (const auto& [field, value] : row)
      component.FieldByName(Cp932Name(field))->SetAsString(platform::Cp932String::FromUtf8(value));
    component.Post();
  }
  component.Close();
}

std::vector<std::string> WorkBooksTest::Column(const std::string& database, const std::string& table,
                                               const std::string& field) {
  kura::TKuraTable component;
  component.SetSessionName("BBB");
  component.SetDatabaseName(database);
  component.SetTableName(table);
  component.Open();
  std::vector<std::string> values;
  for (component.First(); !component.Eof(); component.Next())
    values.push_back(component.FieldByName(Cp932Name(field))->AsString().ToUtf8());
  component.Close();
  return values;
}

}  // namespace app::testing
