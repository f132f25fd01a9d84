/*
 * Builds test books in memory and writes them into the data folder's tables. The fixed books have
 * amounts picked by hand, while GenerateBook draws one of a wanted size from a seed; each is a
 * plain TBook that a test may change before it is written. WriteBook runs the row writing in one
 * transaction, and the rows go through TWriter, which opens a table and sets its fields by UTF-8
 * name. Rows are appended, apart from the single Head record, which is edited when it exists.
 */
#include "app/testing/books.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "app/program/data_module.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app::testing {

namespace {

using platform::Cp932String;
using platform::TField;

// The engine knows its field names as CP932 bytes while this source holds UTF-8, so a name such as
// 科目名 has to be converted before the lookup.
std::string Name(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// Reads year, month and day at positions 0, 5 and 8, as in "2024-04-10". A text of another length,
// or a date that TryEncodeDate refuses, throws std::invalid_argument.
platform::TDateTime BookDate(const std::string& text) {
  platform::TDateTime value = 0;
  if (text.size() != 10 ||
      !platform::TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                               std::stoi(text.substr(8, 2)), value))
    throw std::invalid_argument("not a date: " + text);
  return value;
}

// A data-folder table opened for appending.
class TWriter {
 public:
  // The session, database and table names are set before Open, which needs them to find the table.
  // "AAA" is the folder whose database WriteBook puts into a transaction.
  TWriter(const char* table) {
    table_.SetSessionName("BBB");
    table_.SetDatabaseName("AAA");
    table_.SetTableName(table);
    table_.Open();
  }
  // Closes the table on an exception as well, so the writers in WriteBookRows are closed before
  // WriteBook commits or rolls back.
  ~TWriter() { table_.Close(); }
  kura::TKuraTable& operator*() { return table_; }
  // The field must exist in the open table, as the result of the lookup is used at once.
  TField& Field(const char* utf8) { return *table_.FieldByName(Name(utf8)); }
  void Text(const char* field, const std::string& utf8) {
    Field(field).SetAsString(Cp932String::FromUtf8(utf8));
  }
  // An empty value leaves the field untouched, so in an appended row "not given" stays apart from
  // 0. The optional flags and tax classes depend on this.
  void Int(const char* field, const std::optional<int>& value) {
    if (value) Field(field).SetAsInteger(*value);
  }
  void Money(const char* field, const std::optional<Yen>& value) {
    // Currency fields take a whole number scaled by kCurrencyScale, so plain yen are multiplied up
    // first.
    if (value) Field(field).SetAsCurrency(*value * platform::kCurrencyScale);
  }
  void Append() { table_.Append(); }
  void Post() { table_.Post(); }

 private:
  kura::TKuraTable table_;
};

// An account without an entry gives an empty value and not 0, which makes TWriter::Money leave the
// field unset.
std::optional<Yen> AmountOf(const std::map<std::string, Yen>& amounts, const std::string& code) {
  const auto found = amounts.find(code);
  return found == amounts.end() ? std::optional<Yen>() : found->second;
}

// Used for both `kamoku` and `Mkamoku`, so that an account has the same flags in the two tables.
void WriteFlags(TWriter& out, const TBookAccount& account) {
  out.Int("FlgA", account.FlgA);
  out.Int("FlgB", account.FlgB);
  out.Int("FlgC", account.FlgC);
  out.Int("FlgD", account.FlgD);
  out.Int("FlgE", account.FlgE);
  out.Int("FlgG", account.FlgG);
  out.Int("FlgH", account.FlgH);
  out.Int("FlgF", account.FlgF);
}

// Names the share column of a department with two digits: 3 gives "A03", 12 gives "A12".
std::string PercentName(int dept) { return (dept < 10 ? "A0" : "A") + std::to_string(dept); }

// `level` is 0 for a posting account, 4 for a section total, 5 for a grand total and 9 for a
// computed line; 1 to 3 are headings. `statement` is 1 for the balance sheet and 2 for income and
// expenses, `side` 0 for debit and 1 for credit. `small_item` and `fund` stay empty unless given.
TBookAccount Account(const char* code, const char* name, int level, int statement, int side,
                     std::optional<int> small_item = {}, std::optional<int> fund = {}) {
  TBookAccount account;
  account.code = code;
  account.name = name;
  account.FlgA = level;
  account.FlgB = statement;
  account.FlgC = side;
  account.FlgE = small_item;
  account.FlgH = fund;
  return account;
}

}  // namespace

// Returned by value, so a book can change its accounts without touching another book's chart. The
// rows stand in ascending code order, which TaxChart keeps when it inserts its own.
std::vector<TBookAccount> SharedChart() {
  std::vector<TBookAccount> chart = {
      // Assets: the balance sheet's debit side.
      Account("10000", "流動資産", 3, 1, 0),
      Account("10100", "現金預金", 1, 1, 0),
      Account("10110", "現金", 0, 1, 0, 1, 10),
      Account("10120", "普通預金", 0, 1, 0, 1, 10),
      Account("10200", "未収入金", 0, 1, 0),
      Account("19000", "資産の部合計", 4, 1, 0),
      Account("19999", "借方合計", 5, 1, 0),
      // The credit side: the basic fund (30000-31999) and the difference
      // line (32000-32999), each in its balance-sheet section.
      Account("30000", "基本金の部", 2, 1, 1),
      Account("30100", "第１号基本金", 0, 1, 1),
      Account("31000", "基本金の部合計", 4, 1, 1),
      Account("32010", "繰越収支差額", 0, 1, 1, 10),
      // A level-4 total sums the posting rows after the previous one in
      // (FlgC, FlgB, code) order, across statements: as in a real chart a
      // level-4 line closes every section that another follows, so that the
      // difference line is not summed into the income section.
      Account("32900", "消費収支差額の部合計", 4, 1, 1),
      Account("39999", "貸方合計", 5, 1, 1),
      // Income, with the line carried from the previous year.
      Account("40000", "帰属収入の部", 3, 2, 1),
      Account("40100", "授業料", 0, 2, 1),
      Account("40200", "会費", 0, 2, 1),
      Account("48000", "帰属収入の部合計", 4, 2, 1),
      Account("48500", "前年度繰越消費支出超過額", 0, 2, 1, 19),
      Account("49999", "収入合計", 5, 2, 1),
      // Expenses, with the line carried to the next year and a computed line.
      Account("50000", "消費支出の部", 3, 2, 0),
      Account("50100", "人件費", 0, 2, 0),
      Account("50200", "教育研究経費", 1, 2, 0),
      Account("50210", "消耗品費", 0, 2, 0, 1),
      Account("50220", "光熱水費", 0, 2, 0, 1),
      Account("58000", "消費支出の部合計", 4, 2, 0),
      Account("58500", "翌年度繰越消費支出超過額", 0, 2, 0, 20),
      // Closes the expense side before the balance sheet's credit side, so
      // that the line carried to the next year stays out of 基本金の部合計;
      // hidden from the statements (`FlgG` 999) as in a real chart.
      Account("58990", "当年度消費収支差額計", 4, 2, 0),
      Account("59000", "当年度消費収支差額", 9, 2, 0),
      Account("59999", "支出合計", 5, 2, 0),
  };
  // Sets in a second pass the fields that Account() has no parameter for.
  for (TBookAccount& account : chart) {
    // `FlgD` marks an account that has sub-accounts: the books on this chart give theirs to 10120.
    if (account.code == "10120") account.FlgD = 1;
    // The cash and deposit accounts are the fund accounts.
    if (account.code == "10110" || account.code == "10120") account.FlgG = 1;
    if (account.code == "58990") account.FlgG = 999;
    // `percentages[0]` belongs to department 1, so a common cost on this account goes 60 to
    // department 1 and 40 to department 2, out of the 100 in `A00`. Book D relies on this split.
    if (account.code == "50220") {
      account.A00 = 100;
      account.percentages[0] = 60;
      account.percentages[1] = 40;
    }
  }
  return chart;
}

// The reference points into `book.accounts` and is lost once an account is added or removed. An
// unknown code throws, so a mistyped code in a test shows up at once.
TBookAccount& AccountOf(TBook& book, const std::string& code) {
  const auto found = std::find_if(book.accounts.begin(), book.accounts.end(),
                                  [&code](const TBookAccount& account) { return account.code == code; });
  if (found == book.accounts.end()) throw std::invalid_argument("no such account: " + code);
  return *found;
}

// Receipts take `SNo` from 1 and payments from 11; TaxBook puts its further receipts into the gap,
// from 4 to 8. The total lines have no code, and the codes with "#" are those of the carried-over
// funds, which name no account of the chart.
std::vector<TBookFundLine> BookAFundLines() {
  auto fund = [](int sno, const char* code, const char* name, int level, int side) {
    TBookFundLine line;
    line.SNo = sno;
    line.code = code;
    line.name = name;
    line.FlgA = level;
    line.FlgB = 2;
    line.FlgC = side;
    return line;
  };
  return {
      fund(1, "40100", "授業料収入", 0, 1),
      fund(2, "#1020", "前年度繰越支払資金", 0, 1),
      fund(3, "", "収入の部合計", 4, 1),
      fund(11, "50100", "人件費支出", 0, 0),
      fund(12, "50210", "消耗品費支出", 0, 0),
      fund(13, "#0020", "翌年度繰越支払資金", 0, 0),
      fund(14, "", "支出の部合計", 4, 0),
  };
}

TBook BookA() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}};
  book.accounts = SharedChart();
  book.sub_accounts = {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}};
  // The openings balance: 500,000 in cash and 2,000,000 on deposit against 2,500,000 in the basic
  // fund. The sub-account opening below must add up to the deposit's 2,000,000.
  book.openings = {{"10110", 500000}, {"10120", 2000000}, {"30100", 2500000}};
  book.sub_openings = {{{"10120", "001"}, 2000000}};
  // One amount goes to both sides, so a line cannot be out of balance. The deposit account gets
  // sub-account 001 on whichever side it stands; 002 exists but has no movement.
  auto line = [](int sno, const char* date, const char* debit, const char* credit, Yen amount,
                 const char* description) {
    TBookLine l;
    l.SNo = sno;
    l.date = date;
    l.Lcode = debit;
    l.Rcode = credit;
    if (l.Lcode == "10120") l.LHcode = "001";
    if (l.Rcode == "10120") l.RHcode = "001";
    l.Lkingaku = l.Rkingaku = amount;
    l.tekiyou1 = description;
    return l;
  };
  // Counting all seven lines, the deposit goes from 2,000,000 to 3,400,000 (+3,000,000 -1,200,000
  // -100,000 -300,000) and cash from 500,000 to 530,000 (-54,000 -11,000 +100,000 -5,000). A
  // changed amount moves these balances.
  book.lines = {
      line(1, "2024-04-10", "10120", "40100", 3000000, "授業料／4月分"),
      line(2, "2024-04-25", "50100", "10120", 1200000, "給与／4月分"),
      line(3, "2024-05-15", "50210", "10110", 54000, "文具"),
      line(4, "2024-05-15", "50210", "10110", 11000, "コピー用紙"),
      line(5, "2024-05-20", "10110", "10120", 100000, "預金引出"),
      line(6, "2024-06-30", "50210", "10110", 5000, "決算整理／文具"),
      line(7, "2024-07-05", "50100", "10120", 300000, "給与／未払"),
  };
  // Marks the lines by position, counted from 0: [5] is `SNo` 6, the year-end adjustment, and [6]
  // is `SNo` 7, the unpaid salary. A line inserted before them would shift the marks to other
  // lines.
  book.lines[5].FlgU = 1;
  book.lines[6].FlgV = 1;
  book.fund_lines = BookAFundLines();
  return book;
}

namespace {

// The shared chart with the income accounts the tax books need, each
// account that their vouchers use given its default class.
std::vector<TBookAccount> TaxChart() {
  std::vector<TBookAccount> chart = SharedChart();
  const std::map<std::string, int> classes = {{"40100", 0}, {"40200", 0}, {"50100", 0}, {"50210", 1}, {"50220", 2}};
  // Accounts outside the map keep the `FlgF` they have in the shared chart.
  for (TBookAccount& account : chart)
    if (const auto found = classes.find(account.code); found != classes.end()) account.FlgF = found->second;
  const struct {
    const char* code;
    const char* name;
    int tax_class;
  } income[] = {
      {"40300", "事業収入", 1}, {"40400", "特定補助金", 3}, {"40500", "一般補助金", 4}, {"40600", "受託事業収入", 5}};
  // The new accounts go in front of 48000, the total of the income section, so that they are
  // summed into it and the codes stay in order.
  auto at = std::find_if(chart.begin(), chart.end(), [](const TBookAccount& a) { return a.code == "48000"; });
  for (const auto& i : income) {
    TBookAccount account = Account(i.code, i.name, 0, 2, 1);
    account.FlgF = i.tax_class;
    // insert may move the vector's storage, so `at` is taken anew from its result; one further it
    // points at 48000 again, and the next account lands after the one just added.
    at = chart.insert(at, account) + 1;
  }
  return chart;
}

// A tax book's line of department 1 on the deposit account's sub-account
// 001 where it is used; `debit_class` and `credit_class` as `LflgS` and
// `RflgS`.
TBookLine TaxLine(int sno, const char* date, const char* debit, const char* credit, Yen amount,
                  std::optional<int> debit_class, std::optional<int> credit_class, const char* description) {
  TBookLine line;
  line.SNo = sno;
  line.date = date;
  line.Lcode = debit;
  line.Rcode = credit;
  if (line.Lcode == "10120") line.LHcode = "001";
  if (line.Rcode == "10120") line.RHcode = "001";
  line.Lkingaku = line.Rkingaku = amount;
  // The class belongs to the side of the income or expense account; the tax books pass kNoClass
  // for the deposit's side.
  line.LflgS = debit_class;
  line.RflgS = credit_class;
  line.tekiyou1 = description;
  return line;
}

// Gives everything but openings and journal lines, which the calling book adds. `method` ends up
// in the Head field `PM3`.
TBook TaxBook(const char* fiscal_start, int method) {
  TBook book;
  book.fiscal_start = fiscal_start;
  book.departments = {{1, "本部"}};
  book.accounts = TaxChart();
  book.sub_accounts = {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}};
  book.fund_lines = BookAFundLines();
  // The receipts and payments lines of the accounts the tax books' cash
  // vouchers use beyond Book A's, so that the fund totals take them all.
  int sno = 4;
  // `sno` runs from 4 to 8 for the five codes and so stays below the payments, which start at 11.
  // The code also serves as the line's name.
  for (const char* code : {"40200", "40300", "40400", "40500", "40600"})
    book.fund_lines.push_back({sno++, code, code, 0, 2, 1, {}});
  book.fund_lines.push_back({15, "50220", "光熱水費支出", 0, 2, 0, {}});
  book.tax_method = method;
  return book;
}

// Not the same as class 0, which tuition and salaries carry: an empty class leaves the journal
// field unset.
constexpr std::optional<int> kNoClass;

}  // namespace

// The taxed amounts divide evenly by 1.08, the rate of 2018 included: 22,680,000 is 21,000,000
// plus 1,680,000, and the return of 1,080,000 is 1,000,000 plus 80,000. Returned sales are a debit
// on the income account 40300, not a credit with a minus. With all lines the deposit ends at
// 425,160,000.
TBook BookT1() {
  TBook book = TaxBook("2018-04-01", 0);
  book.openings = {{"10120", 100000000}, {"30100", 100000000}};
  book.sub_openings = {{{"10120", "001"}, 100000000}};
  book.lines = {
      TaxLine(1, "2018-04-10", "10120", "40100", 400000000, kNoClass, 0, "授業料"),
      TaxLine(2, "2018-05-10", "10120", "40300", 22680000, kNoClass, 1, "売店／5月分"),
      TaxLine(3, "2018-06-10", "40300", "10120", 1080000, 1, kNoClass, "売店／返品"),
      TaxLine(4, "2018-07-10", "10120", "40400", 10800000, kNoClass, 3, "補助金／設備"),
      TaxLine(5, "2018-08-10", "10120", "40500", 50000000, kNoClass, 4, "補助金／経常費"),
      TaxLine(6, "2018-09-10", "50210", "10120", 32400000, 1, kNoClass, "消耗品"),
      TaxLine(7, "2018-10-10", "50210", "10120", 21600000, 1, kNoClass, "教材"),
      TaxLine(8, "2018-11-10", "50220", "10120", 3240000, 2, kNoClass, "電気料金"),
      TaxLine(9, "2018-12-10", "50100", "10120", 100000000, 0, kNoClass, "給与"),
  };
  return book;
}

// Book T1 with the general subsidy cut from 50,000,000 to 10,000,000 on both sides. The line is
// found by its credit account, so its place in T1 may change, but T1 must keep a single line on
// 40500 for the total to hold.
TBook BookT2() {
  TBook book = BookT1();
  for (TBookLine& line : book.lines)
    if (line.Rcode == "40500") line.Lkingaku = line.Rkingaku = 10000000;
  return book;
}

// A year at 10 percent: 22,000,000 of sales is 20,000,000 plus 2,000,000, and 11,000,000 of
// purchases is 10,000,000 plus 1,000,000.
TBook BookT3() {
  TBook book = TaxBook("2021-04-01", 0);
  book.openings = {{"10120", 10000000}, {"30100", 10000000}};
  book.sub_openings = {{{"10120", "001"}, 10000000}};
  book.lines = {
      TaxLine(1, "2021-04-10", "10120", "40100", 500000, kNoClass, 0, "授業料"),
      TaxLine(2, "2021-05-10", "10120", "40300", 22000000, kNoClass, 1, "売店"),
      TaxLine(3, "2021-06-10", "50210", "10120", 11000000, 1, kNoClass, "消耗品"),
  };
  return book;
}

// The one tax book with method 1. It has sales and income but no purchases: 1,620,000 less the
// return of 540,000 leaves 1,080,000 in class 1, beside 5,400,000 in class 5. Both divide evenly
// by 1.08.
TBook BookS1() {
  TBook book = TaxBook("2018-04-01", 1);
  book.openings = {{"10120", 10000000}, {"30100", 10000000}};
  book.sub_openings = {{{"10120", "001"}, 10000000}};
  book.lines = {
      TaxLine(1, "2018-04-10", "10120", "40100", 3000000, kNoClass, 0, "授業料"),
      TaxLine(2, "2018-05-10", "10120", "40300", 1620000, kNoClass, 1, "売店"),
      TaxLine(3, "2018-06-10", "40300", "10120", 540000, 1, kNoClass, "売店／返品"),
      TaxLine(4, "2018-07-10", "10120", "40600", 5400000, kNoClass, 5, "受託研究"),
  };
  return book;
}

TBook BookD() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "高等学校"}, {2, "中学校"}, {3, "幼稚園"}};
  book.accounts = SharedChart();
  book.sub_accounts = {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}};
  // Indexed by department less 1; the three together make 1,750,000. The amounts differ, so that a
  // mix-up of departments changes a result.
  const Yen tuition[] = {1000000, 500000, 250000};
  for (int dept = 1; dept <= 3; ++dept) {
    TBookLine line;
    line.SNo = dept;
    line.date = "2024-04-10";
    line.Lcode = "10120";
    line.LHcode = "001";
    line.Rcode = "40100";
    line.Lkingaku = line.Rkingaku = tuition[dept - 1];
    line.tekiyou1 = "授業料";
    line.FlgT = dept;
    book.lines.push_back(line);
  }
  TBookLine common;
  common.SNo = 4;
  common.date = "2024-05-31";
  common.Lcode = "50220";
  common.Rcode = "10120";
  common.RHcode = "001";
  // An amount that does not split evenly: by the chart's shares, 60 percent is 60,000.6 and 40
  // percent is 40,000.4, so the division has to deal with fractions of a yen.
  common.Lkingaku = common.Rkingaku = 100001;
  common.tekiyou1 = "電気料金／5月分";
  // 0 stands for a cost common to the departments, as against the 1 to 3 of the tuition lines.
  common.FlgT = 0;
  book.lines.push_back(common);
  return book;
}

// Makes `count` lines of one amount, a day apart, by turns on two deposit accounts and on the
// departments. With 3 lines and 2 departments the credits are 12120, 12130, 12120 and the
// departments 1, 2, 1. `departments` must be at least 1, since the line number is divided by it,
// and at most 20 for WriteBook to name them all. Up to 356 lines stay within the fiscal year.
TBook BeyondTheLimitBook(int count, Yen amount, int departments) {
  TBook book;
  book.fiscal_start = "2024-04-01";
  for (int dept = 1; dept <= departments; ++dept) book.departments[dept] = "部門" + std::to_string(dept);
  book.accounts = {Account("12120", "普通預金", 0, 1, 0, {}, 10), Account("12130", "当座預金", 0, 1, 0, {}, 10),
                   Account("42200", "受取利息", 0, 2, 1)};
  for (TBookAccount& account : book.accounts)
    if (account.FlgB == 1) account.FlgG = 1;
  book.fund_lines = {{1, "42200", "受取利息収入", 0, 2, 1, {}},
                     {2, "#1020", "前年度繰越支払資金", 0, 1, 1, {}},
                     {11, "#0020", "翌年度繰越支払資金", 0, 1, 0, {}}};
  const platform::TDateTime first = BookDate("2024-04-10");
  for (int i = 0; i < count; ++i) {
    int year = 0, month = 0, day = 0;
    // A date value counts days, so adding `i` moves on by `i` days, across month ends too.
    platform::TryDecodeDate(first + i, year, month, day);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    TBookLine line;
    line.SNo = i + 1;
    line.date = date;
    // Debits the income account and credits the deposit, so the balances run against their usual
    // side. There are no openings to offset them.
    line.Lcode = "42200";
    line.Rcode = i % 2 == 0 ? "12120" : "12130";
    line.Lkingaku = line.Rkingaku = amount;
    line.FlgT = i % departments + 1;
    book.lines.push_back(line);
  }
  return book;
}

// The same seed and sizes give the same book, because every random value comes from this one
// generator in a fixed order. A draw that is added, dropped or moved changes all values drawn
// after it, and with them any result a test has noted.
TBook GenerateBook(std::uint32_t seed, const TBookSizes& sizes) {
  std::mt19937 random(seed);
  // Gives 0 to n - 1; `n` must be above 0. It takes a plain remainder, as the library's
  // distributions may give other values on another library.
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  TBook book;
  book.fiscal_start = "2024-04-01";
  for (int dept = 1; dept <= sizes.departments; ++dept) book.departments[dept] = "部門" + std::to_string(dept);

  // Four blocks of posting accounts (assets, liabilities, income, expenses)
  // under level totals, with the special lines; posting accounts are added
  // until the chart has the asked number of rows.
  struct TBlock {
    char prefix;
    int statement, side, share;
    std::vector<std::string> posting;
  };
  // The shares are percentages of the posting accounts and add up to 100. Later code picks the
  // blocks by position: 0 assets, 1 liabilities, 2 income, 3 expenses.
  std::vector<TBlock> blocks = {{'1', 1, 0, 25, {}}, {'3', 1, 1, 15, {}}, {'4', 2, 1, 25, {}}, {'5', 2, 0, 35, {}}};
  const int fixed_rows = 4 * 4 + 1;  // per block: levels 3, 4, 5 and a special line; the computed line
  int posting = 0;
  // Counts the rows a chart with `p` posting accounts would have: the fixed ones, each block's
  // share and a heading for every eight accounts begun. For 100 the blocks get 25, 15, 25 and 35
  // accounts with 4, 2, 4 and 5 headings, so 17 + 100 + 15 = 132 rows. A block has at least one
  // account, so a chart has no fewer than 25 rows, even when fewer are asked for.
  auto rows_for = [&](int p) {
    int rows = fixed_rows;
    for (const TBlock& block : blocks) {
      const int n = std::max(1, p * block.share / 100);
      rows += n + (n + 7) / 8;
    }
    return rows;
  };
  while (rows_for(posting + 1) <= sizes.accounts) ++posting;
  auto code = [](char prefix, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%04d", prefix, number);
    return std::string(text);
  };
  for (TBlock& block : blocks) {
    // Must be the same formula as in `rows_for`, or the chart would miss the size worked out
    // there.
    const int n = std::max(1, posting * block.share / 100);
    book.accounts.push_back(Account(code(block.prefix, 0).c_str(), "大科目", 3, block.statement, block.side));
    // Codes go up in tens: for assets the heading is 10010, its eight accounts are 10020 to 10090,
    // and the next heading is 10100. Headings and accounts of a block together may number 889 at
    // most; after that they would reach the special line at 8900.
    int number = 10;
    for (int i = 0; i < n; ++i) {
      if (i % 8 == 0) {
        book.accounts.push_back(Account(code(block.prefix, number).c_str(), "中科目", 1, block.statement, block.side));
        number += 10;
      }
      TBookAccount account = Account(code(block.prefix, number).c_str(), "科目", 0, block.statement, block.side, 1);
      number += 10;
      // The first two asset accounts take the part of cash and deposit, with the `FlgH` those have
      // in the shared chart.
      if (block.prefix == '1' && i < 2) account.FlgH = 10;
      if (block.statement == 2) {
        account.A00 = 100;
        // Two to four departments share the account, the rest get 0.
        const int shared = 2 + below(3);
        // The parts add up to 100 because the last one takes what is left: 30, then 50, leaves 20
        // for the third. A department drawn twice has its parts added together, so the sum still
        // holds.
        int left = 100;
        for (int k = 0; k < shared; ++k) {
          const int dept = below(sizes.departments);
          const int part = k + 1 == shared ? left : below(left + 1);
          account.percentages[dept] += part;
          left -= part;
        }
      }
      // Collects the accounts that openings, budgets, fund lines and journal lines are later drawn
      // from; headings and totals stay out.
      block.posting.push_back(account.code);
      book.accounts.push_back(account);
    }
    // The special lines: the balance-sheet difference, the lines carried
    // from and to another year, and a computed line.
    TBookAccount special = Account(code(block.prefix, 8900).c_str(), "特別行", 0, block.statement, block.side);
    // The same `FlgE` values as on the matching lines of the shared chart: 10 for the difference,
    // 19 for the line from the previous year, 20 for the one to the next. The asset block's
    // special line gets none.
    if (block.prefix == '3') special.FlgE = 10;
    if (block.prefix == '4') special.FlgE = 19;
    if (block.prefix == '5') special.FlgE = 20;
    book.accounts.push_back(special);
    if (block.prefix == '5') book.accounts.push_back(Account("58950", "差額", 9, 2, 0));
    book.accounts.push_back(Account(code(block.prefix, 9000).c_str(), "合計", 4, block.statement, block.side));
    book.accounts.push_back(Account(code(block.prefix, 9999).c_str(), "総計", 5, block.statement, block.side));
  }

  // Sub-accounts, ten to an account over the first posting accounts of
  // every block.
  std::vector<const std::string*> with_subs;
  // Goes round the blocks: 0 to 3 give the first account of each block, 4 the second asset
  // account. It stops once there are accounts enough for ten each, or when a block runs out, in
  // which case the book has fewer sub-accounts than asked for.
  for (int i = 0; static_cast<int>(with_subs.size()) * 10 < sizes.sub_accounts; ++i) {
    const TBlock& block = blocks[i % blocks.size()];
    const std::size_t at = static_cast<std::size_t>(i / blocks.size());
    if (at >= block.posting.size()) break;
    // Keeps a pointer into the block's list, which holds because no posting account is added after
    // this point.
    with_subs.push_back(&block.posting[at]);
  }
  std::map<std::string, std::vector<std::string>> subs_of;
  // Number 23, counted from 0, goes to the third account as "004". The second condition ends the
  // loop when too few accounts were found.
  for (int i = 0; i < sizes.sub_accounts && i / 10 < static_cast<int>(with_subs.size()); ++i) {
    const std::string& account = *with_subs[static_cast<std::size_t>(i / 10)];
    char sub[8];
    std::snprintf(sub, sizeof sub, "%03d", i % 10 + 1);
    subs_of[account].push_back(sub);
    book.sub_accounts.push_back({account, sub, "補助" + std::string(sub)});
  }
  // Sets the mark for sub-accounts afterwards, as the accounts were made before it was known which
  // would have them.
  for (TBookAccount& account : book.accounts)
    if (subs_of.count(account.code)) account.FlgD = 1;

  for (int sno = 1; sno <= sizes.fund_lines; ++sno) {
    // Odd numbers take an expense account and even ones an income account. The code is chosen by
    // remainder, so with more fund lines than accounts the codes repeat.
    const TBlock& block = blocks[2 + sno % 2];
    TBookFundLine line;
    line.SNo = sno;
    line.code = block.posting[static_cast<std::size_t>(sno) % block.posting.size()];
    line.name = "資金行" + std::to_string(sno);
    line.FlgB = 2;
    line.FlgC = block.side;
    book.fund_lines.push_back(line);
  }

  // Openings are multiples of 100,000 up to 10,000,000. The two sides are drawn independently, so
  // their totals need not agree.
  for (const std::string& account : blocks[0].posting) book.openings[account] = 100000 * (1 + below(100));
  for (const std::string& account : blocks[1].posting) book.openings[account] = 100000 * (1 + below(100));
  for (const std::string& account : blocks[2].posting) book.budgets[account] = 1000000 * (1 + below(50));
  for (const std::string& account : blocks[3].posting) book.budgets[account] = 1000000 * (1 + below(50));

  const char* descriptions[] = {"会費／4月分", "授業料", "消耗品／文具", "", "光熱水費／電気", "給与", "修繕費／校舎"};
  const platform::TDateTime start = BookDate(book.fiscal_start);
  // The list must not be empty; the blocks meet this through their minimum of one account.
  auto one_of = [&](const std::vector<std::string>& codes) {
    return codes[static_cast<std::size_t>(below(static_cast<int>(codes.size())))];
  };
  auto pick = [&](const TBlock& block) { return one_of(block.posting); };
  // An account without sub-accounts gives an empty text, for which WriteJournal leaves the field
  // unset.
  auto sub_of = [&](const std::string& account) {
    const auto found = subs_of.find(account);
    return found == subs_of.end() ? std::string() : one_of(found->second);
  };
  book.lines.reserve(static_cast<std::size_t>(sizes.lines));
  for (int i = 0; i < sizes.lines; ++i) {
    TBookLine line;
    line.SNo = i + 1;
    int year = 0, month = 0, day = 0;
    // Adds 0 to 364 days, which spans 2024-04-01 to 2025-03-31 and so stays inside the fiscal
    // year.
    platform::TryDecodeDate(start + below(365), year, month, day);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    line.date = date;
    const bool common = below(100) < sizes.common_percent;
    // Expenses paid from an asset, income received into one, or a move
    // between balance-sheet accounts (own lines only).
    const int kind = common ? below(2) : below(4);
    if (kind == 0) {
      line.Lcode = pick(blocks[3]);
      line.Rcode = pick(blocks[0]);
    } else if (kind == 1) {
      line.Lcode = pick(blocks[0]);
      line.Rcode = pick(blocks[2]);
    } else if (kind == 2) {
      // Both sides are drawn from the same block, so now and then a line has one account on both
      // sides.
      line.Lcode = pick(blocks[0]);
      line.Rcode = pick(blocks[0]);
    } else {
      line.Lcode = pick(blocks[1]);
      line.Rcode = pick(blocks[0]);
    }
    line.LHcode = sub_of(line.Lcode);
    line.RHcode = sub_of(line.Rcode);
    // Gives 1,000 to 1,000,999 yen, the same on both sides.
    line.Lkingaku = line.Rkingaku = 1000 * (1 + below(1000)) + below(1000);
    // The 7 is the number of descriptions and has to change with the list. One of them is empty,
    // so that some lines have no description.
    line.tekiyou1 = descriptions[below(7)];
    line.FlgT = common ? 0 : 1 + below(sizes.departments);
    // The two marks are drawn separately, each on about one line in a hundred, so a line can have
    // both.
    line.FlgU = below(100) == 0 ? 1 : 0;
    line.FlgV = below(100) == 0 ? 1 : 0;
    book.lines.push_back(std::move(line));
  }
  return book;
}

namespace {

// Each block closes its writer before the next table is opened. Any failure leaves by exception,
// and WriteBook then undoes the rows written so far.
void WriteBookRows(const TBook& book) {
  {
    TWriter head("Head");
    // Head holds a single record, so an existing one is edited; appending would leave the table
    // with two.
    if ((*head).IsEmpty()) {
      head.Append();
    } else {
      (*head).Edit();
    }
    head.Field("会計期首").SetAsDateTime(BookDate(book.fiscal_start));
    head.Int("PM3", book.tax_method);
    head.Post();
  }
  {
    TWriter bumon("BUMON");
    // Writes all 21 departments, used or not. Code 0 is the corporation as a whole, and `F1` is
    // set just for those the book has. A department above 20 would get no row here.
    for (int code = 0; code <= 20; ++code) {
      bumon.Append();
      bumon.Field("code").SetAsInteger(code);
      if (code == 0) bumon.Text("Bumonmei", "法人全体");
      if (const auto found = book.departments.find(code); found != book.departments.end()) {
        bumon.Text("Bumonmei", found->second);
        bumon.Field("F1").SetAsInteger(1);
      }
      bumon.Post();
    }
  }
  {
    TWriter kamoku("kamoku");
    for (const TBookAccount& account : book.accounts) {
      kamoku.Append();
      kamoku.Text("code", account.code);
      kamoku.Text("科目名", account.name);
      WriteFlags(kamoku, account);
      kamoku.Int("A00", account.A00);
      // Without an `A00` the share columns stay unset; with one, all twenty are written, zeros
      // included.
      if (account.A00) {
        for (int dept = 1; dept <= 20; ++dept)
          kamoku.Field(PercentName(dept).c_str()).SetAsInteger(account.percentages[dept - 1]);
      }
      kamoku.Post();
    }
  }
  {
    TWriter kamoku2("kamoku2");
    for (const TBookFundLine& line : book.fund_lines) {
      kamoku2.Append();
      kamoku2.Field("SNo").SetAsInteger(line.SNo);
      kamoku2.Text("科目名", line.name);
      kamoku2.Int("FlgA", line.FlgA);
      kamoku2.Int("FlgB", line.FlgB);
      kamoku2.Int("FlgC", line.FlgC);
      kamoku2.Int("FlgH", line.FlgH);
      kamoku2.Text("code", line.code);
      kamoku2.Post();
    }
  }
  {
    TWriter hojokamoku("hojokamoku");
    for (const TBookSubAccount& sub : book.sub_accounts) {
      hojokamoku.Append();
      hojokamoku.Text("kamoku_CD", sub.account);
      hojokamoku.Text("hojo_CD", sub.sub);
      hojokamoku.Text("補助科目名", sub.name);
      hojokamoku.Post();
    }
  }
  // Department 0 is put in front for the corporation as a whole, so the book's own departments
  // must not contain 0, or its rows would be written twice. Book D's three departments give four
  // sets of rows.
  std::vector<int> depts{0};
  for (const auto& entry : book.departments) depts.push_back(entry.first);
  {
    TWriter mkamoku("Mkamoku");
    TWriter mkamoku2("Mkamoku2");
    TWriter mhojokamoku("Mhojokamoku");
    for (const int dept : depts) {
      for (const TBookAccount& account : book.accounts) {
        mkamoku.Append();
        mkamoku.Field("B_ID").SetAsInteger(dept);
        mkamoku.Text("code", account.code);
        mkamoku.Text("科目名", account.name);
        WriteFlags(mkamoku, account);
        // The same budget and opening go into every department's set, department 0 included; they
        // are not shared out. The initial and the current budget start equal.
        const std::optional<Yen> budget = AmountOf(book.budgets, account.code);
        mkamoku.Money("当初予算", budget);
        mkamoku.Money("予算", budget);
        mkamoku.Money("期首繰越", AmountOf(book.openings, account.code));
        mkamoku.Post();
      }
      for (const TBookFundLine& line : book.fund_lines) {
        mkamoku2.Append();
        mkamoku2.Field("B_ID").SetAsInteger(dept);
        mkamoku2.Field("SNo").SetAsInteger(line.SNo);
        mkamoku2.Text("科目名", line.name);
        mkamoku2.Int("FlgA", line.FlgA);
        mkamoku2.Int("FlgB", line.FlgB);
        mkamoku2.Int("FlgC", line.FlgC);
        mkamoku2.Int("FlgH", line.FlgH);
        mkamoku2.Text("code", line.code);
        mkamoku2.Post();
      }
      for (const TBookSubAccount& sub : book.sub_accounts) {
        mhojokamoku.Append();
        mhojokamoku.Field("B_ID").SetAsInteger(dept);
        mhojokamoku.Text("kamoku_CD", sub.account);
        mhojokamoku.Text("hojo_CD", sub.sub);
        mhojokamoku.Text("補助科目名", sub.name);
        // A sub-account without an opening of its own leaves the field unset, even if its account
        // has one.
        const auto opening = book.sub_openings.find({sub.account, sub.sub});
        if (opening != book.sub_openings.end()) mhojokamoku.Money("期首繰越", opening->second);
        mhojokamoku.Post();
      }
    }
  }
  WriteJournal(book.lines);
}

}  // namespace

void WriteBook(TDM& dm, const TBook& book) {
  // The tables are the data module's folder "AAA". The rows go in as one
  // transaction: the same rows as post by post, without a journal flush for
  // each of the thousands of rows a book has.
  kura::TKuraDatabase& database = *dm.KuraDatabase1;
  // Remembers whether the caller had the database open, so that it is left as it was found, both
  // on success and on failure.
  const bool was_connected = database.Connected();
  if (!was_connected) database.Open();
  database.StartTransaction();
  try {
    WriteBookRows(book);
    database.Commit();
  } catch (...) {
    // The commit itself may be what failed and may have ended the transaction, so this asks before
    // rolling back. The first exception is then passed on to the caller.
    if (database.InTransaction()) database.Rollback();
    if (!was_connected) database.Close();
    throw;
  }
  if (!was_connected) database.Close();
}

// Sets neither sub-accounts, department nor tax classes; a caller that needs them sets them on the
// returned line.
TBookLine BalancedLine(int sno, const char* date, const std::string& debit, const std::string& credit, Yen amount,
                       const char* description) {
  TBookLine line;
  line.SNo = sno;
  line.date = date;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = description;
  return line;
}

// Adds to the lines already in the journal. WriteBook calls it inside its transaction; a test that
// calls it directly gets none from here.
void WriteJournal(const std::vector<TBookLine>& lines) {
  {
    TWriter journal("denpyou1");
    for (const TBookLine& line : lines) {
      journal.Append();
      journal.Field("SNo").SetAsInteger(line.SNo);
      journal.Field("Sub_No").SetAsInteger(line.Sub_No);
      journal.Field("hizuke").SetAsDateTime(BookDate(line.date));
      journal.Text("Lcode", line.Lcode);
      journal.Text("Rcode", line.Rcode);
      // An empty code leaves the field unset instead of storing an empty text, and the description
      // below is treated the same way.
      if (!line.LHcode.empty()) journal.Text("LHcode", line.LHcode);
      if (!line.RHcode.empty()) journal.Text("RHcode", line.RHcode);
      journal.Money("Lkingaku", line.Lkingaku);
      journal.Money("Rkingaku", line.Rkingaku);
      if (!line.tekiyou1.empty()) journal.Text("tekiyou1", line.tekiyou1);
      // Written even when 0, so a common line holds a real 0 here, whereas the tax classes below
      // can stay unset.
      journal.Field("FlgT").SetAsInteger(line.FlgT);
      journal.Field("FlgU").SetAsInteger(line.FlgU);
      journal.Field("FlgV").SetAsInteger(line.FlgV);
      journal.Int("LflgS", line.LflgS);
      journal.Int("RflgS", line.RflgS);
      journal.Post();
    }
  }
}

}  // namespace app::testing
