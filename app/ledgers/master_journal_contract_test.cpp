// What the ledgers rely on in the master data and the journal entry: the
// tables and fields they read, the chart codes they act on, the journal's
// date index and the heading names of the ledger titles.

#include <gtest/gtest.h>

#include <string>

#include "app/journal/entry/heading_names.h"
#include "app/masters/charts/chart_records.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class MasterJournalContractTest : public platform::testing::TempFolderTest {
 protected:
  MasterJournalContractTest() : books_(Folder(), testing::TBookName::A) {}
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(MasterJournalContractTest, TablesFieldsAndCodesTheLedgersRead) {
  ASSERT_TRUE(books_.RunPeriod({}));
  const struct {
    const char* database;
    const char* table;
    const char* fields;  // blank-separated
  } cases[] = {
      {"AAA", "kamoku", "code 科目名 FlgA FlgB FlgC FlgD FlgE FlgF FlgG FlgH FlgI FlgJ"},
      {"AAA", "kamoku2", "SNo code 科目名 FlgA FlgC FlgG FlgI"},
      {"AAA", "hojokamoku", "kamoku_CD hojo_CD 補助科目名"},
      {"AAA", "Mkamoku", "B_ID code 科目名 当初予算 予算 期首繰越 前残高 借方 貸方 残高合計"},
      {"AAA", "BUMON", "code Bumonmei F1 F3"},
      {"AAA", "denpyou1",
       "SNo Sub_No hizuke Lcode Rcode LHcode RHcode Lkingaku Rkingaku tekiyou1 tekiyou2 LflgS RflgS FlgT FlgU FlgV "
       "FlgW"},
      // The period dialog's work copies the ledger builds from.
      {"WWW", "kamoku", "code 科目名 FlgA FlgC FlgG 前残高 残高合計"},
      {"WWW", "hojokamoku", "kamoku_CD hojo_CD 補助科目名 前残高"},
      {"WWW", "denpyou1", "SNo Sub_No hizuke Lcode Rcode LHcode RHcode Lkingaku Rkingaku tekiyou1 tekiyou2 FlgU FlgV"},
      {"WWW", "head", "自期日 至期日"},
  };
  for (const auto& c : cases) {
    std::string fields = c.fields;
    for (std::size_t at = 0; at < fields.size();) {
      const std::size_t end = std::min(fields.find(' ', at), fields.size());
      const std::string field = fields.substr(at, end - at);
      at = end + 1;
      SCOPED_TRACE(std::string(c.database) + " " + c.table + "." + field);
      EXPECT_TRUE(HasField(c.database, c.table, Cp932Name(field.c_str())));
    }
  }
  EXPECT_TRUE(HasIndex("AAA", "denpyou1", "hizuke"));
  // The chart codes the ledgers act on.
  EXPECT_EQ(flg_g::kFundAccount, 1);
  EXPECT_EQ(flg_g::kGroupLedger12, 12);
  EXPECT_EQ(flg_g::kGroupLedger13, 13);
  EXPECT_EQ(flg_g::kBalanceSheetBlockedFirst, 901);
  EXPECT_EQ(flg_g::kBalanceSheetBlockedLast, 919);
  EXPECT_EQ(flg_h::kBorrowings210, 210);
  EXPECT_EQ(chart_level::kPosting, 0);
}

TEST_F(MasterJournalContractTest, HeadingNamesOfAnAccountAndAFundLine) {
  TFanc fanc(books_.DM());
  const struct {
    const char* code;
    bool fund_line;
    const char* large;
    const char* middle;
    const char* account;
    const char* small;
  } cases[] = {
      {"10110", false, "流動資産", "", "現金預金", "現金"},
      {"50210", false, "消費支出の部", "", "教育研究経費", "消耗品費"},
      {"50100", false, "消費支出の部", "", "人件費", ""},
      {"99999", false, "", "", "", ""},  // not in the chart: all four empty
      {"999", true, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A previous lookup's names never stay behind.
    fanc.kamokumei(Cp932String("50210"));
    const THeadingNames& names =
        c.fund_line ? fanc.kamokumei2(Cp932String(c.code)) : fanc.kamokumei(Cp932String(c.code));
    EXPECT_EQ(names.LargeHeadingName.ToUtf8(), c.large);
    EXPECT_EQ(names.MiddleHeadingName.ToUtf8(), c.middle);
    EXPECT_EQ(names.AccountHeadingName.ToUtf8(), c.account);
    EXPECT_EQ(names.SmallItemName.ToUtf8(), c.small);
  }
}

}  // namespace
}  // namespace app
