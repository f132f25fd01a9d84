/*
 * Drives the chart screen's models without a window. SetUp writes the book from
 * testing::ChartBook() to a data folder; a test then activates a model on it, acts as the user
 * would and reads the tables back with SQL. Messages to the user collect in boxes_, so a refusal
 * is checked by its text as well as by unchanged data. FormActivate has to come before rows are
 * read or posted. Where a test loops over cases with a new model for each, the stored data still
 * carries over from one case to the next.
 */
#include "app/masters/charts/chart_screen_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/masters/charts/dept_sub_account_names_model.h"
#include "app/masters/charts/sub_account_editor_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::RunSql;

// The models hold CP932 text while the literals here are UTF-8, so Japanese text is converted
// first. Plain ASCII codes go straight into Cp932String.
Cp932String ChartText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

class ChartScreenTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override { Write(testing::ChartBook()); }

  // Gives -1 for an absent code. PostAccount takes that same value as "new row", so a mistyped
  // code in a test would add an account instead of editing one.
  int RowOf(const ChartScreenModel& model, const char* code) {
    for (int i = 0; i < static_cast<int>(model.Accounts().size()); ++i)
      if (model.Accounts()[i].code.bytes() == code) return i;
    return -1;
  }
  // Sets only the first three flags; the others keep whatever a new TKamokuRow starts with.
  static TKamokuRow Account(const char* code, const char* name) {
    TKamokuRow row;
    row.code = Cp932String(code);
    row.name = ChartText(name);
    row.flags[0] = 0;
    row.flags[1] = 2;
    row.flags[2] = 0;
    return row;
  }
};

TEST_F(ChartScreenTest, AnAccountIsStoredOnlyWithAFiveCharacterUnusedCode) {
  // Length and uniqueness are tried both on new rows and on an edit. The edit that keeps 40200
  // shows that a row does not count as a duplicate of itself.
  const struct {
    const char* what;
    int row_of;  // -1 a new row, else the row of code "40200"
    const char* code;
    const char* message;  // "" stored
  } cases[] = {
      {"four characters", -1, "1234", "科目コードが不備です。科目コードの桁数などを確認してください。"},
      {"six characters", -1, "123456", "科目コードが不備です。科目コードの桁数などを確認してください。"},
      {"another account's code", -1, "40100", "科目コードが重複しています。"},
      {"an edit to another account's code", 1, "40100", "科目コードが重複しています。"},
      {"an edit keeping its own code", 1, "40200", ""},
      {"five characters", -1, "50230", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChartScreenModel model(Program());
    ASSERT_TRUE(model.FormActivate());
    const int row = c.row_of < 0 ? -1 : RowOf(model, "40200");
    // Taken anew in each case, because the last case adds a row and a fixed count would tie the
    // check to the order of the cases.
    const std::string before = Value("AAA", "SELECT COUNT(*) FROM kamoku");
    // boxes_ keeps the messages of earlier cases, so a refusal is checked as exactly one message
    // more than before.
    const std::size_t shown = boxes_.texts().size();
    const bool stored = model.PostAccount(row, Account(c.code, "研修費"));
    // An empty expected message means the post succeeds, so this compares the result with "no
    // message expected".
    EXPECT_EQ(stored, !*c.message);
    if (*c.message) {
      ASSERT_EQ(boxes_.texts().size(), shown + 1);
      EXPECT_EQ(boxes_.texts().back(), c.message);
      EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku"), before);
    } else {
      EXPECT_EQ(Value("AAA", std::string("SELECT 科目名 FROM kamoku WHERE code = '") + c.code + "'"), "研修費");
      // After a post the model's cursor stands on the stored account, wherever its code places it
      // in the list.
      EXPECT_EQ(model.Accounts()[model.AccountRow()].code.bytes(), c.code);
    }
  }
  // Two cases tried to take 40100, once as a new row and once by an edit; the code must still
  // occur once.
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku WHERE code = '40100'"), "1");
}

TEST_F(ChartScreenTest, AFundLineIsStoredOnlyWithAnUnusedNumberAndStaysInOrder) {
  const struct {
    const char* what;
    std::optional<int> sno;
    const char* message;
  } cases[] = {
      {"no number", std::nullopt, "連番がありませんので確認してください。"},
      {"another line's number", 200, "連番が重複しています。"},
      {"a new number between", 150, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChartScreenModel model(Program());
    ASSERT_TRUE(model.FormActivate());
    TKamoku2Row line;
    line.SNo = c.sno;
    line.code = Cp932String("40200");
    line.name = ChartText("会費収入");
    EXPECT_EQ(model.PostFundLine(-1, line), !*c.message);
    if (*c.message) {
      EXPECT_EQ(boxes_.texts().back(), c.message);
    }
  }
  EXPECT_EQ(Rows("AAA", "SELECT SNo FROM kamoku2 ORDER BY SNo"),
            (std::vector<std::vector<std::string>>{{"100"}, {"150"}, {"200"}, {"300"}}));
  // A new model reads the table again, so finding the line at index 1, between 100 and 200, proves
  // the order comes from the stored data and not from the list the posting model held.
  ChartScreenModel model(Program());
  model.FormActivate();
  EXPECT_EQ(model.FundLines()[1].name.ToUtf8(), "会費収入");
}

TEST_F(ChartScreenTest, ASubAccountCodeCellKeepsOnlyThreeDigitsFrom001To999) {
  // A code is kept as typed or replaced by nothing; it is never padded. So "12" becomes empty
  // rather than "012", "000" fails the range, "1000" the length, and empty input stays empty.
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"12", ""}, {"000", ""}, {"012", "012"}, {"1000", ""}, {"ab", ""}, {"999", "999"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(SubAccountEditorModel::DBGrid1ColExit(Cp932String(c.typed)).bytes(), c.kept) << c.typed;
}

TEST_F(ChartScreenTest, TheSubAccountEditorStoresDeletesAndRefusesUsedCodes) {
  // Account 10120 starts with the two codes 001 and 002. The third argument selects the legend, as
  // the last check shows by passing 210 for another account.
  SubAccountEditorModel editor("AAA", Cp932String("10120"), 0);
  editor.FormActivate();
  ASSERT_EQ(editor.Rows().size(), 2u);
  // 001 is already taken and "12" on the next line is not three digits; both are refused. Row -1
  // asks for a new sub-account, as in PostAccount.
  EXPECT_FALSE(editor.Post(-1, Cp932String("001"), ChartText("Ｃ銀行")));
  EXPECT_FALSE(editor.Post(-1, Cp932String("12"), ChartText("Ｃ銀行")));
  EXPECT_TRUE(editor.Post(-1, Cp932String("003"), ChartText("Ｃ銀行")));
  // 002 nothing uses goes at once; 001, which vouchers use, stays.
  EXPECT_TRUE(editor.Delete(1));
  EXPECT_FALSE(editor.Delete(0));
  // Two refused posts and one refused deletion give three messages; the accepted post and deletion
  // show none.
  EXPECT_EQ(boxes_.texts().size(), 3u);
  EXPECT_EQ(Rows("AAA", "SELECT hojo_CD FROM hojokamoku WHERE kamoku_CD = '10120' ORDER BY hojo_CD"),
            (std::vector<std::vector<std::string>>{{"001"}, {"003"}}));
  EXPECT_EQ(editor.Legend()[1].ToUtf8(), "001  　　○○○");
  EXPECT_EQ(SubAccountEditorModel("AAA", Cp932String("20100"), 210).Legend()[1].ToUtf8(), "101～  　　公的金融機関");
}

TEST_F(ChartScreenTest, TheFundJumpFindsTheAccountsLineOrStaysWhereItBegan) {
  // Account 40100 is on fund row 0, 50100 on row 1, and 10110 has no fund line. From the account
  // tab a search ignores the fund row set before: an absent code ends on row 0 going forward and
  // on row 2, the last, going backward. On the fund tab the search starts at the current row and
  // stays there when nothing is found.
  const struct {
    const char* what;
    const char* account;
    bool from_fund_tab;
    int fund_row_before;
    bool forward;  // "後方検索"
    int fund_row_after;
  } cases[] = {
      {"後方検索 from the account tab", "50100", false, 0, true, 1},
      {"前方検索 from the account tab", "40100", false, 0, false, 0},
      {"後方検索 for an absent code", "10110", false, 1, true, 0},
      {"前方検索 for an absent code", "10110", false, 0, false, 2},
      {"後方検索 on the fund tab for an absent code", "10110", true, 1, true, 1},
      {"前方検索 on the fund tab past the only line", "50100", true, 1, false, 1},
      {"前方検索 on the fund tab before the line", "40100", true, 2, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChartScreenModel model(Program());
    ASSERT_TRUE(model.FormActivate());
    model.SetAccountRow(RowOf(model, c.account));
    model.SetFundRow(c.fund_row_before);
    if (c.from_fund_tab) model.PageControl1Change(TChartPage::FundLines);
    if (c.forward)
      model.SearchForward();
    else
      model.SearchBackward();
    // The jump ends on the fund tab even when no line was found.
    EXPECT_EQ(model.ActivePage(), TChartPage::FundLines);
    EXPECT_EQ(model.FundRow(), c.fund_row_after);
  }
}

TEST_F(ChartScreenTest, TheTaxLegendFollowsTheDataFoldersMethod) {
  // PM3 is changed before the model is built, so each legend is read from the new setting. Methods
  // 1 and 2 share one wording and 0 has its own.
  for (const int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    RunSql("AAA", "UPDATE Head SET PM3 = " + std::to_string(method));
    ChartScreenModel model(Program());
    ASSERT_TRUE(model.FormActivate());
    EXPECT_EQ(model.TaxLegend()[2].ToUtf8(), method == 0 ? "   0  非課税科目" : "    0  非課税");
    EXPECT_EQ(model.TaxLegend().back().ToUtf8(), method == 0 ? " 空白 消費税対象外の科目" : "　空白消費税対象外の科目");
  }
}

TEST_F(ChartScreenTest, TheSubAccountPanelAndTheDoubleClick) {
  // 10200 gets FlgD 1 but also FlgG 920, and the panel is expected to stay hidden on it, unlike on
  // 10120.
  RunSql("AAA", "UPDATE kamoku SET FlgD = 1, FlgG = 920 WHERE code = '10200'");
  ChartScreenModel model(Program());
  ASSERT_TRUE(model.FormActivate());
  model.SetAccountRow(RowOf(model, "10120"));
  EXPECT_TRUE(model.SubAccountPanelVisible());
  EXPECT_EQ(model.AccountGridDblClick().bytes(), "10120");
  // The account cursor is still on 10120 here, so it is the change of tab that hides the panel.
  model.PageControl1Change(TChartPage::FundLines);
  EXPECT_FALSE(model.SubAccountPanelVisible());
  model.PageControl1Change(TChartPage::Accounts);
  model.SetAccountRow(RowOf(model, "10200"));
  EXPECT_FALSE(model.SubAccountPanelVisible());
  model.SetAccountRow(RowOf(model, "10110"));
  // Both 10110 and 10100 give an empty code, but in different ways: 10110 silently, 10100 with the
  // message that it is not an input account.
  EXPECT_EQ(model.AccountGridDblClick().bytes(), "");
  EXPECT_TRUE(boxes_.texts().empty());
  model.SetAccountRow(RowOf(model, "10100"));
  EXPECT_EQ(model.AccountGridDblClick().bytes(), "");
  EXPECT_EQ(boxes_.texts().back(), "ここは入力科目ではありませんので、補助科目の設定は出来ません。");
}

TEST_F(ChartScreenTest, DeptNamesChooseTheProgramsDepartmentUnderThePasswordTest) {
  // Starts with no department chosen, so the names model has to fall back to department 1, which
  // the callback checks through Shown().
  Program().ChooseDepartment(-1, {});
  ChartScreenModel model(Program());
  ASSERT_TRUE(model.FormActivate());
  model.SetAccountRow(RowOf(model, "10120"));
  std::vector<std::string> opened;
  // Stands in for the dialog the view would open. Everything in it runs inside
  // DeptNamesButtonClick, so the changes it makes to the program can be checked right after that
  // call.
  model.OnOpenDeptNames = [&](const Cp932String& code) {
    opened.push_back(code.bytes());
    DeptSubAccountNamesModel names(Program(), code);
    names.FormActivate();
    EXPECT_EQ(names.Shown(), 1);
    EXPECT_TRUE(names.ComboBox1Change(3));
    EXPECT_EQ(names.Rows().size(), 2u);
    EXPECT_TRUE(names.SetName(0, ChartText("幼稚園の口座")));
  };
  model.DeptNamesButtonClick();
  // Also proves that the callback ran, and ran once; without this its inner checks could be
  // skipped unnoticed.
  EXPECT_EQ(opened, std::vector<std::string>{"10120"});
  EXPECT_EQ(Program().Department().DeptIndex, 3);
  EXPECT_EQ(Program().Department().DeptName.ToUtf8(), "幼稚園");
  EXPECT_EQ(Value("AAA", "SELECT 補助科目名 FROM Mhojokamoku WHERE B_ID = 3 AND hojo_CD = '001'"), "幼稚園の口座");

  // With department passwords on only the department whose number was typed
  // at login passes.
  std::array<int, kDeptCount> passwords{};
  // Department 2 gets number 5 and department 3 number 77. The login below records "77", so 3
  // passes and 2 is refused.
  passwords[2] = 5;
  passwords[3] = 77;
  Program().ReloadDepartments(Program().Department().DeptKinds, passwords);
  Program().SetDeptPasswordMode(1);
  Program().RecordLogin(Cp932String("77"), 0);
  DeptSubAccountNamesModel names(Program(), Cp932String("10120"));
  names.FormActivate();
  EXPECT_FALSE(names.ComboBox1Change(2));
  EXPECT_EQ(boxes_.texts().back(), "権限がないので、選択できません。");
  // A refused choice leaves both the names model and the program on department 3.
  EXPECT_EQ(names.Shown(), 3);
  EXPECT_EQ(Program().Department().DeptIndex, 3);
  // No department selected and department 1 refused: nothing is shown.
  Program().ChooseDepartment(-1, {});
  DeptSubAccountNamesModel refused(Program(), Cp932String("10120"));
  refused.FormActivate();
  EXPECT_EQ(refused.Shown(), -1);
  EXPECT_TRUE(refused.Rows().empty());
}

TEST_F(ChartScreenTest, ClosingGivesEveryNamedDepartmentTheNewAccount) {
  // PostAccount stores the account in the chart, and FormClose then has to give Mkamoku one row
  // for each of the departments 0 to 3.
  ChartScreenModel model(Program());
  ASSERT_TRUE(model.FormActivate());
  ASSERT_TRUE(model.PostAccount(-1, Account("50230", "研修費")));
  EXPECT_EQ(model.FormClose(), TChartSyncResult::Done);
  EXPECT_EQ(Rows("AAA", "SELECT B_ID FROM Mkamoku WHERE code = '50230' ORDER BY B_ID"),
            (std::vector<std::vector<std::string>>{{"0"}, {"1"}, {"2"}, {"3"}}));
}

TEST_F(ChartScreenTest, TemplateModeOnlyOnTheProgramFoldersTemplates) {
  // A data folder that is not one of the program's templates makes FormActivate fail and leaves
  // the account list empty.
  Program().ChooseDeptDataDir("/tmp/elsewhere/");
  ChartScreenModel refused(Program());
  EXPECT_FALSE(refused.FormActivate());
  EXPECT_TRUE(refused.Accounts().empty());

  // Template 1 is a copy of the book's chart.
  const std::filesystem::path folder = std::filesystem::path(Program().Folders().ProgramDir) / "Data1";
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(Program().Folders().DataPath)) {
    std::string stem = entry.path().stem().string();
    // The stems are compared in lower case because the table files may be named in capitals. The
    // cast to unsigned char is needed since std::tolower is undefined for negative values.
    for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (stem == "kamoku" || stem == "kamoku2" || stem == "hojokamoku" || stem == "head")
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  // The folder is passed with a trailing slash, as in the refused path above.
  Program().ChooseDeptDataDir(folder.string() + "/");
  ChartScreenModel model(Program());
  ASSERT_TRUE(model.FormActivate());
  EXPECT_TRUE(model.TemplateMode());
  model.SetAccountRow(RowOf(model, "10120"));
  // On the book itself 10120 shows this panel; in template mode the same account does not.
  EXPECT_FALSE(model.SubAccountPanelVisible());
  ASSERT_TRUE(model.PostAccount(-1, Account("50230", "研修費")));
  EXPECT_EQ(model.FormClose(), TChartSyncResult::Skipped);
  // "AAA" is the book, not the template. Zero rows in both tables show that the post went to the
  // template's copy and that the skipped sync left the departments alone.
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku WHERE code = '50230'"), "0");
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE code = '50230'"), "0");
}

TEST_F(ChartScreenTest, TheManualOpensAfterYesAndOnlyOnAnHttpsSite) {
  // Only an answer of yes together with an https site opens the page. A site that ends in a slash
  // gets no second one before "Manual".
  const struct {
    const char* what;
    const char* site;
    platform::TModalResult answer;
    std::vector<std::string> opened;
  } cases[] = {
      {"cancel", "https://example.jp", platform::mrCancel, {}},
      {"yes", "https://example.jp", platform::mrYes, {"https://example.jp/Manual/kamoku_vesQ.pdf"}},
      {"yes, a site ending in a slash", "https://example.jp/dl/", platform::mrYes,
       {"https://example.jp/dl/Manual/kamoku_vesQ.pdf"}},
      {"yes, a plain http site", "http://example.jp", platform::mrYes, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInstallationSettings installation = Program().Installation();
    installation.HomePageAddress = Cp932String(c.site);
    Program().ReloadInstallation(installation);
    platform::testing::RecordingDesktopLauncher desktop;
    ChartScreenModel model(Program());
    ASSERT_TRUE(model.FormActivate());
    // The answer has to be set before the double-click, which asks its question during the call.
    boxes_.Answer(c.answer);
    model.ManualLabelDblClick();
    // With the question as the last message, the plain http case is also shown to end without a
    // further one.
    EXPECT_EQ(boxes_.texts().back(), "インターネットへ接続　説明書を表示します。");
    EXPECT_EQ(desktop.opened(), c.opened);
  }
}

TEST_F(ChartScreenTest, EnterMovesAlongTheRowAndThenToTheNextRow) {
  // A move is the number of rows to go down and the column to go to. Enter steps right until
  // account column 8 or fund column 6, and from there or beyond it goes to column 0 of the next
  // row.
  const struct {
    bool fund;
    int column;
    TEnterMove move;
  } cases[] = {{false, 0, {0, 1}}, {false, 7, {0, 8}}, {false, 8, {1, 0}}, {false, 9, {1, 0}},
               {true, 0, {0, 1}},  {true, 5, {0, 6}},  {true, 6, {1, 0}},  {true, 8, {1, 0}}};
  for (const auto& c : cases)
    EXPECT_EQ(c.fund ? ChartScreenModel::FundEnter(c.column) : ChartScreenModel::AccountEnter(c.column), c.move)
        << c.fund << " " << c.column;
}

}  // namespace
}  // namespace app
