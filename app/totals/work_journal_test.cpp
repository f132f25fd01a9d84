#include "app/totals/work_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using testing::ReadJournal;
using testing::TBook;
using testing::TBookLine;
using testing::TWorkLine;

class WorkJournalTest : public testing::TotalsFolderTest {};

TBookLine CommonLine(int sno, const char* debit, const char* credit, testing::Yen debit_amount,
                     testing::Yen credit_amount) {
  TBookLine line;
  line.SNo = sno;
  line.date = "2024-06-10";
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = debit_amount;
  line.Rkingaku = credit_amount;
  line.FlgT = 0;
  return line;
}

TEST_F(WorkJournalTest, EachDepartmentGetsItsOwnLinesAndItsShareOfTheCommonLines) {
  TBook book = testing::BookD();
  // A common line between two balance-sheet accounts is not split; one with
  // unequal sides keeps both sides' shares; one on two activity accounts
  // goes by the debit account (utilities, 60/40).
  book.lines.push_back(CommonLine(5, "10110", "10120", 5000, 5000));
  book.lines.push_back(CommonLine(6, "50220", "10120", 1001, 1000));
  book.lines.push_back(CommonLine(7, "50220", "50100", 1001, 1001));
  testing::TBookAccount& staff = testing::AccountOf(book, "50100");
  staff.A00 = 100;  // 人件費 all to department 3
  staff.percentages[2] = 100;
  Write(book);

  const struct {
    int dept;
    std::vector<TWorkLine> lines;
  } cases[] = {
      {1,
       {{1, 1, "10120", "40100", 1000000, 1000000, 1},
        {4, 1, "50220", "10120", 60001, 60001, 1},
        {5, 1, "10110", "10120", 5000, 5000, 1},
        {6, 1, "50220", "10120", 601, 600, 1},
        {7, 1, "50220", "50100", 601, 601, 1}}},
      {2,
       {{2, 1, "10120", "40100", 500000, 500000, 2},
        {4, 1, "50220", "10120", 40000, 40000, 2},
        {5, 1, "10110", "10120", 5000, 5000, 2},
        {6, 1, "50220", "10120", 400, 400, 2},
        {7, 1, "50220", "50100", 400, 400, 2}}},
      // Department 3 has no percentage of the utilities: those lines are
      // absent.
      {3, {{3, 1, "10120", "40100", 250000, 250000, 3}, {5, 1, "10110", "10120", 5000, 5000, 3}}},
      // A department without lines of its own still sees the balance-sheet
      // common line in full.
      {4, {{5, 1, "10110", "10120", 5000, 5000, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dept);
    DM().BuildWorkJournal(c.dept);
    EXPECT_EQ(ReadJournal(true), c.lines);
  }
}

TEST_F(WorkJournalTest, DepartmentZeroGetsTheWholeJournalLessEmptyCommonLines) {
  TBook book = testing::BookD();
  book.lines.push_back(CommonLine(5, "50220", "10120", 0, 0));
  book.lines.push_back(CommonLine(6, "50220", "10120", 0, 700));
  Write(book);
  DM().BuildWorkJournal(2);  // left behind: the next build replaces it

  DM().BuildWorkJournal(0);
  std::vector<TWorkLine> expected;
  for (TWorkLine line : ReadJournal(false)) {
    if (line.SNo == 5) continue;
    line.FlgT = 0;
    expected.push_back(line);
  }
  EXPECT_EQ(ReadJournal(true), expected);
  EXPECT_EQ(expected.size(), 5u);
}

// The department's lines are picked as the journal's file is read through;
// the work journal, read in voucher order, must hold what a read of every
// line in voucher order and the split rule give, on a generated year with
// common lines over several departments.
class WorkJournalOfAYearTest : public WorkJournalTest {
 protected:
  void ExpectEveryLineReadAndSplit(const TBook& book) {
    Write(book);
    const std::vector<TWorkLine> journal = ReadJournal(false);
    const TPercentagesByCode percentages = ReadPercentages(*DM().AnbunTB);
    auto percentages_of = [&](const std::string& code) -> const TDeptPercentages* {
      const auto found = percentages.find(code);
      return found == percentages.end() ? nullptr : &found->second;
    };
    for (int dept = 1; dept <= 4; ++dept) {
      SCOPED_TRACE("department " + std::to_string(dept));
      std::vector<TWorkLine> expected;
      int common = 0;
      for (TWorkLine line : journal) {
        if (line.FlgT != 0 && line.FlgT != dept) continue;
        if (line.FlgT == 0) {
          const TDeptPercentages* debit = percentages_of(line.Lcode);
          const TDeptPercentages* credit = percentages_of(line.Rcode);
          const TLineAmounts share = DeptAmountsOfCommonLine({line.Lkingaku.value_or(0) * platform::kCurrencyScale,
                                                              line.Rkingaku.value_or(0) * platform::kCurrencyScale},
                                                             debit, credit, dept);
          if (share.Debit == 0 && share.Credit == 0) continue;
          if (debit != nullptr || credit != nullptr) {
            line.Lkingaku = share.Debit / platform::kCurrencyScale;
            line.Rkingaku = share.Credit / platform::kCurrencyScale;
          }
          ++common;
        }
        line.FlgT = dept;
        expected.push_back(line);
      }
      ASSERT_GT(common, 0);
      DM().BuildWorkJournal(dept);
      EXPECT_EQ(ReadJournal(true), expected);
    }
  }
};

TEST_F(WorkJournalOfAYearTest, TheWorkJournalHoldsWhatEveryLineReadAndSplitGives) {
  ExpectEveryLineReadAndSplit(testing::GenerateBook(20240402, testing::SeveralDepartmentsYear()));
}

// A journal whose vouchers were stored out of order keeps them so in its
// file: the work journal still comes in voucher order.
TEST_F(WorkJournalOfAYearTest, LinesStoredOutOfVoucherOrderComeInVoucherOrder) {
  TBook book = testing::GenerateBook(20240402, testing::SeveralDepartmentsYear());
  std::reverse(book.lines.begin(), book.lines.end());
  ExpectEveryLineReadAndSplit(book);
}

// Percentages short of 100 together, above 100, negative or tied for the
// largest, and amounts on both sides of what 64-bit products of an amount
// and a percentage hold, split as the rule splits them.
TEST_F(WorkJournalOfAYearTest, UnusualPercentagesAndLargeAmountsSplitAsTheRuleDoes) {
  TBook book = testing::GenerateBook(20240402, testing::SeveralDepartmentsYear());
  const TDeptPercentages unusual[] = {{30, 20}, {60, 50, 10}, {-10, 80, 40}, {25, 40, 40}, {0, 0, 100}};
  const testing::Yen amounts[] = {1000001, 9000000000001, 10000000000000};
  std::size_t changed = 0;
  int sno = 900000;
  for (testing::TBookAccount& account : book.accounts) {
    if (account.A00 != 100 || changed == std::size(unusual)) continue;
    account.percentages = unusual[changed++];
    for (const testing::Yen amount : amounts) {
      testing::TBookLine line;
      line.SNo = ++sno;
      line.date = "2024-06-01";
      line.Lcode = account.code;
      line.Rcode = "10120";
      line.Lkingaku = amount;
      line.Rkingaku = amount / 3;
      line.FlgT = 0;
      book.lines.push_back(line);
    }
  }
  ASSERT_EQ(changed, std::size(unusual));
  ExpectEveryLineReadAndSplit(book);
}

TEST_F(WorkJournalTest, AllColumnsOfALineAreCopied) {
  TBook book = testing::BookA();
  Write(book);
  DM().BuildWorkJournal(1);
  kura::TKuraTable work, data;
  const std::pair<kura::TKuraTable*, const char*> tables[] = {{&work, "WWW"}, {&data, "AAA"}};
  for (const auto& [table, database] : tables) {
    table->SetSessionName("BBB");
    table->SetDatabaseName(database);
    table->SetTableName("denpyou1");
    table->Open();
  }
  ASSERT_EQ(work.RecordCount(), data.RecordCount());
  for (work.First(), data.First(); !work.Eof(); work.Next(), data.Next()) {
    for (int i = 0; i < data.FieldCount(); ++i) {
      SCOPED_TRACE(data.Fields()[i]->FieldName());
      EXPECT_EQ(work.Fields()[i]->AsString(), data.Fields()[i]->AsString());
    }
  }
}

}  // namespace
}  // namespace app
