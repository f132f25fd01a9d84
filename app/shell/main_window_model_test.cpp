/*
 * Runs the main window's model with no window: the fixture builds it over a table maker that can
 * be told to fail, and the tests start it, choose departments, press buttons and read back tables,
 * settings and recorded messages. The usual path is RecordDataFolder, then StartUp, which scripts
 * a login and runs FormActivate, then SetDepartments and the clicks. That order matters, because
 * SetDepartments edits rows that the start-up has made. The logs of boxes and screens grow through
 * a test, so many checks compare with a size taken just before the step.
 */
#include "app/shell/main_window_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "app/core/password_hash.h"
#include "app/shell/data_path_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "app/tables/table_upgrade_error.h"
#include "app/upkeep/new_fiscal_year_model.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::TDateTime;

// Turns a UTF-8 literal into CP932 bytes, the form in which the tables' Japanese field names are
// looked up. A raw literal passed to FieldByName would not match.
std::string Name(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// An impossible date is recorded as a failure here, but the caller goes on, because EXPECT_TRUE
// does not leave the test.
TDateTime Day(int year, int month, int day) {
  TDateTime value = 0;
  EXPECT_TRUE(platform::TryEncodeDate(year, month, day, value));
  return value;
}

// A null date becomes empty text, so a field left unset fails a comparison such as the one with
// "2026/04/01" plainly instead of reading as some date.
std::string DateText(platform::TField* field) {
  return field->IsNull() ? "" : platform::FormatDateTime("yyyy/mm/dd", field->AsDateTime());
}

// A table maker whose data-folder or work-folder step fails after doing
// its work, as an upgrade that stops on one table does.
class FailingMakeTable : public TMakeTable {
 public:
  using TMakeTable::TMakeTable;
  // Both flags are read at the moment of the call, so one test can make Init fail and then let a
  // second Init of the same model succeed.
  bool FailData = false;
  bool FailWork = false;
  void MakeDataTables() override {
    TMakeTable::MakeDataTables();
    // Thrown after the base class has made the tables, so the later steps of the start still find
    // them. "kamoku" comes out at the end of the message's first line and "stopped" in the box's
    // Details.
    if (FailData) throw ETableUpgrade("AAA", "kamoku", "stopped");
  }
  void MakeWorkTables() override {
    TMakeTable::MakeWorkTables();
    // A plain exception names no table, so its message has nothing after the fixed sentence,
    // unlike the data-folder failure above.
    if (FailWork) throw std::runtime_error("the work folder is full");
  }
};

class MainWindowModelTest : public shell_testing::ShellTest {
 protected:
  // FormCreate runs here, so a test begins with a model that is created but not yet activated.
  // Whatever a start depends on, such as the recorded folder or a password, can still be set
  // before StartUp.
  MainWindowModelTest() : make_table_(Program()), model_(Program(), make_table_, Forms().PassChk) {
    model_.FormCreate();
  }

  // A data folder "2026/" that exists (empty) and is recorded.
  void RecordDataFolder(const std::string& name = "2026/") {
    // The name keeps its trailing slash because folder and file names are joined as plain text.
    // HeadM holds it relative to the program's folder: "2026/" is expected back as ProgramDir() +
    // "2026/".
    std::filesystem::create_directories(ProgramDir() + name);
    SetHeadMText("PathName1", name);
  }

  // The login is scripted first because FormActivate asks for it while it runs. The result is
  // false when the start is refused.
  bool StartUp(const std::string& typed = "6093") {
    ScriptLogin(typed);
    return model_.FormActivate();
  }

  // The table must still be closed here and is opened by the caller. The database is a short name
  // such as "AAA" for the data folder and "WWW" for the work folder, or a folder's full path.
  static void Point(kura::TKuraTable& table, const std::string& database, const std::string& name) {
    table.SetSessionName("BBB");
    table.SetDatabaseName(database);
    table.SetTableName(name);
  }

  // Sets department rows of the data folder's BUMON: code -> (name, F1, F2;
  // F2 -1 leaves it empty), then re-initialises as the register does.
  struct Dept {
    int Code;
    const char* Name;
    // 1 marks a department that can be chosen. The tests use 2 and 3 for subtotals, and both are
    // refused.
    int F1;
    int F2;
  };
  // Edits rows that exist already, so it works after StartUp has made the register and for codes 0
  // to 20. A missing code ends this helper but not the calling test, since ASSERT_TRUE returns
  // from the function it stands in.
  void SetDepartments(std::initializer_list<Dept> depts) {
    kura::TKuraTable bumon;
    bumon.SetSessionName("BBB");
    bumon.SetDatabaseName("AAA");
    bumon.SetTableName("BUMON");
    bumon.Open();
    for (const Dept& d : depts) {
      ASSERT_TRUE(bumon.FindKey({platform::TVariant(d.Code)}));
      bumon.Edit();
      bumon.FieldByName("Bumonmei")->SetAsString(Cp932String::FromUtf8(d.Name));
      bumon.FieldByName("F1")->SetAsInteger(d.F1);
      if (d.F2 >= 0) bumon.FieldByName("F2")->SetAsInteger(d.F2);
      else bumon.FieldByName("F2")->Clear();
      bumon.Post();
    }
    // The register is closed before Init reads the departments again, so this helper holds no
    // table open while the model works on the same folder.
    bumon.Close();
    model_.Init();
  }

  // Reads the Enabled flag alone. A button can be enabled and still have nothing to open, as BtnHP
  // is while no address is configured, so the tests ask Opens separately.
  std::set<std::string> DisabledButtons() const {
    std::set<std::string> disabled;
    for (const TMainButtonSpec& spec : kMainButtons) {
      if (!model_.Button(spec.Name).Enabled) disabled.insert(spec.Name);
    }
    return disabled;
  }

  // Declared before model_ because the model is constructed with it; members are built in the
  // order of declaration and destroyed in reverse.
  FailingMakeTable make_table_;
  MainWindowModel model_;
};

TEST_F(MainWindowModelTest, RefusedStartsEndTheProgram) {
  // No installation's tables: nothing else is asked.
  std::filesystem::remove(ProgramDir() + "HeadM.DAT");
  // The table is a pair of files, data and index, and both are removed so that nothing of it is
  // left to be found.
  std::filesystem::remove(ProgramDir() + "HeadM.IDX");
  EXPECT_FALSE(StartUp());
  EXPECT_TRUE(model_.CloseRequested());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"実行できる環境ではありませんので、終了します。"});
  EXPECT_TRUE(screens_.shown().empty());
  // The settings carry their product code even after a refused start.
  EXPECT_EQ(Program().Settings().ProductCode.bytes(), "vesQ7K3");
}

// PM5 holds the user password, here 4321, and "6093" is typed. A data folder is recorded
// beforehand, so the empty DataPath at the end comes from the refusal and not from a missing
// record.
TEST_F(MainWindowModelTest, AWrongPasswordEndsTheProgram) {
  RecordDataFolder();
  SetHeadM("PM5", 4321);
  EXPECT_FALSE(StartUp("6093"));
  EXPECT_TRUE(model_.CloseRequested());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"ユーザーパスワードが違いますので、終了します。"});
  EXPECT_TRUE(Program().Folders().DataPath.empty()) << "no data folder is opened";
}

TEST_F(MainWindowModelTest, AFreshInstallationAsksForTheFolderAndSetsTheFiscalYear) {
  struct Case {
    int Year, Month, Day;
    const char* FiscalStart;
    const char* PeriodEnd;
  };
  // The fiscal year begins on 1 April, and the choice turns at the start of March: 28 February
  // 2027 still belongs to the year from 2026/04/01, while 1 March 2027 already gets the coming
  // one, 2027/04/01 to 2028/03/31.
  const Case cases[] = {{2027, 1, 15, "2026/04/01", "2027/03/31"},
                        {2027, 2, 28, "2026/04/01", "2027/03/31"},
                        {2027, 3, 1, "2027/04/01", "2028/03/31"}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FiscalStart);
    clock_.clock().SetLocalNow({c.Year, c.Month, c.Day, 9, 0, 0, 0});
    // An emptied path makes the start look like a first one, so the folder screen opens again. The
    // run number gives a folder that does not exist yet.
    SetHeadMText("PathName1", "");
    const std::string folder = "run" + std::to_string(++run) + "/";
    // Plays the user inside the folder screen with the real data path model. It is registered
    // before FormActivate because the screen opens during that call.
    screens_.OnShow("TDataPath", [&] {
      DataPathModel data_path(Program());
      data_path.FormActivate();
      data_path.SetPathText(Cp932String(folder));
      // The answer is queued ahead of OKClick, which asks whether to create the new folder.
      boxes_.Answer(platform::mrYes);
      EXPECT_TRUE(data_path.OKClick(nullptr));
      return platform::mrOk;
    });
    // A new model for each run, so that no page, selection or path of the run before can satisfy
    // the checks below.
    MainWindowModel model(Program(), make_table_, Forms().PassChk);
    model.FormCreate();
    ScriptLogin("6093");
    ASSERT_TRUE(model.FormActivate());
    EXPECT_EQ(model.ActivePage(), 0) << "the setup page after choosing the folder";
    EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + folder);
    EXPECT_EQ(Program().Folders().WorkDir, ProgramDir() + "WKData/");

    kura::TKuraTable head;
    Point(head, "AAA", "head");
    head.Open();
    EXPECT_EQ(DateText(head.FieldByName(Name("会計期首"))), c.FiscalStart);
    EXPECT_EQ(DateText(head.FieldByName(Name("自期日"))), c.FiscalStart);
    EXPECT_EQ(DateText(head.FieldByName(Name("至期日"))), c.PeriodEnd);
    EXPECT_EQ(head.FieldByName("PM1")->AsInteger(), 1);
    EXPECT_EQ(head.FieldByName("PM2")->AsInteger(), 1);
    head.Close();

    kura::TKuraTable bumon;
    Point(bumon, "AAA", "BUMON");
    bumon.Open();
    EXPECT_EQ(bumon.RecordCount(), 21);
    int code = 0;
    // Counting along with the rows checks order and gaps together: the first code must be 0, the
    // next 1, and with 21 rows the last is 20.
    for (bumon.First(); !bumon.Eof(); bumon.Next()) EXPECT_EQ(bumon.FieldByName("code")->AsInteger(), code++);
    bumon.Close();
    // The selector has a place for each of the 21 rows although a new register holds no names yet.
    ASSERT_EQ(model.Items().size(), 21u);
    for (const Cp932String& item : model.Items()) EXPECT_TRUE(item.empty());
    EXPECT_EQ(model.ItemIndex(), -1);
    EXPECT_EQ(Program().Department().DeptIndex, -1);
    EXPECT_EQ(model.L1().ToUtf8(), "学校法人テスト学園");
    EXPECT_EQ(model.LabelPath(), "データパス名【" + ProgramDir() + folder + "】");
    EXPECT_EQ(model.Ldir(), ProgramDir());
    // Empty items cannot be chosen.
    model.RadioGroup1Click(5);
    EXPECT_EQ(model.ItemIndex(), -1);
  }
  // The count covers all three runs, one question for each new folder; any other message in a run
  // would raise it.
  EXPECT_EQ(boxes_.texts().size(), 3u) << "only the three new-folder questions";
}

TEST_F(MainWindowModelTest, AViewOnlyLoginDisablesExactlyTheEntryAndSetupButtons) {
  RecordDataFolder();
  // PM4 holds the view-only password, so typing the same number gives a login with ViewOnly set to
  // 1.
  SetHeadM("PM4", 55555);
  ASSERT_TRUE(StartUp("55555"));
  EXPECT_EQ(Program().Login().ViewOnly, 1);
  // Comparing whole sets catches both a button wrongly left enabled and one wrongly disabled.
  EXPECT_EQ(DisabledButtons(), std::set<std::string>(kViewOnlyDisabledButtons.begin(), kViewOnlyDisabledButtons.end()));
  // With a data folder on record the start lands on the main menu, page 1, instead of the setup
  // page 0 of a fresh installation.
  EXPECT_EQ(model_.ActivePage(), 1);
  EXPECT_TRUE(model_.Opens("BitBtn11"));
  EXPECT_TRUE(model_.Opens("Button7"));
  EXPECT_FALSE(model_.Opens("BtnUP"));
  EXPECT_FALSE(model_.Opens("BtnREM"));
}

TEST_F(MainWindowModelTest, AFullLoginDisablesNothing) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  EXPECT_TRUE(DisabledButtons().empty());
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(MainWindowModelTest, SubtotalAndPasswordGatedDepartmentsAreRefused) {
  RecordDataFolder();
  // PM8 set to 1 switches on the comparison of the login text with a department's F2.
  SetHeadM("PM8", 1);
  TInstallationSettings settings;
  // The administrator password is made "0" so that the login is accepted and its text also equals
  // the F2 of the departments that are to be open.
  settings.AdministratorPasswordHash = MakePasswordHash("0");
  Program().ReloadInstallation(settings);
  ASSERT_TRUE(StartUp("0"));  // the administrator's text, compared with each department's F2
  SetDepartments({{0, "法人全体", 1, -1},
                  {1, "中学校", 1, 0},
                  {2, "高等学校", 1, 1234},
                  {3, "小計", 2, 0},
                  {4, "幼稚園", 1, -1}});
  struct Case {
    int Index;
    int Selected;
    const char* Message;
  };
  // The login text is "0". Department 2 has F2 1234 and is refused; department 3 matches but its
  // F1 is 2, so the subtotal rule refuses it by itself. A refusal also drops the earlier choice: 1
  // was selected before the click on 2, and the index becomes -1.
  const Case cases[] = {
      {1, 1, nullptr},
      {2, -1, "権限がないので、選択できません。"},
      {3, -1, "ここは[小計]であるので、選択できません。"},
      {4, 4, nullptr},  // an empty F2 is the text "0"
      {0, 0, nullptr},  // department 0 is checked the same way
      {7, -1, nullptr},  // no name: not selectable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    // Taken anew for each case because the box log keeps the messages of the cases before.
    const std::size_t boxes_before = boxes_.texts().size();
    model_.RadioGroup1Click(c.Index);
    EXPECT_EQ(model_.ItemIndex(), c.Selected);
    if (c.Message) {
      ASSERT_EQ(boxes_.texts().size(), boxes_before + 1);
      EXPECT_EQ(boxes_.texts().back(), c.Message);
    } else {
      EXPECT_EQ(boxes_.texts().size(), boxes_before);
    }
  }
}

// PM8 is not set here, so F2 1234 does not stop department 1 although the login text is "6093".
// The subtotal has F1 3 this time, which shows that 2 is not the one refused value.
TEST_F(MainWindowModelTest, WithoutDepartmentPasswordsOnlySubtotalsAreRefused) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  SetDepartments({{1, "中学校", 1, 1234}, {2, "小計", 3, 0}});
  model_.RadioGroup1Click(1);
  EXPECT_EQ(model_.ItemIndex(), 1);
  model_.RadioGroup1Click(2);
  EXPECT_EQ(model_.ItemIndex(), -1);
}

TEST_F(MainWindowModelTest, DepartmentZeroShowsTheWholeCorporationLayout) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  SetDepartments({{0, "法人全体", 1, -1}, {1, "中学校", 1, -1}});
  // Asks the model again at each call, since a click on a department changes the layout.
  auto visible = [&](const char* name) { return model_.Button(name).Visible; };
  model_.RadioGroup1Click(0);
  EXPECT_TRUE(visible("Button26"));
  EXPECT_FALSE(visible("Button21"));
  EXPECT_FALSE(visible("Button8"));
  EXPECT_FALSE(visible("Button27"));
  EXPECT_FALSE(model_.Panel2Visible());
  // An ordinary department swaps the layout: Button26 gives way to Button21, Button8 and the
  // report panel. Button27 is hidden in both cases and comes up after a run of Button26, as the
  // consolidation test shows.
  model_.RadioGroup1Click(1);
  EXPECT_FALSE(visible("Button26"));
  EXPECT_TRUE(visible("Button21"));
  EXPECT_TRUE(visible("Button8"));
  EXPECT_FALSE(visible("Button27"));
  EXPECT_TRUE(model_.Panel2Visible());
  // Committing department 0 and coming back to the menu page keeps its layout.
  model_.RadioGroup1Click(0);
  model_.RadioGroup1Exit();
  model_.PageControl1Change(0);
  model_.PageControl1Change(1);
  EXPECT_EQ(model_.ItemIndex(), 0);
  EXPECT_TRUE(visible("Button26"));
  EXPECT_FALSE(visible("Button8"));
}

TEST_F(MainWindowModelTest, TheCashBookSettingHidesItsButton) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  SetDepartments({{1, "中学校", 1, -1}});
  struct Case {
    int P1;
    bool CashBook;
    int Height;
  };
  // P1 1 hides Button8 and raises Button21 from 40 to 50. The second case sets 0 in the same
  // model, which shows that the height and the button come back.
  for (const Case& c : {Case{1, false, 50}, Case{0, true, 40}}) {
    kura::TKuraTable regist;
    Point(regist, "HM", "Regist");
    regist.Open();
    // The first pass may have to add row 400, while the second finds the one the first pass
    // posted. Appending without looking would run into the existing key.
    if (regist.FindKey({platform::TVariant(400)})) regist.Edit();
    else regist.Append();
    regist.FieldByName("ID")->SetAsInteger(400);
    regist.FieldByName("P1")->SetAsInteger(c.P1);
    regist.Post();
    regist.Close();
    // Nothing re-initialises the model between the posted row and this click, so the setting has
    // to be read when the department is chosen.
    model_.RadioGroup1Click(1);
    EXPECT_EQ(model_.Button("Button8").Visible, c.CashBook) << c.P1;
    EXPECT_EQ(model_.Button("Button21").Height, c.Height) << c.P1;
  }
}

TEST_F(MainWindowModelTest, LeavingTheSelectorCommitsTheDepartmentAndRefreshesTheWorkHeader) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  SetDepartments({{2, "高等学校", 1, -1}});
  {
    kura::TKuraTable head;
    Point(head, "AAA", "head");
    head.Open();
    head.Edit();
    head.FieldByName(Name("住所"))->SetAsString(Cp932String::FromUtf8("東京都"));
    // Differs from the 1 that new data folders get, so HeadPM1 being 0 below shows that leaving
    // the selector reads the data folder's header again.
    head.FieldByName("PM1")->SetAsInteger(0);
    head.Post();
    head.Close();
  }
  model_.RadioGroup1Click(2);
  // The click selects; leaving the selector is what writes the department into the program's state
  // and fills the work folder's header.
  model_.RadioGroup1Exit();
  EXPECT_EQ(Program().Department().DeptIndex, 2);
  EXPECT_EQ(Program().Department().DeptIdText.bytes(), "2");
  EXPECT_EQ(Program().Department().DeptName.ToUtf8(), "高等学校");
  EXPECT_EQ(Program().Settings().HeadPM1, 0);
  EXPECT_EQ(Program().Settings().DateDisplayMode, 1);
  EXPECT_EQ(Program().Settings().FiscalStart, Day(2026, 4, 1));

  // The period dialogs' period stays; every other setting follows the data
  // folder.
  {
    kura::TKuraTable work;
    Point(work, "WWW", "head");
    work.Open();
    // The work header is put together from several sources: the facility name is the chosen
    // department's, while the address comes from the data folder's header edited above.
    EXPECT_EQ(work.FieldByName(Name("施設名"))->AsString().ToUtf8(), "高等学校");
    EXPECT_EQ(work.FieldByName(Name("法人名"))->AsString().ToUtf8(), "学校法人テスト学園");
    EXPECT_EQ(work.FieldByName(Name("住所"))->AsString().ToUtf8(), "東京都");
    work.Edit();
    // Moves the start of the work period off the fiscal start of 2026/04/01, so that the next
    // commit would show it if the period were copied again.
    work.FieldByName(Name("自期日"))->SetAsDateTime(Day(2026, 10, 1));
    work.Post();
    work.Close();
    kura::TKuraTable head;
    Point(head, "AAA", "head");
    head.Open();
    head.Edit();
    head.FieldByName(Name("住所"))->SetAsString(Cp932String::FromUtf8("大阪府"));
    head.FieldByName("PM1")->SetAsInteger(1);
    head.Post();
    head.Close();
  }
  // The same department is committed a second time. The address must change from 東京都 to 大阪府 while
  // the start date stays 2026/10/01.
  model_.RadioGroup1Exit();
  {
    kura::TKuraTable work;
    Point(work, "WWW", "head");
    work.Open();
    EXPECT_EQ(work.FieldByName(Name("住所"))->AsString().ToUtf8(), "大阪府");
    EXPECT_EQ(DateText(work.FieldByName(Name("自期日"))), "2026/10/01");
    work.Close();
  }
  EXPECT_EQ(Program().Settings().HeadPM1, 1);
  model_.PageControl1Change(2);
  EXPECT_TRUE(model_.Panel4Visible());

  // Leaving with nothing selected commits none.
  model_.RadioGroup1Click(9);
  model_.RadioGroup1Exit();
  EXPECT_EQ(Program().Department().DeptIndex, -1);
  EXPECT_TRUE(Program().Department().DeptName.empty());
}

// The second part of a message whose failure has no more exact cause to tell. The damage test
// further down expects a specific text in its place.
constexpr char kGeneralCause[] =
    "処理中にエラーが発生しました。もう一度実行しても直らないときは、「詳細」の内容をヴェルミドにお知らせください。";

TEST_F(MainWindowModelTest, InitFailuresAreToldAndTheWindowStays) {
  RecordDataFolder();
  make_table_.FailData = true;
  make_table_.FailWork = true;
  // Both steps fail and the start still returns true: a failure in Init is told and the next step
  // runs, so two boxes appear in the order of the steps.
  ASSERT_TRUE(StartUp());
  EXPECT_FALSE(model_.CloseRequested());
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{"AAA　トラブルがありますので、ヴェルミドまでご連絡ください。　kamoku\n" +
                                          std::string(kGeneralCause),
                                      "BBB　トラブルがありますので、ヴェルミドまでご連絡ください。　\n" +
                                          std::string(kGeneralCause)}));
  EXPECT_EQ(boxes_.boxes()[0].Details.ToUtf8(), "stopped") << "the failure's own words behind 詳細";
  EXPECT_EQ(boxes_.boxes()[1].Details.ToUtf8(), "the work folder is full");
  EXPECT_EQ(model_.Items().size(), 21u) << "the departments still load";

  // A department register that holds a 22nd row stops the department load.
  make_table_.FailData = false;
  // Both failures are switched off first, so that the last box after the next Init can be laid to
  // the department load.
  make_table_.FailWork = false;
  {
    kura::TKuraTable bumon;
    Point(bumon, "AAA", "BUMON");
    bumon.Open();
    ASSERT_TRUE(bumon.FindKey({platform::TVariant(20)}));
    bumon.Edit();
    // Renumbers row 20 to 99, a code outside the 0 to 20 that the selector has places for, which
    // makes the load stop with its own "CCC" message.
    bumon.FieldByName("code")->SetAsInteger(99);
    bumon.Post();
    bumon.Close();
  }
  model_.Init();
  EXPECT_EQ(boxes_.texts().back(), "CCC　トラブルがありますので、ヴェルミドまでご連絡ください。　\n" + std::string(kGeneralCause));
  EXPECT_FALSE(boxes_.boxes().back().Details.empty());
}

// A data folder nobody may write is named at start-up with what to do, as
// the failed write would say it, instead of failing only at the first
// voucher; the start goes on.
TEST_F(MainWindowModelTest, AReadOnlyDataFolderIsNamedAtStartUp) {
  RecordDataFolder();
  // The first start makes the tables while the folder can be written and says nothing, so the
  // message of the second start is owed to the changed permissions.
  ASSERT_TRUE(StartUp());
  EXPECT_TRUE(boxes_.texts().empty());
  const std::string folder = ProgramDir() + "2026/";
  // Read and execute stay, so the folder can be entered and its files found; what is taken away is
  // creating or replacing files in it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // The result is kept and asserted after the permissions are restored. An ASSERT at this point
  // could leave the test with a folder that cannot be cleaned up.
  const bool started = StartUp();
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  ASSERT_TRUE(started);
  EXPECT_FALSE(model_.CloseRequested());
  ASSERT_FALSE(boxes_.texts().empty());
  EXPECT_EQ(boxes_.texts().front(), "フォルダ「" + folder +
                                        "」は読み取り専用ですので、データを書き込めません。フォルダの設定を確かめるか、"
                                        "書き込めるフォルダをデータパスに選んでください。");
  EXPECT_EQ(boxes_.boxes().front().Type, platform::TMsgDlgType::mtWarning);
}

// What the data folder's tables can meet between two starts, told with the
// start-up's own message first and then what happened and what to do.
TEST_F(MainWindowModelTest, DamageFoundAtStartUpIsToldByItsCause) {
  struct Case {
    const char* Situation;
    std::function<void(const std::string& folder)> Damage;
    // Fragments that must all occur in the first box the damaged start adds. They are searched for
    // one by one, so text between them is free to differ.
    std::vector<std::string> Said;
    const char* KeptAside;  // the journal set aside, or nullptr
  };
  const std::vector<Case> cases = {
      {"a damaged version byte in the journal table's header",
       [](const std::string& folder) {
         // Opened for both reading and writing, which keeps the file's contents; opening for
         // output alone would empty it. The one byte at offset 8 is replaced.
         std::fstream file(folder + "denpyou1.DAT", std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(8);
         file.put(9);
       },
       {"AAA　トラブルがありますので、ヴェルミドまでご連絡ください。　",
        "\nテーブル「denpyou1」のファイルが壊れています。メインメニューの「破損ファイルの修復」を実行してください。"},
       nullptr},
      {"an older backup restored beside the journal a crash left",
       [](const std::string& folder) {
         // A journal in use made against other files than these.
         std::ofstream journal(folder + "denpyou1.JNL", std::ios::binary | std::ios::trunc);
         // The first eight bytes spell KURAJNL2, the mark that the check after Init looks for in
         // whatever journal is then left in the folder.
         const char header[24] = {'K', 'U', 'R', 'A', 'J', 'N', 'L', '2', 0, 0, 0, 0, 0, 0, 0, 0,
                                  0,   0,   0,   0,   7,   0,   0,   0};
         journal.write(header, sizeof header);
       },
       {"トラブルがありますので、ヴェルミドまでご連絡ください。",
        "\nテーブル「denpyou1」の横に、以前に異常終了したときの書きかけの記録（ジャーナル）が残っていましたが、"
        "今のデータ（バックアップから戻したデータなど）のものではないため、データには当てずに「denpyou1.JNL.BAD」"
        "として別に残しました。今のデータはそのまま無事ですので、このまま作業を続けられます。"},
       "denpyou1.JNL.BAD"},
  };
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  const std::string folder = ProgramDir() + "2026/";
  const std::filesystem::path sound = File("denpyou1.DAT.sound");
  // Copied after the first start has made the table, and restored before each case so that the
  // damage of one does not reach the next.
  std::filesystem::copy_file(folder + "denpyou1.DAT", sound);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Situation);
    std::filesystem::copy_file(sound, folder + "denpyou1.DAT", std::filesystem::copy_options::overwrite_existing);
    const std::size_t before = boxes_.boxes().size();
    c.Damage(folder);
    model_.Init();
    ASSERT_GT(boxes_.boxes().size(), before);
    // The first box added by this Init, found by the size taken before the damage. Later boxes of
    // the same run are not looked at.
    const std::string shown = boxes_.texts()[before];
    for (const std::string& said : c.Said) EXPECT_NE(shown.find(said), std::string::npos) << shown;
    EXPECT_NE(boxes_.boxes()[before].Details.ToUtf8().find("Kura Engine Error #"), std::string::npos);
    if (c.KeptAside) {
      EXPECT_TRUE(std::filesystem::exists(folder + c.KeptAside));
      std::ifstream left(folder + "denpyou1.JNL", std::ios::binary);
      std::string magic(8, '\0');
      // If no journal file is left, nothing is read and the text stays eight zero bytes, so a
      // missing journal passes as well as one without the mark.
      left.read(magic.data(), 8);
      EXPECT_NE(magic, "KURAJNL2") << "the journal is not left in use to be found again";
      // The restored data reads as it was restored.
      kura::TKuraTable journal;
      Point(journal, "AAA", "denpyou1");
      EXPECT_NO_THROW(journal.Open());
      journal.Close();
    }
  }
}

TEST_F(MainWindowModelTest, GuardsAndTheExclusiveCheck) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  // The guard returns false and tells why while no department is selected.
  EXPECT_FALSE(model_.Msg1());
  EXPECT_EQ(boxes_.texts().back(), "会計が「選択」されていないか、会計の登録がされていません。");
  EXPECT_TRUE(model_.chkhead());
  kura::TKuraTable other;
    // Opens the header by the folder's path instead of "AAA", so the table is held by an opening
    // that is not the model's own. That is enough for chkhead to refuse.
    Point(other, Cp932String::FromUtf8(ProgramDir() + "2026/").bytes(), "head");
  other.Open();
  EXPECT_FALSE(model_.chkhead());
  EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
  other.Close();
}

TEST_F(MainWindowModelTest, TheBudgetButtonOpensTheBudgetOnlyWhileHeadIsFree) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  // A cancelled screen is enough here, since the test asks whether the screen was shown and not
  // what it did.
  screens_.Answer("Tyosan", platform::mrCancel);
  const std::size_t before = screens_.shown().size();
  model_.Button13Click();
  ASSERT_EQ(screens_.shown().size(), before + 1);
  EXPECT_EQ(screens_.shown().back().Name, "Tyosan");
  kura::TKuraTable other;
  Point(other, Cp932String::FromUtf8(ProgramDir() + "2026/").bytes(), "head");
  other.Open();
  // The same click as before, now with the header held open: the screen count stays at before + 1
  // and a message appears instead.
  model_.Button13Click();
  EXPECT_EQ(screens_.shown().size(), before + 1) << "not opened while another user edits";
  EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
  other.Close();
}

TEST_F(MainWindowModelTest, TheDataFolderScreensReinitialiseAndResetThePeriod) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  {
    kura::TKuraTable work;
    Point(work, "WWW", "head");
    work.Open();
    work.Edit();
    // Narrows the work period to October so that the reset can be seen: after the folder screen it
    // must be the whole year again, 2026/04/01 to 2027/03/31.
    work.FieldByName(Name("自期日"))->SetAsDateTime(Day(2026, 10, 1));
    work.FieldByName(Name("至期日"))->SetAsDateTime(Day(2026, 10, 31));
    work.Post();
    work.Close();
  }
  screens_.OnShow("TDataPath", [&] {
    DataPathModel data_path(Program());
    data_path.FormActivate();
    // The folder does not exist yet, hence the creation question answered below. Its name has no
    // bearing on the period, which still starts in 2026.
    data_path.SetPathText(Cp932String("2016/"));
    boxes_.Answer(platform::mrYes);
    EXPECT_TRUE(data_path.OKClick(nullptr));
    return platform::mrOk;
  });
  model_.BitBtn11Click();
  EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "2016/");
  EXPECT_EQ(model_.LabelPath(), "データパス名【" + ProgramDir() + "2016/】");
  {
    kura::TKuraTable work;
    Point(work, "WWW", "head");
    work.Open();
    EXPECT_EQ(DateText(work.FieldByName(Name("自期日"))), "2026/04/01");
    EXPECT_EQ(DateText(work.FieldByName(Name("至期日"))), "2027/03/31");
    work.Close();
  }
  screens_.Answer("TPathRec", platform::mrCancel);
  model_.Button7Click();
  EXPECT_EQ(screens_.shown().back().Name, "TPathRec");
  // One question in total: cancelling TPathRec adds none, and neither does setting up the tables
  // of the new folder.
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"新規にデータフォルダを作成しますがよろしいですか。"});
}

TEST_F(MainWindowModelTest, TheHomePageButtonOpensOnlyTheConfiguredAddressAndCloses) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  EXPECT_FALSE(model_.Opens("BtnHP")) << "no address is configured";
  TInstallationSettings settings;
  settings.HomePageAddress = Cp932String("https://www.example.jp/kaikei/");
  // Takes effect on the running model: Opens answers differently for BtnHP straight after the
  // reload, without another start.
  Program().ReloadInstallation(settings);
  EXPECT_TRUE(model_.Opens("BtnHP"));
  platform::testing::RecordingDesktopLauncher launcher;
  // Cancel must leave both the address unopened and the program running; Yes below opens the
  // address and also asks the window to close.
  boxes_.Answer(platform::mrCancel);
  model_.BtnHPClick();
  EXPECT_TRUE(launcher.opened().empty());
  EXPECT_FALSE(model_.CloseRequested());
  boxes_.Answer(platform::mrYes);
  model_.BtnHPClick();
  EXPECT_EQ(launcher.opened(), std::vector<std::string>{"https://www.example.jp/kaikei/"});
  EXPECT_TRUE(model_.CloseRequested());
  EXPECT_EQ(boxes_.texts().back(), "インターネットへ接続して、最新情報の確認が出来ます。");
  EXPECT_EQ(boxes_.boxes().back().Type, platform::TMsgDlgType::mtWarning);
  EXPECT_EQ(boxes_.boxes().back().Buttons, platform::mbYes | platform::mbCancel);
}

TEST_F(MainWindowModelTest, TheConsolidationButtonRunsTheListAndShowsTheReports) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  SetDepartments({{0, "法人全体", 1, -1}, {1, "中学校", 1, -1}});
  platform::testing::CountingBusyCursor cursor;
  platform::testing::ScriptedProgressGauge gauge;
  EXPECT_TRUE(model_.Opens("Button26"));

  // None selected: only the guard's message.
  const std::size_t shown_before = screens_.shown().size();
  // With no department chosen the guard comes first, so neither the screen nor the busy cursor
  // appears.
  model_.Button26Click();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"会計が「選択」されていないか、会計の登録がされていません。"});
  EXPECT_EQ(screens_.shown().size(), shown_before);
  EXPECT_EQ(cursor.shown(), 0);

  model_.RadioGroup1Click(0);
  model_.RadioGroup1Exit();
  // Renames department 0 while the screen is open. The selector must show the new name afterwards,
  // so the button has to refresh its items when the screen returns.
  screens_.OnShow("Theigou", [this] {
    Program().ChooseDepartment(0, Cp932String::FromUtf8("学園合計"));
    return platform::mrOk;
  });
  model_.Button26Click();
  ASSERT_EQ(screens_.shown().size(), shown_before + 1);
  EXPECT_EQ(screens_.shown().back().Name, "Theigou");
  EXPECT_EQ(model_.Items()[0].ToUtf8(), "学園合計");
  // Panel2 and Button27 are hidden for department 0 when it is selected; the run of the
  // consolidation is what reveals them.
  EXPECT_TRUE(model_.Panel2Visible());
  EXPECT_TRUE(model_.Button("Button27").Visible);
  EXPECT_EQ(cursor.shown(), 1);
  // A depth of 0 means the cursor shown once during the run was also taken back.
  EXPECT_EQ(cursor.depth(), 0);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(MainWindowModelTest, ReportButtonsShowTheirPeriodDialogThenTheReport) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  platform::testing::CountingBusyCursor cursor;
  // Without a department only the guard speaks.
  const std::size_t shown = screens_.shown().size();
  model_.ReportButtonClick("Button22");
  EXPECT_EQ(screens_.shown().size(), shown);
  EXPECT_EQ(boxes_.texts().back(), "会計が「選択」されていないか、会計の登録がされていません。");

  SetDepartments({{0, "法人全体", 1, -1}, {1, "中学校", 1, -1}});
  model_.RadioGroup1Click(1);
  model_.RadioGroup1Exit();
  // Buttons may share a period dialog, as Button22 and Button23 share Tkikan1B, so the report is
  // what tells them apart.
  const struct {
    const char* button;
    const char* dialog;
    const char* report;
  } cases[] = {{"Button22", "Tkikan1B", "Tmotocyou"}, {"Button23", "Tkikan1B", "Tshisanhyou1"},
               {"Button24", "TkikanD", "Ttukibetu"},  {"Button25", "Tkikan", "Tkessansyo1"},
               {"Button5", "Tkikan", "Tmotocyou2"},   {"Button27", "Tkikan3C", "Tbumonbetu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_TRUE(model_.Opens(c.button));
    // Cancel opens nothing; a failed run (any result but OK) neither.
    for (platform::TModalResult refused : {platform::mrCancel, platform::mrAbort}) {
      screens_.Answer(c.dialog, refused);
      const std::size_t before = screens_.shown().size();
      model_.ReportButtonClick(c.button);
      // One more screen and no second: the dialog was shown and the report was not, for a cancel
      // as for an abort.
      ASSERT_EQ(screens_.shown().size(), before + 1);
      EXPECT_EQ(screens_.shown().back().Name, c.dialog);
    }
    screens_.Answer(c.dialog, platform::mrOk);
    screens_.Answer(c.report, platform::mrCancel);
    const std::size_t before = screens_.shown().size();
    model_.ReportButtonClick(c.button);
    // Exactly two more screens, and their order counts: the report may open after the dialog has
    // returned OK.
    ASSERT_EQ(screens_.shown().size(), before + 2);
    EXPECT_EQ(screens_.shown()[before].Name, c.dialog);
    EXPECT_EQ(screens_.shown()[before + 1].Name, c.report);
  }
}

TEST_F(MainWindowModelTest, TheNewYearAndBackupButtonsOpenTheirScreens) {
  RecordDataFolder();
  ASSERT_TRUE(StartUp());
  EXPECT_TRUE(model_.Opens("Button31"));
  EXPECT_TRUE(model_.Opens("Button2"));
  screens_.Answer("TdataBackUpB", platform::mrCancel);
  model_.Button2Click();
  EXPECT_EQ(screens_.shown().back().Name, "TdataBackUpB");

  platform::testing::ScriptedProgressGauge gauge;
  platform::testing::CountingBusyCursor cursor;
  // Runs the real new-year model inside its screen, so the menu comes back to a program whose data
  // folder has truly changed.
  screens_.OnShow("TShinnendo", [&] {
    NewFiscalYearModel new_year(Program());
    new_year.FormShow();
    // Typed without a slash; the label below shows that the path is completed to "2027/".
    new_year.SetNewPath(Cp932String("2027"));
    boxes_.Answer(platform::mrYes);
    EXPECT_TRUE(new_year.BitBtn1Click());
    return platform::mrOk;
  });
  model_.Button31Click();
  EXPECT_EQ(screens_.shown().back().Name, "TShinnendo");
  EXPECT_EQ(model_.LabelPath(), "データパス名【" + ProgramDir() + "2027/】");
  // A selection does not carry over into the new year's folder.
  EXPECT_EQ(model_.ItemIndex(), -1);
}

}  // namespace
}  // namespace app
