/*
 * Changes and exchanges the charts of accounts: it names fund lines after their accounts,
 * renumbers fund lines and account codes, and writes and reads both charts as CSV. Every tool
 * first passes the check for a view-only login and returns false when it is refused, cancelled or
 * stopped by a fault. The tools work on the chart that database_ names, either "AAA" for the data
 * folder or the folder of another chart. Both renumberings go through temporary values in two
 * passes, because old and new keys can overlap. An import binds the columns by the header, checks
 * both files, and then writes.
 */
#include "app/masters/charts/chart_tools.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <map>
#include <tuple>
#include <set>
#include <vector>

#include "app/core/failure_message.h"
#include "app/core/csv_fault.h"
#include "app/core/csv_text.h"
#include "app/core/field_text.h"
#include "app/core/file_replace.h"
#include "app/masters/charts/chart_rules.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;

Cp932String ToolText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// The part must not be empty, since an empty one is found at every position and the loop would not
// end.
void EraseAll(std::string& text, const std::string& part) {
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

void EraseFirst(std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
}

// Takes the text as a number when all of it is one, and gives 0 otherwise: "12" is 12, while
// "12a", " 12", an empty text and a number too large for an int are 0. Callers therefore cannot
// tell a typed 0 from a text that is no number.
int ToolNumber(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  int value = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  return error == std::errc() && end == bytes.data() + bytes.size() ? value : 0;
}

// Keeps a flag without a value apart from a flag of 0, so that a copy can leave the target empty
// too.
TFlag ToolFlag(platform::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

// The amount columns a department's account row holds.
constexpr const char* kDeptAmounts[] = {"期首繰越", "当初予算", "補正額１", "補正額２", "補正額３",
                                        "補正額４", "補正額５", "予算",     "前年度予算"};

}  // namespace

Cp932String FundLineName(const Cp932String& account_name, TFlag flg_a, TFlag flg_e, bool expenditure) {
  // UTF-8 keeps every character whole, so a search cannot match the second
  // byte of one character and the first of the next as CP932 bytes can.
  std::string name = account_name.ToUtf8();
  EraseAll(name, " ");
  EraseAll(name, "　");
  if (const std::size_t slash = name.find("／"); slash != std::string::npos) name.erase(0, slash + std::string("／").size());
  if (expenditure) {
    // The longer word goes first. Taking 益 out first would break up 収益 and leave a stray 収.
    EraseFirst(name, "収益");
    EraseFirst(name, "益");
  }
  std::string indent;
  // The indent grows as flg_a falls: one space for 2, two for 1, and for 0 three or two depending
  // on flg_e. A flag without a value, or with another value, gives no indent.
  if (flg_a == 2) indent = "　";
  if (flg_a == 1) indent = "　　";
  if (flg_a == 0) indent = flg_e == 1 ? "　　　" : "　　";
  const std::string ending = expenditure ? "支出" : "収入";
  // The ending is looked for anywhere in the name, so a name that already holds it, such as 人件費支出,
  // does not get it twice.
  if (name.find(ending) == std::string::npos) name += ending;
  return Cp932String::FromUtf8(indent + name);
}

// Shows the refusal itself, so a caller just returns false and adds no message of its own.
bool ChartTools::FullAccess() const {
  if (program_.Login().ViewOnly == 0) return true;
  platform::ShowMessage(ToolText("この処理は、見るだけのパスワードでは実行できません。"));
  return false;
}

// Reads all accounts into memory, finds for each one its expenditure and its receipt line in
// kamoku2, and overwrites the name and the flags there. Lines are edited but not added, so an
// account without a fund line is passed over. The result is true even when some names were too
// long; those codes are listed in a message at the end.
bool ChartTools::NameCopy() {
  if (!FullAccess()) return false;
  if (platform::MessageDlg(ToolText("コード番号をキーに消費収支科目から複写します。"),
                           platform::TMsgDlgType::mtConfirmation, platform::mbYesNo) != platform::mrYes)
    return false;
  struct TSource {
    Cp932String code, name;
    TFlag a, b, e, h;
  };
  std::vector<TSource> accounts;
  {
    kura::TKuraTable kamoku;
    PointTable(kamoku, database_, "kamoku");
    kamoku.Open();
    for (kamoku.First(); !kamoku.Eof(); kamoku.Next())
      accounts.push_back({kamoku.FieldByName("code")->AsString(), kamoku.FieldByName(Cp932Name("科目名"))->AsString(),
                          ToolFlag(*kamoku.FieldByName("FlgA")), ToolFlag(*kamoku.FieldByName("FlgB")),
                          ToolFlag(*kamoku.FieldByName("FlgE")), ToolFlag(*kamoku.FieldByName("FlgH"))});
    kamoku.Close();
  }
  // Puts the accounts in code order, which is also the order in which the message lists the codes
  // left out.
  std::sort(accounts.begin(), accounts.end(),
            [](const TSource& x, const TSource& y) { return x.code.bytes() < y.code.bytes(); });
  kura::TKuraTable kamoku2;
  PointTable(kamoku2, database_, "kamoku2");
  kamoku2.Open();
  // (FlgC, code) → the first line's SNo in number order.
  std::map<std::pair<int, std::string>, int> lines;
  for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
    // A line whose FlgC has no value counts as 0, the expenditure side.
    const std::pair<int, std::string> key{ToolFlag(*kamoku2.FieldByName("FlgC")).value_or(0),
                                          kamoku2.FieldByName("code")->AsString().bytes()};
    const int sno = kamoku2.FieldByName("SNo")->AsInteger();
    const auto found = lines.find(key);
    // When several lines share a code and a side, the one with the smallest SNo is kept: with 300
    // and 100 it is 100. The other lines keep their names.
    if (found == lines.end() || sno < found->second) lines[key] = sno;
  }
  std::vector<std::string> too_long;
  for (const TSource& account : accounts) {
    if (account.b != 2) continue;
    for (const bool expenditure : {true, false}) {
      // FlgH can keep one side of an account out of the copy while the other side is still
      // written. An account without a value in FlgH matches neither constant, so both sides are
      // copied.
      if (account.h == (expenditure ? flg_h::kNameCopyKeepsExpenditure : flg_h::kNameCopyKeepsReceipt)) continue;
      const auto found = lines.find({expenditure ? 0 : 1, account.code.bytes()});
      // The codes are compared as text, byte by byte: "89999" is copied, and "90000" and whatever
      // sorts after it are not.
      if (found == lines.end() || account.code.bytes() >= "90000") continue;
      const Cp932String name = FundLineName(account.name, account.a, account.e, expenditure);
      // Refused, never cut: a cut could split a character.
      if (ChartRules::CheckAccountName(name) != TChartFault::None) {
        too_long.push_back(account.code.bytes());
        continue;
      }
      // The loop changes names and flags but not SNo, so the numbers collected above still find
      // their lines.
      if (!kamoku2.FindKey({platform::TVariant(found->second)})) continue;
      kamoku2.Edit();
      kamoku2.FieldByName(Cp932Name("科目名"))->SetAsString(name);
      // An account flag without a value clears the line's flag, so the line does not keep an old
      // value that the account no longer has.
      if (account.a)
        kamoku2.FieldByName("FlgA")->SetAsInteger(*account.a);
      else
        kamoku2.FieldByName("FlgA")->Clear();
      kamoku2.FieldByName("FlgB")->SetAsInteger(2);
      // Writes the side the line was found under, so a FlgC without a value becomes a plain 0
      // here.
      kamoku2.FieldByName("FlgC")->SetAsInteger(expenditure ? 0 : 1);
      if (account.e)
        kamoku2.FieldByName("FlgE")->SetAsInteger(*account.e);
      else
        kamoku2.FieldByName("FlgE")->Clear();
      kamoku2.Post();
    }
  }
  kamoku2.Close();
  if (!too_long.empty()) {
    std::string codes;
    for (const std::string& code : too_long) codes += (codes.empty() ? "" : "、") + code;
    platform::ShowMessage(ToolText("名称が長すぎるため複写しなかった科目があります：" + codes));
  }
  return true;
}

// Gives the fund lines the numbers 100, 200, 300 and so on in their present order, in two passes.
// With 5, 100 and 250 the base is max(250, 300) + 1 = 301, so the lines go to 301, 302 and 303 and
// from there to 100, 200 and 300. Going straight from 5 to 100 would meet the line that still
// holds 100. In the data folder the department rows are tied to the old numbers, which is why the
// question warns that budgets are lost.
bool ChartTools::RenumberSNo() {
  if (!FullAccess()) return false;
  if (platform::MessageDlg(
          ToolText("この処理を実行すると、連番がかわりますが、予算等が既に入力されている場合は予算が失われます。"),
          platform::TMsgDlgType::mtConfirmation, platform::mbYesNoCancel) != platform::mrYes)
    return false;
  platform::ScopedBusyCursor busy;
  kura::TKuraTable kamoku2;
  PointTable(kamoku2, database_, "kamoku2");
  kamoku2.Open();
  std::vector<int> numbers;
  for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) numbers.push_back(kamoku2.FieldByName("SNo")->AsInteger());
  std::sort(numbers.begin(), numbers.end());
  const long long count = static_cast<long long>(numbers.size());
  // Temporaries above every present number and every final one, so that no
  // post meets a number another line holds.
  const long long base = std::max<long long>(numbers.empty() ? 0 : numbers.back(), 100 * count) + 1;
  // SNo is an int, so the temporaries must fit below its upper limit. The sums are made in long
  // long so that they cannot overflow before this check, and the check stands before the first
  // write, so a refusal leaves the chart as it was.
  if (base + count > 2147483647LL) {
    kamoku2.Close();
    platform::ShowMessage(ToolText("連番が大きすぎるため、リナンバリングできません。"));
    return false;
  }
  // Goes by a list of numbers collected beforehand and not by moving through the table, since a
  // post changes the key and with it the place of the line.
  const auto renumber = [&](const std::vector<int>& from, const auto& to) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (!kamoku2.FindKey({platform::TVariant(from[i])})) continue;
      kamoku2.Edit();
      kamoku2.FieldByName("SNo")->SetAsInteger(to(i));
      kamoku2.Post();
    }
  };
  renumber(numbers, [&](std::size_t i) { return static_cast<int>(base + static_cast<long long>(i)); });
  std::vector<int> temporaries;
  for (long long i = 0; i < count; ++i) temporaries.push_back(static_cast<int>(base + i));
  // The temporaries were given out in the order of the old numbers, so line i of this list is
  // still the i-th line of the chart: index 0 gets 100, index 1 gets 200.
  renumber(temporaries, [](std::size_t i) { return static_cast<int>(100 * (i + 1)); });
  kamoku2.Close();
  return true;
}

// Gives the accounts of a range new codes in steps of 10 from the new start and takes their fund
// lines along. With 10110 and 10120 in the range and 20000 as the start, they become 20000 and
// 20010. All refusals come before the first write. A text that is no number counts as 0, and a new
// start of 0 is refused as not having five digits.
bool ChartTools::RenumberCodes(const Cp932String& start_text, const Cp932String& end_text,
                               const Cp932String& new_start_text) {
  if (!FullAccess()) return false;
  if (platform::MessageDlg(ToolText("実行してもよいですか。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYesNoCancel) != platform::mrYes)
    return false;
  const int start = ToolNumber(start_text);
  const int end = ToolNumber(end_text);
  const int new_start = ToolNumber(new_start_text);
  std::set<std::string> codes;
  {
    kura::TKuraTable kamoku;
    PointTable(kamoku, database_, "kamoku");
    kamoku.Open();
    for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) codes.insert(kamoku.FieldByName("code")->AsString().bytes());
    kamoku.Close();
  }
  // The accounts renumbered: the codes that are the decimal texts of the
  // range, so "01000" is not the account 1000.
  std::vector<std::string> moved;
  // The counter is a long long, so it can pass an end equal to the largest int. The loop stops at
  // 1,001 finds, just enough for the check below to see that there are too many.
  for (long long c = start; c <= end && moved.size() <= 1000; ++c)
    if (codes.count(std::to_string(c))) moved.push_back(std::to_string(c));
  const auto refuse = [](const std::string& why) {
    platform::ShowMessage(ToolText(why + "ので、処理を中断します。"));
    return false;
  };
  if (moved.empty()) return refuse("範囲に科目がありません");
  if (moved.size() > 1000) return refuse("一度に番号を付け直せる科目は1,000までです");
  // The last new code is worked out before anything moves: 3 accounts from 20000 end at 20020.
  // Both ends have to lie between 10000 and 99999, so all codes between them have five digits too.
  const long long last = new_start + 10LL * (static_cast<long long>(moved.size()) - 1);
  if (new_start < 10000 || last > 99999) return refuse("新しい科目コードが５桁になりません");
  const std::set<std::string> moving(moved.begin(), moved.end());
  for (std::size_t k = 0; k < moved.size(); ++k) {
    const std::string code = std::to_string(new_start + 10 * static_cast<long long>(k));
    // A new code may be one that another moving account holds now, because the first pass frees
    // it. With 10110 and 10120 moving to 10120 and 10130, 10120 is allowed, while 10130 must not
    // belong to an account outside the range.
    if (codes.count(code) && !moving.count(code)) return refuse("新しい科目コード " + code + " は使われています");
  }
  // Vouchers and department amounts are looked up for the data folder alone. They refer to
  // accounts by code and are not rewritten here, so an account that has any of them is refused.
  if (database_ == "AAA") {
    for (const std::string& code : moved) {
      kura::TKuraQuery used;
      used.SetSessionName("BBB");
      used.SetDatabaseName("AAA");
      used.SetSQL("SELECT COUNT(*) FROM denpyou1 WHERE Lcode = :c1 OR Rcode = :c2");
      used.ParamByName("c1").SetAsString(Cp932String(code));
      used.ParamByName("c2").SetAsString(Cp932String(code));
      used.Open();
      const bool in_journal = used.Fields()[0]->AsInteger() > 0;
      used.Close();
      if (in_journal) return refuse("科目 " + code + " は伝票に使われています");
      // An amount without a value is not <> 0 in SQL, so department rows with empty or zero
      // amounts do not stop the renumbering. One amount other than 0 in one of the nine columns
      // does.
      std::string sql = "SELECT COUNT(*) FROM Mkamoku WHERE code = :c AND (";
      for (std::size_t i = 0; i < std::size(kDeptAmounts); ++i)
        sql += std::string(i ? " OR " : "") + kDeptAmounts[i] + " <> 0";
      sql += ")";
      kura::TKuraQuery amounts;
      amounts.SetSessionName("BBB");
      amounts.SetDatabaseName("AAA");
      amounts.SetSQL(Cp932String::FromUtf8(sql).bytes());
      amounts.ParamByName("c").SetAsString(Cp932String(code));
      amounts.Open();
      const bool has_amounts = amounts.Fields()[0]->AsInteger() > 0;
      amounts.Close();
      if (has_amounts) return refuse("科目 " + code + " に部門の金額があります");
    }
  }
  // Temporaries "1", "2" … are shorter than any code, so no account or fund
  // line holds them.
  kura::TKuraTable kamoku;
  PointTable(kamoku, database_, "kamoku");
  kamoku.Open();
  // Moves one account and then every fund line that carries its code, so the two charts agree
  // again after each call. When the account is not found, its fund lines are left alone as well.
  const auto move = [&](const std::string& from, const std::string& to) {
    if (!kamoku.FindKey({platform::TVariant(Cp932String(from))})) return;
    kamoku.Edit();
    kamoku.FieldByName("code")->SetAsString(Cp932String(to));
    kamoku.Post();
    kura::TKuraQuery lines;
    lines.SetSessionName("BBB");
    lines.SetDatabaseName(database_);
    lines.SetSQL("UPDATE kamoku2 SET code = :to WHERE code = :from");
    lines.ParamByName("to").SetAsString(Cp932String(to));
    lines.ParamByName("from").SetAsString(Cp932String(from));
    lines.ExecSQL();
  };
  // The first pass takes all moving accounts off their old codes, 10110 to "1" and 10120 to "2",
  // and the second gives out the new ones. A single pass could meet a code that a later account
  // still holds.
  for (std::size_t k = 0; k < moved.size(); ++k) move(moved[k], std::to_string(k + 1));
  for (std::size_t k = 0; k < moved.size(); ++k)
    move(std::to_string(k + 1), std::to_string(new_start + 10 * static_cast<long long>(k)));
  kamoku.Close();
  return true;
}

namespace {

// The columns each chart's CSV holds, in order.
const std::vector<const char*> kAccountCsvColumns = {"code", "科目名", "FlgA", "FlgB", "FlgC", "FlgD",
                                                     "FlgE", "FlgF", "FlgG", "FlgH", "FlgI"};
// These lists serve both directions: the export writes the columns in this order, and the import
// knows a header by these names. A column outside the lists, such as FlgJ, is left alone when an
// import edits a row that exists.
const std::vector<const char*> kFundCsvColumns = {"SNo",  "code", "科目名", "FlgA", "FlgB", "FlgC",
                                                  "FlgD", "FlgE", "FlgF",   "FlgG", "FlgH", "FlgI"};

// Builds the whole file in memory, in the CP932 bytes the fields give, with a header line of
// quoted names. A value that is missing becomes an empty cell, which the import turns back into a
// cleared field.
std::string ChartCsvText(const std::string& database, const char* table, const std::vector<const char*>& columns) {
  kura::TKuraTable chart;
  PointTable(chart, database, table);
  chart.Open();
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i) text += (i ? "," : "") + CsvQuoted(Cp932Name(columns[i]));
  text += "\r\n";
  for (chart.First(); !chart.Eof(); chart.Next()) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      platform::TField& field = *chart.FieldByName(Cp932Name(columns[i]));
      const std::string value = field.IsNull() ? std::string() : field.AsString().bytes();
      text += (i ? "," : "") + (IsNumberField(field) ? value : CsvQuoted(value));
    }
    text += "\r\n";
  }
  chart.Close();
  return text;
}

// One chart's CSV bound by its header: the column of each known field.
struct TBoundCsv {
  std::vector<TCsvRecord> records;
  std::map<std::string, std::size_t> columns;  // CP932 field name -> position
};

// Reads one file and ties each known field to its position in the header, so the columns may stand
// in any order and unknown ones are passed over. Just the key column is required. A known column
// that the file lacks is not in the map, and ApplyCsv then leaves that field alone.
TBoundCsv BindCsv(const std::string& folder, const std::string& file, const std::vector<const char*>& known,
                  const char* key) {
  TBoundCsv bound;
  // A file that is missing is named with its folder, where the user must put it.
  bound.records = ReadCsvFileRecords(file, ReadCsvFileText(folder + file, folder + file));
  std::string names;
  for (const char* name : known) names += (names.empty() ? "" : "、") + std::string(name);
  if (bound.records.empty()) throw CsvEmptyFileFault(file, names);
  // A copy, because the next line erases the record the header comes from.
  const std::vector<std::string> header = bound.records.front().Values;
  bound.records.erase(bound.records.begin());
  for (std::size_t i = 0; i < header.size(); ++i)
    for (const char* name : known)
      if (header[i] == Cp932Name(name)) bound.columns[header[i]] = i;
  if (!bound.columns.count(Cp932Name(key))) throw CsvMissingColumnFault(file, key, names);
  return bound;
}

// Writes the bound rows into `table`, by key; the caller checked them.
void ApplyCsv(const std::string& database, const char* table, const TBoundCsv& csv, const char* key, bool numeric_key) {
  kura::TKuraTable chart;
  PointTable(chart, database, table);
  chart.Open();
  // BindCsv has refused files without the key column, so at() finds it here. CheckCsv has refused
  // rows with an empty or missing key cell.
  const std::size_t key_at = csv.columns.at(Cp932Name(key));
  for (const TCsvRecord& record : csv.records) {
    const std::string& key_text = record.Values.at(key_at);
    const platform::TVariant key_value =
        numeric_key ? platform::TVariant(ToolNumber(Cp932String(key_text))) : platform::TVariant(Cp932String(key_text));
    // A key that the chart holds is edited and a new one appended. Rows of the chart that the file
    // does not mention stay, so an import does not delete anything.
    if (chart.FindKey({key_value}))
      chart.Edit();
    else
      chart.Append();
    for (const auto& [name, at] : csv.columns) {
      platform::TField& field = *chart.FieldByName(name);
      // A row shorter than the header counts as having empty cells at its end, and an empty cell
      // clears the field. This differs from a column that is missing from the header, which
      // changes nothing.
      const std::string value = at < record.Values.size() ? record.Values[at] : std::string();
      if (value.empty())
        field.Clear();
      else
        AssignFieldText(field, Cp932String(value));
    }
    chart.Post();
  }
  chart.Close();
}

// Every row checked before the tables change: the key present, the codes
// and names as the chart rules want, numbers where numbers go, no key twice.
void CheckCsv(const TBoundCsv& csv, const char* key, bool accounts, const std::string& file) {
  std::map<std::string, int> keys;  // key -> the line that holds it
  for (const TCsvRecord& record : csv.records) {
    // Gives an empty text both for a column the file lacks and for a row that is too short, so the
    // checks below need not tell the two apart.
    const auto value = [&](const char* name) -> std::string {
      const auto found = csv.columns.find(Cp932Name(name));
      if (found == csv.columns.end() || found->second >= record.Values.size()) return {};
      return record.Values[found->second];
    };
    // Makes the fault but does not throw it; the throw stands at each check.
    const auto fault = [&](const char* column, const std::string& why) {
      return CsvLineFault(file, record.Line, column, why);
    };
    const std::string key_text = value(key);
    if (key_text.empty()) throw fault(key, "値がありません。");
    // emplace does not replace an entry that exists, so at->second is still the line that had the
    // key first, and the message can name both lines.
    if (const auto [at, added] = keys.emplace(key_text, record.Line); !added)
      throw CsvRepeatedKeyFault(file, record.Line, key, key_text, at->second);
    if (accounts && ChartRules::CheckAccountCode(Cp932String(key_text)) != TChartFault::None)
      throw fault(key, CsvValueShown(key_text) + "は5文字の半角の科目コードではありません。");
    // ToolNumber gives 0 for a text that is no number, so this one comparison refuses "abc" as
    // well as "0" and "-5".
    if (!accounts && ToolNumber(Cp932String(key_text)) <= 0)
      throw fault(key, CsvValueShown(key_text) + "は1以上の整数ではありません。");
    if (const std::string name = value("科目名"); ChartRules::CheckAccountName(Cp932String(name)) != TChartFault::None)
      throw fault("科目名", CsvValueShown(name) + "は長すぎます（全角20文字、半角40文字まで）。");
    for (const char* flag : {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH", "FlgI"}) {
      const std::string text = value(flag);
      // The text has to come back unchanged after the turn through a number: "12" does, while "1a"
      // comes back as "0" and "01" as "1", and both are refused. An empty flag passes and is
      // cleared on import.
      if (!text.empty() && std::to_string(ToolNumber(Cp932String(text))) != text)
        throw fault(flag, CsvValueShown(text) + "は整数ではありません。");
    }
  }
}

}  // namespace

// For a chart outside the data folder, database_ is itself the folder. The file name is added
// directly behind the result, so the path has to end with a separator.
std::string ChartTools::CsvFolder() const {
  return database_ == "AAA" ? program_.Folders().DataPath : database_;
}

// Saying no to overwriting passes over that one file, and the other chart is still offered; the
// result stays true. A file that cannot be written ends the export with false, and a first file
// already written stays.
bool ChartTools::ExportCsv() {
  if (!FullAccess()) return false;
  const std::string folder = CsvFolder();
  for (const auto& [file, table, columns] :
       {std::tuple{"kamoku.CSV", "kamoku", &kAccountCsvColumns}, std::tuple{"kamoku2.CSV", "kamoku2", &kFundCsvColumns}}) {
    const std::string path = folder + file;
    if (std::filesystem::exists(path) &&
        platform::MessageDlg(ToolText("同名のファイルがあります。上書をしてもよいですか？"), platform::TMsgDlgType::mtWarning,
                             platform::mbYesNoCancel) != platform::mrYes)
      continue;
    if (const int error = ReplaceFileContents(path, ChartCsvText(database_, table, *columns)); error != 0) {
      platform::ShowMessage(ToolText(std::string(file) + " を書き込めませんでした。"));
      return false;
    }
  }
  return true;
}

// Both files are read and checked before either chart changes, so a fault in kamoku2.CSV also
// keeps kamoku as it was. A fault at any step arrives at the outer catch, which shows the one
// message and returns false.
bool ChartTools::ImportCsv() {
  if (!FullAccess()) return false;
  const std::string folder = CsvFolder();
  try {
    const TBoundCsv accounts = BindCsv(folder, "kamoku.CSV", kAccountCsvColumns, "code");
    const TBoundCsv fund_lines = BindCsv(folder, "kamoku2.CSV", kFundCsvColumns, "SNo");
    CheckCsv(accounts, "code", true, "kamoku.CSV");
    CheckCsv(fund_lines, "SNo", false, "kamoku2.CSV");
    // Both charts change together in the data folder.
    kura::TKuraDatabase* database = database_ == "AAA" ? program_.DM().KuraDatabase1 : nullptr;
    // Only the data folder has a database object to hold a transaction. For a chart in another
    // folder the pointer is null and the rows are posted without one.
    if (database) database->StartTransaction();
    try {
      ApplyCsv(database_, "kamoku", accounts, "code", false);
      ApplyCsv(database_, "kamoku2", fund_lines, "SNo", true);
      if (database) database->Commit();
    } catch (...) {
      // Takes back the rows of both charts, then passes the error on so that the outer catch can
      // show it.
      if (database) database->Rollback();
      throw;
    }
  } catch (const std::exception& error) {
    ShowFailure(error, Cp932String::FromUtf8("ＣＳＶ入力を中断しました。"), platform::TMsgDlgType::mtInformation);
    return false;
  }
  return true;
}

}  // namespace app
