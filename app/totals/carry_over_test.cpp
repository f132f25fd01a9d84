/*
 * Runs the year-end carry-over against a data folder that the fixture and the book helpers fill,
 * then reads the tables back to see what became of them. Some tests compare with figures written
 * out by hand. Others carry a generated year in two ways, or predict the outcome first, and ask
 * for equal rows. The carry replaces the journal and saves over the charts, so a test that runs it
 * more than once puts the starting data back before each run. "AAA" is the data folder with the
 * journal and the department charts, "WWW" the work tables that CalcB1 turns into the new year's
 * chart.
 */
#include "app/totals/carry_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/tables/table_access.h"
#include "app/testing/books.h"
#include "app/totals/calc1.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using testing::Cell;
using testing::TBook;
using testing::TBookLine;
using testing::Yen;

// A cell without a value. It is not equal to 0, so an expectation with it fails on a column that
// was zeroed instead of emptied.
constexpr Cell kCarryEmpty = std::nullopt;

// A line of 1,000 on both sides, credited to 10110. The carry replaces `SNo` and `Sub_No`, so the
// numbering cases give their lines different debit accounts and recognise them afterwards by
// `Lcode`.
TBookLine CarryLine(int sno, const char* date, int dept, const char* debit = "50100", int sub_no = 1) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.Lcode = debit;
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = 1000;
  line.FlgT = dept;
  return line;
}

// Book A's chart with the given journal.
TBook CarryBook(std::vector<TBookLine> lines) {
  TBook book = testing::BookA();
  // Replaces book A's own departments; the numbers have gaps, and 12 has two digits.
  book.departments = {{1, "本部"}, {3, "三"}, {12, "十二"}};
  book.lines = std::move(lines);
  return book;
}

class CarryOverTest : public testing::TotalsFolderTest {
 protected:
  // The base fixture is constructed before its derived class's members, so DM() can be called in
  // this initializer.
  TCalc1 calc_{DM()};
};

// ---- The new journal: what stays and how it is numbered. ----

struct TCarryNumbered {
  // What is left to tell a carried line by: its new numbers, and the debit account that came over
  // unchanged.
  int SNo;
  int Sub_No;
  std::string Lcode;
  friend bool operator==(const TCarryNumbered&, const TCarryNumbered&) = default;
};

// GoogleTest finds this overload through the type's namespace and prints a mismatch as "30001/1
// 50100"; elsewhere it would not be found.
void PrintTo(const TCarryNumbered& line, std::ostream* out) {
  *out << line.SNo << "/" << line.Sub_No << " " << line.Lcode;
}

// The lines may be given in any order: the carry walks the journal by its `hizuke` index, so the
// date comes before the old voucher number.
struct TCarryJournalCase {
  const char* name;
  int head_pm1;
  std::vector<TBookLine> lines;
  std::vector<TCarryNumbered> expected;  // in voucher order
};

TEST_F(CarryOverTest, CalcB2KeepsTheLinesAfterTheClosingDateNumberedAfresh) {
  const std::vector<TCarryJournalCase> cases = {
      {"one sequence goes by date",
       0,
       {CarryLine(57, "2025-04-03", 1, "50100"), CarryLine(12, "2025-04-01", 1, "50210")},
       {{1, 1, "50210"}, {2, 1, "50100"}}},
      {"the closing day is dropped, the next day kept",
       0,
       {CarryLine(5, "2025-03-31", 1, "50210"), CarryLine(6, "2025-04-01", 1, "50100"),
        CarryLine(1, "2024-04-10", 1, "50220")},
       {{1, 1, "50100"}}},
      {"one number on two dates makes two vouchers",
       0,
       {CarryLine(8, "2025-04-02", 1, "50100", 1), CarryLine(8, "2025-04-02", 1, "50210", 2),
        CarryLine(8, "2025-04-05", 1, "50220", 3)},
       {{1, 1, "50100"}, {1, 2, "50210"}, {2, 1, "50220"}}},
      {"per department: d x 10000 + n, common lines from 990001",
       1,
       {CarryLine(30007, "2025-04-02", 3, "50100"), CarryLine(120044, "2025-04-03", 12, "50210"),
        CarryLine(990123, "2025-04-04", 0, "50220"), CarryLine(30001, "2025-04-05", 3, "50210"),
        CarryLine(30002, "2024-05-05", 3, "50220")},
       {{30001, 1, "50100"}, {30002, 1, "50210"}, {120001, 1, "50210"}, {990001, 1, "50220"}}},
      {"a numbering mode other than 0 or 1 counts as one sequence",
       7,
       {CarryLine(30007, "2025-04-02", 3, "50100"), CarryLine(120044, "2025-04-03", 12, "50210")},
       {{1, 1, "50100"}, {2, 1, "50210"}}},
  };
  for (const TCarryJournalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // WriteJournal adds to the rows already there, so without this the lines carried by the case
    // before would be numbered along with the new ones.
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    testing::WriteJournal(c.lines);
    calc_.CalcB2(Date("2025-03-31"), c.head_pm1);
    std::vector<TCarryNumbered> numbered;
    for (const testing::TWorkLine& line : testing::ReadJournal(false))
      numbered.push_back({line.SNo, line.Sub_No, line.Lcode});
    EXPECT_EQ(numbered, c.expected);
    // The new journal is filled under this name and takes the name `denpyou1` only after the old
    // one is deleted; a table left here means that the exchange did not finish.
    EXPECT_FALSE(TableExists("AAA", "w$$$"));
  }
}

// On a generated journal the new journal holds exactly the lines after the
// closing date.
TEST_F(CarryOverTest, CalcB2OnAGeneratedYearKeepsExactlyTheLinesAfterTheClosingDate) {
  testing::TBookSizes sizes;
  sizes.lines = 2000;
  sizes.accounts = 60;
  sizes.sub_accounts = 40;
  sizes.fund_lines = 20;
  Write(testing::GenerateBook(20240401, sizes));
  const double closing = Date("2024-09-30");
  // Runs before and after the carry. Afterwards it would hide a line that should have been
  // dropped, which is why the rows are also counted without it.
  const auto days_after = [closing] {
    std::vector<double> days;
    kura::TKuraTable journal;
    PointTable(journal, "AAA", "denpyou1");
    journal.SetIndexName("hizuke");
    journal.Open();
    for (journal.First(); !journal.Eof(); journal.Next()) {
      // Compared without rounding down to the day, as the carry does it, so this agrees with the
      // carry as long as the journal's dates have no time of day.
      const double day = journal.FieldByName("hizuke")->AsDateTime();
      if (day > closing) days.push_back(day);
    }
    // The carry opens the journal exclusively if it can and deletes it at the end, so no reader
    // may still hold it open.
    journal.Close();
    return days;
  };
  const std::vector<double> kept = days_after();
  // Two empty lists would be equal as well; this makes sure that the comparison has lines to
  // compare.
  ASSERT_GT(kept.size(), 500u);
  calc_.CalcB2(closing, 0);
  EXPECT_EQ(testing::DataRowCount("denpyou1"), static_cast<int>(kept.size()));
  EXPECT_EQ(days_after(), kept);
}

// A generated year of five departments, 1,500 lines.
testing::TBook FiveDepartmentsYear() {
  testing::TBookSizes sizes;
  sizes.lines = 1500;
  sizes.accounts = 60;
  sizes.sub_accounts = 40;
  sizes.fund_lines = 20;
  sizes.departments = 5;
  return testing::GenerateBook(20240401, sizes);
}

// The row's columns from `first` on, "-" for an empty one, joined by "|".
std::string ColumnsText(kura::TKuraTable& journal, int first) {
  // An empty field becomes "-" and not an empty text, so a column that turned from empty to blank
  // shows as a difference.
  std::string text;
  for (int i = first; i < journal.FieldCount(); ++i) {
    const platform::TField& field = *journal.Fields()[i];
    if (i > first) text += "|";
    text += field.IsNull() ? std::string("-") : field.AsString().bytes();
  }
  return text;
}

// Every column of the lines after the closing date, with the voucher and
// line numbers as `head_pm1` gives them (nullopt: as they are), taken in
// (hizuke, SNo, Sub_No) order.
std::vector<std::string> CarryKeptLines(double closing, std::optional<int> head_pm1) {
  // With `head_pm1` set this predicts the new journal from the old one, so it has to run before
  // the carry. The numbers come from the same TVoucherRenumbering that the carry uses: the
  // comparison tests which lines are kept and how they are copied, while the numbering rules are
  // tested by the hand-written cases.
  kura::TKuraTable journal;
  PointTable(journal, "AAA", "denpyou1");
  // The numbering compares each line with the one before it, so the lines must come in the order
  // of this index; in another order one voucher could be split into several.
  journal.SetIndexName("hizuke");
  journal.Open();
  // Without `head_pm1` the 0 has no effect, because Next is then not called.
  TVoucherRenumbering numbering(head_pm1.value_or(0));
  std::vector<std::string> lines;
  for (journal.First(); !journal.Eof(); journal.Next()) {
    const platform::TField& hizuke = *journal.FieldByName("hizuke");
    // An undated line stays whatever the closing date is, as in the carry.
    if (!hizuke.IsNull() && hizuke.AsDateTime() <= closing) continue;
    std::string text;
    if (head_pm1) {
      const platform::TField& flgt = *journal.FieldByName("FlgT");
      // Only the numbers are taken. A refused line would show as 0/0, but on such a journal the
      // carry itself throws.
      const TRenumbered numbers =
          numbering
              .Next(hizuke.IsNull() ? std::nullopt : std::optional<double>(hizuke.AsDateTime()),
                    journal.FieldByName("SNo")->AsInteger(),
                    flgt.IsNull() ? std::nullopt : std::optional<int>(flgt.AsInteger()))
              .numbers;
      text = std::to_string(numbers.SNo) + "/" + std::to_string(numbers.Sub_No);
    } else {
      text = journal.FieldByName("SNo")->AsString().bytes() + "/" + journal.FieldByName("Sub_No")->AsString().bytes();
    }
    // Starting at column 2 leaves out `SNo` and `Sub_No`, which the text already begins with; this
    // relies on them being the table's first two columns.
    lines.push_back(text + "|" + ColumnsText(journal, 2));
  }
  journal.Close();
  return lines;
}

// A generated year of several departments: the new journal holds every
// column of every line after the closing date unchanged, in date order,
// numbered in one sequence or per department.
TEST_F(CarryOverTest, CalcB2OnAGeneratedYearCopiesEveryColumnOfTheKeptLines) {
  const testing::TBook book = FiveDepartmentsYear();
  Write(book);
  const double closing = Date("2024-09-30");
  for (const int head_pm1 : {0, 1}) {
    SCOPED_TRACE("HeadPM1 " + std::to_string(head_pm1));
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    testing::WriteJournal(book.lines);
    // Taken while the old journal is still there: CalcB2 deletes it.
    std::vector<std::string> expected = CarryKeptLines(closing, head_pm1);
    ASSERT_GT(expected.size(), 500u);
    calc_.CalcB2(closing, head_pm1);
    // Per department, one day's vouchers come in another order: the numbers
    // tell the order, so the lines are compared as sets.
    std::vector<std::string> kept = CarryKeptLines(closing, std::nullopt);
    // For example, vouchers 5 of department 12 and 6 of department 3 on one day may become 120001
    // and 30001, which the index then returns the other way round.
    std::sort(expected.begin(), expected.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(testing::DataRowCount("denpyou1"), static_cast<int>(expected.size()));
  }
}

// Every column of every line of the data folder's journal, in the order of
// its index `index` (empty: the primary index).
std::vector<std::string> CarryJournalRows(const char* index) {
  kura::TKuraTable journal;
  PointTable(journal, "AAA", "denpyou1");
  journal.SetIndexName(index);
  journal.Open();
  std::vector<std::string> rows;
  for (journal.First(); !journal.Eof(); journal.Next()) {
    // From column 0, so the new voucher and line numbers are part of the comparison.
    rows.push_back(ColumnsText(journal, 0));
  }
  journal.Close();
  return rows;
}

// The new journal filled in bulk with whole records is the one written line
// by line through the fields: every column of every line, in the order of
// each of its indexes. A generated year of several departments with
// undated lines, an empty amount and lines after the year's end, closed at
// the year's end and in the middle, numbered in one sequence and per
// department.
TEST_F(CarryOverTest, TheJournalWrittenInBulkIsTheJournalWrittenLineByLine) {
  testing::TBook book = FiveDepartmentsYear();
  // Copies the book's first line and changes only the number, date and department. The high
  // voucher numbers let the updates below find these lines again.
  const auto edge = [&book](int sno, const char* date, int dept) {
    TBookLine line = book.lines.front();
    line.SNo = sno;
    line.Sub_No = 1;
    line.date = date;
    line.FlgT = dept;
    return line;
  };
  // The three lines of April 2025 and the two that lose their dates below stay at either closing
  // date, so at least five lines are written even when the year is closed at its end.
  book.lines.push_back(edge(900001, "2025-04-01", 2));
  book.lines.push_back(edge(900002, "2025-04-01", 0));
  book.lines.push_back(edge(900003, "2025-04-03", 5));
  book.lines.push_back(edge(900004, "2024-06-01", 1));
  book.lines.push_back(edge(900005, "2024-12-01", 3));
  Write(book);
  // Each way of writing consumes the old journal, so it is built again from the book before every
  // run.
  const auto write_old_journal = [&book] {
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    testing::WriteJournal(book.lines);
    // With their dates of June and December 2024 both lines would be dropped at the year's end;
    // without a date they stay at both closings.
    testing::RunSql("AAA", "UPDATE denpyou1 SET hizuke = NULL WHERE SNo = 900004 OR SNo = 900005");
    // The amount must still be empty in the new journal, whether the line was copied as a whole
    // record or field by field.
    testing::RunSql("AAA", "UPDATE denpyou1 SET Rkingaku = NULL WHERE SNo = 900003");
  };
  for (const char* closing : {"2025-03-31", "2024-09-30"}) {
    for (const int head_pm1 : {0, 1}) {
      SCOPED_TRACE(std::string(closing) + " HeadPM1 " + std::to_string(head_pm1));
      const auto written = [&](TNewJournalWrite how) {
        write_old_journal();
        // The fill leaves the folder's forced flushes to the system only
        // while it runs.
        DM().KuraDatabase1->SetForceBufferFlush(true);
        WriteNewJournal(*DM().KuraDatabase1, Date(closing), head_pm1, how);
        // The bulk fill turns the setting off and puts back what it found, so only a start from
        // true can show that it was restored.
        EXPECT_TRUE(DM().KuraDatabase1->ForceBufferFlush());
        EXPECT_FALSE(TableExists("AAA", "w$$$"));
        // Read through both indexes: the bulk fill builds them at the end, and a row missing from
        // one of them or out of order there would not show through the other.
        return std::vector<std::vector<std::string>>{CarryJournalRows(""), CarryJournalRows("hizuke")};
      };
      // The undated lines stay, whatever their date was.
      const auto kept = std::count_if(book.lines.begin(), book.lines.end(), [&](const TBookLine& line) {
        // Dates written year first compare as text in calendar order. The two undated lines are
        // named because the book still holds the dates they had before the update.
        return line.date > closing || line.SNo == 900004 || line.SNo == 900005;
      });
      const auto line_by_line = written(TNewJournalWrite::LineByLine);
      // Ties the line-by-line journal to a count taken from the book, so that two journals lacking
      // the same lines cannot pass as equal.
      ASSERT_EQ(line_by_line[0].size(), static_cast<std::size_t>(kept));
      EXPECT_EQ(written(TNewJournalWrite::InBulk), line_by_line);
    }
  }
}

// Department 3's line is numbered and handed to the new table before department 21, above the
// limit of 20, is refused. The exception leaves before the old journal is deleted, so both lines
// are still in it, and the half-filled table is removed on the way out.
TEST_F(CarryOverTest, ARefusedNumberingLeavesTheRemainingLinesInTheJournal) {
  testing::WriteJournal({CarryLine(1, "2025-04-02", 3), CarryLine(2, "2025-04-03", 21)});
  DM().KuraDatabase1->SetForceBufferFlush(true);
  EXPECT_THROW(calc_.CalcB2(Date("2025-03-31"), 1), ECarryOver);
  // The setting is put back by a destructor while the exception unwinds, not by the reset that
  // follows a completed fill.
  EXPECT_TRUE(DM().KuraDatabase1->ForceBufferFlush());
  EXPECT_EQ(testing::DataRowCount("denpyou1"), 2);
  EXPECT_FALSE(TableExists("AAA", "w$$$"));
}

// ---- The checks made before anything changes. ----

struct TCarryRefusalCase {
  const char* name;
  int head_pm1;
  // Each pair stands for that many one-line vouchers of one department, fed in the order given.
  std::vector<std::pair<int, std::optional<int>>> vouchers;  // count, FlgT
  std::optional<TRenumberingRefusal::Kind> kind;
  // The department the refusal must carry. It is not looked at when `kind` is empty, since no
  // refusal is expected then.
  std::optional<int> dept;
};

TEST(VoucherRenumberingTest, RefusesWhatPerDepartmentNumbersCannotHold) {
  // Department 4 numbers from 40001 to 49999; a 10,000th voucher would get 50000, the base of
  // department 5. The common lines would likewise go from 999999 to 1000000. In the third case
  // department 2's three vouchers do not count towards department 0's limit, because each
  // department has its own sequence.
  const std::vector<TCarryRefusalCase> cases = {
      {"9,999 vouchers fit", 1, {{9999, 4}}, std::nullopt, std::nullopt},
      {"the 10,000th voucher of a department", 1, {{10000, 4}}, TRenumberingRefusal::Kind::TooManyVouchers, 4},
      {"the 10,000th common voucher", 1, {{3, 2}, {10000, 0}}, TRenumberingRefusal::Kind::TooManyVouchers, 0},
      {"a department above 20", 1, {{1, 2}, {1, 21}}, TRenumberingRefusal::Kind::DepartmentOutOfRange, 21},
      {"a negative department", 1, {{1, -1}}, TRenumberingRefusal::Kind::DepartmentOutOfRange, -1},
      {"an empty department", 1, {{1, std::nullopt}}, TRenumberingRefusal::Kind::DepartmentOutOfRange,
       std::nullopt},
      {"one sequence takes any department and count", 0, {{10000, 4}, {1, 21}, {1, std::nullopt}}, std::nullopt,
       std::nullopt},
  };
  for (const TCarryRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVoucherRenumbering numbering(c.head_pm1);
    std::optional<TRenumberingRefusal> refusal;
    int sno = 0;
    for (const auto& [count, dept] : c.vouchers) {
      // The day stays the same, so the rising `sno` alone makes every call a new voucher. The loop
      // stops at the first refusal, which is then the one compared.
      for (int i = 0; i < count && !refusal; ++i) refusal = numbering.Next(45748.0, ++sno, dept).refusal;
    }
    ASSERT_EQ(refusal.has_value(), c.kind.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->kind, *c.kind);
    EXPECT_EQ(refusal->dept, c.dept);
  }
}

TEST(VoucherRenumberingTest, TheRefusalNamesTheDepartment) {
  using Kind = TRenumberingRefusal::Kind;
  const auto message = [](Kind kind, std::optional<int> dept) {
    return TRenumberingRefusal{kind, dept}.Message().ToUtf8();
  };
  // The character after the 4 ends the number, so a message about department 40 would not match.
  EXPECT_NE(message(Kind::TooManyVouchers, 4).find("部門4の"), std::string::npos);
  // Department 0 is the common lines and is named in words, not by its number.
  EXPECT_NE(message(Kind::TooManyVouchers, 0).find("共通"), std::string::npos);
  EXPECT_NE(message(Kind::DepartmentOutOfRange, 21).find("部門番号が21"), std::string::npos);
  // An empty `FlgT` has no number to show, so the message says that it is empty.
  EXPECT_NE(message(Kind::DepartmentOutOfRange, std::nullopt).find("部門番号が空"), std::string::npos);
}

TEST_F(CarryOverTest, TheCheckReadsOnlyTheLinesAfterTheClosingDate) {
  // Department 21 could not be numbered, but its line is dated on the closing day and will not be
  // carried, so it must not cause a refusal.
  Write(CarryBook({CarryLine(1, "2025-03-31", 21), CarryLine(2, "2025-04-01", 3)}));
  EXPECT_FALSE(CheckVoucherRenumbering(Date("2025-03-31"), 1).has_value());
  // Added to the two lines already there. It is dated after the closing day, so its department 25
  // now counts.
  testing::WriteJournal({CarryLine(3, "2025-04-02", 25)});
  const auto refusal = CheckVoucherRenumbering(Date("2025-03-31"), 1);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->dept, 25);
  // One sequence for the whole corporation takes any department, and the check returns before it
  // opens the journal.
  EXPECT_FALSE(CheckVoucherRenumbering(Date("2025-03-31"), 0).has_value());
  EXPECT_EQ(testing::DataRowCount("denpyou1"), 3);
}

// ---- The carried chart. ----

void SetCarryWorkCells(const char* table, const char* key_field, const char* key,
                  std::vector<std::pair<const char*, std::optional<Yen>>> cells, const char* note2 = nullptr) {
  // Changes the first row whose key field matches and leaves the columns not listed as they are.
  // If no row matches nothing is written, and the mistake shows only in the test's later
  // expectations.
  kura::TKuraTable work;
  PointTable(work, "WWW", table);
  work.Open();
  for (work.First(); !work.Eof(); work.Next()) {
    if (work.FieldByName(key_field)->AsString().ToUtf8() != key) continue;
    work.Edit();
    for (const auto& [column, value] : cells) {
      platform::TField* field = work.FieldByName(Cp932Name(column));
      if (value) {
        // The field takes currency in scaled units, so whole yen are multiplied first.
        field->SetAsCurrency(*value * platform::kCurrencyScale);
      } else {
        field->Clear();
      }
    }
    if (note2) work.FieldByName(Cp932Name("注記２"))->SetAsString(platform::Cp932String::FromUtf8(note2));
    work.Post();
    break;
  }
  // CalcB1 opens the work tables exclusively if it can, so this one must not stay open.
  work.Close();
}

struct TCarryCell {
  const char* code;
  const char* column;
  Cell value;
};

TEST_F(CarryOverTest, CalcB1OpensWithTheClosingBalancesAndTheNextYearsBudgets) {
  Write(CarryBook({}));
  // Fills the work charts that the next calls change and that CalcB1 works on.
  DM().LoadDeptChart(1);
  // A balance sheet account: its closing 506,000 becomes the new opening balance, and the period's
  // figures are emptied.
  SetCarryWorkCells("kamoku", "code", "10110", {{"残高合計", 506000}, {"前残高", 500000}, {"借方", 6000}});
  // An activity account: the old budget of 1,200,000 must be copied to last year's column before
  // next year's 1,300,000 replaces it, or both columns would show 1,300,000. The second note moves
  // into the first.
  SetCarryWorkCells("kamoku", "code", "50100",
               {{"予算", 1200000}, {"次年度予算", 1300000}, {"補正額１", 50000}, {"予算増減額", 100000},
                {"残高合計", 1180000}},
               "来年度の注記");
  // With no budget prepared for the new year the current budget becomes empty; it does not keep
  // the old 70,000.
  SetCarryWorkCells("kamoku", "code", "50210", {{"予算", 70000}, {"次年度予算", kCarryEmpty}, {"残高合計", 65000}});
  // An empty closing balance also replaces the old opening 9,000, so a stale opening figure cannot
  // survive the year.
  SetCarryWorkCells("kamoku", "code", "10200", {{"残高合計", kCarryEmpty}, {"期首繰越", 9000}});
  // A sub-account follows the side of its parent. This one belongs to 10120 on the balance sheet,
  // so 2,100,000 becomes its opening balance, while its budget of 5 is emptied.
  SetCarryWorkCells("hojokamoku", "hojo_CD", "001", {{"残高合計", 2100000}, {"予算", 5}});
  calc_.CalcB1();

  const auto accounts = testing::ReadWorkAccounts();
  const std::vector<TCarryCell> cells = {
      {"10110", "期首繰越", 506000}, {"10110", "残高合計", kCarryEmpty},     {"10110", "前残高", kCarryEmpty},
      {"10110", "借方", kCarryEmpty},     {"10200", "期首繰越", kCarryEmpty},     {"50100", "前年度予算", 1200000},
      {"50100", "当初予算", 1300000}, {"50100", "予算", 1300000},
      {"50100", "補正額１", kCarryEmpty}, {"50100", "予算増減額", kCarryEmpty},   {"50100", "残高合計", kCarryEmpty},
      {"50210", "前年度予算", 70000}, {"50210", "予算", kCarryEmpty},          {"50210", "当初予算", kCarryEmpty},
  };
  for (const TCarryCell& cell : cells) {
    SCOPED_TRACE(std::string(cell.code) + " " + cell.column);
    ASSERT_TRUE(accounts.count(cell.code));
    EXPECT_EQ(accounts.at(cell.code)[cell.column], cell.value);
  }
  const auto subs = testing::ReadWorkSubAccounts();
  ASSERT_TRUE(subs.count("10120/001"));
  EXPECT_EQ(subs.at("10120/001")["期首繰越"], 2100000);
  EXPECT_EQ(subs.at("10120/001")["予算"], kCarryEmpty);
  EXPECT_EQ(subs.at("10120/001")["残高合計"], kCarryEmpty);

  kura::TKuraTable work;
  PointTable(work, "WWW", "kamoku");
  work.Open();
  ASSERT_TRUE(work.FindKey({platform::TVariant(platform::Cp932String("50100"))}));
  EXPECT_EQ(work.FieldByName(Cp932Name("注記"))->AsString().ToUtf8(), "来年度の注記");
  EXPECT_TRUE(work.FieldByName(Cp932Name("注記２"))->IsNull());
  EXPECT_TRUE(work.FieldByName(Cp932Name("次年度予算"))->IsNull());
  EXPECT_TRUE(work.FieldByName(Cp932Name("予算増減額２"))->IsNull());
  work.Close();
}


// ---- Every department carried from one pass over the journal. ----

// Every field of every row of the data folder's `table`, in key order, as
// text ("-" for empty).
std::vector<std::string> CarryTableText(const char* table) {
  kura::TKuraTable rows;
  PointTable(rows, "AAA", table);
  rows.Open();
  std::vector<std::string> texts;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::string text;
    for (int i = 0; i < rows.FieldCount(); ++i) {
      const platform::TField& field = *rows.Fields()[i];
      text += (field.IsNull() ? std::string("-") : field.AsString().bytes()) + "|";
    }
    texts.push_back(text);
  }
  rows.Close();
  return texts;
}

// The department charts' values, put back as they were after a carry.
class TCarryCharts {
 public:
  // Keeps the values by row and column position, without keys, in the order the table returns its
  // rows.
  TCarryCharts() {
    for (const char* table : kTables) {
      kura::TKuraTable rows;
      PointTable(rows, "AAA", table);
      rows.Open();
      std::vector<std::vector<platform::TVariant>>& values = values_[table];
      for (rows.First(); !rows.Eof(); rows.Next()) {
        values.emplace_back();
        for (int i = 0; i < rows.FieldCount(); ++i) values.back().push_back(rows.Fields()[i]->Value());
      }
      rows.Close();
    }
  }
  // Works only while the tables hold the same rows in the same order as when they were copied: the
  // carry may change values but must not add, remove or re-key a row.
  void Restore() const {
    for (const char* table : kTables) {
      kura::TKuraTable rows;
      PointTable(rows, "AAA", table);
      rows.Open();
      const std::vector<std::vector<platform::TVariant>>& values = values_.at(table);
      std::size_t at = 0;
      for (rows.First(); !rows.Eof(); rows.Next(), ++at) {
        rows.Edit();
        for (int i = 0; i < rows.FieldCount(); ++i) rows.Fields()[i]->SetValue(values.at(at)[i]);
        rows.Post();
      }
      rows.Close();
    }
  }
  // The three tables' rows as they are now, each led by its table's name.
  static std::vector<std::string> Text() {
    std::vector<std::string> text;
    for (const char* table : kTables) {
      for (const std::string& row : CarryTableText(table)) text.push_back(std::string(table) + ": " + row);
    }
    return text;
  }

 private:
  static constexpr const char* kTables[] = {"Mkamoku", "Mkamoku2", "Mhojokamoku"};
  std::map<std::string, std::vector<std::vector<platform::TVariant>>> values_;
};

// A generated year of several departments with common lines apportioned by
// the accounts' percentages, and the lines a department's work journal
// takes or leaves on the way: before the fiscal start, on and after the
// closing date, a common line of nothing, a department the register does
// not know, an account the chart lacks, an empty department and an empty
// amount. Each department carried from one pass over the journal ends with
// the very rows its own totals over its own work journal give.
TEST_F(CarryOverTest, OnePassOverTheJournalCarriesEveryDepartmentAsItsOwnTotalsDo) {
  testing::TBookSizes sizes;
  sizes.lines = 300;
  sizes.accounts = 60;
  sizes.sub_accounts = 40;
  sizes.fund_lines = 20;
  sizes.departments = 4;
  testing::TBook book = testing::GenerateBook(20240401, sizes);
  book.budgets = {{book.accounts.back().code, 700000}};
  const auto edge = [&book](int sno, const char* date, int dept, Yen amount) {
    TBookLine line = book.lines.front();
    line.SNo = sno;
    line.Sub_No = 1;
    line.date = date;
    line.FlgT = dept;
    line.Lkingaku = line.Rkingaku = amount;
    return line;
  };
  // 900001 lies before the fiscal start and 900003 after both closings, so neither is counted.
  // 900002 falls on the closing date of the first case and is counted there. Of the lines within
  // the year, 900004 is a common line of nothing and 900005 has department 25, so it counts for
  // the whole corporation (department 0) only.
  book.lines.push_back(edge(900001, "2024-03-31", 1, 111));
  book.lines.push_back(edge(900002, "2025-03-31", 2, 222));
  book.lines.push_back(edge(900003, "2025-04-01", 3, 333));
  book.lines.push_back(edge(900004, "2024-06-01", 0, 0));
  book.lines.push_back(edge(900005, "2024-06-02", 25, 555));
  book.lines.push_back(edge(900006, "2024-06-03", 4, 666));
  book.lines.back().Lcode = "99999";
  book.lines.push_back(edge(900007, "2024-06-04", 1, 777));
  book.lines.push_back(edge(900008, "2024-06-05", 2, 888));
  book.lines.push_back(edge(900009, "2024-06-06", 3, 999));
  Write(book);
  // Neither a common line nor one of departments 1 to 20: it counts for department 0 only and is
  // not shared out.
  testing::RunSql("AAA", "UPDATE denpyou1 SET FlgT = NULL WHERE SNo = 900007");
  testing::RunSql("AAA", "UPDATE denpyou1 SET Rkingaku = NULL WHERE SNo = 900008");
  // The totals take an undated line as day 0, before the fiscal start, so it is in no sum,
  // although the new journal would keep it.
  testing::RunSql("AAA", "UPDATE denpyou1 SET hizuke = NULL WHERE SNo = 900009");
  const platform::TDateTime start = Date(book.fiscal_start);
  // Copied once, before either way has saved anything over the charts.
  const TCarryCharts before;

  const struct {
    const char* name;
    const char* closing;
  } cases[] = {{"closed at the year's end", "2025-03-31"}, {"closed in the middle of the year", "2024-09-30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TDateTime closing = Date(c.closing);
    before.Restore();
    for (int dept = 0; dept <= TProgram::MaxDeptCount; ++dept) {
      // Given department 0, CalcA takes the work charts and the work journal as they stand, so the
      // corporation's have to be prepared here. For the other departments the number passed to
      // CalcA is enough.
      if (dept == 0) {
        DM().LoadDeptChart(0);
        DM().BuildWorkJournal(0);
      }
      calc_.CalcA(start, start, closing, dept, TVoucherModes{});
      calc_.CalcB1();
      // Must come before the save: the flags are read from the department's chart rows, which the
      // save overwrites.
      KeepDeptChartFlags(DM(), dept);
      DM().SaveDeptChart(dept);
    }
    const auto each_on_its_own = TCarryCharts::Text();
    const auto carried = CarryTableText("Mkamoku");

    // The second way has to start from the same charts as the first; otherwise it would carry an
    // already carried year.
    before.Restore();
    const TCarryJournalSums sums(DM(), start, closing);
    // The sums are read once and serve every department. They have places for 0 to 20, so the
    // highest department here must not be above 20.
    for (int dept = 0; dept <= TProgram::MaxDeptCount; ++dept) CarryDepartment(DM(), calc_, sums, dept);
    const auto one_pass = TCarryCharts::Text();
    // The loop below reads both lists at the same position, so it needs them equally long.
    ASSERT_EQ(one_pass.size(), each_on_its_own.size());
    int differences = 0;
    // Stops after five differences, which keeps the report readable when one error changes many
    // rows.
    for (std::size_t i = 0; i < one_pass.size() && differences < 5; ++i) {
      if (one_pass[i] == each_on_its_own[i]) continue;
      ++differences;
      ADD_FAILURE() << "one pass:    " << one_pass[i] << "\non its own:  " << each_on_its_own[i];
    }
    // The carry changed the charts, so the comparison above compares
    // figures, not two untouched copies.
    before.Restore();
    EXPECT_NE(CarryTableText("Mkamoku"), carried);
  }
}

}  // namespace
}  // namespace app

