// The voucher load from another data folder: numbering after this year's
// vouchers under both numberings, line numbers kept, the folder kept
// relative to the program folder, and a second load of the same period
// asked about before anything is appended.

#include "app/journal/transfer/voucher_load_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/program.h"
#include "platform/ui/modal_result.h"

namespace app {
namespace {

using testing::TransferLine;
using testing::RunSql;
using Table = std::vector<std::vector<std::string>>;

// Both journals pass through the one data folder, so a test can build a source and a target
// without a second fixture.
class VoucherLoadTest : public testing::TransferFolderTest {
 protected:
  // The source folder: a copy of the data folder holding `lines`, the data
  // folder then holding `here`.
  std::string Source(const std::vector<testing::TBookLine>& lines, const std::vector<testing::TBookLine>& here,
                     int pm1) {
    // The copy must fall between the two writes: taken after the second, the source would hold
    // `here` as well. Both journals are written with the same `pm1`; 0 goes with one running
    // sequence of numbers, 1 with a range per department.
    WriteJournal(lines, pm1);
    const std::string folder = CopyDataFolder("returned");
    WriteJournal(here, pm1);
    return folder;
  }
  // Fills the fields as the window would, then queues `answers` in the order the boxes will come
  // up. The chooser returns nothing because the folder is set directly and Button2Click is not
  // part of these loads.
  int Load(const std::string& folder, const char* from, const char* to, std::vector<platform::TModalResult> answers) {
    VoucherLoadModel model(Program(), [] { return std::optional<Cp932String>(); });
    model.Folder = Cp932String(folder);
    model.FromDate = Date(from);
    model.ToDate = Date(to);
    for (auto a : answers) boxes_.Answer(a);
    return model.Button1Click();
  }
};

TEST_F(VoucherLoadTest, OneSequenceNumbersAfterTheHighestInDateOrderKeepingLineNumbers) {
  const std::string folder =
      Source({TransferLine(3, 1, "2024-05-02", 1, "50210", "10110", 30, "later"), TransferLine(9, 1, "2024-05-01", 2, "50210", "10110", 10, "a1"),
              TransferLine(9, 2, "2024-05-01", 2, "50210", "10110", 20, "a2"), TransferLine(9, 5, "2024-05-01", 2, "50210", "10110", 50, "a5"),
              TransferLine(1, 1, "2024-03-31", 1, "50210", "10110", 99, "before")},
             {TransferLine(120, 1, "2024-04-01", 1, "50220", "10110", 1, "here")}, 0);
  // The result counts lines, not vouchers: three of voucher 9 and one of voucher 3 make 4.
  EXPECT_EQ(Load(folder, "2024-04-01", "2024-05-31", {platform::mrYes}), 4);
  EXPECT_EQ(Brief(), (Table{{"120", "1", "2024/04/01", "50220", "10110", "1", "here", "1"},
                            {"121", "1", "2024/05/01", "50210", "10110", "10", "a1", "2"},
                            {"121", "2", "2024/05/01", "50210", "10110", "20", "a2", "2"},
                            {"121", "5", "2024/05/01", "50210", "10110", "50", "a5", "2"},
                            {"122", "1", "2024/05/02", "50210", "10110", "30", "later", "1"}}));
  EXPECT_EQ(boxes_.texts().back(),
            "4件の仕訳の読み込みが完了しました。\n二度読み込みをすると、重複読込になりますのでご注意ください。");

  // The same period again: asked, and No appends nothing.
  const Table once = Brief();
  // A repeated period needs a second answer, and No to it must leave both the count at 0 and the
  // journal as it was.
  EXPECT_EQ(Load(folder, "2024-04-01", "2024-05-31", {platform::mrYes, platform::mrNo}), 0);
  EXPECT_NE(boxes_.texts().back().find("重複"), std::string::npos);
  EXPECT_EQ(Brief(), once);
  // Yes to both questions appends the same four lines a second time, so the five rows grow to
  // nine.
  EXPECT_EQ(Load(folder, "2024-04-01", "2024-05-31", {platform::mrYes, platform::mrYes}), 4);
  EXPECT_EQ(Brief().size(), once.size() + 4);
}

TEST_F(VoucherLoadTest, PerDepartmentContinuesEachDepartmentsRange) {
  // The ranges show in the numbers: 20003 belongs to department 2, 40001 to department 4 and
  // 990004 to department 0. Department 2 already reaches 20015 here, so its voucher becomes 20016.
  // The other two have no voucher here and start their ranges at 40001 and 990001, whatever number
  // the source gave.
  const std::string folder = Source({TransferLine(20003, 1, "2024-05-01", 2, "50210", "10110", 10, "d2"),
                                     TransferLine(40001, 1, "2024-05-02", 4, "50210", "10110", 20, "d4"),
                                     TransferLine(990004, 1, "2024-05-03", 0, "50220", "10110", 30, "d0")},
                                    {TransferLine(20015, 1, "2024-04-01", 2, "50220", "10110", 1, "here")}, 1);
  EXPECT_EQ(Load(folder, "2024-04-01", "2024-05-31", {platform::mrYes}), 3);
  EXPECT_EQ(Rows("AAA", "SELECT SNo, tekiyou1 FROM denpyou1 ORDER BY SNo"),
            (Table{{"20015", "here"}, {"20016", "d2"}, {"40001", "d4"}, {"990001", "d0"}}));
}

TEST_F(VoucherLoadTest, AFolderWithoutAJournalChangesNothing) {
  WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50220", "10110", 1)});
  std::filesystem::create_directories(Folder() + "empty");
  const Table before = Brief();
  // An existing folder with no journal in it and a path that does not exist must end alike: 0
  // lines and an unchanged journal.
  EXPECT_EQ(Load(Folder() + "empty/", "2024-04-01", "2024-05-31", {platform::mrYes}), 0);
  EXPECT_EQ(Load(Folder() + "missing/", "2024-04-01", "2024-05-31", {platform::mrYes}), 0);
  EXPECT_EQ(Brief(), before);
}

// A source journal the engine cannot read is told by its cause, the
// engine's own words behind 詳細, and nothing is loaded.
TEST_F(VoucherLoadTest, AJournalThatCannotBeReadIsToldInJapanese) {
  const std::string folder = Source({TransferLine(3, 1, "2024-05-02", 1, "50210", "10110", 30, "there")},
                                    {TransferLine(1, 1, "2024-04-01", 1, "50220", "10110", 1, "here")}, 0);
  {
    // The damage is done after Source has returned, so it hits the copy and this folder's journal
    // stays readable. Opening for both input and output keeps the rest of the file, where output
    // alone would truncate it. The block closes the stream, so the byte is on disk before the load
    // reads it.
    std::fstream file(folder + "denpyou1.DAT", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(8);
    file.put(9);  // a version byte no engine wrote
  }
  const Table before = Brief();
  EXPECT_EQ(Load(folder, "2024-04-01", "2024-05-31", {platform::mrYes}), 0);
  EXPECT_EQ(boxes_.texts().back(),
            "読込先の伝票を読めないので、読み込みませんでした。\nフォルダ「" + folder +
                "」のテーブル「denpyou1」のファイルが壊れています。このフォルダは今使っているデータではないため、"
                "このままでは「破損ファイルの修復」で直せません。「会計の登録＆変更」でこのフォルダを選んでから"
                "「補助作業メニュー」の「破損ファイルの修復」を実行し、元のデータパスに戻してから、もう一度読み込んでください。");
  EXPECT_NE(boxes_.boxes().back().Details.ToUtf8().find("Kura Engine Error # 12035"), std::string::npos);
  EXPECT_EQ(Brief(), before);
}

TEST_F(VoucherLoadTest, TheFolderIsKeptRelativeToTheProgramFolderWithTheDates) {
  WriteJournal({});
  // The chosen path is absolute and has no closing slash; the model is expected to keep it as
  // "returned/".
  const std::string inside = Program().Folders().ProgramDir + "returned";
  {
    VoucherLoadModel model(Program(), [&] { return std::optional<Cp932String>(Cp932String(inside)); });
    model.FormActivate();
    EXPECT_TRUE(model.Folder.empty());
    model.Button2Click();
    EXPECT_EQ(model.Folder.bytes(), "returned/");
    model.FromDate = Date("2024-05-01");
    model.ToDate = Date("2024-05-31");
    model.FormClose();
  }
  // This model's chooser returns nothing, so the folder and dates it shows can come only from what
  // FormClose stored.
  VoucherLoadModel again(Program(), [] { return std::optional<Cp932String>(); });
  again.FormActivate();
  EXPECT_EQ(again.Folder.bytes(), "returned/");
  EXPECT_EQ(again.FromDate, Date("2024-05-01"));
  EXPECT_EQ(again.ToDate, Date("2024-05-31"));
}

// The loaded vouchers obey the books' rules of this folder's chart: a code
// this chart lacks, or an unbalanced source voucher, refuses the load naming
// the source voucher and line; nothing is appended.
TEST_F(VoucherLoadTest, AVoucherAgainstTheBooksRulesRefusesTheLoadNamingItsSourceLine) {
  // Lowering the credit amount alone leaves debit 70 against credit 60, the two sums the message
  // must quote. The voucher's single line is numbered 2, which shows that the source's own line
  // number is named and not a position.
  testing::TBookLine unbalanced = TransferLine(8, 2, "2024-05-03", 1, "50210", "10110", 70);
  unbalanced.Rkingaku = 60;
  struct Case {
    const char* name;
    testing::TBookLine line;
    const char* said;
  } cases[] = {
      {"an account this chart lacks", TransferLine(7, 1, "2024-05-02", 1, "40200", "10110", 30),
       "読込先の伝票番号 7 の 1 行目の借方科目「40200」：科目にないコードです。"},
      {"unbalanced", unbalanced, "読込先の伝票番号 8 の 2 行目の伝票番号「8」：この伝票は借方合計 70 と貸方合計 60"},
  };
  for (const Case& c : cases) {
    // Voucher 3 is correct in both cases, so an unchanged journal proves that one bad voucher
    // holds back the whole load.
    const std::string folder =
        Source({TransferLine(3, 1, "2024-05-01", 1, "50210", "10110", 30, "fine"), c.line},
               {TransferLine(120, 1, "2024-04-01", 1, "50220", "10110", 1, "here")}, 0);
    // The delete follows the copy, so it changes this folder's chart and not the source's. On the
    // second round the account is already gone and the statement finds nothing to remove.
    RunSql("AAA", "DELETE FROM kamoku WHERE code = '40200'");
    const Table before = Brief();
    EXPECT_EQ(Load(folder, "2024-04-01", "2024-05-31", {platform::mrYes}), 0) << c.name;
    EXPECT_EQ(Brief(), before) << c.name;
    EXPECT_NE(boxes_.texts().back().find(c.said), std::string::npos) << c.name << ": " << boxes_.texts().back();
  }
}

}  // namespace
}  // namespace app
