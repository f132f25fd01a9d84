// The converter route with a fake converter: the six files read into the
// scratch tables and the link tables, a failed converter or a missing file
// changing nothing, and the import of the marked departments.

#include "app/journal/link/link_d_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/link/testing/link_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::mrYes;

// The six files of a small product: departments 1 and 2 marked, 3 not;
// department 1's voucher 5 starts with a line that is skipped.
std::map<std::string, std::string> ProductFiles() {
  // The fund rows write their first three flags out, which uses two of the twelve commas, and take
  // the other ten through substr(2).
  const std::string flags13 = ",,,,,,,,,,,,";  // 13 empty flags need 12 commas after the first
  return {
      {"SBUMON.CSV", "code,bumonmei,P1,P2,P3,S1,S2\n1,保育所Ａ,1\n2,保育所Ｂ,1\n3,保育所Ｃ,0\n"},
      {"Skamoku.CSV",
       "code,科目名,FlgA\n11000,流動資産計,3,1,0\n11100,現金,0,1,0\n41100,保育料収入,0,2,1\n41200,補助金収入,0,2,1\n"
       "51100,職員給料,0,2,0\n"},
      {"Skamoku2.CSV", "SNo,科目名\n1,保育料収入,0,2,1" + flags13.substr(2) + ",41100\n3,職員給料支出,0,2,0" +
                           flags13.substr(2) + ",51100\n9,支出計,4,2,0" + flags13.substr(2) + ",\n"},
      {"SMkamoku.CSV", "BID,code\n1,11100,現金" + flags13 + ",,5000,1\n2,11100,現金" + flags13 + ",,7000,1\n"},
      {"SMkamoku2.CSV", "BID,SNo\n1,1,保育料" + flags13 + ",,100000,,,,,,100000,,,,,注記Ａ,,41100\n2,1,保育料" + flags13 +
                            ",,\"1,234\",,,,,,\"1,234\",,,,,注記Ｂ,,41100\n"},
      {"Sdenpyou1.CSV",
       "SNo,Sub_No\n"
       "5,1,2024/04/10,11100,41200,,,500,500,補助金,,,,1\n"
       "5,2,2024/04/10,11100,41100,,,300,300,保育料,,,,1\n"
       "6,1,2024/04/11,51100,11100,,,200,200,給料,,,,1\n"
       "6,2,2024/04/11,51100,11100,,,100,100,給料,,,,1\n"
       "7,1,2024/04/12,11100,41100,,,700,700,保育料Ｂ,,,,2\n"
       "9,1,2024/04/12,11100,41100,,,900,900,保育料Ｃ,,,,3\n"},
  };
}

// Each test gets a school book and a folder with a program file that passes the checks of
// Button8Click. The file itself is never started: the runner given to the model is a function that
// writes the files or only reports an outcome.
class LinkDModelTest : public testing::LinkFolderTest {
 protected:
  void SetUp() override {
    WriteSchoolBook();
    converter_folder_ = Folder() + "convert/";
    fs::create_directories(converter_folder_);
    // Only its presence, its name and its execute permission matter.
    std::ofstream(converter_folder_ + kConverterProgram) << "#!/bin/sh\n";
    fs::permissions(converter_folder_ + kConverterProgram, fs::perms::owner_all);
  }
  // A fake converter: writes `files` (UTF-8 text, written in CP932) into the
  // run folder and ends with `exit_code`.
  TConverterRunner Fake(std::map<std::string, std::string> files, int exit_code = 0) {
    // The lambda holds its own copies of the files and the exit code but reaches started_ through
    // `this`, so the model must not run it after the fixture is gone.
    return [this, files, exit_code](const std::string& program, const std::string& folder) {
      started_.push_back(program);
      // The files are written whatever the exit code, so a refused run with code 1 is refused for
      // the code alone.
      for (const auto& [name, text] : files)
        std::ofstream(folder + "/" + name, std::ios::binary) << Cp932String::FromUtf8(text).bytes();
      return TConverterOutcome{TConverterOutcome::TKind::Finished, exit_code};
    };
  }
  std::unique_ptr<LinkDModel> Opened(TConverterRunner runner) {
    auto model = std::make_unique<LinkDModel>(Program(), std::move(runner));
    model->FormCreate();
    // Set after FormCreate, which fills Folder from the stored row or the default and would
    // overwrite it.
    model->Folder = Cp932String(converter_folder_);
    model->FormShow();
    return model;
  }
  // Runs the converter and reads its files.
  void Convert(LinkDModel& model) {
    // The yes is for the question of Button8Click; Button1Click asks nothing.
    boxes_.Answer(mrYes);
    ASSERT_TRUE(model.Button8Click());
    ASSERT_TRUE(model.Button1Click()) << boxes_.texts().back();
  }
  void LinkAll() {
    for (auto [s, g] : std::map<std::string, std::string>{{"11100", "10110"}, {"41100", "40100"}, {"51100", "50100"}}) {
      TLinkRow row;
      // Starts from the stored row, so that saving changes the code and keeps the product side.
      for (const TLinkRow& r : ReadLinkRows(TLinkKind::LinkD))
        if (r.SCode.bytes() == s) row = r;
      row.GCode = Cp932String(g);
      SaveLinkRow(TLinkKind::LinkD, row);
    }
    // Of the three fund lines only number 1 is linked; 3 and 9 stay without a school line.
    for (TLinkRow row : ReadLinkRows(TLinkKind::LinkCFD))
      if (row.SNo == 1) {
        row.GSNo = 1;
        SaveLinkRow(TLinkKind::LinkCFD, row);
      }
  }
  std::vector<std::vector<std::string>> Dept3() {
    return Rows("AAA", "SELECT SNo, Sub_No, Lcode, Rcode, Lkingaku, tekiyou1 FROM denpyou1 WHERE FlgT = 3 ORDER BY SNo, Sub_No");
  }
  std::string converter_folder_;
  std::vector<std::string> started_;
};

TEST_F(LinkDModelTest, TheFakeConvertersFilesFillTheScratchAndLinkTables) {
  auto model = Opened(Fake(ProductFiles()));
  Convert(*model);
  EXPECT_EQ(started_, (std::vector<std::string>{converter_folder_ + kConverterProgram}));
  EXPECT_EQ(boxes_.texts()[0], "変換プログラム「" + converter_folder_ + "Convert.exe」を実行しますか？");
  ASSERT_EQ(model->Depts.size(), 3u);
  EXPECT_EQ(model->Depts[1].name.ToUtf8(), "保育所Ｂ");
  // Department 3 has a stored 0, which must not arrive as an empty mark.
  EXPECT_EQ(model->Depts[2].P1, 0);
  EXPECT_EQ(model->Links.size(), 5u);
  EXPECT_EQ(model->Funds.size(), 3u);
  // The account code of a fund line is the last value of its row in Skamoku2.CSV.
  EXPECT_EQ(model->Funds[0].SCode.bytes(), "41100");
  // The quoted \"1,234\" is one value, and its thousands comma is dropped.
  EXPECT_EQ(Value("WWW", "SELECT 当初予算 FROM SDMkamoku2 WHERE BID = 2"), "1234");
  // All six journal lines are loaded, the one of unmarked department 3 included; the marks count
  // only at the import.
  EXPECT_EQ(Value("WWW", "SELECT COUNT(*) FROM SDdenpyou1"), "6");
}

TEST_F(LinkDModelTest, AFailedConverterOrAMissingFileIsNamedAndReplacesNoTable) {
  {
    // A good run first fills the tables, so that there is something a failed run could spoil.
    auto model = Opened(Fake(ProductFiles()));
    Convert(*model);
    model->FormClose();
  }
  const auto before = Rows("WWW", "SELECT code, bumonmei, P1 FROM SDBumon ORDER BY code");
  std::map<std::string, std::string> other = ProductFiles();
  // A different department, 7, makes a wrongly replaced table visible; with the same data, before
  // and after would look alike.
  other["SBUMON.CSV"] = "code\n7,別の部門,1\n";
  struct Case {
    const char* what;
    TConverterRunner runner;
    std::string message;
  };
  std::map<std::string, std::string> five = other;
  five.erase("SMkamoku2.CSV");
  std::map<std::string, std::string> bad = other;
  // The x stands in a number field of the last file, so the other five have been read by the time
  // the import fails.
  bad["Sdenpyou1.CSV"] = "SNo\nx,1\n";
  const Case cases[] = {
      {"exit status 1", Fake(other, 1),
       "変換プログラム「Convert.exe」は終了コード 1 で終了しました。社福データは読み込みません。"},
      {"cancelled",
       [](const std::string&, const std::string&) { return TConverterOutcome{TConverterOutcome::TKind::Cancelled, 0}; },
       "変換プログラム「Convert.exe」は中止されました。社福データは読み込みません。"},
      {"a missing file", Fake(five),
       "変換プログラム「Convert.exe」が次のファイルを作成しませんでした: SMkamoku2.CSV。社福データは読み込みません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = Opened(c.runner);
    const std::size_t seen = boxes_.boxes().size();
    boxes_.Answer(mrYes);
    EXPECT_FALSE(model->Button8Click());
    EXPECT_EQ(boxes_.texts().back(), c.message);
    EXPECT_FALSE(model->Button1Click());
    EXPECT_EQ(boxes_.texts().back(), "読み込む社福データがありません。先に「社福データ取出」を実行してください。");
    // Three boxes: the question, the converter's failure and the refusal to read.
    EXPECT_EQ(boxes_.boxes().size(), seen + 3);
    EXPECT_EQ(Rows("WWW", "SELECT code, bumonmei, P1 FROM SDBumon ORDER BY code"), before);
  }
  {  // A value its field cannot take: the five tables read before stay too.
    auto model = Opened(Fake(bad));
    boxes_.Answer(mrYes);
    // The converter step succeeds, because it checks only that the files exist, not what is in
    // them.
    ASSERT_TRUE(model->Button8Click());
    EXPECT_FALSE(model->Button1Click());
    EXPECT_NE(boxes_.texts().back().find("作業テーブルは変更していません。"), std::string::npos);
    EXPECT_EQ(Rows("WWW", "SELECT code, bumonmei, P1 FROM SDBumon ORDER BY code"), before);
    // Still the six lines of the first run.
    EXPECT_EQ(Value("WWW", "SELECT COUNT(*) FROM SDdenpyou1"), "6");
    EXPECT_TRUE(model->ReadEnabled);
  }
}

TEST_F(LinkDModelTest, FilesLeftInTheProgramFolderOrAWrongConverterAreNeverRead) {
  // The files lie under their right names in both places a careless relative path would reach.
  for (const auto& [name, text] : ProductFiles()) {
    std::ofstream(Program().Folders().ProgramDir + name) << text;
    std::ofstream(name) << text;  // the current folder
  }
  auto model = Opened(Fake(ProductFiles()));
  // No converter has run in this model, so there is no run folder to read from.
  EXPECT_FALSE(model->Button1Click());
  EXPECT_EQ(Value("WWW", "SELECT COUNT(*) FROM SDBumon"), "0");
  model->Folder = Cp932String(Folder() + "nowhere/");
  EXPECT_FALSE(model->Button8Click());
  EXPECT_EQ(boxes_.texts().back(), "変換プログラム「" + Folder() + "nowhere/Convert.exe」が見つからないか、実行できません。");
  // Readable and writable but not executable: the file exists, and the permission alone causes the
  // refusal.
  fs::permissions(converter_folder_ + kConverterProgram, fs::perms::owner_read | fs::perms::owner_write);
  model->Folder = Cp932String(converter_folder_);
  EXPECT_FALSE(model->Button8Click());
  // Neither refusal got as far as the runner.
  EXPECT_TRUE(started_.empty());
  // The current folder is shared with other tests, so the files must not stay there.
  for (const auto& [name, text] : ProductFiles()) fs::remove(name);
}

// Product vouchers 5, 6 and 7 become 30001, 30002 and 30003. Voucher 9 belongs to department 3 of
// the product, which is not marked, and stays out.
TEST_F(LinkDModelTest, MarkedDepartmentsComeInAsOneGaplessSequenceWithSummedAmounts) {
  auto model = Opened(Fake(ProductFiles()));
  Convert(*model);
  LinkAll();
  model->Reload();
  // The second run must replace the first: the same lines and sums, nothing doubled.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const std::size_t seen = boxes_.boxes().size();
    boxes_.Answer(mrYes);
    ASSERT_TRUE(model->Button2Click());
    // Voucher 5's first line is skipped: its second line still opens a
    // voucher of its own; department 2.s voucher 7 gets the next number.
    EXPECT_EQ(Dept3(), (std::vector<std::vector<std::string>>{{"30001", "2", "10110", "40100", "300", "保育料"},
                                                             {"30002", "1", "50100", "10110", "200", "給料"},
                                                             {"30002", "2", "50100", "10110", "100", "給料"},
                                                             {"30003", "1", "10110", "40100", "700", "保育料Ｂ"}}));
    const std::vector<std::string> texts = boxes_.texts();
    // Three boxes: the question, one warning for the skipped line and the closing tally.
    ASSERT_EQ(texts.size(), seen + 3);
    EXPECT_EQ(texts[seen + 1],
              "社会福祉法人会計の伝票番号【5】の科目コード【41200】の相手科目が、学校法人会計への対応コードが設定されていません"
              "のでスキップします。");
    // The marked departments have five lines: 5-2, 6-1, 6-2 and 7-1 are taken, 5-1 is skipped.
    EXPECT_EQ(texts[seen + 2], "インポートが終了しました。\n取り込んだ行: 4\nスキップした行: 1\n科目コードが空の行: 0");
    // The openings of departments 1 and 2 for 11100, 5000 + 7000, meet in 10110.
    EXPECT_EQ(Value("AAA", "SELECT 期首繰越 FROM Mkamoku WHERE B_ID = 3 AND code = '10110'"), "12000");
    // 100000 from department 1 and 1234 from department 2.
    EXPECT_EQ(Value("AAA", "SELECT 当初予算 FROM Mkamoku2 WHERE B_ID = 3 AND SNo = 1"), "101234");
    // Notes are not joined: department 2 is read last and its note stands.
    EXPECT_EQ(Value("AAA", "SELECT 注記 FROM Mkamoku2 WHERE B_ID = 3 AND SNo = 1"), "注記Ｂ");
    EXPECT_EQ(Value("AAA", "SELECT 当初予算 FROM Mkamoku WHERE B_ID = 3 AND code = '40100'"), "101234");
  }
  // The vouchers of the other departments must survive both runs.
  EXPECT_EQ(Rows("AAA", "SELECT SNo FROM denpyou1 WHERE FlgT <> 3 ORDER BY SNo"),
            (std::vector<std::vector<std::string>>{{"10001"}, {"20001"}}));
}

TEST_F(LinkDModelTest, NoMarkedDepartmentOrAFailureHalfwayChangesNothing) {
  auto model = Opened(Fake(ProductFiles()));
  Convert(*model);
  LinkAll();
  model->Reload();
  const auto journal = Journal();
  const auto budgets = Rows("AAA", "SELECT B_ID, code, 当初予算, 期首繰越 FROM Mkamoku ORDER BY B_ID, code");
  // Marks are set to 0 instead of cleared, which shows that 0 does not select a department.
  for (std::size_t i = 0; i < model->Depts.size(); ++i) model->SetMark(i, 0);
  boxes_.Answer(mrYes);
  EXPECT_FALSE(model->Button2Click());
  EXPECT_EQ(boxes_.texts().back(), "読み込む部門の選択に１が入っていません。部門のデータは変更していません。");
  model->SetMark(0, 1);
  // Throws at index 2 of the four lines, so the failure comes while the import is already writing.
  model->AfterLineWritten = [](std::size_t i) {
    if (i == 2) throw std::runtime_error("disk full");
  };
  boxes_.Answer(mrYes);
  EXPECT_FALSE(model->Button2Click());
  EXPECT_TRUE(model->CloseEnabled);
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(Rows("AAA", "SELECT B_ID, code, 当初予算, 期首繰越 FROM Mkamoku ORDER BY B_ID, code"), budgets);
  // The mark set before the failed import was saved on its own and is not undone with it.
  EXPECT_EQ(Value("WWW", "SELECT P1 FROM SDBumon WHERE code = 1"), "1");
  // The login is now view-only; no answer is prepared, because the refusal comes before the
  // question.
  Program().RecordLogin(Cp932String("54321"), 1);
  EXPECT_FALSE(model->Button2Click());
  EXPECT_EQ(boxes_.texts().back(), "閲覧のみのログインではインポートできません。");
}

// A product line that would break the books' rules here refuses the whole
// run, naming the product's voucher and line; nothing changes.
TEST_F(LinkDModelTest, AProductLineAgainstTheBooksRulesRefusesTheRun) {
  std::map<std::string, std::string> files = ProductFiles();
  std::string& journal_file = files["Sdenpyou1.CSV"];
  const std::string line = "6,2,2024/04/11,";
  journal_file.replace(journal_file.find(line), line.size(), "6,2,2024/03/31,");
  auto model = Opened(Fake(files));
  Convert(*model);
  LinkAll();
  model->Reload();
  const auto journal = Journal();
  boxes_.Answer(mrYes);
  EXPECT_FALSE(model->Button2Click());
  EXPECT_TRUE(model->CloseEnabled);
  EXPECT_EQ(Journal(), journal);
  const std::string said = boxes_.texts().back();
  // The message carries the product's voucher number 6, not the number 30002 it would get in the
  // school book.
  EXPECT_NE(said.find("社会福祉法人会計の伝票番号【6】の 2 行目の日付「2024/03/31」：会計期首よりも古い日付です。"),
            std::string::npos)
      << said;
}

// The table of bad lines every writer refuses, made of the product's line
// 5-2 (its line 1 is skipped, so line 2 stands alone: 11100 現金 /
// 41100 保育料収入) and the link of 11100. The converter's file brings no
// sub-account and no tax class over.
TEST_F(LinkDModelTest, EveryBadLineOfTheTableRefusesTheRun) {
  for (const testing::TBadLine& bad : testing::BadLines()) {
    if (bad.Kind == testing::TBadLineKind::UnknownSubAccount || bad.Kind == testing::TBadLineKind::NoTaxClass) continue;
    SCOPED_TRACE(bad.Name);
    const VoucherLine v = testing::BadVoucherLine(bad, 5, 1);
    std::map<std::string, std::string> files = ProductFiles();
    std::string& journal_file = files["Sdenpyou1.CSV"];
    const std::string line = "5,2,2024/04/10,11100,41100,,,300,300,";
    journal_file.replace(journal_file.find(line), line.size(),
                         "5,2," + platform::FormatDateTime("yyyy/mm/dd", v.hizuke) + ",11100,41100,,," +
                             std::to_string(*v.Lkingaku) + "," + std::to_string(*v.Rkingaku) + ",");
    auto model = Opened(Fake(files));
    Convert(*model);
    LinkAll();
    // The file holds product codes, so a bad school code can come in only through the link. It is
    // written after LinkAll, which would set 11100 back to 10110.
    if (v.Lcode.bytes() != testing::kGoodDebit)
      RunSql("AAA", "UPDATE LinkD SET Gkamoku_CD = '" + v.Lcode.ToUtf8() + "' WHERE Skamoku_CD = '11100'");
    model->Reload();
    const auto journal = Journal();
    boxes_.Answer(mrYes);
    EXPECT_FALSE(model->Button2Click());
    EXPECT_EQ(Journal(), journal);
    const std::string said = boxes_.texts().back();
    // bad.Column counts from 1 while the name array starts at 0. A bad line without a Value is
    // expected to be quoted with the voucher number, 5.
    EXPECT_NE(said.find(std::string("社会福祉法人会計の伝票番号【5】の 2 行目の") +
                        kJournalFieldNames[static_cast<std::size_t>(bad.Column - 1)] + "「" +
                        (bad.Value ? bad.Value : "5") + "」：" + bad.Cause),
              std::string::npos)
        << said;
  }
}

TEST_F(LinkDModelTest, LinksTheConverterWayAndClearsUnlinkedRows) {
  auto model = Opened(Fake(ProductFiles()));
  Convert(*model);
  // A fund line of level 10 can be linked on this route.
  RunSql("AAA", "UPDATE LinkCFD SET SFlgA = 10 WHERE Skamoku_SNo = 3");
  model->Reload();
  // The fund rows are numbers 1, 3 and 9, so index 1 is the line whose level was just set to 10.
  model->FundRow = 1;
  model->FundLineRow = 3;  // SNo 11 人件費支出
  model->LibXGrid4DblClick();
  EXPECT_EQ(model->Funds[1].GSNo, 11);
  EXPECT_EQ(model->Funds[1].G[2], 0);
  // The account link writes the school side's flags too.
  model->LinkRow = 1;     // 11100
  model->AccountRow = 2;  // 10110
  model->LibXGrid1DblClick();
  EXPECT_EQ(model->Links[1].GCode.bytes(), "10110");
  EXPECT_EQ(model->Links[1].G[1], 1);
  // Erasing the code and pressing Enter empties the rest.
  model->LinkRow = 1;
  // Typing takes the row as an argument, while the clearing that follows uses LinkRow; both have
  // to mean row 1.
  EXPECT_TRUE(model->TypeAccountCode(1, Cp932String()));
  model->ClearUnlinkedAccountRow();
  EXPECT_EQ(Value("AAA", "SELECT Gkamokumei FROM LinkD WHERE Skamoku_CD = '11100'"), "");
  EXPECT_EQ(Value("AAA", "SELECT GFlgB FROM LinkD WHERE Skamoku_CD = '11100'"), "");
  // The school-side removal does nothing on the fund-line tab.
  model->PageControl2Change(1);
  // No answer is prepared: on this tab the method returns before it asks.
  model->Button7Click();
  EXPECT_EQ(Value("AAA", "SELECT Gkamoku_SNo FROM LinkCFD WHERE Skamoku_SNo = 3"), "11");
  boxes_.Answer(mrYes);
  // InnerTab is still 1, so the table emptied is LinkCFD, not LinkD.
  model->Button6Click();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM LinkCFD"), "0");
}

}  // namespace
}  // namespace app
