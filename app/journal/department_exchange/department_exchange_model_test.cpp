// The department exchange between two data folders and the merge: exports
// of marked departments into an empty folder and again, an import that
// replaces one department's vouchers and budget rows, the data folder
// refused under another spelling, a folder without a journal refused before
// anything is deleted, passwords left alone, and the merge by key.

#include "app/journal/department_exchange/department_exchange_model.h"
#include "app/journal/department_exchange/department_merge_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/program.h"
#include "engine/components/kura_database.h"
#include "platform/ui/modal_result.h"

namespace app {
namespace {

using testing::TransferLine;
using testing::RunSql;
using XchgTable = std::vector<std::vector<std::string>>;

// Runs the exchange on a real data folder and on copies of it, with the message boxes answered by
// script. Export and Import drive the model as the screen would, and OtherRows looks into the
// second folder afterwards.
class DepartmentExchangeTest : public testing::TransferFolderTest {
 protected:
  DepartmentExchangeTest() {
    // Departments 1, 2, 3 and 5 get one voucher each and 4 gets none. Amounts are ten times the
    // department number, and department 5 owns voucher 4, so voucher and department numbers cannot
    // be mixed up unnoticed.
    WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 10, "d1"), TransferLine(2, 1, "2024-04-02", 2, "50210", "10110", 20, "d2"),
                  TransferLine(3, 1, "2024-04-03", 3, "50210", "10110", 30, "d3"), TransferLine(4, 1, "2024-04-04", 5, "50210", "10110", 50, "d5")});
    RunSql("AAA", "UPDATE BUMON SET F2 = 1234 WHERE code = 2");  // a department password
    RunSql("AAA", "UPDATE BUMON SET F2 = 77 WHERE code = 0");
    // Gives each department a budget of its own, such as 1000 for department 1 and 4000 for
    // department 4, so a row copied or merged wrongly shows in the figure.
    RunSql("AAA", "UPDATE Mkamoku SET 予算 = B_ID * 1000 WHERE code = '50210'");
  }
  // A query on another folder, opened by its path.
  XchgTable OtherRows(const std::string& folder, const std::string& sql) {
    // The database object lives only for this call, so the folder is opened under this name just
    // while the rows are read.
    kura::TKuraDatabase other;
    other.SetSessionName("BBB");
    other.SetDatabaseName("OTHERFOLDER");
    other.SetDirectory(folder);
    return Rows("OTHERFOLDER", sql);
  }
  bool Export(const std::string& folder, std::initializer_list<int> marked) {
    DepartmentExchangeModel model(Program());
    model.FormActivate();
    // FormActivate may have loaded stored marks; clearing them leaves just the departments the
    // test names.
    model.Marks = {};
    for (int d : marked) model.Marks[d] = 1;
    model.Folder = Cp932String(folder);
    // The answer has to be queued before the click, because the confirmation is asked inside it.
    boxes_.Answer(platform::mrYes);
    return model.Button1Click();
  }
  // The counterpart of Export, with the same preparation, so the two directions differ only in the
  // button pressed.
  bool Import(const std::string& folder, std::initializer_list<int> marked) {
    DepartmentExchangeModel model(Program());
    model.FormActivate();
    model.Marks = {};
    for (int d : marked) model.Marks[d] = 1;
    model.Folder = Cp932String(folder);
    boxes_.Answer(platform::mrYes);
    return model.Button2Click();
  }
};

TEST_F(DepartmentExchangeTest, ExportsMarkedDepartmentsIntoAnEmptyFolderAndAgain) {
  const std::string folder = Folder() + "away/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(Export(folder, {2, 5})) << boxes_.texts().back();
  // Vouchers 1 and 3 belong to unmarked departments and stay behind.
  EXPECT_EQ(OtherRows(folder, "SELECT SNo, FlgT FROM denpyou1 ORDER BY SNo"), (XchgTable{{"2", "2"}, {"4", "5"}}));
  // Only departments 0, 2 and 5 named; every password as it was.
  EXPECT_EQ(OtherRows(folder, "SELECT code, Bumonmei, F2 FROM BUMON WHERE code <= 5 ORDER BY code"),
            (XchgTable{{"0", Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 0"), "77"},
                   {"1", "", ""},
                   {"2", "中学", "1234"},
                   {"3", "", ""},
                   {"4", "", ""},
                   {"5", "幼稚園", ""}}));
  // Budget rows follow the marks, while the chart checked next is copied whole.
  EXPECT_EQ(OtherRows(folder, "SELECT DISTINCT B_ID FROM Mkamoku ORDER BY B_ID"), (XchgTable{{"2"}, {"5"}}));
  EXPECT_EQ(OtherRows(folder, "SELECT COUNT(*) FROM kamoku"), Rows("AAA", "SELECT COUNT(*) FROM kamoku"));
  EXPECT_EQ(OtherRows(folder, "SELECT COUNT(*) FROM Head"), (XchgTable{{"1"}}));
  // The data folder's own passwords stay.
  EXPECT_EQ(Value("AAA", "SELECT F2 FROM BUMON WHERE code = 2"), "1234");

  // Again after a change: department 2's vouchers replaced, 5's left.
  RunSql("AAA", "UPDATE denpyou1 SET tekiyou1 = 'd2 again' WHERE FlgT = 2");
  // A new voucher beside the changed one shows that the second export both updates and adds.
  RunSql("AAA", "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "VALUES (6, 1, '2024-04-06', '50210', '10110', 60, 60, 2)");
  // Department 5 is not marked this time, so its voucher 4 from the first export must survive.
  ASSERT_TRUE(Export(folder, {2}));
  EXPECT_EQ(OtherRows(folder, "SELECT SNo, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo"),
            (XchgTable{{"2", "d2 again", "2"}, {"4", "d5", "5"}, {"6", "", "2"}}));
}

TEST_F(DepartmentExchangeTest, AnExportThatFailsHalfWayLeavesTheFolderAsItWas) {
  // A full copy of the data folder, so the export finds its tables there and creates none.
  const std::string folder = CopyDataFolder("narrow");
  {
    // The block closes this connection before the export opens the same folder itself.
    kura::TKuraDatabase other;
    other.SetSessionName("BBB");
    other.SetDatabaseName("OTHERFOLDER");
    other.SetDirectory(folder);
    // A journal whose description holds 5 bytes: department 2's line cannot
    // be copied, after the charts and department 2's budget rows were.
    RunSql("OTHERFOLDER", "DROP TABLE denpyou1");
    RunSql("OTHERFOLDER",
           "CREATE TABLE denpyou1 (SNo INTEGER, Sub_No INTEGER, hizuke DATE, Lcode CHARACTER(5), Rcode CHARACTER(5), "
           "LHcode CHARACTER(3), RHcode CHARACTER(3), Lkingaku MONEY, Rkingaku MONEY, tekiyou1 CHARACTER(5), "
           "tekiyou2 CHARACTER(40), LflgS SMALLINT, RflgS SMALLINT, FlgT SMALLINT, FlgU SMALLINT, FlgV SMALLINT, "
           "FlgW SMALLINT, PRIMARY KEY (SNo, Sub_No))");
    // An old voucher of department 2, which the export deletes before its copy fails. It must be
    // back afterwards.
    RunSql("OTHERFOLDER", "INSERT INTO denpyou1 (SNo, Sub_No, FlgT, tekiyou1) VALUES (9, 1, 2, 'old')");
    // The export would overwrite this 7 with figures from the data folder, so a 7 that is still
    // there proves the budget copy was undone.
    RunSql("OTHERFOLDER", "UPDATE Mkamoku SET 予算 = 7 WHERE B_ID = 2");
  }
  // Twelve bytes against the five the column holds.
  RunSql("AAA", "UPDATE denpyou1 SET tekiyou1 = 'far too long' WHERE FlgT = 2");
  // Vouchers, budgets and names are recorded before the run; together they cover the tables
  // written at different stages of the transaction.
  const XchgTable journal = OtherRows(folder, "SELECT SNo, tekiyou1, FlgT FROM denpyou1");
  const XchgTable budgets = OtherRows(folder, "SELECT DISTINCT 予算 FROM Mkamoku WHERE B_ID = 2");
  const XchgTable names = OtherRows(folder, "SELECT code, Bumonmei FROM BUMON ORDER BY code");
  EXPECT_FALSE(Export(folder, {2}));
  EXPECT_NE(boxes_.texts().back().find("出力先は変更されていません"), std::string::npos) << boxes_.texts().back();
  EXPECT_EQ(OtherRows(folder, "SELECT SNo, tekiyou1, FlgT FROM denpyou1"), journal);
  EXPECT_EQ(OtherRows(folder, "SELECT DISTINCT 予算 FROM Mkamoku WHERE B_ID = 2"), budgets);
  EXPECT_EQ(OtherRows(folder, "SELECT code, Bumonmei FROM BUMON ORDER BY code"), names);
}

TEST_F(DepartmentExchangeTest, ImportsADepartmentsVouchersAndBudgetRows) {
  const std::string folder = CopyDataFolder("office");
  {
    kura::TKuraDatabase other;
    other.SetSessionName("BBB");
    other.SetDatabaseName("OTHERFOLDER");
    other.SetDirectory(folder);
    // Department 3 swaps voucher 3 for voucher 8 in the other folder, so the import has to remove
    // one and add the other.
    RunSql("OTHERFOLDER", "DELETE FROM denpyou1 WHERE FlgT = 3");
    RunSql("OTHERFOLDER", "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                          "VALUES (8, 1, '2024-04-08', '50220', '10110', 80, 80, 3)");
    RunSql("OTHERFOLDER", "UPDATE Mkamoku SET 予算 = 9999 WHERE B_ID = 3 AND code = '50210'");
    RunSql("OTHERFOLDER", "DELETE FROM Mkamoku WHERE B_ID = 3 AND code = '50220'");
    // A change in an unmarked department, which must not travel along.
    RunSql("OTHERFOLDER", "UPDATE denpyou1 SET tekiyou1 = 'not me' WHERE FlgT = 1");
  }
  // The other folder has just lost this row, so the merge finds no partner for it and should leave
  // the 5 alone.
  RunSql("AAA", "UPDATE Mkamoku SET 予算 = 5 WHERE B_ID = 3 AND code = '50220'");
  ASSERT_TRUE(Import(folder, {3})) << boxes_.texts().back();
  // Voucher 3 is gone and 8 has come in, while voucher 1 still reads "d1" and not "not me".
  EXPECT_EQ(Brief(), (XchgTable{{"1", "1", "2024/04/01", "50210", "10110", "10", "d1", "1"},
                            {"2", "1", "2024/04/02", "50210", "10110", "20", "d2", "2"},
                            {"4", "1", "2024/04/04", "50210", "10110", "50", "d5", "5"},
                            {"8", "1", "2024/04/08", "50220", "10110", "80", "", "3"}}));
  EXPECT_EQ(Value("AAA", "SELECT 予算 FROM Mkamoku WHERE B_ID = 3 AND code = '50210'"), "9999");
  // A row only the data folder has stays.
  EXPECT_EQ(Value("AAA", "SELECT 予算 FROM Mkamoku WHERE B_ID = 3 AND code = '50220'"), "5");
}

TEST_F(DepartmentExchangeTest, AnImportThatFailsKeepsTheDepartmentsVouchers) {
  const std::string folder = CopyDataFolder("wide");
  {
    kura::TKuraDatabase other;
    other.SetSessionName("BBB");
    other.SetDatabaseName("OTHERFOLDER");
    other.SetDirectory(folder);
    // Department 3's line there holds a description the data folder's
    // 40 bytes cannot take.
    RunSql("OTHERFOLDER", "DROP TABLE denpyou1");
    RunSql("OTHERFOLDER",
           "CREATE TABLE denpyou1 (SNo INTEGER, Sub_No INTEGER, hizuke DATE, Lcode CHARACTER(5), Rcode CHARACTER(5), "
           "LHcode CHARACTER(3), RHcode CHARACTER(3), Lkingaku MONEY, Rkingaku MONEY, tekiyou1 CHARACTER(60), "
           "tekiyou2 CHARACTER(40), LflgS SMALLINT, RflgS SMALLINT, FlgT SMALLINT, FlgU SMALLINT, FlgV SMALLINT, "
           "FlgW SMALLINT, PRIMARY KEY (SNo, Sub_No))");
    // Fifty characters pass the rules' check made before copying, so the failure comes only when
    // the row is written, after department 3's vouchers were deleted.
    RunSql("OTHERFOLDER",
           "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, tekiyou1) "
           "VALUES (8, 1, '2024-04-08', '50210', '10110', 80, 80, 3, '" + std::string(50, 'x') + "')");
    // Mkamoku is copied before the vouchers, so this 9 reaches the data folder within the
    // transaction and has to be rolled back.
    RunSql("OTHERFOLDER", "UPDATE Mkamoku SET 予算 = 9 WHERE B_ID = 3");
  }
  const XchgTable journal = Brief();
  const XchgTable budgets = Rows("AAA", "SELECT DISTINCT 予算 FROM Mkamoku WHERE B_ID = 3");
  EXPECT_FALSE(Import(folder, {3}));
  EXPECT_NE(boxes_.texts().back().find("止まった部門は変更されていません"), std::string::npos) << boxes_.texts().back();
  // Voucher 3 is still there although its deletion had already run.
  EXPECT_EQ(Brief(), journal);
  EXPECT_EQ(Rows("AAA", "SELECT DISTINCT 予算 FROM Mkamoku WHERE B_ID = 3"), budgets);
}

// Neither direction overwrites another department's voucher that has the
// same number and line, nor copies a voucher against the books' rules:
// the run stops naming the line, and neither folder changes.
TEST_F(DepartmentExchangeTest, NeverOverwritesAnotherDepartmentsVoucherNorCopiesOneAgainstTheRules) {
  // `change` is the SQL that spoils the other folder, `said` the part of the message that must
  // appear, and `name` tells in a failure which case it was.
  struct Case {
    std::string name;
    bool import;
    std::string change;  // in the other folder
    std::string said;
  };
  // Import cases spoil department 3 and export cases collide with department 2, matching the marks
  // used in the loop below. The first two are number conflicts, the next two breaches of the
  // rules.
  std::vector<Case> cases = {
      {"import onto department 1's voucher 1", true,
       "UPDATE denpyou1 SET FlgT = 3, tekiyou1 = 'd3 on 1' WHERE SNo = 1",
       "部門 3 の伝票番号 1 の 1 行目は、データフォルダでは部門 1 の伝票の行ですので"},
      {"export onto the folder's department 4 voucher", false, "UPDATE denpyou1 SET FlgT = 4 WHERE SNo = 2",
       "部門 2 の伝票番号 2 の 1 行目は、出力先では部門 4 の伝票の行ですので"},
      {"import of an unknown account", true, "UPDATE denpyou1 SET Lcode = '99999' WHERE FlgT = 3",
       "部門 3 の伝票番号 3 の 1 行目の借方科目「99999」：科目にないコードです。"},
      {"import of an unbalanced voucher", true, "UPDATE denpyou1 SET Rkingaku = 29 WHERE FlgT = 3",
       "部門 3 の伝票番号 3 の 1 行目の伝票番号「3」：この伝票は借方合計 30 と貸方合計 29 が一致しません。"},
  };
  // The table of bad lines every writer refuses, made of department 3's
  // voucher 3 in the folder imported from.
  for (const testing::TBadLine& bad : testing::BadLines()) {
    const VoucherLine v = testing::BadVoucherLine(bad, 3, 3);
    // An empty code is written as NULL, and other values are put in quotes.
    auto text = [](const Cp932String& value) { return value.empty() ? std::string("NULL") : "'" + value.ToUtf8() + "'"; };
    const std::string change = "UPDATE denpyou1 SET hizuke = '" + platform::FormatDateTime("yyyy-mm-dd", v.hizuke) +
                               "', Lcode = " + text(v.Lcode) + ", LHcode = " + text(v.LHcode) +
                               ", Lkingaku = " + std::to_string(*v.Lkingaku) + ", Rkingaku = " +
                               std::to_string(*v.Rkingaku) + ", LflgS = " +
                               (v.LflgS ? std::to_string(*v.LflgS) : std::string("NULL")) + " WHERE FlgT = 3";
    // Column counts from 1, hence the - 1. Where a bad line names no value, the message quotes the
    // voucher number, which is 3 here.
    cases.push_back({std::string("import of ") + bad.Name, true, change,
                     std::string("部門 3 の伝票番号 3 の 1 行目の") +
                         kJournalFieldNames[static_cast<std::size_t>(bad.Column - 1)] + "「" +
                         (bad.Value ? bad.Value : "3") + "」：" + bad.Cause});
  }
  for (const Case& c : cases) {
    const std::string folder = CopyDataFolder(c.import ? "office" : "away");
    {
      kura::TKuraDatabase other;
      other.SetSessionName("BBB");
      other.SetDatabaseName("OTHERFOLDER");
      other.SetDirectory(folder);
      RunSql("OTHERFOLDER", c.change);
    }
    // Both sides are recorded after the folder was spoiled, so the comparison shows only what the
    // run itself did.
    const XchgTable here = Journal();
    const XchgTable there = OtherRows(folder, "SELECT SNo, Sub_No, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo");
    EXPECT_FALSE(c.import ? Import(folder, {3}) : Export(folder, {2})) << c.name;
    // The data folder is shared by all cases, so this check also vouches for the starting state of
    // the next one.
    EXPECT_EQ(Journal(), here) << c.name;
    EXPECT_EQ(OtherRows(folder, "SELECT SNo, Sub_No, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo"), there) << c.name;
    EXPECT_NE(boxes_.texts().back().find(c.said), std::string::npos) << c.name << ": " << boxes_.texts().back();
  }
}

TEST_F(DepartmentExchangeTest, RefusesTheDataFolderUnderAnotherSpellingAndAFolderWithoutAJournal) {
  const XchgTable before = Brief();
  const std::string data = books_.DataDir();
  // The path as given, without its final slash, with "./" added, and by way of the parent folder:
  // all four lead to one directory, and a comparison of texts would miss three of them.
  for (const std::string& spelling : {data, data.substr(0, data.size() - 1), data + "./", data + "../data/"}) {
    EXPECT_FALSE(Export(spelling, {1}));
    EXPECT_EQ(boxes_.texts().back(), "データパス名の設定が間違っていますので、この処理は中止します。") << spelling;
    EXPECT_FALSE(Import(spelling, {1}));
    EXPECT_EQ(boxes_.texts().back(), "データパス名の設定が間違っていますので、この処理は中止します。") << spelling;
  }
  EXPECT_FALSE(Export("", {1}));
  EXPECT_EQ(boxes_.texts().back(), "パス名が不正であるので、実行できません。");
  // A well-formed path to a folder that does not exist gets past CheckedFolder and is stopped by
  // the directory test that follows.
  EXPECT_FALSE(Export(Folder() + "nowhere/", {1}));
  EXPECT_EQ(boxes_.texts().back(), "指定したデータフォルダが無いので、エクスポートできません。");

  const std::string folder = CopyDataFolder("broken");
  // rfind from position 0 matches only at the start of the name, so every file of the journal
  // goes, whatever its extension.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("denpyou1", 0) == 0) std::filesystem::remove(entry.path());
  // The table check comes before any deletion, so the vouchers of departments 1 and 2 must remain.
  EXPECT_FALSE(Import(folder, {1, 2}));
  EXPECT_NE(boxes_.texts().back().find("denpyou1"), std::string::npos);
  EXPECT_EQ(Brief(), before);
}

// A folder whose journal the engine cannot read is told by its cause, the
// engine's own words behind 詳細, and nothing changes.
TEST_F(DepartmentExchangeTest, AJournalThatCannotBeReadIsToldInJapanese) {
  const std::string folder = CopyDataFolder("damaged");
  {
    // Opening for both reading and writing keeps the file's contents; output alone would truncate
    // it, and the damage would no longer be a single byte.
    std::fstream file(folder + "denpyou1.DAT", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(8);
    file.put(9);  // a version byte no engine wrote
  }
  const XchgTable before = Brief();
  // The journal is first read while its vouchers are being checked, before the import's
  // transactions, so this message differs from the one for an interrupted copy.
  EXPECT_FALSE(Import(folder, {3}));
  EXPECT_EQ(boxes_.texts().back(),
            "指定したデータフォルダの伝票を読めないので、インポートできません。\nフォルダ「" + folder +
                "」のテーブル「denpyou1」のファイルが壊れています。このフォルダは今使っているデータではないため、"
                "「破損ファイルの修復」では直せません。出力した側で「エクスポート（出力）」をやり直してから、"
                "もう一度インポートしてください。");
  // The engine's own text belongs in the box's details, apart from the message the user reads.
  EXPECT_NE(boxes_.boxes().back().Details.ToUtf8().find("Kura Engine Error # 12035"), std::string::npos);
  EXPECT_EQ(Brief(), before);
}

TEST_F(DepartmentExchangeTest, MarksAndFolderAreKeptWithoutTouchingPasswords) {
  {
    // This model is gone before the second one is made, so whatever that one shows must have come
    // from storage.
    DepartmentExchangeModel model(Program());
    model.FormActivate();
    EXPECT_EQ(model.Names[2].ToUtf8(), "中学");
    model.Marks[2] = 1;
    model.Marks[4] = 1;
    // The path need not exist: it is stored as typed and checked only when an exchange starts.
    model.Folder = Cp932String("/somewhere/away/");
    model.FormClose();
  }
  DepartmentExchangeModel again(Program());
  again.FormActivate();
  EXPECT_EQ(again.Marks[2], 1);
  // An unmarked department between two marked ones would reveal marks shifted by one place.
  EXPECT_EQ(again.Marks[3], 0);
  EXPECT_EQ(again.Marks[4], 1);
  EXPECT_EQ(again.Folder.bytes(), "/somewhere/away/");
  // Marking department 2 must leave its 1234 untouched, as the marks are kept outside BUMON.
  EXPECT_EQ(Rows("AAA", "SELECT code, F2 FROM BUMON WHERE code <= 2 ORDER BY code"),
            (XchgTable{{"0", "77"}, {"1", ""}, {"2", "1234"}}));
}

TEST_F(DepartmentExchangeTest, AViewOnlyLoginMayNeitherExchangeNorMerge) {
  // The second argument makes this a view-only login, which turns both models off.
  Program().RecordLogin(Cp932String("6093"), 1);
  DepartmentExchangeModel exchange(Program());
  EXPECT_FALSE(exchange.Enabled());
  exchange.Folder = Cp932String(Folder());
  EXPECT_FALSE(exchange.Button1Click());
  DepartmentMergeModel merge(Program());
  EXPECT_FALSE(merge.Enabled());
  EXPECT_FALSE(merge.Button1Click(Cp932String("4"), Cp932String("1")));
  // No text at all means that the refusal came before the confirmation was asked.
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(DepartmentExchangeTest, MergesBudgetsAndOpeningsByKey) {
  // Only department 4 has a 当初予算 here, so the merge also meets an amount with nothing to add it
  // to.
  RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = 100, 当初予算 = 10 WHERE B_ID = 4 AND code = '10110'");
  RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = 1 WHERE B_ID = 1 AND code = '10110'");
  // Department 1 lacks an account that 4 has: pairing by place would shift.
  RunSql("AAA", "DELETE FROM Mkamoku WHERE B_ID = 1 AND code = '10000'");
  DepartmentMergeModel merge(Program());
  boxes_.Answer(platform::mrYes);
  ASSERT_TRUE(merge.Button1Click(Cp932String("4"), Cp932String("1")));
  // The opening amounts add up, 100 + 1 = 101, and the 10 arrives unchanged. Department 4's row
  // stays but its amounts are emptied.
  EXPECT_EQ(Rows("AAA", "SELECT B_ID, 期首繰越, 当初予算, 予算 FROM Mkamoku WHERE code = '10110' AND B_ID IN (1, 4) ORDER BY B_ID"),
            (XchgTable{{"1", "101", "10", ""}, {"4", "", "", ""}}));
  // 1000 of department 1 plus 4000 of department 4, from the budgets set in the fixture.
  EXPECT_EQ(Rows("AAA", "SELECT B_ID, 予算 FROM Mkamoku WHERE code = '50210' AND B_ID IN (1, 4) ORDER BY B_ID"),
            (XchgTable{{"1", "5000"}, {"4", ""}}));
  // A number that is not one stops before any change.
  boxes_.Answer(platform::mrYes);
  EXPECT_FALSE(merge.Button1Click(Cp932String("x"), Cp932String("1")));
  // Still 101 from the first merge, so the refused call added nothing.
  EXPECT_EQ(Value("AAA", "SELECT 期首繰越 FROM Mkamoku WHERE code = '10110' AND B_ID = 1"), "101");
}

}  // namespace
}  // namespace app
