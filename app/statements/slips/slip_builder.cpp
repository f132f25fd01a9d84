/*
 * Turns the journal lines of a voucher range into rows of the slip table. The readers load
 * journal, chart and sub-accounts into memory, one of the two builders decides for each line
 * whether it is income, payment or (in the second builder) a transfer, and `WriteSlipRows`
 * replaces the table's contents with the result. The builders touch no database, and they return a
 * row even for a line that fits no kind. The chart has to be in code order, because an account's
 * headings are found by walking upwards from its position.
 */
#include "app/statements/slips/slip_builder.h"

#include <cerrno>
#include <cstdlib>

#include "app/core/text_helpers.h"
#include "app/statements/slips/slip_table.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"

namespace app {

using platform::Cp932String;

namespace {

// The ranges of CP932 lead bytes; the gap from 0xA0 to 0xDF holds the half-width katakana, which
// take one byte.
bool SlipLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string SlipTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct TSlipSideFlags {
  int FlgB = 0, FlgC = 0;
};

// A code the chart lacks gives zeros, so it fails a test for `FlgB` 2 but meets a test for `FlgC`
// 0.
TSlipSideFlags SlipFlagsOf(const TSlipChart& chart, const std::string& code) {
  const int at = chart.Find(code);
  if (at < 0) return {};
  const TSlipAccount& row = chart.Rows()[static_cast<std::size_t>(at)];
  return {row.FlgB, row.FlgC};
}

void SlipFillLevels(TSlipRow& row, const TSlipChart& chart, const std::string& code) {
  const TSlipLevels levels = SlipLevelsOf(chart, code);
  row.kan = levels.kan;
  row.kou = levels.kou;
  row.moku = levels.moku;
  row.setu = levels.setu;
}

TSlipRow SlipRowOf(const TSlipJournalLine& line) {
  TSlipRow row;
  row.SNo = line.SNo;
  row.SubNo = line.Sub_No;
  row.hiduke = line.hizuke;
  row.bumon = line.FlgT;
  return row;
}

// An empty code counts as 0; other text that is no whole number ends the build with an error, its
// message converted to UTF-8.
long long SlipCodeNumber(const std::string& code) {
  const std::optional<long long> number = SlipWholeNumber(code);
  if (!number) throw ESlipCodeError("科目コード '" + Cp932String(code).ToUtf8() + "' は整数ではありません。");
  return *number;
}

// The code and the cut name when the chart holds the account, then its
// sub-account's name without a separator when there is one.
Cp932String SlipAccountText(const TSlipChart& chart, const TSlipSubAccounts& subs, const std::string& code,
                            const std::string& sub) {
  std::string text = code + " ";
  const int at = chart.Find(code);
  if (at >= 0) text += SlipCutName(chart.Rows()[static_cast<std::size_t>(at)].Name).bytes();
  // Looked up by account and sub-account together, as the same sub-account code can occur under
  // several accounts.
  const auto found = subs.find({code, sub});
  if (found != subs.end()) text += found->second.bytes();
  return Cp932String(text);
}

// Keeps a null amount apart from 0, which the second builder needs to tell which side of a line is
// blank.
std::optional<long long> SlipYenOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency() / platform::kCurrencyScale;
}

std::string SlipCodeOf(const platform::TField* field) {
  return field == nullptr || field->IsNull() ? std::string() : SlipTrimmed(field->AsString().bytes());
}

int SlipIntOf(const platform::TField* field) { return field == nullptr || field->IsNull() ? 0 : field->AsInteger(); }

}  // namespace

TSlipChart::TSlipChart(std::vector<TSlipAccount> rows) : rows_(std::move(rows)) {
  // `emplace` keeps the first position when a code occurs twice. It reads `rows_`, since `rows`
  // has been moved from by now.
  for (std::size_t i = 0; i < rows_.size(); ++i) positions_.emplace(rows_[i].Code, static_cast<int>(i));
}

int TSlipChart::Find(const std::string& code) const {
  const auto found = positions_.find(code);
  return found == positions_.end() ? -1 : found->second;
}

Cp932String SlipCutName(const Cp932String& name) {
  const std::string text = RemoveSpaces(name).bytes();
  const std::string solidus = Cp932String::FromUtf8("／").bytes();
  // Steps by character, not by byte: otherwise the second byte of one character and the first of
  // the next could pass for the solidus. "Ａ／Ｂ" gives "Ｂ", and a name without a solidus comes back
  // with just its blanks removed.
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, solidus.size(), solidus) == 0) return Cp932String(text.substr(i + solidus.size()));
    i += SlipLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return Cp932String(text);
}

TSlipLevels SlipLevelsOf(const TSlipChart& chart, const std::string& code) {
  TSlipLevels levels;
  const int at = chart.Find(code);
  if (at < 0) return levels;
  const std::vector<TSlipAccount>& rows = chart.Rows();
  const TSlipAccount& account = rows[static_cast<std::size_t>(at)];
  const Cp932String name = SlipCutName(account.Name);
  levels.moku = name;
  // An account with `FlgE` 1 sits one level deeper: its own name becomes 節, and the nearest
  // level-1 heading above takes over as 目. Without such a heading, both keep the account's name.
  if (account.FlgE == 1) levels.setu = name;
  bool seen1 = false, seen2 = false;
  // Walks up to the nearest level-3 heading and stops there, so headings of an earlier section are
  // not picked up. For the rows 3 "Ａ", 2 "Ｂ", 1 "Ｃ" and then an account "Ｄ" with `FlgE` 1, the
  // result is 款 Ａ, 項 Ｂ, 目 Ｃ, 節 Ｄ; the first heading met on a level wins.
  for (int i = at - 1; i >= 0; --i) {
    const TSlipAccount& row = rows[static_cast<std::size_t>(i)];
    if (row.FlgA == "1" && !seen1) {
      seen1 = true;
      if (account.FlgE == 1) levels.moku = SlipCutName(row.Name);
    } else if (row.FlgA == "2" && !seen2) {
      seen2 = true;
      levels.kou = SlipCutName(row.Name);
    } else if (row.FlgA == "3") {
      levels.kan = SlipCutName(row.Name);
      break;
    }
  }
  return levels;
}

std::vector<TSlipRow> BuildFirstSlipRows(const std::vector<TSlipJournalLine>& lines, const TSlipChart& chart,
                                         int format_index) {
  std::vector<TSlipRow> rows;
  for (const TSlipJournalLine& line : lines) {
    TSlipRow row = SlipRowOf(line);
    const TSlipSideFlags debit = SlipFlagsOf(chart, line.Lcode);
    const TSlipSideFlags credit = SlipFlagsOf(chart, line.Rcode);
    std::optional<std::string> slip;
    // Income when the credit account has `FlgB` 2 and `FlgC` 1. Formats other than index 3 also
    // accept a credit account with `FlgB` 2 whatever its `FlgC`, provided the debit account has
    // `FlgC` 0.
    if ((credit.FlgB == 2 && credit.FlgC == 1) || (format_index != 3 && credit.FlgB == 2 && debit.FlgC == 0)) {
      row.kubun = kSlipIncome;
      row.kin = line.Rkingaku;
      slip = line.Rcode;
    }
    // Tested second and without `else`, so a line that meets both tests ends as a payment with the
    // debit account and amount.
    if (debit.FlgB == 2 && debit.FlgC == 0) {
      row.kubun = kSlipPayment;
      row.kin = line.Lkingaku;
      slip = line.Lcode;
    }
    // A line of neither kind keeps its remarks but has no kind, amount or levels.
    if (slip) {
      SlipFillLevels(row, chart, *slip);
      row.yobi1 = Cp932String(*slip);
    }
    row.teki1 = line.tekiyou1;
    row.teki2 = line.tekiyou2;
    rows.push_back(row);
  }
  return rows;
}

std::optional<long long> SlipWholeNumber(const std::string& text) {
  const std::string trimmed = SlipTrimmed(text);
  std::size_t start = 0;
  while (start < trimmed.size() && trimmed[start] == ' ') ++start;
  if (start == trimmed.size()) return 0;
  const char* begin = trimmed.c_str() + start;
  char* end = nullptr;
  // `strtoll` reports overflow through `errno` and does not clear it on success, so it is reset
  // first. "120 " gives 120, while "12a" and a number too large for the type give nullopt.
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0' || errno != 0) return std::nullopt;
  return value;
}

TSecondSlipBuild BuildSecondSlipRows(const std::vector<TSlipJournalLine>& lines, const TSlipChart& chart,
                                     const TSlipSubAccounts& sub_accounts, const std::optional<TSlipCodeRange>& range,
                                     int format_index) {
  TSecondSlipBuild build;
  for (const TSlipJournalLine& line : lines) {
    TSlipRow row = SlipRowOf(line);
    row.Lcode = line.Lcode;
    row.Rcode = line.Rcode;
    row.LHcode = line.LHcode;
    row.RHcode = line.RHcode;
    row.teki1 = line.tekiyou1;
    row.teki2 = line.tekiyou2;
    if (!line.Lcode.empty()) {
      row.Lteki1 = line.tekiyou1;
      row.Lteki2 = line.tekiyou2;
    }
    if (!line.Rcode.empty()) {
      row.Rteki1 = line.tekiyou1;
      row.Rteki2 = line.tekiyou2;
    }
    const TSlipSideFlags debit = SlipFlagsOf(chart, line.Lcode);
    const TSlipSideFlags credit = SlipFlagsOf(chart, line.Rcode);
    // A missing amount counts as 0 here, so a line with one side filled by a non-zero amount is
    // unequal and becomes a transfer below.
    const long long left = line.Lkingaku.value_or(0);
    const long long right = line.Rkingaku.value_or(0);
    // Both codes are converted even when no range is given, so a non-numeric code raises the error
    // in either case.
    const long long debit_code = SlipCodeNumber(line.Lcode);
    const long long credit_code = SlipCodeNumber(line.Rcode);
    auto in_range = [&range](long long code) { return code >= range->From && code <= range->To; };

    std::optional<std::pair<std::string, std::string>> slip, counter;
    // With a range, the account flags play no part: a debit code inside it means income, a credit
    // code inside it means payment, and the slip shows the opposite account. With the range 10000
    // to 10999, debit 10120 against credit 21000 is income on 21000. `slip` and `counter` are set
    // together, so testing `slip` covers both.
    if (range ? in_range(debit_code) : (credit.FlgB == 2 && credit.FlgC == 1)) {
      row.kubun = kSlipIncome;
      row.kin = right;
      slip = {line.Rcode, line.RHcode};
      counter = {line.Lcode, line.LHcode};
    }
    // Overrides the income result when both codes match, as for a movement between two accounts of
    // the range.
    if (range ? in_range(credit_code) : (debit.FlgB == 2 && debit.FlgC == 0)) {
      row.kubun = kSlipPayment;
      row.kin = left;
      slip = {line.Lcode, line.LHcode};
      counter = {line.Rcode, line.RHcode};
    }
    // Unequal sides override income and payment alike. With 500 on the debit and nothing on the
    // credit side, `Lkin` is 500, `Rkin` and `kin` are 0, and the first credit remark is blanked.
    if (left != right) {
      row.kubun = kSlipTransfer;
      row.kin = right;
      row.Lkin = left;
      row.Rkin = right;
      if (!line.Lkingaku) row.Lteki1 = Cp932String();
      if (!line.Rkingaku) row.Rteki1 = Cp932String();
      slip = {line.Lcode, line.LHcode};
      counter = {line.Rcode, line.RHcode};
    }
    if (slip) {
      row.Lkamokumei = SlipAccountText(chart, sub_accounts, slip->first, slip->second);
      row.kamokumei1 = SlipAccountText(chart, sub_accounts, counter->first, counter->second);
      row.Rkamokumei = row.kamokumei1;
      const int at = chart.Find(slip->first);
      // Uses the full name without blanks, whereas the texts above use the part after the solidus.
      row.kamokumei = Cp932String(slip->first + " " +
                                  (at >= 0 ? RemoveSpaces(chart.Rows()[static_cast<std::size_t>(at)].Name).bytes()
                                           : std::string()));
      // Survives later lines whose account the chart lacks, so the result holds the last one
      // found.
      if (at >= 0) build.LastKamokumei = row.kamokumei;
      SlipFillLevels(row, chart, slip->first);
      // Joins the levels in `kan` alone; `kou` and `moku` keep their own values.
      if (format_index == 6)
        row.kan = Cp932String(row.kan.bytes() + "  " + row.kou.bytes() + "  " + row.moku.bytes());
      row.yobi1 = Cp932String(slip->first);
    }
    build.Rows.push_back(row);
  }
  return build;
}

std::vector<TSlipJournalLine> ReadSlipJournal(int first_sno, int last_sno) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  // Both ends of the voucher range are included, and the order here becomes the order of the slip
  // rows.
  query.SetSQL("SELECT * FROM denpyou1 WHERE SNo >= :PM1 AND SNo <= :PM2 ORDER BY SNo, Sub_No");
  query.ParamByName("PM1").SetAsInteger(first_sno);
  query.ParamByName("PM2").SetAsInteger(last_sno);
  query.Open();
  std::vector<TSlipJournalLine> lines;
  for (query.First(); !query.Eof(); query.Next()) {
    TSlipJournalLine line;
    line.SNo = SlipIntOf(query.FieldByName("SNo"));
    line.Sub_No = SlipIntOf(query.FieldByName("Sub_No"));
    const platform::TField* date = query.FieldByName("hizuke");
    // 0 stands for a missing date; `WriteSlipRows` then leaves the date field unset.
    line.hizuke = date->IsNull() ? 0 : date->AsDateTime();
    line.FlgT = SlipIntOf(query.FieldByName("FlgT"));
    line.Lcode = SlipCodeOf(query.FieldByName("Lcode"));
    line.Rcode = SlipCodeOf(query.FieldByName("Rcode"));
    line.LHcode = SlipCodeOf(query.FieldByName("LHcode"));
    line.RHcode = SlipCodeOf(query.FieldByName("RHcode"));
    line.Lkingaku = SlipYenOf(query.FieldByName("Lkingaku"));
    line.Rkingaku = SlipYenOf(query.FieldByName("Rkingaku"));
    line.tekiyou1 = query.FieldByName("tekiyou1")->AsString();
    line.tekiyou2 = query.FieldByName("tekiyou2")->AsString();
    lines.push_back(line);
  }
  query.Close();
  return lines;
}

TSlipChart ReadSlipChart() {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  // `SlipLevelsOf` relies on this order, which puts headings before the accounts they cover.
  query.SetSQL("SELECT * FROM kamoku ORDER BY code");
  query.Open();
  std::vector<TSlipAccount> rows;
  const std::string name_field = Cp932String::FromUtf8("科目名").bytes();
  for (query.First(); !query.Eof(); query.Next()) {
    TSlipAccount row;
    row.Code = SlipCodeOf(query.FieldByName("code"));
    row.Name = query.FieldByName(name_field)->AsString();
    const platform::TField* level = query.FieldByName("FlgA");
    // Kept untrimmed as text and compared with "1", "2" and "3" exactly, so a null level stays
    // distinct from "0".
    row.FlgA = level->IsNull() ? std::string() : level->AsString().bytes();
    row.FlgB = SlipIntOf(query.FieldByName("FlgB"));
    row.FlgC = SlipIntOf(query.FieldByName("FlgC"));
    row.FlgE = SlipIntOf(query.FieldByName("FlgE"));
    rows.push_back(row);
  }
  query.Close();
  return TSlipChart(std::move(rows));
}

TSlipSubAccounts ReadSlipSubAccounts() {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL("SELECT * FROM hojokamoku");
  query.Open();
  TSlipSubAccounts subs;
  const std::string name_field = Cp932String::FromUtf8("補助科目名").bytes();
  // The map is keyed by both codes, so row order matters just for a repeated pair, where the last
  // one read wins.
  for (query.First(); !query.Eof(); query.Next())
    subs[{SlipCodeOf(query.FieldByName("kamoku_CD")), SlipCodeOf(query.FieldByName("hojo_CD"))}] =
        query.FieldByName(name_field)->AsString();
  query.Close();
  return subs;
}

void WriteSlipRows(const std::vector<TSlipRow>& rows) {
  kura::TKuraQuery empty;
  empty.SetSessionName("BBB");
  empty.SetDatabaseName("WWW");
  // Old rows go before the table is opened for appending; an empty `rows` therefore leaves the
  // table empty.
  empty.SetSQL(std::string("DELETE FROM ") + kSlipTable);
  empty.ExecSQL();
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName(kSlipTable);
  table.Open();
  // The three helpers skip empty values, so the field of the new record is left unset instead of
  // receiving an empty text or a zero.
  auto text = [&table](const char* field, const Cp932String& value) {
    if (!value.empty()) table.FieldByName(field)->SetAsString(value);
  };
  auto code = [&table](const char* field, const std::string& value) {
    if (!value.empty()) table.FieldByName(field)->SetAsString(Cp932String(value));
  };
  auto yen = [&table](const char* field, const std::optional<long long>& value) {
    // Scales whole yen back up, the reverse of `SlipYenOf`; a real 0 is written, unlike a missing
    // amount.
    if (value) table.FieldByName(field)->SetAsCurrency(*value * platform::kCurrencyScale);
  };
  for (const TSlipRow& row : rows) {
    table.Append();
    table.FieldByName("SNo")->SetAsInteger(row.SNo);
    table.FieldByName("SubNo")->SetAsInteger(row.SubNo);
    if (row.hiduke != 0) table.FieldByName("hiduke")->SetAsDateTime(row.hiduke);
    table.FieldByName("bumon")->SetAsInteger(row.bumon);
    if (row.kubun) table.FieldByName("kubun")->SetAsInteger(*row.kubun);
    text("kan", row.kan);
    text("kou", row.kou);
    text("moku", row.moku);
    text("setu", row.setu);
    yen("kin", row.kin);
    text("teki1", row.teki1);
    text("teki2", row.teki2);
    text("yobi1", row.yobi1);
    code("Lcode", row.Lcode);
    code("Rcode", row.Rcode);
    code("LHcode", row.LHcode);
    code("RHcode", row.RHcode);
    yen("Lkin", row.Lkin);
    yen("Rkin", row.Rkin);
    text("Lteki1", row.Lteki1);
    text("Rteki1", row.Rteki1);
    text("Lteki2", row.Lteki2);
    text("Rteki2", row.Rteki2);
    text("kamokumei", row.kamokumei);
    text("kamokumei1", row.kamokumei1);
    text("Lkamokumei", row.Lkamokumei);
    text("Rkamokumei", row.Rkamokumei);
    table.Post();
  }
  table.Close();
}

}  // namespace app
