// What the charts, the pickers and the voucher screens rely on of the main
// window, one row per service, on a program folder as the start-up leaves it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/program/program.h"
#include "app/shell/main_window_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "app/tables/make_table.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::TVariant;

// Returns the table closed, in session BBB, so that an open on it can stand for another user's.
// `database` takes a name such as AAA or a folder path.
std::unique_ptr<kura::TKuraTable> Table(const std::string& database, const char* name) {
  auto table = std::make_unique<kura::TKuraTable>();
  table->SetSessionName("BBB");
  table->SetDatabaseName(database);
  table->SetTableName(name);
  return table;
}

class MainWindowContractTest : public shell_testing::ShellTest {
 protected:
  MainWindowContractTest() : make_table_(Program()), model_(Program(), make_table_, Forms().PassChk) {
    model_.FormCreate();
    // The folder and PathName1 must be there before FormActivate, which would otherwise open the
    // TDataPath screen; the login answer has to be scripted before it too.
    std::filesystem::create_directories(ProgramDir() + "2026/");
    SetHeadMText("PathName1", "2026/");
    ScriptLogin("6093");
    started_ = model_.FormActivate();
  }

  // Department `code` named `name` with class `f1` and password `f2`.
  void SetDepartment(int code, const char* name, int f1, int f2) {
    auto bumon = Table("AAA", "BUMON");
    bumon->Open();
    // The row is there already: Init adds missing departments 0 to 20 during the start-up.
    bumon->FindKey({TVariant(code)});
    bumon->Edit();
    bumon->FieldByName("Bumonmei")->SetAsString(Cp932String::FromUtf8(name));
    bumon->FieldByName("F1")->SetAsInteger(f1);
    bumon->FieldByName("F2")->SetAsInteger(f2);
    bumon->Post();
  }

  // Declared before model_, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  TMakeTable make_table_;
  MainWindowModel model_;
  // Kept for the test body to assert, because a fatal gtest assertion cannot be used in a
  // constructor.
  bool started_ = false;
};

TEST_F(MainWindowContractTest, EachServiceDoesWhatTheScreensRelyOn) {
  ASSERT_TRUE(started_);
  const std::string data_folder = Cp932String::FromUtf8(ProgramDir() + "2026/").bytes();
  // The rows run in order on one fixture, so departments, password mode and messages carry over:
  // the first row needs an empty message list, and the later ones look at the last message.
  const struct {
    const char* service;
    std::function<bool()> holds;
  } rows[] = {
      {"chkhead: true while Head is free, and holds no lock afterwards",
       [&] {
         if (!model_.chkhead()) return false;
         // Another user opens Head now; the program's own later opens of
         // it (the tax classes) still work.
         auto other = Table(data_folder, "head");
         other->Open();
         Program().LoadTaxClasses();
         return boxes_.texts().empty();
       }},
      {"chkhead: false with the message while another user has Head open",
       [&] {
         auto other = Table(data_folder, "head");
         other->Open();
         return !model_.chkhead() && !boxes_.texts().empty() &&
                boxes_.texts().back() == "他のユーザーが編集中なので実行できません。";
       }},
      {"RadioGroup1Click: a subtotal is refused",
       [&] {
         SetDepartment(2, "小計", 2, 0);
         // SetDepartment writes only the table; Init brings the new class into the selector and
         // the program.
         model_.Init();
         model_.RadioGroup1Click(2);
         return model_.ItemIndex() == -1 && boxes_.texts().back() == "ここは[小計]であるので、選択できません。";
       }},
      {"RadioGroup1Click: with passwords on, the login text must be F2 in decimal, department 0 too",
       [&] {
         Program().SetDeptPasswordMode(1);
         // The login text is 6093 from the constructor, so department 0 passes and department 1,
         // with 1234, is refused.
         SetDepartment(0, "法人全体", 1, 6093);
         SetDepartment(1, "中学校", 1, 1234);
         model_.Init();
         model_.RadioGroup1Click(0);
         // Read before the next click, which overwrites the index.
         const bool zero_passes = model_.ItemIndex() == 0;
         model_.RadioGroup1Click(1);
         return zero_passes && model_.ItemIndex() == -1 && boxes_.texts().back() == "権限がないので、選択できません。";
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.service);
    EXPECT_TRUE(row.holds());
  }
}

}  // namespace
}  // namespace app
