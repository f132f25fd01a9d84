/*
 * Runs TReIndex on table files that are damaged, missing or held on purpose, and checks the
 * recorded status, the files and the message the user gets. The fixture writes the same books
 * before each test and collects the message boxes. The reading helpers close their table before
 * they return, so they leave none open when a run starts. Where a test runs the repair several
 * times, it looks at the last box.
 */
#include "app/upkeep/re_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tables/table_access.h"
#include "app/testing/books.h"
#include "app/testing/held_table.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

constexpr char kDone[] = "データ修復及びインデックスの再構築が終わりました。";

std::string RepairFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The voucher numbers of the data folder's journal in its key order.
std::vector<int> JournalNumbers() {
  kura::TKuraTable table;
  PointTable(table, "AAA", "denpyou1");
  table.Open();
  std::vector<int> numbers;
  for (table.First(); !table.Eof(); table.Next()) numbers.push_back(table.FieldByName("SNo")->AsInteger());
  table.Close();
  return numbers;
}

// The frequent-account list's numbers in its key order.
std::vector<int> ListNumbers() {
  kura::TKuraTable table;
  PointTable(table, "WWW", "WKTBL0");
  table.Open();
  std::vector<int> numbers;
  for (table.First(); !table.Eof(); table.Next()) numbers.push_back(table.FieldByName("renNo")->AsInteger());
  table.Close();
  return numbers;
}

// The list's account codes in its key order, which the numbering keeps.
std::vector<std::string> ListCodes() {
  kura::TKuraTable table;
  PointTable(table, "WWW", "WKTBL0");
  table.Open();
  std::vector<std::string> codes;
  for (table.First(); !table.Eof(); table.Next()) codes.push_back(table.FieldByName("code1")->AsString().bytes());
  table.Close();
  return codes;
}

class ReIndexTest : public testing::TotalsFolderTest {
 protected:
  ReIndexTest() { Write(testing::BookA()); }

  std::string DataFile(const std::string& name) const { return books_.DataDir() + name; }
  std::string WorkFile(const std::string& name) const { return books_.WorkDir() + name; }

  // Matches the name as the run lists it: "kamoku" is the data folder's table and "kamoku.DAT" the
  // work folder's.
  TRepairStatus StatusOf(const TReIndex& run, const std::string& table) const {
    for (const TRepairedTable& result : run.Results())
      if (result.Table == table) return result.Status;
    ADD_FAILURE() << "no result for " << table;
    return TRepairStatus::Missing;
  }

  // Replaces the whole list. The codes count up from 10 in the order given, so they mark each row
  // and show later whether the order was kept.
  void SetList(const std::vector<int>& numbers) {
    testing::RunSql("WWW", "DELETE FROM WKTBL0");
    int code = 10;
    for (int number : numbers) {
      testing::RunSql("WWW", "INSERT INTO WKTBL0 (renNo, code1, F) VALUES (" + std::to_string(number) + ", '" +
                                 std::to_string(code++) + "', 0)");
    }
  }

  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(ReIndexTest, ADamagedJournalIndexIsRebuiltAndTheJournalReadsAgain) {
  const std::vector<int> numbers = JournalNumbers();
  ASSERT_FALSE(numbers.empty());
  // The first index page after the header, overwritten.
  std::filesystem::resize_file(DataFile("denpyou1.IDX"), 4096);
  // Makes sure the cut index really hurts reading; otherwise the equal numbers after the repair
  // would say little.
  EXPECT_ANY_THROW(JournalNumbers()) << "the damage shows before the repair";

  TReIndex run;
  run.Work();
  EXPECT_EQ(StatusOf(run, "denpyou1"), TRepairStatus::Repaired);
  EXPECT_EQ(StatusOf(run, "kamoku"), TRepairStatus::Sound);
  EXPECT_EQ(JournalNumbers(), numbers);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{kDone});
}

// Missing is an outcome of its own and not a failure, so the usual closing message is expected.
TEST_F(ReIndexTest, MissingWorkTablesArePassedOverQuietly) {
  // The work folder never had "meisai"; "Bumonbetu2" goes.
  DeleteTable("WWW", "Bumonbetu2");
  TReIndex run;
  run.Work();
  EXPECT_EQ(StatusOf(run, "meisai.DAT"), TRepairStatus::Missing);
  EXPECT_EQ(StatusOf(run, "Bumonbetu2.DAT"), TRepairStatus::Missing);
  EXPECT_EQ(StatusOf(run, "kamoku.DAT"), TRepairStatus::Sound);
  EXPECT_EQ(StatusOf(run, "Mhojokamoku"), TRepairStatus::Sound);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{kDone});
}

TEST_F(ReIndexTest, ATableThatCannotBeRepairedIsNamedInsteadOfTheClosingMessage) {
  // A work table whose data file holds no table at all.
  {
    // trunc empties the file first, so 100 equal bytes are all it holds. The expected message is
    // the one for a file that cannot be read as a table.
    std::ofstream junk(WorkFile("meisai.DAT"), std::ios::binary | std::ios::trunc);
    junk << std::string(100, '\x11');
  }
  TReIndex run;
  run.Work();
  EXPECT_EQ(StatusOf(run, "meisai.DAT"), TRepairStatus::Failed);
  EXPECT_EQ(StatusOf(run, "kamoku.DAT"), TRepairStatus::Sound) << "the tables after it still ran";
  // WKTBL1.DAT stands after meisai.DAT in kRepairWorkTables, so its result shows that the loop
  // went on past the failure.
  EXPECT_EQ(StatusOf(run, "WKTBL1.DAT"), TRepairStatus::Sound);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts()[0],
            "次のテーブルは修復できませんでした。\r作業フォルダの meisai.DAT\r"
            "　ファイルが短すぎるか壊れていて、表として読み取れません。修復では直せませんので、"
            "障害が起きる前に取ったバックアップのデータで戻してください。\r");
  EXPECT_NE(boxes_.boxes()[0].Details.ToUtf8().find("meisai.DAT: Kura Engine Error # 9217"), std::string::npos);
}

// A version byte written over in a table's header: nothing holds the table,
// so the message says what is wrong with the file instead of sending the
// user to look for another program.
TEST_F(ReIndexTest, ADamagedVersionByteIsToldAsTheCauseNotAnotherProgram) {
  {
    // Opened for both reading and writing, which keeps the content; a plain output stream would
    // empty the file. Only the byte at offset 8 is written.
    std::fstream file(DataFile("kamoku.DAT"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(8);
    file.put(9);
  }
  TReIndex run;
  run.Work();
  // The probe opens the damaged table before any repair and must not take the error for a table in
  // use.
  EXPECT_FALSE(run.Refused());
  EXPECT_EQ(StatusOf(run, "kamoku"), TRepairStatus::Failed);
  EXPECT_EQ(StatusOf(run, "denpyou1"), TRepairStatus::Sound) << "the other tables still ran";
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts()[0],
            "次のテーブルは修復できませんでした。\rデータフォルダの kamoku\r"
            "　ファイルの形式（版）を示す部分が壊れています。修復では直せませんので、"
            "障害が起きる前に取ったバックアップのデータで戻してください。\r");
  EXPECT_EQ(boxes_.texts()[0].find("他のプログラム"), std::string::npos);
  EXPECT_NE(boxes_.boxes()[0].Details.ToUtf8().find("kamoku: Kura Engine Error # 12035"), std::string::npos);
}

TEST_F(ReIndexTest, ATableHeldByAnotherProgramRefusesTheRunAndChangesNothing) {
  struct Case {
    const char* Folder;  // "data" or "work"
    const char* Table;
  };
  // One table of each folder, since the probe uses a separate component for each.
  for (const Case& c : {Case{"data", "Mkamoku2"}, Case{"work", "TEKIYOU"}}) {
    SCOPED_TRACE(c.Table);
    // The run at the end of the first round repairs the journal and can leave backups, which would
    // spoil the check for their absence in the second. Removing a file that is not there is no
    // error.
    for (const char* backup : {"denpyou1.DBK", "denpyou1.IBK"}) std::filesystem::remove(DataFile(backup));
    // denpyou1 heads the repair list, so with a damaged index a repair begun in spite of the
    // refusal would show in its bytes.
    std::filesystem::resize_file(DataFile("denpyou1.IDX"), 4096);
    const std::string damaged = RepairFileBytes(DataFile("denpyou1.IDX"));
    const std::string folder = std::string(c.Folder) == "data" ? books_.DataDir() : books_.WorkDir();
    {
      testing::THeldTable held(folder, c.Table);
      TReIndex run;
      run.Work();
      EXPECT_TRUE(run.Refused());
      EXPECT_TRUE(run.Results().empty());
    }
    EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
    // EXPECT_TRUE on the comparison keeps the bytes of two binary files out of the failure output.
    EXPECT_TRUE(RepairFileBytes(DataFile("denpyou1.IDX")) == damaged) << "nothing was repaired";
    EXPECT_FALSE(std::filesystem::exists(DataFile("denpyou1.DBK"))) << "no backup of a repair";
    // Once the other program has ended the run goes through.
    TReIndex again;
    again.Work();
    EXPECT_FALSE(again.Refused());
    EXPECT_EQ(boxes_.texts().back(), kDone);
  }
}

TEST_F(ReIndexTest, TheFrequentAccountListIsNumberedOneToNInItsOrder) {
  struct Case {
    std::vector<int> Numbers;
    std::vector<int> Expected;
  };
  // Covers gaps, numbers already among 1 to n, negatives, both ends of the range and an empty
  // list. {-5, 0, 2, 3}, for one, goes by way of -1, -2, -3, -4 to 1, 2, 3, 4.
  const Case cases[] = {
      {{3, 7, 20}, {1, 2, 3}},
      // Numbers the moving pass of a fixed offset would have met.
      {{9999, 12000}, {1, 2}},
      {{-5, 0, 2, 3}, {1, 2, 3, 4}},
      {{-32768, -1, 32767}, {1, 2, 3}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Numbers));
    SetList(c.Numbers);
    // Read before the run as the order to keep; the numbers alone could not show two rows swapped.
    const std::vector<std::string> codes = ListCodes();
    TReIndex run;
    run.Work();
    EXPECT_EQ(ListNumbers(), c.Expected);
    EXPECT_EQ(ListCodes(), codes) << "the order stays";
    EXPECT_EQ(boxes_.texts().back(), kDone);
  }
}

}  // namespace
}  // namespace app
