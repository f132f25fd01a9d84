/*
 * Lays down and starts a program in a temporary folder, then lets tests read and change its tables
 * and script its login. Each table helper opens a table of its own, works on the record it finds
 * there and closes it again, so no cursor is shared between calls. Login answers are stored as
 * handlers and run later, when the start-up asks for those screens.
 */
#include "app/shell/testing/shell_fixture.h"

#include <filesystem>

#include "app/shell/program_start.h"
#include "app/shell/set_uphoujinmei_model.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app::shell_testing {

namespace {

using platform::Cp932String;

void PointAt(kura::TKuraTable& table, const std::string& database, const std::string& name) {
  table.SetSessionName("BBB");
  table.SetDatabaseName(database);
  table.SetTableName(name);
}

}  // namespace

// The clock is set before anything else, so that the program is built and started on the fixed
// date. The forms are built on the program and need it first.
ShellTest::ShellTest() {
  clock_.clock().SetLocalNow({2026, 12, 14, 9, 0, 0, 0});
  program_ = std::make_unique<TProgram>(ProgramDir());
  forms_ = std::make_unique<TProgramForms>(*program_);
  StartProgram(nullptr, *program_, [] {});
  program_->SetProductCode(Cp932String("vesQ7K3"));
}

// Taken down in reverse: the forms refer to the program, and the sessions are ended after both
// have gone.
ShellTest::~ShellTest() {
  forms_.reset();
  program_.reset();
  kura::FinalizeSessions();
}

// No row is looked up: the edit falls on the record the table stands on after opening, so the
// table must hold one.
void ShellTest::SetHeadM(const std::string& field, int value) {
  kura::TKuraTable table;
  PointAt(table, "HM", "headM");
  table.Open();
  table.Edit();
  table.FieldByName(Cp932String::FromUtf8(field).bytes())->SetAsInteger(value);
  table.Post();
  table.Close();
}

void ShellTest::SetHeadMText(const std::string& field, const std::string& utf8) {
  kura::TKuraTable table;
  PointAt(table, "HM", "headM");
  table.Open();
  table.Edit();
  table.FieldByName(Cp932String::FromUtf8(field).bytes())->SetAsString(Cp932String::FromUtf8(utf8));
  table.Post();
  table.Close();
}

std::string ShellTest::HeadMText(const std::string& field) {
  kura::TKuraTable table;
  PointAt(table, "HM", "headM");
  table.Open();
  const std::string text = table.FieldByName(Cp932String::FromUtf8(field).bytes())->AsString().ToUtf8();
  table.Close();
  return text;
}

// The table is created even for a null owner, so that case leaves a head with no rows, unlike an
// empty owner, which gets a row.
void ShellTest::MakeDataFolder(const std::string& folder, const char* owner) {
  std::filesystem::create_directories(folder);
  kura::TKuraTable table;
  PointAt(table, Cp932String::FromUtf8(folder).bytes(), "head");
  table.FieldDefs().Add("PassWord", platform::ftString, 10);
  table.CreateTable();
  if (owner == nullptr) return;
  table.Open();
  table.Append();
  table.FieldByName("PassWord")->SetAsString(Cp932String(owner));
  table.Post();
  table.Close();
}

// Returns the stored bytes unconverted, matching the bytes MakeDataFolder was given, whereas
// HeadMText converts to UTF-8.
std::string ShellTest::OwnerOf(const std::string& folder) {
  kura::TKuraTable table;
  PointAt(table, Cp932String::FromUtf8(folder).bytes(), "head");
  table.Open();
  const std::string owner = table.FieldByName("PassWord")->AsString().bytes();
  table.Close();
  return owner;
}

// Both texts are captured by value because the handlers run after this call has returned.
void ShellTest::ScriptLogin(const std::string& typed, const std::string& corporation) {
  screens_.OnShow("TPW", [this, typed] {
    forms_->PassChk.PW().SetText(Cp932String::FromUtf8(typed));
    return platform::mrOk;
  });
  // Drives the screen's model in the order a user would: activate, fill in the name, press OK,
  // close. A refused OK is recorded as a failure, yet the handler still answers mrOk.
  screens_.OnShow("TSetUphoujinmei", [this, corporation] {
    SetUphoujinmeiModel model(*program_);
    model.FormActivate();
    model.Table1().FieldByName(Cp932String::FromUtf8("法人名").bytes())->SetAsString(
        Cp932String::FromUtf8(corporation));
    EXPECT_TRUE(model.OKClick());
    model.FormClose();
    return platform::mrOk;
  });
}

}  // namespace app::shell_testing
