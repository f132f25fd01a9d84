#include "app/totals/consolidation_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/consolidation_columns.h"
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

constexpr TCurrency kConsYen = platform::kCurrencyScale;

TDeptColumns ConsColumnsOf(const std::vector<int>& depts) {
  std::vector<TConsolidationDept> rows;
  for (int d : depts) rows.push_back({d, platform::Cp932String("x"), 1, {}});
  return BuildConsolidationColumns(rows).Columns;
}

TDeptPercentages ConsPercentages(std::map<int, int> by_dept) {
  TDeptPercentages percentages{};
  for (const auto& [dept, percentage] : by_dept) percentages[dept - 1] = percentage;
  return percentages;
}

TColumnShare ConsShare(int column, testing::Yen debit, testing::Yen credit) {
  return {column, {debit * kConsYen, credit * kConsYen}};
}

TEST(ConsolidationSharesTest, ACommonLineIsSplitOnceOverTheColumns) {
  const TDeptPercentages fifty_thirty_twenty = ConsPercentages({{1, 50}, {2, 30}, {3, 20}});
  const TDeptPercentages forty_forty_twenty = ConsPercentages({{2, 40}, {5, 40}, {7, 20}});
  const TDeptPercentages fifty_thirty = ConsPercentages({{1, 50}, {2, 30}});
  const TDeptPercentages halves = ConsPercentages({{1, 50}, {2, 50}});
  const TDeptPercentages other = ConsPercentages({{1, 10}, {2, 90}});
  const struct {
    const char* name;
    testing::Yen debit, credit;
    const TDeptPercentages* debit_percentages;
    const TDeptPercentages* credit_percentages;
    std::vector<int> columns;
    std::vector<TColumnShare> shares;
  } cases[] = {
      {"the remainder to the largest", 10001, 10001, &fifty_thirty_twenty, nullptr, {1, 2, 3},
       {ConsShare(1, 5001, 5001), ConsShare(2, 3000, 3000), ConsShare(3, 2000, 2000)}},
      {"a tie goes to the lower number", 1001, 1001, &forty_forty_twenty, nullptr, {2, 5, 7},
       {ConsShare(1, 401, 401), ConsShare(2, 400, 400), ConsShare(3, 200, 200)}},
      {"percentages short of 100", 1000, 1000, &fifty_thirty, nullptr, {1, 2},
       {ConsShare(1, 700, 700), ConsShare(2, 300, 300)}},
      {"a department without a column gets nothing", 1000, 1000, &halves, nullptr, {1}, {ConsShare(1, 500, 500)}},
      {"the credit side's account alone", 1000, 1000, nullptr, &halves, {1, 2},
       {ConsShare(1, 500, 500), ConsShare(2, 500, 500)}},
      {"both sides activity accounts: once, by the debit account", 1000, 1000, &halves, &other, {1, 2},
       {ConsShare(1, 500, 500), ConsShare(2, 500, 500)}},
      {"a zero share keeps its place", 1000, 1000, &fifty_thirty, nullptr, {1, 2, 3},
       {ConsShare(1, 700, 700), ConsShare(2, 300, 300), ConsShare(3, 0, 0)}},
      {"no activity account", 1000, 1000, nullptr, nullptr, {1, 2}, {}},
      {"no columns", 1000, 1000, &halves, nullptr, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColumnSharesOfCommonLine({c.debit * kConsYen, c.credit * kConsYen}, c.debit_percentages,
                                       c.credit_percentages, ConsColumnsOf(c.columns)),
              c.shares);
  }
}

TEST(ConsolidationSharesTest, SplitLinesStartAboveTheSourceVouchers) {
  EXPECT_EQ(FirstSplitVoucher(0), 990001);
  EXPECT_EQ(FirstSplitVoucher(990000), 990001);
  EXPECT_EQ(FirstSplitVoucher(990001), 990002);
  EXPECT_EQ(FirstSplitVoucher(995000), 995001);
}

class ConsolidationJournalTest : public testing::TotalsFolderTest {
 protected:
  std::vector<TWorkLine> Merge(const std::vector<int>& depts) {
    const TDeptColumns columns = ConsColumnsOf(depts);
    THeigou3(DM(), columns).MergeVouchers();
    return ReadJournal(true);
  }
  void ExpectStopsLeaveNoHalfJournal(const std::vector<int>& depts, const TDeptColumns& columns);
};

TBookLine ConsLine(int sno, int dept, const char* debit, const char* credit, testing::Yen amount) {
  TBookLine line;
  line.SNo = sno;
  line.date = "2024-06-10";
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.FlgT = dept;
  return line;
}

TEST_F(ConsolidationJournalTest, BookDOwnLinesByColumnAndTheCommonLineSplit) {
  Write(testing::BookD());
  EXPECT_EQ(Merge({1, 2, 3}), (std::vector<TWorkLine>{{1, 1, "10120", "40100", 1000000, 1000000, 1},
                                                      {2, 1, "10120", "40100", 500000, 500000, 2},
                                                      {3, 1, "10120", "40100", 250000, 250000, 3},
                                                      {990001, 1, "50220", "10120", 60001, 60001, 1},
                                                      {990002, 1, "50220", "10120", 40000, 40000, 2}}));
}

TEST_F(ConsolidationJournalTest, ColumnsFollowTheListNotTheDepartmentNumbers) {
  TBook book = testing::BookD();
  book.lines.push_back(ConsLine(5, 0, "50220", "10120", 1000));
  book.lines.push_back(ConsLine(6, 1, "50220", "10120", 0));  // an own line of nothing
  Write(book);
  // Department 2 has no column: its own line and its share are dropped, and
  // the sequence does not advance for it; department 3's zero share uses a
  // number.
  EXPECT_EQ(Merge({1, 3}), (std::vector<TWorkLine>{{1, 1, "10120", "40100", 1000000, 1000000, 1},
                                                   {3, 1, "10120", "40100", 250000, 250000, 2},
                                                   {990001, 1, "50220", "10120", 60001, 60001, 1},
                                                   {990003, 1, "50220", "10120", 600, 600, 1}}));
  EXPECT_TRUE(Merge({}).empty());
}

TEST_F(ConsolidationJournalTest, ALineOnTwoActivityAccountsCountsOnce) {
  TBook book = testing::BookD();
  book.lines = {ConsLine(1, 0, "50220", "50210", 1000)};
  testing::TBookAccount& supplies = testing::AccountOf(book, "50210");
  supplies.A00 = 100;  // 消耗品費 all to department 2
  supplies.percentages[1] = 100;
  Write(book);
  EXPECT_EQ(Merge({1, 2}), (std::vector<TWorkLine>{{990001, 1, "50220", "50210", 600, 600, 1},
                                                   {990002, 1, "50220", "50210", 400, 400, 2}}));
}

TEST_F(ConsolidationJournalTest, AVoucherNumberInTheSplitRangeDoesNotCollide) {
  TBook book = testing::BookD();
  book.lines.push_back(ConsLine(990001, 1, "50220", "10120", 7));
  Write(book);
  const std::vector<TWorkLine> lines = Merge({1, 2, 3});
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], (TWorkLine{990001, 1, "50220", "10120", 7, 7, 1}));
  EXPECT_EQ(lines[4], (TWorkLine{990002, 1, "50220", "10120", 60001, 60001, 1}));
  EXPECT_EQ(lines[5], (TWorkLine{990003, 1, "50220", "10120", 40000, 40000, 2}));
}

TEST_F(ConsolidationJournalTest, AVoucherOfADepartmentLeftOutDoesNotMoveTheSplitNumbers) {
  // Department 2 has no column: its voucher 995000 stays out of the work
  // journal, so it cannot collide and the split lines start at 990001.
  TBook book = testing::BookD();
  book.lines.push_back(ConsLine(995000, 2, "50220", "10120", 7));
  Write(book);
  EXPECT_EQ(Merge({1, 3}), (std::vector<TWorkLine>{{1, 1, "10120", "40100", 1000000, 1000000, 1},
                                                   {3, 1, "10120", "40100", 250000, 250000, 2},
                                                   {990001, 1, "50220", "10120", 60001, 60001, 1}}));
  // Consolidated, its number moves them above it.
  const std::vector<TWorkLine> all = Merge({1, 2, 3});
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[3], (TWorkLine{995000, 1, "50220", "10120", 7, 7, 2}));
  EXPECT_EQ(all[4], (TWorkLine{995001, 1, "50220", "10120", 60001, 60001, 1}));
}

TEST_F(ConsolidationJournalTest, CommonVouchersNumberedPerDepartmentDoNotMoveTheSplitNumbers) {
  // Numbering per department gives the common vouchers 990001 and up; they
  // leave the work journal split, so the split lines still start at 990001.
  TBook book = testing::BookD();
  for (testing::TBookLine& line : book.lines)
    if (line.FlgT == 0) line.SNo = 990001;
  book.lines.push_back(ConsLine(990366, 0, "50220", "10120", 1000));
  Write(book);
  EXPECT_EQ(Merge({1, 2}), (std::vector<TWorkLine>{{1, 1, "10120", "40100", 1000000, 1000000, 1},
                                                   {2, 1, "10120", "40100", 500000, 500000, 2},
                                                   {990001, 1, "50220", "10120", 60001, 60001, 1},
                                                   {990002, 1, "50220", "10120", 40000, 40000, 2},
                                                   {990003, 1, "50220", "10120", 600, 600, 1},
                                                   {990004, 1, "50220", "10120", 400, 400, 2}}));
}

// Per account and side, the consolidated journal holds what the
// departments' own work journals hold together: every common line is
// counted exactly once, and its shares add up to it.
TEST_F(ConsolidationJournalTest, ConsolidatedTotalsAreTheDepartmentsTotals) {
  testing::TBookSizes sizes;
  sizes.accounts = 40;
  sizes.fund_lines = 10;
  sizes.sub_accounts = 20;
  sizes.departments = 6;
  sizes.lines = 600;
  const TBook book = testing::GenerateBook(7, sizes);
  Write(book);
  using Totals = std::map<std::pair<std::string, char>, testing::Yen>;
  auto add = [](Totals& totals, const std::vector<TWorkLine>& lines) {
    for (const TWorkLine& line : lines) {
      totals[{line.Lcode, 'L'}] += line.Lkingaku.value_or(0);
      totals[{line.Rcode, 'R'}] += line.Rkingaku.value_or(0);
    }
  };
  Totals departments;
  std::vector<int> all;
  for (int dept = 1; dept <= sizes.departments; ++dept) {
    all.push_back(dept);
    DM().BuildWorkJournal(dept);
    add(departments, ReadJournal(true));
  }
  Totals consolidated;
  add(consolidated, Merge(all));
  EXPECT_EQ(consolidated, departments);

  Totals source;
  add(source, ReadJournal(false));
  for (const auto& [key, amount] : consolidated) EXPECT_LE(amount, source[key]) << key.first;
}

// Every stored value of the line the fields of `journal` hold.
std::vector<std::vector<std::uint8_t>> StoredValues(platform::TDataSet& journal) {
  std::vector<std::vector<std::uint8_t>> values;
  for (int i = 0; i < journal.FieldCount(); ++i) {
    const platform::TField& field = *journal.Fields()[i];
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(field.DataSize()) + 1);
    // An empty value as one byte 0, a value as 1 and its bytes.
    bytes[0] = field.GetData(bytes.data() + 1) ? 1 : 0;
    if (bytes[0] == 0) bytes.resize(1);
    values.push_back(bytes);
  }
  return values;
}

// Every stored value of every line of the consolidated journal, in the
// order of `index` (empty: the primary index).
std::vector<std::vector<std::vector<std::uint8_t>>> StoredLines(const char* index) {
  kura::TKuraTable journal;
  journal.SetSessionName("BBB");
  journal.SetDatabaseName("WWW");
  journal.SetTableName("denpyou1");
  journal.SetIndexName(index);
  journal.Open();
  std::vector<std::vector<std::vector<std::uint8_t>>> lines;
  for (journal.First(); !journal.Eof(); journal.Next()) lines.push_back(StoredValues(journal));
  journal.Close();
  return lines;
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Moves the line `from_end` places before the end of the journal's key
// order to voucher `sno`: the record keeps its place in the file, which is
// then no longer in key order.
void RenumberLine(TDM& dm, int from_end, int sno) {
  kura::TKuraTable& journal = *dm.den1TB;
  journal.Open();
  journal.Last();
  for (int i = 0; i < from_end; ++i) journal.Prior();
  journal.Edit();
  journal.FieldByName("SNo")->SetAsInteger(sno);
  journal.Post();
  journal.Close();
}

// Copying each line's record whole, as the merge does, stores the journal
// that copying it field by field in key order stores: the same values in
// every order, the same files. The whole-record merge reads the source in
// file order, its records sorted by key when they do not lie so.
TEST_F(ConsolidationJournalTest, WholeRecordsStoreTheJournalFieldByFieldCopiesStore) {
  testing::TBookSizes sizes;
  sizes.accounts = 40;
  sizes.fund_lines = 10;
  sizes.sub_accounts = 20;
  sizes.departments = 5;
  sizes.lines = 1500;
  testing::TBook book = testing::GenerateBook(23, sizes);
  // Texts up to the last byte their fields keep, and empty ones.
  book.lines[1].tekiyou1 = std::string(40, 'x');
  book.lines[2].tekiyou1.clear();
  book.lines[1].FlgT = book.lines[2].FlgT = 1;
  const std::string data_file = books_.WorkDir() + "denpyou1.DAT";
  // Department 4 is left out, 5 comes before 1.
  const TDeptColumns columns = ConsColumnsOf({2, 5, 1, 3});
  struct TMerged {
    std::vector<std::vector<std::vector<std::uint8_t>>> by_number, by_date;
    std::vector<char> file;
  };
  const auto merge = [&](TLineCopy copy) {
    EXPECT_TRUE(THeigou3(DM(), columns, copy).MergeVouchers());
    return TMerged{StoredLines(""), StoredLines("hizuke"), FileBytes(data_file)};
  };
  // Each case moves lines out of the file's order in the journal the case
  // before left (from the end of the key order, to that voucher number).
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> moved;
  } cases[] = {
      {"records in key order", {}},
      {"a line moved past the last voucher", {{700, 900000}}},
      {"the last line moved before the first voucher", {{0, 0}}},
      {"two lines swapped in key order", {{10, 999999}, {5, 999998}}},
  };
  Write(book);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [from_end, sno] : c.moved) RenumberLine(DM(), from_end, sno);
    const TMerged by_fields = merge(TLineCopy::FieldByField);
    // Two runs of one copy differ in the file's header stamp, and only
    // there; the stamp (the header's bytes 27 to 34) is the time of the
    // write, so a run a moment later may differ there even where two runs
    // did not.
    const TMerged by_fields_again = merge(TLineCopy::FieldByField);
    const auto in_time_stamp = [](std::size_t i) { return i >= 27 && i < 35; };
    const TMerged whole = merge(TLineCopy::WholeRecords);
    ASSERT_GT(by_fields.by_number.size(), 1000u);
    EXPECT_EQ(whole.by_number, by_fields.by_number);
    EXPECT_EQ(whole.by_date, by_fields.by_date);
    ASSERT_FALSE(whole.file.empty());
    ASSERT_EQ(whole.file.size(), by_fields.file.size());
    ASSERT_EQ(by_fields_again.file.size(), by_fields.file.size());
    std::vector<std::size_t> stamp, differing;
    for (std::size_t i = 0; i < by_fields.file.size(); ++i) {
      if (by_fields_again.file[i] != by_fields.file[i]) stamp.push_back(i);
      if (whole.file[i] != by_fields.file[i] && by_fields_again.file[i] == by_fields.file[i] &&
          !in_time_stamp(i)) {
        differing.push_back(i);
      }
    }
    EXPECT_LT(stamp.size(), 16u);
    EXPECT_EQ(differing, std::vector<std::size_t>{}) << "the journal's data file differs";
  }
}

// Stopped at the first line, after a committed batch, or after the last
// line, the merge leaves the books as they were, the consolidated journal
// empty rather than half made, and the next merge whole; also on a journal
// whose file is out of key order.
TEST_F(ConsolidationJournalTest, AStoppedMergeLeavesNoHalfJournal) {
  testing::TBookSizes sizes;
  sizes.departments = 3;
  sizes.lines = 2600;  // more than one batch of writes
  Write(testing::GenerateBook(11, sizes));
  const std::vector<int> depts{1, 2, 3};
  const TDeptColumns columns = ConsColumnsOf(depts);
  for (const bool in_key_order : {true, false}) {
    SCOPED_TRACE(in_key_order ? "in key order" : "out of key order");
    if (!in_key_order) RenumberLine(DM(), 2000, 900000);
    ExpectStopsLeaveNoHalfJournal(depts, columns);
  }
}

void ConsolidationJournalTest::ExpectStopsLeaveNoHalfJournal(const std::vector<int>& depts,
                                                              const TDeptColumns& columns) {
  const std::vector<TWorkLine> books = ReadJournal(false);
  const std::vector<TWorkLine> whole = Merge(depts);
  ASSERT_FALSE(whole.empty());
  const int total = static_cast<int>(books.size());
  const struct {
    const char* name;
    int stop_at;
  } cases[] = {{"the first line", 0}, {"after a committed batch", 2300}, {"after the last line", total}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int last_total = -1;
    const bool finished = THeigou3(DM(), columns).MergeVouchers([&](int done, int all) {
      last_total = all;
      return done != c.stop_at;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(last_total, total);
    EXPECT_EQ(ReadJournal(false), books);
    EXPECT_TRUE(ReadJournal(true).empty());
    EXPECT_EQ(Merge(depts), whole);
  }
}

// What a receiver of the written lines hears: the journal's stored fields
// of each line, and the lines whose handed-over values differ from them.
class TLinesHeard : public TWrittenLines {
 public:
  std::vector<std::vector<std::vector<std::uint8_t>>> lines;
  int begun = 0, ended = 0, source_lines = -1, values_unlike_fields = 0;

  // A merge that gives up its file-order read begins again: so does the count.
  void Begin(platform::TDataSet& journal, int source_lines) override {
    journal_ = &journal;
    lines.clear();
    ++begun;
    this->source_lines = source_lines;
  }
  void Line(const TWrittenLine& line) override {
    lines.push_back(StoredValues(*journal_));
    if (!LikeFields(line)) ++values_unlike_fields;
  }
  void End() override { ++ended; }

 private:
  bool LikeFields(const TWrittenLine& line) const {
    platform::TDataSet& j = *journal_;
    const platform::TField& day = *j.FieldByName("hizuke");
    const std::optional<platform::TDateTime> stored_day =
        day.IsNull() ? std::nullopt : std::optional<platform::TDateTime>(day.AsDateTime());
    return line.Column == j.FieldByName("FlgT")->AsInteger() && line.Day == stored_day &&
           line.Adjusting == j.FieldByName("FlgU")->AsInteger() &&
           line.Unsettled == j.FieldByName("FlgV")->AsInteger() &&
           line.DebitCode == j.FieldByName("Lcode")->AsString().bytes() &&
           line.CreditCode == j.FieldByName("Rcode")->AsString().bytes() &&
           line.Debit == j.FieldByName("Lkingaku")->AsCurrency() &&
           line.Credit == j.FieldByName("Rkingaku")->AsCurrency();
  }

  platform::TDataSet* journal_ = nullptr;
};

// The lines a receiver hears are the consolidated journal's lines, each as
// stored, handed over in the values its fields hold, and in the order its
// data file keeps them (the order a whole-table scan counts them in),
// whether the journal is filled in bulk, copied field by field or written in
// batches inside the caller's transaction, and when the source's file is
// out of key order, which the merge reads once all the same.
TEST_F(ConsolidationJournalTest, TheLinesHeardAreTheStoredLinesInTheirFileOrder) {
  testing::TBookSizes sizes = testing::SeveralDepartmentsYear();
  sizes.lines = 1200;
  Write(testing::GenerateBook(31, sizes));
  // Department 3 is left out, 4 comes first.
  const TDeptColumns columns = ConsColumnsOf({4, 1, 2});
  const struct {
    const char* name;
    TLineCopy copy;
    bool in_transaction;
    bool out_of_key_order;
  } cases[] = {{"whole records", TLineCopy::WholeRecords, false, false},
               {"field by field", TLineCopy::FieldByField, false, false},
               {"inside a transaction", TLineCopy::WholeRecords, true, false},
               {"a source out of key order", TLineCopy::WholeRecords, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.out_of_key_order) RenumberLine(DM(), 600, 900000);
    TLinesHeard heard;
    if (c.in_transaction) DM().KuraDatabase2->StartTransaction();
    EXPECT_TRUE(THeigou3(DM(), columns, c.copy).MergeVouchers({}, &heard));
    if (c.in_transaction) DM().KuraDatabase2->Commit();
    EXPECT_EQ(heard.begun, 1);
    EXPECT_EQ(heard.ended, 1);
    EXPECT_EQ(heard.source_lines, sizes.lines);
    EXPECT_EQ(heard.values_unlike_fields, 0);

    kura::TKuraTable& journal = *DM().Wden1TB;
    journal.Open();
    std::vector<std::vector<std::vector<std::uint8_t>>> stored;
    journal.ScanRecords([&] { stored.push_back(StoredValues(journal)); });
    journal.Close();
    ASSERT_GT(stored.size(), 1000u);
    EXPECT_TRUE(heard.lines == stored) << heard.lines.size() << " lines heard, " << stored.size() << " stored";
  }
}

// A stopped merge never tells its receiver the lines are whole.
TEST_F(ConsolidationJournalTest, AStoppedMergeDoesNotEndItsLines) {
  Write(testing::GenerateBook(31, testing::SeveralDepartmentsYear()));
  TLinesHeard heard;
  EXPECT_FALSE(THeigou3(DM(), ConsColumnsOf({1, 2})).MergeVouchers([](int done, int) { return done < 300; }, &heard));
  EXPECT_EQ(heard.begun, 1);
  EXPECT_FALSE(heard.lines.empty());
  EXPECT_EQ(heard.ended, 0);
}

}  // namespace
}  // namespace app
