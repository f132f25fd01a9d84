/*
 * Runs a TProgram on a temporary folder through its operations and checks two results: the
 * TProgramChange values the listeners received, in call order, and the state read back through the
 * accessors. The listeners are lambdas that append to local vectors or raise a local counter, so
 * each expected list mirrors the sequence of operations above it. The folder cases also compare
 * the directories of the data module's databases, which have to move together with the program's
 * own folders.
 */
#include "app/program/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/kura_session.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;

class ProgramTest : public platform::testing::TempFolderTest {
 protected:
  // A derived destructor runs before its base's, so the engine sessions end while the
  // TempFolderTest part still exists. The test body's local TProgram is already destroyed by then.
  ~ProgramTest() override { kura::FinalizeSessions(); }
};

TEST_F(ProgramTest, EachOperationTellsEveryListenerOnce) {
  TProgram program(File("program"));
  std::vector<TProgramChange> heard;
  std::vector<TProgramChange> heard_by_second;
  program.AddListener([&](TProgramChange change) { heard.push_back(change); });
  // The returned number is the handle that RemoveListener takes further down.
  const int second = program.AddListener([&](TProgramChange change) { heard_by_second.push_back(change); });

  program.OpenDataFolder(File("program/2026"), File("program/WKData"));
  // ASSERT rather than EXPECT: a refused choice would make the expected lists below meaningless.
  ASSERT_TRUE(program.ChooseDepartment(3, Cp932String::FromUtf8("高等学校")));
  TCorporationSettings settings;
  settings.CorporationName = Cp932String::FromUtf8("学校法人ぽるて学園");
  settings.DateDisplayMode = 1;
  program.ReloadSettings(settings);
  // Removal falls between the third and fourth operation, so the first listener ends with four
  // entries and the second with three, lacking only the last Department.
  program.RemoveListener(second);
  ASSERT_TRUE(program.ChooseDepartment(0, Cp932String::FromUtf8("法人全体")));

  EXPECT_EQ(heard, (std::vector<TProgramChange>{TProgramChange::Folders, TProgramChange::Department,
                                                TProgramChange::Settings, TProgramChange::Department}));
  EXPECT_EQ(heard_by_second, (std::vector<TProgramChange>{TProgramChange::Folders, TProgramChange::Department,
                                                          TProgramChange::Settings}));
  EXPECT_EQ(program.Settings().CorporationName.ToUtf8(), "学校法人ぽるて学園");
  EXPECT_EQ(program.Settings().DateDisplayMode, 1);
}

// The databases keep their folders with the engine's separators.
std::string SlashPath(std::string path) {
  // `path` is a by-value copy, so the replacement leaves the caller's string alone. Only the
  // separators change; a missing trailing slash would still fail the comparison.
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

TEST_F(ProgramTest, OpeningADataFolderPointsTheDataModuleAtIt) {
  TProgram program(File("program"));
  EXPECT_EQ(program.Folders().ProgramDir, File("program/"));
  // KuraDatabase3 follows the program folder from construction on, before any data folder is
  // opened.
  EXPECT_EQ(SlashPath(program.DM().KuraDatabase3->Directory()), File("program/"));

  // One path comes without a trailing slash and the other with it; both must be stored with
  // exactly one, since callers append file names directly to such paths.
  program.OpenDataFolder(File("program/2026"), File("program/WKData/"));
  EXPECT_EQ(program.Folders().DataPath, File("program/2026/"));
  EXPECT_EQ(program.Folders().WorkDir, File("program/WKData/"));
  EXPECT_EQ(SlashPath(program.DM().KuraDatabase1->Directory()), File("program/2026/"));
  EXPECT_EQ(SlashPath(program.DM().KuraDatabase2->Directory()), File("program/WKData/"));
  EXPECT_EQ(program.VoucherModes().AdjustVoucherMode, 0);
  EXPECT_EQ(program.VoucherModes().UnsettledVoucherMode, 0);
}

TEST_F(ProgramTest, ADepartmentChoiceKeepsIndexTextAndNameTogether) {
  TProgram program(File("program"));
  int notifications = 0;
  program.AddListener([&](TProgramChange) { ++notifications; });
  // 20 is accepted here and 21 is refused below, which pins the upper bound. This choice is also
  // the state that the refused rows must leave untouched.
  ASSERT_TRUE(program.ChooseDepartment(20, Cp932String::FromUtf8("幼稚園")));

  struct Case {
    int Index;
    bool Taken;
    const char* IdText;
    const char* Name;
  };
  // The rows share one program and run in order, so each starts from what the previous row left.
  // The accepted range is -1 to 20, with -1 standing for no department.
  const Case cases[] = {
      {21, false, "20", "幼稚園"},  // beyond the last department: nothing changes
      {-2, false, "20", "幼稚園"},
      {0, true, "0", "法人全体"},
      {-1, true, "-1", ""},  // no department: no name either
  };
  // Starts at 1 because the choice of department 20 has already notified. Over the four rows the
  // count goes 1, 1, 2, 3: a refused choice must stay silent.
  int expected_notifications = 1;
  for (const Case& c : cases) {
    // Every row passes the same name, so the empty name expected for -1 shows that the argument is
    // dropped there and not stored.
    EXPECT_EQ(program.ChooseDepartment(c.Index, Cp932String::FromUtf8("法人全体")), c.Taken) << c.Index;
    if (c.Taken) ++expected_notifications;
    EXPECT_EQ(program.Department().DeptIdText.ToUtf8(), c.IdText) << c.Index;
    EXPECT_EQ(program.Department().DeptName.ToUtf8(), c.Name) << c.Index;
    EXPECT_EQ(notifications, expected_notifications) << c.Index;
  }
  EXPECT_EQ(program.Department().DeptIndex, -1);
}

TEST_F(ProgramTest, TheSharedStateChangesOnlyThroughOperationsThatSayWhatChanged) {
  TProgram program(File("program"));
  std::vector<TProgramChange> heard;
  program.AddListener([&](TProgramChange change) { heard.push_back(change); });

  std::array<int, kDeptCount> kinds{};
  std::array<int, kDeptCount> passwords{};
  kinds[1] = 1;
  kinds[2] = 2;
  passwords[1] = 1234;
  // Kinds and passwords arrive in one call and give one notification; the column texts set next
  // report Department again, hence the two leading entries in the expected list.
  program.ReloadDepartments(kinds, passwords);
  TDeptColumns columns;
  columns.DeptColumns[0][0] = Cp932String::FromUtf8("法人全体");
  columns.DeptColumnCount = 3;
  program.SetDeptColumns(columns);
  program.ChooseDeptDataDir(File("program/Data1/"));
  program.RecordLogin(Cp932String("1234"), 1);
  // The first argument is read back as AdjustVoucherMode and the second as UnsettledVoucherMode.
  // This setter and the two after it each report VoucherModes, even though they touch different
  // fields.
  program.SetVoucherModes(2, 1);
  program.SetVoucherEntryMode(1);
  program.SetIncludeApportionedVouchers(1);
  TPrintSettings print;
  print.PrintOptions[12] = 1;
  print.PrintRowHeight = 5;
  program.SetPrintOptions(print);
  program.PickAccount(Cp932String("1000"), Cp932String::FromUtf8("現金"));
  // The second pick has its own slot: PickName must still hold the first account's name
  // afterwards.
  program.PickAccount2(Cp932String("2000"), Cp932String::FromUtf8("預金"));

  // Ten operations, ten entries: an operation that notified twice or not at all would shift the
  // list.
  EXPECT_EQ(heard, (std::vector<TProgramChange>{TProgramChange::Department, TProgramChange::Department,
                                                TProgramChange::Folders, TProgramChange::Login,
                                                TProgramChange::VoucherModes, TProgramChange::VoucherModes,
                                                TProgramChange::VoucherModes, TProgramChange::Print, TProgramChange::Pick, TProgramChange::Pick}));
  EXPECT_EQ(program.Department().DeptKinds[2], 2);
  EXPECT_EQ(program.Department().DeptPasswords[1], 1234);
  EXPECT_EQ(program.Department().Columns.DeptColumns[0][0].ToUtf8(), "法人全体");
  EXPECT_EQ(program.Department().Columns.DeptColumnCount, 3);
  EXPECT_EQ(program.Folders().DeptDataDir, File("program/Data1/"));
  EXPECT_EQ(program.Login().ViewOnly, 1);
  EXPECT_EQ(program.VoucherModes().AdjustVoucherMode, 2);
  EXPECT_EQ(program.VoucherModes().UnsettledVoucherMode, 1);
  EXPECT_EQ(program.VoucherModes().EntryMode, 1);
  EXPECT_EQ(program.VoucherModes().IncludeApportionedVouchers, 1);
  EXPECT_EQ(program.Print().PrintOptions[12], 1);
  EXPECT_EQ(program.Print().PrintRowHeight, 5);
  EXPECT_EQ(program.Pick().PickName.ToUtf8(), "現金");
  EXPECT_EQ(program.Pick().PickCode2.bytes(), "2000");
  // No operation above sets ChartKind, so this checks its initial value.
  EXPECT_EQ(program.Settings().ChartKind, 5);

  // A new data folder starts with both voucher modes at 0; the entry mode stays.
  program.OpenDataFolder(File("program/2027"), File("program/WKData"));
  // The modes were 2 and 1 before, so the zeros prove a reset and not merely an untouched default.
  EXPECT_EQ(program.VoucherModes().AdjustVoucherMode, 0);
  EXPECT_EQ(program.VoucherModes().UnsettledVoucherMode, 0);
  EXPECT_EQ(program.VoucherModes().EntryMode, 1);
}

TEST_F(ProgramTest, TheStartUpsOperationsSayWhatChanged) {
  TProgram program(File("program"));
  std::vector<TProgramChange> heard;
  program.AddListener([&](TProgramChange change) { heard.push_back(change); });

  program.SetDataPath(File("program/2026"));
  program.SetProductCode(Cp932String("vesQ7K3"));
  program.RecordCorporation(Cp932String::FromUtf8("学校法人さくら学園"), Cp932String::FromUtf8("山田太郎"));
  // Replaces only the corporation name; the representative recorded by the call before must
  // survive, as checked below.
  program.SetCorporationName(Cp932String::FromUtf8("学校法人もみじ学園"));
  program.SetDeptPasswordMode(1);
  program.ReloadFiscalSettings(1, 1, 46113.0);
  TInstallationSettings installation;
  installation.HomePageAddress = Cp932String("https://www.example.jp/");
  program.ReloadInstallation(installation);

  // The five Settings entries come from the product code, the corporation record, the corporation
  // name, the password mode and the fiscal settings, in that order.
  EXPECT_EQ(heard, (std::vector<TProgramChange>{TProgramChange::Folders, TProgramChange::Settings,
                                                TProgramChange::Settings, TProgramChange::Settings,
                                                TProgramChange::Settings, TProgramChange::Settings,
                                                TProgramChange::Installation}));
  EXPECT_EQ(program.Folders().DataPath, File("program/2026/"));
  EXPECT_EQ(program.Settings().ProductCode.bytes(), "vesQ7K3");
  EXPECT_EQ(program.Settings().CorporationName.ToUtf8(), "学校法人もみじ学園");
  EXPECT_EQ(program.Settings().RepresentativeName.ToUtf8(), "山田太郎");
  EXPECT_EQ(program.Settings().DeptPasswordMode, 1);
  EXPECT_EQ(program.Settings().HeadPM1, 1);
  EXPECT_EQ(program.Settings().DateDisplayMode, 1);
  EXPECT_EQ(program.Settings().FiscalStart, 46113.0);
  EXPECT_EQ(program.Installation().HomePageAddress.bytes(), "https://www.example.jp/");
  EXPECT_EQ(program.Installation().DefaultPassword.bytes(), "6093") << "the shipped default stays";
  // No data folder at all is also a data path: the start-up asks for one.
  program.SetDataPath("");
  // An empty path gets no trailing slash; with one it would name the root folder instead of no
  // folder.
  EXPECT_EQ(program.Folders().DataPath, "");
}

}  // namespace
}  // namespace app
