// What the report screens rely on in the program's shared services: the
// text helpers, the period texts and heading formats in era and western
// years, the tax figures by date, the department's work chart and journal,
// the statement tidying, the consolidation columns, the print options, the
// table utilities, the work tables' layouts and the display controls.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/controls/index_labels_model.h"
#include "app/controls/report_grid_geometry.h"
#include "app/controls/thousands.h"
#include "app/core/table_copy.h"
#include "app/core/table_csv.h"
#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "app/totals/calc1.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/data/number_format.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Turns a UTF-8 literal into the CP932 bytes that column names and SQL with Japanese text need
// when they go to the engine as plain strings. ASCII is the same in both encodings, so names such
// as "SNo" are also passed without it.
std::string Bytes932(const std::string& utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// A table of the work folder ("WWW"), the data folder ("AAA") or the
// program folder ("HM"), closed.
void PointServiceTable(kura::TKuraTable& table, const char* database, const std::string& name) {
  // Sets the three names and opens nothing, so a caller can read the table through it or hand it
  // on closed, as the MigrateTable test does.
  table.SetSessionName("BBB");
  table.SetDatabaseName(database);
  table.SetTableName(name);
}

// `column` (UTF-8) of every row of a work table as text, by `key`.
std::map<std::string, std::string> ServiceColumnByKey(const char* table_name, const char* key, const char* column) {
  kura::TKuraTable table;
  PointServiceTable(table, "WWW", table_name);
  table.Open();
  // The map sorts by key, so a comparison does not depend on the order of the rows. It also keeps
  // one entry per key: of two rows with the same key the later one wins, and the map's size counts
  // distinct keys rather than rows.
  std::map<std::string, std::string> values;
  for (table.First(); !table.Eof(); table.Next())
    values[table.FieldByName(Bytes932(key))->AsString().ToUtf8()] = table.FieldByName(Bytes932(column))->AsString().ToUtf8();
  table.Close();
  return values;
}

// Callers must pass real calendar dates, because the result of TryEncodeDate is not looked at and
// a bad date would not fail here.
platform::TDateTime ContractDate(int y, int m, int d) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(y, m, d, value);
  return value;
}

TEST(ProgramServicesContractTest, TextHelpers) {
  const struct {
    const char* name;
    Cp932String (*helper)(const Cp932String&);
    const char* in;
    const char* out;
  } cases[] = {
      {"blanks of both widths go", RemoveSpaces, " 普 通　預金　", "普通預金"},
      {"nothing to remove", RemoveSpaces, "現金", "現金"},
      {"a short name after the slash", ShortAccountName, "教育研究経費／消耗品費", "消耗品費"},
      {"the name's blanks lead", ShortAccountName, " 経費　／消耗品", " 　消耗品"},
      {"no slash: unchanged", ShortAccountName, "人件費", "人件費"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.helper(Cp932String::FromUtf8(c.in)).ToUtf8(), c.out) << c.name;
}

// The folder belongs to the base class, so it exists before books_ is built in it, and books_ is
// destroyed before the base.
class ProgramServicesFolderTest : public platform::testing::TempFolderTest {
 protected:
  ProgramServicesFolderTest() : books_(Folder(), testing::TBookName::A) {}
  testing::TFixtureBooks books_;
};

// Kind 0 gives the bare date, kind 1 adds から and kind 2 adds まで. Kinds 1 and 2 pad month and day
// with a blank to two places, which keeps the lines of a heading aligned; kind 0 does not. The two
// era cases stand on either side of the change of 1 May 2019, where the year restarts as 01,
// padded with a zero.
TEST_F(ProgramServicesFolderTest, PeriodTextsInEraAndWesternYears) {
  TProgram& program = books_.Program();
  const struct {
    int mode;  // DateDisplayMode
    int kind;
    platform::TDateTime date;
    const char* text;
  } cases[] = {
      {1, 0, ContractDate(2024, 4, 1), "2024年4月1日"},
      {1, 1, ContractDate(2024, 4, 1), "2024年 4月 1日から"},
      {1, 2, ContractDate(2025, 3, 31), "2025年 3月31日まで"},
      {0, 2, ContractDate(2019, 4, 30), "平成31年 4月30日まで"},
      {0, 1, ContractDate(2019, 5, 1), "令和01年 5月 1日から"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The heading setting and the fiscal start are handed back as they are, so the date display
    // mode is the one value that differs between the cases.
    program.ReloadFiscalSettings(program.Settings().HeadPM1, c.mode, program.Settings().FiscalStart);
    Cp932String text;
    program.FormatPeriodDate(c.kind, text, c.date);
    EXPECT_EQ(text.ToUtf8(), c.text);
  }
}

// The dates sit on the edges of the rate changes: 31 March 2014 still has 5 % and the next day 8
// %, 30 September 2019 still has 8 % and the next day 10 %. A comparison that is off by one day
// would therefore fail.
TEST_F(ProgramServicesFolderTest, TaxFiguresByDate) {
  TProgram& program = books_.Program();
  const struct {
    platform::TDateTime date;
    double factor, rate, national;
  } cases[] = {
      {ContractDate(2014, 3, 31), 1.05, 0.05, 0.04},
      {ContractDate(2014, 4, 1), 1.08, 0.08, 0.063},
      {ContractDate(2019, 9, 30), 1.08, 0.08, 0.063},
      {ContractDate(2019, 10, 1), 1.10, 0.10, 0.078},  // the 10 % books (T3)
  };
  for (const auto& c : cases) {
    program.SetTaxRates(c.date);
    const TTaxRates& rates = program.Tax().Rates;
    EXPECT_DOUBLE_EQ(rates.TaxFactor, c.factor);
    EXPECT_DOUBLE_EQ(rates.TaxRate, c.rate);
    EXPECT_DOUBLE_EQ(rates.NationalTaxRate, c.national);
    // Entries 3 and 5 of the factor table follow the date just as TaxFactor does, while entry 0
    // stays 0 whatever the date.
    EXPECT_DOUBLE_EQ(rates.TaxFactorTable[3], c.factor);
    EXPECT_DOUBLE_EQ(rates.TaxFactorTable[5], c.factor);
    EXPECT_DOUBLE_EQ(rates.TaxFactorTable[0], 0);
  }
}

// Runs the same period through four combinations of date display, heading mode and product code.
// Against the first case, mode 1 changes just the end date, which loses its padding and its まで,
// and the last case's product code replaces から and まで with a leading (自) and (至).
TEST_F(ProgramServicesFolderTest, HeadingFormatsOfThePeriod) {
  TProgram& program = books_.Program();
  // The scripted boxes and the counting cursor are declared ahead of RunPeriod so that they are in
  // place while it runs.
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  ASSERT_TRUE(books_.RunPeriod({}));  // 2024-04-01 to 2024-06-30
  // As the main window leaves the work header.
  testing::RunSql("WWW", "UPDATE head SET 会計期首 = '2024-04-01'");
  // Western years as shown; era years as the formats the report heading's
  // era formatter reads.
  const struct {
    int date_mode;  // DateDisplayMode
    int mode;
    const char* product;
    const char* year;
    const char* start;
    const char* end;
  } cases[] = {
      {1, 0, "", "2024 年度", "2024年 4月 1日から", "2024年 6月30日まで"},
      {0, 0, "", "gg''ee' 年度", "ggee\"年\" m\"月\" d\"日から\"", "ggee\"年\" m\"月\"d\"日まで\""},
      {1, 1, "", "2024 年度", "2024年 4月 1日から", "2024年6月30日"},
      {1, 0, "vesW8K3", "2024 年度", "(自)2024年 4月 1日", "(至)2024年 6月30日"},
  };
  TDM& dm = program.DM();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.date_mode) + " " + std::to_string(c.mode) + " " + c.product);
    program.ReloadFiscalSettings(program.Settings().HeadPM1, c.date_mode, program.Settings().FiscalStart);
    program.SetProductCode(Cp932String(c.product));
    // DispHead has to be open for its fields' display texts to be read below. It is closed again
    // at the end of the round, so the next case starts from a freshly opened header.
    dm.DispHead->Open();
    program.SetHeadDateFormats(c.mode);
    auto shown = [&](const char* field) { return dm.DispHead->FieldByName(Bytes932(field))->DisplayText().ToUtf8(); };
    const THeadDateFormats& formats = dm.HeadDateFormats();
    // The expected text comes from two places. With western years the field itself already shows
    // the finished text; with era years the format string is compared instead, since the era is
    // filled in later by the report heading.
    EXPECT_EQ(c.date_mode == 1 ? shown("会計期首") : formats.FiscalYear.ToUtf8(), c.year);
    EXPECT_EQ(c.date_mode == 1 ? shown("自期日") : formats.PeriodStart.ToUtf8(), c.start);
    EXPECT_EQ(c.date_mode == 1 ? shown("至期日") : formats.PeriodEnd.ToUtf8(), c.end);
    dm.DispHead->Close();
  }
}

// Book D with each department's own budget on tuition.
testing::TBook BookDWithDeptBudgets() {
  testing::TBook book = testing::MakeBook(testing::TBookName::D);
  book.budgets = {{"40100", 1}};
  return book;
}

// Gives tuition a different budget in each department, B_ID times 1000, so that department 2 has
// 2000 and department 3 has 3000. The amount found in the work chart then tells whose row was
// loaded. The update comes after books_ is built because it needs the chart of the finished books.
class DeptViewContractTest : public platform::testing::TempFolderTest {
 protected:
  DeptViewContractTest() : books_(Folder(), BookDWithDeptBudgets()) {
    testing::RunSql("AAA", "UPDATE Mkamoku SET 予算 = B_ID * 1000 WHERE code = '40100'");
  }
  testing::TFixtureBooks books_;
};

// Voucher 4 is the common line of 100001. Department 1 carries 60001 of it and department 2
// carries 40000, which add up to the whole amount with nothing lost in rounding. Department 0
// stands for all departments: it gets every voucher with the common line undivided, but its budget
// is 0 and not the sum 6000.
TEST_F(DeptViewContractTest, TheDepartmentsChartAndJournal) {
  const struct {
    int dept;
    const char* budget;  // 予算 of tuition in the work chart
    // Lkingaku of each work-journal line by voucher and debit account.
    std::map<std::string, std::string> journal;
  } cases[] = {
      {2, "2000", {{"2 10120", "500000"}, {"4 50220", "40000"}}},
      {1, "1000", {{"1 10120", "1000000"}, {"4 50220", "60001"}}},
      {3, "3000", {{"3 10120", "250000"}}},  // no share of the common line
      {0, "0", {{"1 10120", "1000000"}, {"2 10120", "500000"}, {"3 10120", "250000"}, {"4 50220", "100001"}}},
  };
  TDM& dm = books_.DM();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dept);
    dm.LoadDeptChart(c.dept);
    const std::map<std::string, std::string> budgets = ServiceColumnByKey("kamoku", "code", "予算");
    // The map holds one entry per code, so this shows that no account of the shared chart is
    // missing for the department. It would not notice an account that came twice.
    EXPECT_EQ(budgets.size(), testing::SharedChart().size());
    EXPECT_EQ(budgets.at("40100"), c.budget);
    dm.BuildWorkJournal(c.dept);
    // Opened after BuildWorkJournal, so that it reads the journal of this round, and closed before
    // the next round builds another.
    kura::TKuraTable journal;
    PointServiceTable(journal, "WWW", "denpyou1");
    journal.Open();
    std::map<std::string, std::string> amounts;
    // Voucher number and debit account together make the key. Two lines of one voucher with the
    // same debit account would fall together and leave the later amount, so books used here must
    // not contain such a pair.
    for (journal.First(); !journal.Eof(); journal.Next())
      amounts[journal.FieldByName("SNo")->AsString().bytes() + " " + journal.FieldByName("Lcode")->AsString().bytes()] =
          journal.FieldByName("Lkingaku")->AsString().bytes();
    journal.Close();
    EXPECT_EQ(amounts, c.journal);
  }
  kura::TKuraTable chart;
  PointServiceTable(chart, "WWW", "kamoku");
  chart.Open();
  // The work chart has no department column: it holds one department's view at a time, and its
  // rows are told apart by code alone.
  EXPECT_EQ(chart.FindField("B_ID"), nullptr);
  chart.Close();
}

// CalcC2 treats the rows by FlgA. In the rows with 0 and 4 the amounts left out of the INSERT
// become 0 and the given 100 stays. In the rows with 9 and with no FlgA at all the amounts are
// emptied, even those that had a value.
TEST_F(ProgramServicesFolderTest, CalcC2TidiesTheStatementTable) {
  testing::RunSql("WWW", "CREATE TABLE WTBL (code CHAR(5), 科目名 CHAR(40), FlgA SMALLINT, 期首繰越 MONEY,"
                         " 前残高 MONEY, 借方 MONEY, 貸方 MONEY, 残高 MONEY, 残高合計 MONEY, 差異 MONEY, 比 FLOAT,"
                         " PRIMARY KEY (code))");
  testing::RunSql("WWW", "INSERT INTO WTBL (code, FlgA, 借方) VALUES ('10110', 0, 100)");
  testing::RunSql("WWW", "INSERT INTO WTBL (code, FlgA, 借方) VALUES ('19000', 4, 100)");
  // This row starts with a ratio of 5 as well as a debit, so an empty result proves that CalcC2
  // clears existing figures and does not merely skip the row.
  testing::RunSql("WWW", "INSERT INTO WTBL (code, FlgA, 借方, 比) VALUES ('59000', 9, 100, 5)");
  testing::RunSql("WWW", "INSERT INTO WTBL (code, 借方) VALUES ('60000', 100)");
  TCalc1 calc(books_.DM());
  calc.CalcC2();
  const struct {
    const char* column;
    std::map<std::string, std::string> values;
  } cases[] = {
      {"借方", {{"10110", "100"}, {"19000", "100"}, {"59000", ""}, {"60000", ""}}},
      {"前残高", {{"10110", "0"}, {"19000", "0"}, {"59000", ""}, {"60000", ""}}},
      {"比", {{"10110", "0"}, {"19000", "0"}, {"59000", ""}, {"60000", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceColumnByKey("WTBL", "code", c.column), c.values) << c.column;
}

// The departments go in unsorted and come out by code as 1, 3 and 5. Department 0 is left out
// although its F1 is 1, department 2 because its F1 is 0 and department 4 because it has none. The
// count with the total is one more than the three columns.
TEST(ProgramServicesContractTest, ConsolidationColumns) {
  auto dept = [](int code, std::optional<int> f1, std::optional<int> f3 = {}) {
    TConsolidationDept d;
    d.code = code;
    d.Bumonmei = Cp932String::FromUtf8("部門" + std::to_string(code));
    d.F1 = f1;
    d.F3 = f3;
    return d;
  };
  // Department 3 differs from the other two kept ones in both F1 and F3, so its hidden flag below
  // does not show which of the two values sets it.
  const TConsolidationColumns built =
      BuildConsolidationColumns({dept(5, 1), dept(0, 1), dept(3, 2, 1), dept(2, 0), dept(1, 1), dept(4, {})});
  const TDeptColumns& columns = built.Columns;
  EXPECT_EQ(columns.DeptColumnCount, 3);
  EXPECT_EQ(columns.DeptColumnCountWithTotal, 4);
  EXPECT_EQ(columns.DeptColumnCountF3, 3);
  const struct {
    int k;
    const char* number;
    const char* name;
    const char* f1;
    int hidden;
  } cases[] = {
      {0, "", "", "", 0},
      {1, "1", "部門1", "1", 0},
      {2, "3", "部門3", "2", 1},
      {3, "5", "部門5", "1", 0},
      {4, "", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    // Columns are counted from 1 here: entry 0 stays empty, and so does entry 4 behind the last
    // department. DeptColumnHidden counts from 0, hence the k - 1 further down, where column 2
    // (department 3) has its flag at index 1.
    const auto& entry = columns.DeptColumns[static_cast<std::size_t>(c.k)];
    EXPECT_EQ(entry[0].ToUtf8(), c.number);
    EXPECT_EQ(entry[1].ToUtf8(), c.name);
    EXPECT_EQ(entry[2].ToUtf8(), c.f1);
    if (c.k >= 1 && c.k <= 3) {
      EXPECT_EQ(columns.DeptColumnHidden[static_cast<std::size_t>(c.k - 1)], c.hidden);
    }
  }
}

// Needs a program on an empty folder and no books. Ten of the thirteen option entries get a value,
// and all are handed over in one SetPrintOptions call, which must reach the listener as exactly
// one Print change and not as one per option.
TEST(ProgramServicesContractTest, PrintOptionsReadBackAsWritten) {
  platform::testing::TempFolder folder;
  TProgram program(folder.path());
  std::vector<TProgramChange> heard;
  program.AddListener([&](TProgramChange change) { heard.push_back(change); });
  const struct {
    int entry;
    int value;
  } cases[] = {
      {PrintOption::ZeroAccounts, 1}, {PrintOption::SubLevels, 3},   {PrintOption::StatementKind, 2},
      {PrintOption::PageBreak, 1},    {PrintOption::PageNumbers, 1}, {PrintOption::AssetMethod, 1},
      {PrintOption::Shading, 1},      {PrintOption::Orientation, 1}, {PrintOption::PaperSize, 2},
      {PrintOption::DeptNameShown, 1},
  };
  TPrintSettings print;
  for (const auto& c : cases) print.PrintOptions[static_cast<std::size_t>(c.entry)] = c.value;
  print.PrintRowHeight = 5;
  print.PrintFontSize = 10;
  program.SetPrintOptions(print);
  for (const auto& c : cases) EXPECT_EQ(program.Print().PrintOptions[static_cast<std::size_t>(c.entry)], c.value);
  EXPECT_EQ(program.Print().PrintOptions.size(), 13u);
  EXPECT_EQ(program.Print().PrintRowHeight, 5);
  EXPECT_EQ(heard, std::vector<TProgramChange>{TProgramChange::Print});
}

TEST_F(ProgramServicesFolderTest, ExportTableCsvAsksBeforeOverwriting) {
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  ASSERT_TRUE(books_.RunPeriod({}));
  const std::string path = File("grid.csv");
  // The rules of the file in one sample: the first line has the display labels, so 科目 and not the
  // field name 科目名, texts are quoted, amounts are bare and without separators, and lines end with
  // CR LF.
  const std::string written = Bytes932("\"code\",\"科目\",\"残高合計\"\r\n\"10110\",\"現金\",530000\r\n"
                                   "\"10120\",\"普通預金\",3700000\r\n");
  const struct {
    const char* name;
    bool exists;
    std::optional<platform::TModalResult> answer;
    std::string left;
  } cases[] = {
      {"a new file", false, std::nullopt, written},
      {"an existing file kept on No", true, platform::mrNo, "old"},
      {"an existing file replaced on Yes", true, platform::mrYes, written},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins without the file, since the case before may have left one. The stream that
    // writes "old" is a temporary and closes at the end of its statement, so the text is on disk
    // before the export looks.
    std::filesystem::remove(path);
    if (c.exists) std::ofstream(path) << "old";
    // The boxes pile up over the cases, so the number asked so far is kept and compared with the
    // number afterwards. An answer is queued just for the cases that expect the question; for a
    // new file the count must not move.
    const std::size_t asked = boxes.boxes().size();
    if (c.answer) boxes.Answer(*c.answer);
    kura::TKuraQuery query;
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(Bytes932("Select code, 科目名, 残高合計 From kamoku Where FlgA=0 and code like '101%' Order By code"));
    query.Open();
    // The label is set after Open, when the query has its fields, and before the export, which
    // takes it for the title line.
    query.FieldByName(Bytes932("科目名"))->SetDisplayLabel(Bytes932("科目"));
    ExportTableCsv(query, Cp932String(path));
    // Stopped on No before anything: the dataset stays as it was.
    EXPECT_EQ(query.Active(), c.answer == platform::mrNo);
    // A finished export has already closed the query, as the check above shows; after No it is
    // still open and has to be closed here.
    query.Close();
    // Read in binary mode, so that the CR LF line ends reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.left);
    ASSERT_EQ(boxes.boxes().size(), asked + (c.exists ? 1 : 0));
    if (c.exists) {
      EXPECT_EQ(boxes.texts().back(), "同名のファイルがあります。上書をしてもよいですか？");
    }
  }
}

// The old table's name survives with the new table's layout. Rows move by the columns both tables
// have, here code and kin; name is dropped, extra is added, and WKNEW no longer exists afterwards.
// Whatever the new layout lacks is therefore lost.
TEST_F(ProgramServicesFolderTest, MigrateTableMovesAWorkTableIntoANewLayout) {
  testing::RunSql("WWW", "CREATE TABLE WKOLD (code CHAR(5), name CHAR(10), kin MONEY, PRIMARY KEY (code))");
  testing::RunSql("WWW", "INSERT INTO WKOLD (code, name, kin) VALUES ('10110', 'cash', 500)");
  testing::RunSql("WWW", "INSERT INTO WKOLD (code, name, kin) VALUES ('10120', 'bank', 700)");
  testing::RunSql("WWW", "CREATE TABLE WKNEW (code CHAR(5), kin MONEY, extra INTEGER, PRIMARY KEY (code))");
  kura::TKuraTable old_table, new_table;
  PointServiceTable(old_table, "WWW", "WKOLD");
  PointServiceTable(new_table, "WWW", "WKNEW");
  MigrateTable(old_table, new_table);
  // The result is checked through fresh table objects, so nothing that the two migrated ones may
  // still hold can influence it.
  kura::TKuraTable moved, gone;
  PointServiceTable(moved, "WWW", "WKOLD");
  PointServiceTable(gone, "WWW", "WKNEW");
  EXPECT_FALSE(gone.Exists());
  moved.Open();
  EXPECT_EQ(moved.FindField("name"), nullptr);
  EXPECT_NE(moved.FindField("extra"), nullptr);
  moved.Close();
  const std::map<std::string, std::string> kin = {{"10110", "500"}, {"10120", "700"}};
  EXPECT_EQ(ServiceColumnByKey("WKOLD", "code", "kin"), kin);
}

// Opens each table and compares the type of one column, so a layout change that would break a
// reader of that column shows up here. A size of 0 means that the size is not compared, which is
// also the case for the text column S20.
TEST_F(ProgramServicesFolderTest, WorkTablesHaveTheirLayouts) {
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  ASSERT_TRUE(books_.RunPeriod({}));  // makes WTBL7
  const struct {
    const char* database;
    const char* table;
    const char* field;
    platform::TFieldType type;
    int size;  // texts only
  } cases[] = {
      {"WWW", "kamoku", "code", platform::ftString, 5},
      {"WWW", "kamoku", "FlgAN", platform::ftSmallint, 0},
      {"WWW", "kamoku", "比", platform::ftFloat, 0},
      {"WWW", "kamoku2", "注記", platform::ftString, 40},
      {"WWW", "hojokamoku", "hojo_CD", platform::ftString, 3},
      {"WWW", "head", "至期日", platform::ftDate, 0},
      {"WWW", "WTBL7", "tekiyoumei", platform::ftString, 40},
      {"WWW", "WTBL7", "FlgC", platform::ftInteger, 0},
      {"WWW", "WTBL7", "kin2", platform::ftCurrency, 0},
      {"WWW", "WTBL7", "Cnt", platform::ftInteger, 0},
      {"WWW", "Bumonbetu", "部門２０", platform::ftCurrency, 0},
      {"WWW", "Bumonbetu", "残高２０", platform::ftCurrency, 0},
      {"WWW", "Bumonbetu2", "SNo", platform::ftInteger, 0},
      {"WWW", "tukibetu", "M15", platform::ftCurrency, 0},
      {"WWW", "wkBmn", "部門３０", platform::ftCurrency, 0},
      {"WWW", "CBumonbetu", "FlgI", platform::ftInteger, 0},
      {"WWW", "CBumonbetu", "科目名", platform::ftString, 80},
      {"HM", "Regist", "ID", platform::ftInteger, 0},
      {"HM", "Regist", "P20", platform::ftInteger, 0},
      {"HM", "Regist", "F10", platform::ftFloat, 0},
      {"HM", "Regist", "D10", platform::ftDate, 0},
      {"AAA", "regist2", "S20", platform::ftString, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.field);
    kura::TKuraTable table;
    PointServiceTable(table, c.database, c.table);
    table.Open();
    // The conversion matters for more than kanji: the digits in names such as 部門２０ are full-width
    // and part of the name, so an ASCII 20 would not find the column.
    const platform::TField* field = table.FindField(Bytes932(c.field));
    // A missing column ends the whole test here, before the pointer is used, so the cases after it
    // are not checked in that run. The trace names the table and column.
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataType(), c.type);
    if (c.size != 0) {
      EXPECT_EQ(field->Size(), c.size);
    }
    table.Close();
  }
}

// Each case carries a function that builds its own control and returns what it shows as text, so
// that quite different controls share one comparison.
TEST(ProgramServicesContractTest, DisplayControls) {
  const struct {
    const char* name;
    std::function<std::string()> shown;
    const char* text;
  } cases[] = {
      {"TEditEx: thousands separators", [] { return InsertThousands(Cp932String("1234567")).bytes(); }, "1,234,567"},
      {"TEditEx: a negative amount", [] { return InsertThousands(Cp932String("-123456")).bytes(); }, "-123,456"},
      {"TLibEdit: the display pattern",
       [] { return platform::FormatFloat("###,###,###,###,##0.####", 1234567.5); }, "1,234,567.5"},
      {"TLibEdit: zero", [] { return platform::FormatFloat("###,###,###,###,##0.####", 0); }, "0"},
      {"TQRGridEx: columns share the width",
       [] {
         // With automatic widths the grid divides its width evenly: 400 over 4 columns gives 100
         // each.
         TGridGeometry grid;
         grid.SetColCount(4);
         grid.SetSize(400, 60);
         grid.SetAutoColWidth(true);
         std::string widths;
         for (const std::string& width : grid.ColumnWidths()) widths += width + " ";
         return widths;
       },
       "100 100 100 100 "},
      {"TQRGridEx: a cell's text stands inside its margins of 2",
       [] {
         TGridGeometry grid;
         grid.SetColCount(4);
         grid.SetSize(400, 60);
         grid.SetAutoColWidth(true);
         // Column and row count from 0. The left edge is 10 for the grid, 100 for the one column
         // before and 2 for the margin, which makes 112; the top is 5 + 2 * 20 + 2 = 47 with rows
         // 20 high. Margins on both sides leave 100 - 4 = 96 by 20 - 4 = 16.
         TCellPlacement text;
         text.Col = 1;
         text.Row = 2;
         const TControlBounds bounds = *text.BoundsIn(grid, 10, 5);
         return std::to_string(static_cast<int>(bounds.Left)) + " " + std::to_string(static_cast<int>(bounds.Top)) +
                " " + std::to_string(static_cast<int>(bounds.Width)) + " " +
                std::to_string(static_cast<int>(bounds.Height));
       },
       "112 47 96 16"},
      {"TIndex: the fund chart",
       [] {
         TIndexModel index;
         index.ChartChoice = 1;
         // The first 26 characters reach just past the table name, which is what tells kamoku2
         // from kamoku in the case below. The condition after it is left out of the comparison.
         return index.Statement()->substr(0, 26);
       },
       " Select * from kamoku2 Whe"},
      {"TIndex: the account chart",
       [] {
         TIndexModel index;
         index.ChartChoice = 0;
         return index.Statement()->substr(0, 26);
       },
       " Select * from kamoku Wher"},
  };
  // The functions run here and not when the table is built, so a wrong text is reported together
  // with the name of its case.
  for (const auto& c : cases) EXPECT_EQ(c.shown(), c.text) << c.name;
}

}  // namespace
}  // namespace app
