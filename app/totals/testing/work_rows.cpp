/*
 * Reads tables of the work and data folders into plain maps and vectors that a test can compare
 * with `==` or look into by key. Each function makes its own TReader, walks the table from First
 * to Eof, and leaves the closing to the reader's destructor, so no table stays open between calls.
 * Column names go to the engine in CP932, texts come back in UTF-8, and scaled currency becomes
 * whole yen.
 */
#include "app/totals/testing/work_rows.h"

#include <stdexcept>

#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app::testing {

namespace {

using platform::Cp932String;
using platform::TField;

// Keeps one table open for as long as the reader lives, also when a read throws midway. `->`
// reaches the table itself for walking the rows; `.` reaches the converted values of the current
// row.
class TReader {
 public:
  TReader(const char* database, const char* table) {
    table_.SetSessionName("BBB");
    table_.SetDatabaseName(database);
    table_.SetTableName(table);
    table_.Open();
  }
  ~TReader() { table_.Close(); }
  kura::TKuraTable* operator->() { return &table_; }
  TField& Field(const char* utf8) { return *table_.FieldByName(Cp932String::FromUtf8(utf8).bytes()); }
  std::string Text(const char* utf8) { return Field(utf8).AsString().ToUtf8(); }
  // An empty field gives nullopt, which stays distinct from 0. A currency value is an integer
  // scaled by kCurrencyScale: 1500 yen is held as 1500 * kCurrencyScale and comes back as 1500. A
  // part of a yen throws, since the division would drop it and let a wrong total pass.
  Cell Amount(const char* utf8) {
    const TField& field = Field(utf8);
    if (field.IsNull()) return std::nullopt;
    const platform::TCurrency value = field.AsCurrency();
    if (value % platform::kCurrencyScale != 0) throw std::logic_error("an amount that is not whole yen");
    return value / platform::kCurrencyScale;
  }
  std::optional<int> Flag(const char* utf8) {
    const TField& field = Field(utf8);
    return field.IsNull() ? std::nullopt : std::optional<int>(field.AsInteger());
  }

 private:
  kura::TKuraTable table_;
};

// The names double as the keys of `amounts`. A test can ask a row read through this list only for
// these columns; another name throws in TWorkRow::operator[].
constexpr const char* kAccountColumns[] = {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５",
                                           "予算",     "前年度予算", "予算増減額", "期首繰越", "前残高",   "借方",
                                           "貸方",     "残高",     "残高合計", "差異"};
// Sub-accounts are read with this shorter list, so asking such a row for "当初予算" throws.
constexpr const char* kSubAccountColumns[] = {"予算", "期首繰越", "前残高", "借方", "貸方", "残高", "残高合計", "差異"};

// Every row of a breakdown table with all its amount columns.
std::map<std::string, TWorkRow> ReadBreakdown(const char* table, bool by_side) {
  std::map<std::string, TWorkRow> rows;
  TReader reader("WWW", table);
  for (reader->First(); !reader->Eof(); reader->Next()) {
    std::string key = reader.Text("code");
    if (by_side) {
      const std::optional<int> side = reader.Flag("FlgC");
      // An empty `FlgC` gives "/50100", which cannot be mistaken for side 0, "0/50100".
      key = (side ? std::to_string(*side) : std::string()) + "/" + key;
    }
    // The first line of a key wins. The test has to come before `rows[key]`, which would itself
    // add the key.
    if (rows.count(key)) continue;
    TWorkRow& row = rows[key];
    for (int i = 0; i < reader->FieldCount(); ++i) {
      const TField& field = *reader->Fields()[i];
      // The columns are chosen by type, not from a list, so a currency column added to the table
      // is read as well. Key, name and flags are passed over here.
      if (field.DataType() != platform::ftCurrency) continue;
      const std::string name = Cp932String(field.FieldName()).ToUtf8();
      // The engine's CP932 name is turned to UTF-8 for the map key, and Amount turns it back to
      // find the field.
      row.amounts[name] = reader.Amount(name.c_str());
    }
    row.FlgA = reader.Flag("FlgA");
    row.FlgE = reader.Flag("FlgE");
    row.FlgG = reader.Flag("FlgG");
  }
  return rows;
}

}  // namespace

std::map<std::string, TWorkRow> ReadBreakdownAccounts() { return ReadBreakdown("Bumonbetu", false); }
std::map<std::string, TWorkRow> ReadBreakdownLines() { return ReadBreakdown("Bumonbetu2", true); }

// Unlike the map's own `[]`, this throws on an unknown column, so a misspelt name cannot pass for
// an empty value. A column that was read but is empty returns nullopt.
Cell TWorkRow::operator[](const std::string& column) const {
  const auto found = amounts.find(column);
  if (found == amounts.end()) throw std::out_of_range("no column " + column);
  return found->second;
}

std::map<std::string, TWorkRow> ReadWorkAccounts() {
  std::map<std::string, TWorkRow> rows;
  TReader kamoku("WWW", "kamoku");
  for (kamoku->First(); !kamoku->Eof(); kamoku->Next()) {
    // There is no test for a repeated code as in ReadWorkFundLines: each code is taken to stand on
    // one row.
    TWorkRow& row = rows[kamoku.Text("code")];
    for (const char* column : kAccountColumns) row.amounts[column] = kamoku.Amount(column);
    // An empty ratio is left as nullopt, so it differs from a ratio of 0.
    if (!kamoku.Field("比").IsNull()) row.ratio = kamoku.Field("比").AsFloat();
    row.FlgA = kamoku.Flag("FlgA");
    row.FlgE = kamoku.Flag("FlgE");
    row.FlgG = kamoku.Flag("FlgG");
  }
  return rows;
}

std::map<std::string, TWorkRow> ReadWorkFundLines() {
  std::map<std::string, TWorkRow> rows;
  TReader kamoku2("WWW", "kamoku2");
  for (kamoku2->First(); !kamoku2->Eof(); kamoku2->Next()) {
    const std::optional<int> side = kamoku2.Flag("FlgC");
    const std::string key = (side ? std::to_string(*side) : std::string()) + "/" + kamoku2.Text("code");
    // Fund lines are keyed by `SNo` in the chart, so a side and code can come up on more than one
    // line; the later ones are skipped.
    if (rows.count(key)) continue;
    TWorkRow& row = rows[key];
    for (const char* column : kAccountColumns) row.amounts[column] = kamoku2.Amount(column);
    if (!kamoku2.Field("比").IsNull()) row.ratio = kamoku2.Field("比").AsFloat();
    // `FlgA` is not read for fund lines and stays nullopt in these rows.
    row.FlgE = kamoku2.Flag("FlgE");
    row.FlgG = kamoku2.Flag("FlgG");
  }
  return rows;
}

std::map<std::string, TWorkRow> ReadWorkSubAccounts() {
  std::map<std::string, TWorkRow> rows;
  TReader hojokamoku("WWW", "hojokamoku");
  for (hojokamoku->First(); !hojokamoku->Eof(); hojokamoku->Next()) {
    // Both parts are needed: sub-account 001 can exist under several accounts, and "10120/001"
    // names just one.
    TWorkRow& row = rows[hojokamoku.Text("kamoku_CD") + "/" + hojokamoku.Text("hojo_CD")];
    for (const char* column : kSubAccountColumns) row.amounts[column] = hojokamoku.Amount(column);
    if (!hojokamoku.Field("比").IsNull()) row.ratio = hojokamoku.Field("比").AsFloat();
  }
  return rows;
}

// The lines keep the order in which the engine walks the table; nothing is sorted here.
std::vector<TWorkLine> ReadJournal(bool work) {
  std::vector<TWorkLine> lines;
  TReader journal(work ? "WWW" : "AAA", "denpyou1");
  for (journal->First(); !journal->Eof(); journal->Next()) {
    TWorkLine line;
    line.SNo = journal.Field("SNo").AsInteger();
    line.Sub_No = journal.Field("Sub_No").AsInteger();
    line.Lcode = journal.Text("Lcode");
    line.Rcode = journal.Text("Rcode");
    line.Lkingaku = journal.Amount("Lkingaku");
    line.Rkingaku = journal.Amount("Rkingaku");
    line.FlgT = journal.Flag("FlgT");
    lines.push_back(line);
  }
  return lines;
}

std::vector<TDescriptionRow> ReadDescriptions() {
  std::vector<TDescriptionRow> rows;
  TReader wtbl7("WWW", "WTBL7");
  for (wtbl7->First(); !wtbl7->Eof(); wtbl7->Next()) {
    TDescriptionRow row;
    row.code = wtbl7.Text("code");
    row.FlgC = wtbl7.Flag("FlgC");
    row.description = wtbl7.Text("tekiyoumei");
    // The amounts of this row are plain numbers with no empty state, so -1 marks an empty field. A
    // test that expects 0 then fails on an empty value.
    row.kin0 = wtbl7.Amount("kin0").value_or(-1);
    row.kinL = wtbl7.Amount("kinL").value_or(-1);
    row.kinR = wtbl7.Amount("kinR").value_or(-1);
    row.kin1 = wtbl7.Amount("kin1").value_or(-1);
    row.kin2 = wtbl7.Amount("kin2").value_or(-1);
    row.Cnt = wtbl7.Field("Cnt").AsInteger();
    rows.push_back(row);
  }
  return rows;
}

int WorkRowCount(const char* table) {
  TReader reader("WWW", table);
  // The count is taken before the reader's destructor closes the table.
  return reader->RecordCount();
}

int DataRowCount(const char* table) {
  TReader reader("AAA", table);
  return reader->RecordCount();
}

}  // namespace app::testing
