// The direct link import on a fixture product folder: the link tab's
// refresh, manual and automatic links, and the import tab's voucher and
// budget imports with their refusals.

#include "app/journal/link/link_model.h"

#include <gtest/gtest.h>

#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/link/link_edits.h"
#include "app/journal/link/testing/link_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"

namespace app {
namespace {

using platform::mrNo;
using platform::mrYes;

// Runs the model against the fixture's school book and product folder. Questions are answered in
// advance through `boxes_`, in the order the model will ask them, so a change to the order or
// number of questions in an action has to be followed here.
class LinkModelTest : public testing::LinkFolderTest {
 protected:
  void SetUp() override {
    WriteSchoolBook();
    WriteProduct();
  }
  LinkModel Opened() {
    LinkModel model(Program());
    model.FormCreate();
    // Set after FormCreate, which would otherwise replace it with a folder stored in the regist
    // row.
    model.Folder = Cp932String(product_);
    return model;
  }
  // The import tab with product department 1 (保育所Ａ) chosen.
  void ChooseFirst(LinkModel& model) {
    model.PageControl1Change(1);
    ASSERT_EQ(model.DeptItems.size(), 2u);
    EXPECT_EQ(model.DeptItems[0].ToUtf8(), "保育所Ａ");
    model.DeptChoice = 0;
  }
  // One department's journal as text in voucher and line order, so that a whole import can be
  // compared at once.
  std::vector<std::vector<std::string>> Dept(int dept) {
    return Rows("AAA", "SELECT SNo, Sub_No, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1 FROM denpyou1 WHERE FlgT = " +
                           std::to_string(dept) + " ORDER BY SNo, Sub_No");
  }
  // The boxes shown since the last ClearBoxes.
  std::vector<std::string> Texts() {
    // `boxes_` keeps the texts of the whole test; `seen_` marks where the part of interest begins.
    const std::vector<std::string> all = boxes_.texts();
    return {all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end()};
  }
  void ClearBoxes() { seen_ = boxes_.boxes().size(); }
  std::size_t seen_ = 0;
};

// The refresh is checked against a table that differs from the product's chart in three ways: a
// linked account the product no longer has, a renamed account, and the accounts 11000 and 60000
// that were not in the table yet.
TEST_F(LinkModelTest, RefreshDropsRemovedAccountsAddsNewOnesAndKeepsLinks) {
  LinkProduct();
  TLinkRow gone;
  gone.SCode = Cp932String("99999");
  gone.GCode = Cp932String("10120");
  SaveLinkRow(TLinkKind::Link, gone);
  // Only the name changes. Rows are matched by code, so the link to 10110 must survive while the
  // name is taken over.
  ProductSql("UPDATE kamoku SET 科目名 = '現金（本部）' WHERE code = '11100'");
  LinkModel model = Opened();
  boxes_.Answer(mrYes);
  model.Button1Click();
  std::vector<std::string> codes;
  for (const TLinkRow& row : model.Links) codes.push_back(row.SCode.bytes() + ">" + row.GCode.bytes());
  // 99999 is gone although it had a link, and the two new accounts come in with an empty school
  // code.
  EXPECT_EQ(codes, (std::vector<std::string>{"11000>", "11100>10110", "41100>40100", "41200>", "51100>50100", "60000>"}));
  EXPECT_EQ(model.Links[1].SName.ToUtf8(), "現金（本部）");
  EXPECT_EQ(model.Links[1].GName.ToUtf8(), "現金");
  EXPECT_EQ(model.Funds.size(), 4u);
  EXPECT_EQ(model.Funds[0].GSNo, 1);  // the fund link stays too
}

// The cases run in order on one model, so the links made by earlier cases are still there for
// later ones.
TEST_F(LinkModelTest, ManualLinksJoinPostingRowsOnly) {
  LinkModel model = Opened();
  boxes_.Answer(mrYes);
  model.Button1Click();
  struct Case {
    const char* what;
    const char* product;  // the current Link row
    const char* school;   // the chosen account
    const char* linked;   // the row's school code afterwards
    const char* next;     // where the pointer stops
    bool message;
  };
  // The first two cases leave both the link and the pointer alone, but only the second shows the
  // message: a wrong choice on the school side is ignored, while a product row that takes no link
  // is explained.
  const Case cases[] = {
      {"a total row of this chart", "11100", "10000", "", "11100", false},
      {"a product row with an empty level", "60000", "10110", "", "60000", true},
      {"a posting row moves on past the total", "11100", "10110", "10110", "41100", false},
      {"the last posting row stops on the last row", "51100", "50100", "50100", "60000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBoxes();
    for (std::size_t i = 0; i < model.Links.size(); ++i)
      if (model.Links[i].SCode.bytes() == c.product) model.LinkRow = static_cast<int>(i);
    for (std::size_t i = 0; i < model.Accounts.size(); ++i)
      if (model.Accounts[i].code.bytes() == c.school) model.AccountRow = static_cast<int>(i);
    // Remembered before the click, because a successful link moves `LinkRow` and the linked row
    // would no longer be the current one.
    const std::size_t row = static_cast<std::size_t>(model.LinkRow);
    model.LibXGrid1DblClick();
    EXPECT_EQ(model.Links[row].GCode.bytes(), c.linked);
    EXPECT_EQ(model.Links[static_cast<std::size_t>(model.LinkRow)].SCode.bytes(), c.next);
    EXPECT_EQ(Texts().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(Texts()[0], "この科目には連結は不要です。");
    }
  }
  // Read from the table, to show that a double-click saves at once and does not only change the
  // list.
  EXPECT_EQ(Value("AAA", "SELECT Gkamoku_CD FROM Link WHERE Skamoku_CD = '51100'"), "50100");
}

TEST_F(LinkModelTest, AutomaticFundLinkFollowsTheAccountLinksAndResetsOnlyAfterNoThenYes) {
  struct Case {
    std::vector<platform::TModalResult> answers;
    bool manual_kept;
  };
  // The three ways through the questions: Yes, No then No, and No then Yes. Only the last one
  // clears the manual link, and the automatic links must come out the same in all of them.
  for (const Case& c : {Case{{mrYes}, true}, Case{{mrNo, mrNo}, true}, Case{{mrNo, mrYes}, false}}) {
    LinkProduct();
    // A manual link of the unlinked product line 2 (its account 41200 has no link).
    LinkModel model = Opened();
    boxes_.Answer(mrYes);
    model.Button1Click();
    model.FundRow = 1;
    model.FundLineRow = 1;  // #1020
    ClearBoxes();
    model.LibXGrid4DblClick();
    ASSERT_EQ(model.Funds[1].GSNo, 2);
    for (platform::TModalResult answer : c.answers) boxes_.Answer(answer);
    model.Button4Click();
    // 41100 → 40100 → the fund line 40100 on the income side (FlgC 1): SNo 1.
    EXPECT_EQ(model.Funds[0].GSNo, 1);
    EXPECT_EQ(model.Funds[0].GName.ToUtf8(), "授業料収入");
    // 51100 → 50100 → SNo 11 (FlgC 0).
    EXPECT_EQ(model.Funds[2].GSNo, 11);
    EXPECT_EQ(model.Funds[1].GSNo.has_value(), c.manual_kept);
    EXPECT_FALSE(model.Funds[3].GSNo.has_value());  // a total line is passed over
  }
}

TEST_F(LinkModelTest, VouchersComeInOnceWithTheSkipAndTheClosingMessage) {
  LinkProduct();
  LinkModel model = Opened();
  ChooseFirst(model);
  // The second run must replace the lines of the first: the same three rows are expected, neither
  // doubled nor refused as clashing with the department's own numbers.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ClearBoxes();
    // One Yes for the department and one for the overwriting.
    boxes_.Answer(mrYes);
    boxes_.Answer(mrYes);
    ASSERT_TRUE(model.Button2Click());
    EXPECT_TRUE(model.CloseEnabled);
    // Department 3 has the block from 30000, so product voucher 10023 becomes 30023. Voucher 10025
    // is compound: 3000 on the debit side against 2000 and 1000 on the credit side, which balances
    // only over both lines.
    EXPECT_EQ(Dept(3), (std::vector<std::vector<std::string>>{
                           {"30023", "1", "10110", "40100", "5000", "5000", "保育料"},
                           {"30025", "1", "10110", "40100", "3000", "2000", "複合"},
                           {"30025", "2", "", "40100", "", "1000", "複合"}}));
    const std::vector<std::string> texts = Texts();
    // The two questions, the skip of voucher 10024 and the closing message.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2],
              "社会福祉法人会計の伝票番号【10024】の科目コード【41200】の相手科目が、学校法人会計への対応コードが設定されてい"
              "ませんのでスキップします。");
    EXPECT_EQ(texts[3], "インポートが終了しました。\n取り込んだ行: 3\nスキップした行: 1\n科目コードが空の行: 0");
  }
  // The other departments keep their lines.
  EXPECT_EQ(Dept(1).size(), 1u);
  // With department 1 above, this shows that the replacement is limited to the chosen department.
  EXPECT_EQ(Dept(2).size(), 1u);
}

// Into department 0 the vouchers that break its rule (single entries with
// an apportionable account) refuse the import naming them; once they obey
// it, the numbers stay below 10000.
TEST_F(LinkModelTest, IntoDepartmentZeroTheRuleBreaksRefuseAndTheNumbersStayBelow10000) {
  LinkProduct();
  Program().ChooseDepartment(0, Cp932String::FromUtf8("合計"));
  const auto before = Journal();
  {
    LinkModel model = Opened();
    ChooseFirst(model);
    boxes_.Answer(mrYes);
    boxes_.Answer(mrYes);
    // Both questions were answered Yes, so the refusal comes from the rule check and not from the
    // user.
    EXPECT_FALSE(model.Button2Click());
    EXPECT_TRUE(model.CloseEnabled);
    EXPECT_EQ(Journal(), before);
    const std::string said = Texts().back();
    // The linked lines of 10023 and 10025 are each named. Voucher 10024 is not expected here,
    // since its unlinked line is skipped before the rules are checked.
    for (const char* named : {"社会福祉法人会計の伝票番号【10023】の 1 行目の部門「0」：部門 0（自動按分）の仕訳は",
                              "社会福祉法人会計の伝票番号【10025】の 1 行目の部門「0」",
                              "社会福祉法人会計の伝票番号【10025】の 2 行目の部門「0」"})
      EXPECT_NE(said.find(named), std::string::npos) << said;
  }
  // The two changes meet the two halves of the rule: 40100 becomes apportionable, and the compound
  // voucher 10025 goes, leaving 10023 as a single entry.
  RunSql("AAA", "UPDATE kamoku SET A00 = 100 WHERE code = '40100'");
  ProductSql("DELETE FROM denpyou1 WHERE SNo = 10025");
  ClearBoxes();
  LinkModel model = Opened();
  ChooseFirst(model);
  boxes_.Answer(mrYes);
  boxes_.Answer(mrYes);
  ASSERT_TRUE(model.Button2Click()) << Texts().back();
  // Department 0 has the block from 0, so 10023 becomes 0 + 23.
  EXPECT_EQ(Dept(0)[0][0], "23");
  EXPECT_EQ(Texts().back(), "インポートが終了しました。\n取り込んだ行: 1\nスキップした行: 1\n科目コードが空の行: 0");
}

// A product line that would break the books' rules here refuses the whole
// import, naming the product's voucher and line; the department stays.
TEST_F(LinkModelTest, AProductLineAgainstTheBooksRulesRefusesTheImport) {
  struct Case {
    std::string name;
    std::string change;
    std::string said;
    std::string link = "10110";  // the product's 11100 linked to
  };
  std::vector<Case> cases = {
      {"a compound side without a link", "UPDATE denpyou1 SET Rcode = '41200' WHERE SNo = 10025 AND Sub_No = 1",
       "社会福祉法人会計の伝票番号【10025】の 1 行目の貸方科目「」：金額があるのに科目コードがありません。"},
      {"before the fiscal start", "UPDATE denpyou1 SET hizuke = '2024-03-31' WHERE SNo = 10023",
       "社会福祉法人会計の伝票番号【10023】の 1 行目の日付「2024/03/31」：会計期首よりも古い日付です。"},
      {"unbalanced", "UPDATE denpyou1 SET Rkingaku = 900 WHERE SNo = 10025 AND Sub_No = 2",
       "社会福祉法人会計の伝票番号【10025】の 1 行目の伝票番号「10025」：この伝票は借方合計 3,000 と貸方合計 2,900"},
  };
  // The table of bad lines every writer refuses, made of the product's
  // voucher 10023 (11100 現金 / 41100 保育料収入) and the link of 11100.
  for (const testing::TBadLine& bad : testing::BadLines()) {
    const VoucherLine v = testing::BadVoucherLine(bad, 10023, 1);
    // A bad debit account cannot be written into the product's row, because the import replaces
    // that code through the links. Such a case points the link of 11100 at the bad account
    // instead.
    const bool on_account = v.Lcode.bytes() != testing::kGoodDebit;
    const std::string change =
        "UPDATE denpyou1 SET hizuke = '" + platform::FormatDateTime("yyyy-mm-dd", v.hizuke) + "', LHcode = " +
        (v.LHcode.empty() ? std::string("NULL") : "'" + v.LHcode.ToUtf8() + "'") +
        ", Lkingaku = " + std::to_string(*v.Lkingaku) + ", Rkingaku = " + std::to_string(*v.Rkingaku) +
        ", LflgS = " + (v.LflgS ? std::to_string(*v.LflgS) : std::string("NULL")) + " WHERE SNo = 10023";
    // `Column` counts from 1, hence the - 1 for the field name. A bad line without a value of its
    // own is reported with the voucher number, and that is the product's 10023, not the number it
    // would get here.
    cases.push_back({bad.Name, change,
                     std::string("社会福祉法人会計の伝票番号【10023】の 1 行目の") +
                         kJournalFieldNames[static_cast<std::size_t>(bad.Column - 1)] + "「" +
                         (bad.Value ? bad.Value : "10023") + "」：" + bad.Cause,
                     on_account ? v.Lcode.ToUtf8() : "10110"});
  }
  for (const Case& c : cases) {
    LinkProduct();
    // Has to follow LinkProduct, which sets up the links that this changes.
    RunSql("AAA", "UPDATE Link SET Gkamoku_CD = '" + c.link + "' WHERE Skamoku_CD = '11100'");
    ProductSql(c.change);
    const auto before = Journal();
    ClearBoxes();
    LinkModel model = Opened();
    ChooseFirst(model);
    boxes_.Answer(mrYes);
    boxes_.Answer(mrYes);
    EXPECT_FALSE(model.Button2Click()) << c.name;
    EXPECT_TRUE(model.CloseEnabled) << c.name;
    EXPECT_EQ(Journal(), before) << c.name;
    // The text is searched, not compared, because the message may name further lines beside the
    // expected one.
    EXPECT_NE(Texts().back().find(c.said), std::string::npos) << c.name << ": " << Texts().back();
  }
}

TEST_F(LinkModelTest, AFailureHalfwayOrAKeyClashLeavesTheDepartmentAsItWas) {
  LinkProduct();
  const auto before = Journal();
  {
    LinkModel model = Opened();
    ChooseFirst(model);
    // Throws from inside the transaction when lines have already been appended, so an unchanged
    // journal proves that both the deletion and the appended lines were taken back.
    model.AfterLineWritten = [](std::size_t i) {
      if (i == 1) throw std::runtime_error("disk full");
    };
    boxes_.Answer(mrYes);
    boxes_.Answer(mrYes);
    EXPECT_FALSE(model.Button2Click());
    EXPECT_TRUE(model.CloseEnabled);
    EXPECT_EQ(Journal(), before);
  }
  // Product voucher 20023 would become 30023 twice, and department 1's
  // voucher 10001 is held at 30001 by nobody, so only the clash inside.
  ProductSql("INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES "
             "(20023, 1, '2024-04-13', '11100', '41100', 10, 10, 1)");
  ClearBoxes();
  LinkModel model = Opened();
  ChooseFirst(model);
  boxes_.Answer(mrYes);
  boxes_.Answer(mrYes);
  EXPECT_FALSE(model.Button2Click());
  EXPECT_EQ(Journal(), before);
  EXPECT_NE(Texts().back().find("30023-1"), std::string::npos);
}

TEST_F(LinkModelTest, BudgetsAddUpAndReachTheActivityAccounts) {
  LinkProduct();
  // Every fund line starts with a budget of 1, so the blanks expected below can only come from the
  // clearing.
  RunSql("AAA", "UPDATE Mkamoku2 SET 当初予算 = 1, 予算 = 1 WHERE B_ID = 3");
  // With FlgB 1 the account is not cleared beforehand; its 5 must still give way to the fund
  // line's sum.
  RunSql("AAA", "UPDATE Mkamoku SET FlgB = 1, 当初予算 = 5 WHERE B_ID = 3 AND code = '40100'");
  RunSql("AAA", "UPDATE Mkamoku SET 当初予算 = 7 WHERE B_ID = 3 AND code = '40200'");
  LinkModel model = Opened();
  ChooseFirst(model);
  // The budget import asks a single question, unlike the voucher import with its two.
  boxes_.Answer(mrYes);
  ASSERT_TRUE(model.Button9Click());
  // Product lines 1 and 2 both link to line 1: 100000 + 50000.
  EXPECT_EQ(Rows("AAA", "SELECT SNo, 当初予算, 予算, 注記 FROM Mkamoku2 WHERE B_ID = 3 ORDER BY SNo"),
            (std::vector<std::vector<std::string>>{{"1", "150000", "150000", "補助金"},
                                                   {"2", "", "", ""},
                                                   {"3", "", "", ""},
                                                   {"11", "80000", "80000", "給料"},
                                                   {"12", "", "", ""},
                                                   {"13", "", "", ""},
                                                   {"14", "", "", ""}}));
  // 40100 (FlgB 1, not cleared first) is overwritten by the copy; 40200 has
  // no fund line and keeps its budget.
  EXPECT_EQ(Value("AAA", "SELECT 当初予算 FROM Mkamoku WHERE B_ID = 3 AND code = '40100'"), "150000");
  EXPECT_EQ(Value("AAA", "SELECT 当初予算 FROM Mkamoku WHERE B_ID = 3 AND code = '40200'"), "7");
  // Another department's line with the same SNo stays without a budget.
  EXPECT_EQ(Value("AAA", "SELECT 当初予算 FROM Mkamoku2 WHERE B_ID = 2 AND SNo = 1"), "");
}

// The refusals share one book and follow each other, so the journal compared at the end covers
// them all. The view-only login is last because it would hide the other reasons.
TEST_F(LinkModelTest, RefusalsChangeNothing) {
  LinkProduct();
  const auto before = Journal();
  {  // LinkCF with one row.
    // Leaves one row, just under the two that the budget import asks for. No answer is prepared,
    // since the refusal comes before the question.
    RunSql("AAA", "DELETE FROM LinkCF WHERE Skamoku_SNo > 1");
    LinkModel model = Opened();
    ChooseFirst(model);
    EXPECT_FALSE(model.Button9Click());
    EXPECT_EQ(Texts().back(), "資金収支科目の連結がありませんので、この処理は実行できません。");
  }
  {  // No department chosen.
    LinkModel model = Opened();
    // Both answers are needed, because the choice is checked only after the questions.
    boxes_.Answer(mrYes);
    boxes_.Answer(mrYes);
    EXPECT_FALSE(model.Button2Click());
    EXPECT_EQ(Texts().back(), "会計の選択が正しくありません。");
  }
  {  // The data folder itself as the product folder.
    LinkModel model = Opened();
    model.Folder = Cp932String(Program().Folders().DataPath);
    // Filled by hand in place of the import tab's own reading, so that the choice passes and the
    // folder is what gets refused.
    model.DeptItems = {Cp932String("x")};
    model.DeptChoice = 0;
    boxes_.Answer(mrYes);
    boxes_.Answer(mrYes);
    EXPECT_FALSE(model.Button2Click());
    EXPECT_EQ(Texts().back(), "保育所会計のデータがある場所に、このプログラムのデータフォルダが指定されています。");
  }
  {  // A view-only login.
    Program().RecordLogin(Cp932String("54321"), 1);
    LinkModel model = Opened();
    ChooseFirst(model);
    EXPECT_FALSE(model.Button2Click());
    EXPECT_FALSE(model.Button9Click());
    // `LinkCF` still has its single row here, so this text also shows that the login is checked
    // before the row count.
    EXPECT_EQ(Texts().back(), "閲覧のみのログインではインポートできません。");
  }
  EXPECT_EQ(Journal(), before);
}

// An earlier fund-line table gets the fields it lacks and keeps its links.
TEST_F(LinkModelTest, OpeningChecksNamesAndUpgradesAnEarlierFundTableKeepingItsLinks) {
  RunSql("AAA", "CREATE TABLE LinkCF (Skamoku_SNo INTEGER, Gkamoku_SNo INTEGER, PRIMARY KEY (Skamoku_SNo))");
  RunSql("AAA", "INSERT INTO LinkCF (Skamoku_SNo, Gkamoku_SNo) VALUES (1, 1)");
  // Creates the `Link` table that the row below is saved into. Opening the model calls it again,
  // and the rows must outlast that too.
  CreateLinkTables();
  TLinkRow typed;
  typed.SCode = Cp932String("11100");
  typed.GCode = Cp932String("77777");
  typed.GName = Cp932String::FromUtf8("古い名前");
  SaveLinkRow(TLinkKind::Link, typed);
  LinkModel model = Opened();
  EXPECT_TRUE(HasField("AAA", "LinkCF", "SFlgA"));
  ASSERT_EQ(model.Funds.size(), 1u);
  EXPECT_EQ(model.Funds[0].SNo, 1);
  EXPECT_EQ(model.Funds[0].GSNo, 1);
  ASSERT_EQ(model.Links.size(), 1u);
  EXPECT_EQ(model.Links[0].GCode.bytes(), "77777");
  // A code missing from the school chart is kept for the user to correct, but its old name is
  // cleared so that it does not look valid.
  EXPECT_EQ(model.Links[0].GName.bytes(), "");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"社福コード11100に連結している学校コード77777は存在しませんのでご確認ください。"}));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(LinkModelTest, NamesAreCutTo40BytesOnACharacterBoundaryAndTheFolderIsKept) {
  CreateLinkTables();
  TLinkRow row;
  row.SCode = Cp932String("11100");
  // One byte and 20 characters of two bytes make 41. Byte 40 would be the first half of the last
  // character, so that character goes as a whole and 39 bytes stay.
  std::string name = "a";
  for (int i = 0; i < 20; ++i) name += "現";
  row.SName = Cp932String::FromUtf8(name);  // 41 bytes
  SaveLinkRow(TLinkKind::Link, row);
  // The value is compared in UTF-8, where the dropped character takes 3 bytes.
  EXPECT_EQ(Value("AAA", "SELECT Skamokumei FROM Link"), name.substr(0, name.size() - 3));
  {
    LinkModel model = Opened();
    model.FormClose();
  }
  // Built without Opened(), which would set the folder itself and hide whether FormCreate had read
  // it back.
  LinkModel again(Program());
  again.FormCreate();
  EXPECT_EQ(again.Folder.bytes(), product_);
}

}  // namespace
}  // namespace app
