/*
 * Checks chart rows against the limits of their fields and gives back fault codes; nothing here
 * shows a message, throws by itself or stores a row. The single-field checks work on the CP932
 * bytes, so lengths are byte counts. CheckCharts runs them over the three tables in turn and adds
 * the checks that need the other rows, with one set of seen keys per table. Message turns a fault
 * into the text for the user. No state is kept between calls, so the checks may run in any order.
 */
#include "app/masters/charts/chart_rules.h"

#include <set>
#include <utility>

namespace app {

using platform::Cp932String;

TChartFault ChartRules::CheckAccountCode(const Cp932String& code) {
  const std::string& bytes = code.bytes();
  if (bytes.size() != kAccountCodeLength) return TChartFault::AccountCodeLength;
  // Any byte of a double-byte character is 0x80 or above (or a control):
  // such a code would not be five characters.
  for (const char c : bytes) {
    // Plain char may be signed; the cast gives the byte its value from 0 to 255. Bytes 0x20 to
    // 0x7F pass, so "#0020" is accepted just as "10110" is.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80) return TChartFault::AccountCodeLength;
  }
  return TChartFault::None;
}

TChartFault ChartRules::CheckSubAccountCode(const Cp932String& code) {
  const std::string& bytes = code.bytes();
  if (bytes.size() != kSubAccountCodeLength) return TChartFault::SubAccountCode;
  for (const char c : bytes)
    if (c < '0' || c > '9') return TChartFault::SubAccountCode;
  // Three digits, so the loop lets it through; it is the one such value outside "001" to "999".
  if (bytes == "000") return TChartFault::SubAccountCode;
  return TChartFault::None;
}

TChartFault ChartRules::CheckA00(TFlag a00) {
  if (!a00 || *a00 == 0 || *a00 == 100) return TChartFault::None;
  return TChartFault::A00NotAllowed;
}

TChartFault ChartRules::CheckAccountName(const Cp932String& name) {
  // The limit itself fits: 20 double-byte characters make 40 bytes and pass, 21 make 42 and are
  // refused.
  return name.bytes().size() > kAccountNameBytes ? TChartFault::AccountNameTooLong : TChartFault::None;
}

TChartFault ChartRules::CheckSubAccountName(const Cp932String& name) {
  return name.bytes().size() > kSubAccountNameBytes ? TChartFault::SubAccountNameTooLong : TChartFault::None;
}

std::vector<TChartProblem> ChartRules::CheckCharts(const std::vector<TKamokuRow>& accounts,
                                                   const std::vector<TKamoku2Row>& fund_lines,
                                                   const std::vector<THojokamokuRow>& sub_accounts) {
  std::vector<TChartProblem> problems;
  // Drops None, so a check's result can be passed in directly. The problems come out table by
  // table, then row by row, and within a row in the order of the calls below.
  auto note = [&problems](const char* table, std::size_t row, TChartFault fault) {
    if (fault != TChartFault::None) problems.push_back({table, static_cast<int>(row), fault});
  };
  std::set<std::string> codes;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const TKamokuRow& row = accounts[i];
    note("kamoku", i, CheckAccountCode(row.code));
    // The first row with a code counts as the good one and only later ones are reported. A code of
    // the wrong length enters the set too, so its repetition gets both faults.
    if (!codes.insert(row.code.bytes()).second) note("kamoku", i, TChartFault::DuplicateAccountCode);
    note("kamoku", i, CheckAccountName(row.name));
    note("kamoku", i, CheckA00(row.A00));
  }
  std::set<int> numbers;
  for (std::size_t i = 0; i < fund_lines.size(); ++i) {
    const TKamoku2Row& row = fund_lines[i];
    // A line without a number never enters the set: two such lines are two MissingSNo faults, not
    // a duplicate.
    if (!row.SNo) note("kamoku2", i, TChartFault::MissingSNo);
    else if (!numbers.insert(*row.SNo).second) note("kamoku2", i, TChartFault::DuplicateSNo);
    note("kamoku2", i, CheckAccountName(row.name));
  }
  // The key is account and sub-account code together, so "001" may occur once under each account.
  std::set<std::pair<std::string, std::string>> subs;
  for (std::size_t i = 0; i < sub_accounts.size(); ++i) {
    const THojokamokuRow& row = sub_accounts[i];
    note("hojokamoku", i, CheckSubAccountCode(row.hojo_CD));
    if (!subs.insert({row.kamoku_CD.bytes(), row.hojo_CD.bytes()}).second)
      note("hojokamoku", i, TChartFault::DuplicateSubAccount);
    note("hojokamoku", i, CheckSubAccountName(row.name));
  }
  return problems;
}

Cp932String ChartRules::Message(TChartFault fault) {
  const char* text = "";
  switch (fault) {
    case TChartFault::None: break;
    case TChartFault::AccountCodeLength: text = "科目コードは５桁で入力してください。"; break;
    case TChartFault::DuplicateAccountCode: text = "科目コードが重複しています。"; break;
    case TChartFault::MissingSNo: text = "連番を入力してください。"; break;
    case TChartFault::DuplicateSNo: text = "連番が重複しています。"; break;
    case TChartFault::SubAccountCode: text = "補助科目コードは001から999の３桁で入力してください。"; break;
    case TChartFault::DuplicateSubAccount: text = "補助科目コードが重複しています。"; break;
    case TChartFault::A00NotAllowed: text = "按分比率の合計は0か100にしてください。"; break;
    case TChartFault::AccountNameTooLong: text = "科目名は全角20文字（40バイト）までです。"; break;
    case TChartFault::SubAccountNameTooLong: text = "補助科目名は全角10文字（20バイト）までです。"; break;
  }
  return Cp932String::FromUtf8(text);
}

}  // namespace app
