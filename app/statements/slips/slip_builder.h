#pragma once
// The two ways of filling the slip table `Cyosyo` from the journal lines of
// a voucher range: the first (formats 4, 8, 9, 10) by the accounts' flags,
// the second (formats 6, 7) also with sub-accounts, transfers and an
// optional account-code range. The rules work on rows in memory; reading
// the data folder and writing `Cyosyo` are separate steps.

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// A chart row as the builders read it (data folder `kamoku`, code order).
struct TSlipAccount {
  std::string Code;
  platform::Cp932String Name;  // 科目名
  std::string FlgA;            // compared as text
  int FlgB = 0, FlgC = 0, FlgE = 0;
};

class TSlipChart {
 public:
  explicit TSlipChart(std::vector<TSlipAccount> rows = {});
  const std::vector<TSlipAccount>& Rows() const { return rows_; }
  // Position of `code`, or -1.
  int Find(const std::string& code) const;

 private:
  std::vector<TSlipAccount> rows_;
  std::map<std::string, int> positions_;
};

// (account code, sub-account code) -> 補助科目名.
using TSlipSubAccounts = std::map<std::pair<std::string, std::string>, platform::Cp932String>;

struct TSlipJournalLine {
  int SNo = 0, Sub_No = 0;
  platform::TDateTime hizuke = 0;
  int FlgT = 0;
  std::string Lcode, Rcode, LHcode, RHcode;
  std::optional<long long> Lkingaku, Rkingaku;  // whole yen
  platform::Cp932String tekiyou1, tekiyou2;
};

// One row of `Cyosyo`; empty values as nullopt / empty text.
struct TSlipRow {
  int SNo = 0, SubNo = 0;
  platform::TDateTime hiduke = 0;
  int bumon = 0;
  std::optional<int> kubun;
  platform::Cp932String kan, kou, moku, setu;
  std::optional<long long> kin, Lkin, Rkin;
  platform::Cp932String teki1, teki2, yobi1;
  std::string Lcode, Rcode, LHcode, RHcode;
  platform::Cp932String Lteki1, Rteki1, Lteki2, Rteki2;
  platform::Cp932String kamokumei, kamokumei1, Lkamokumei, Rkamokumei;
};

// The name without its half- and full-width blanks, and after the first
// "／" (found on a character boundary) when there is one.
platform::Cp932String SlipCutName(const platform::Cp932String& name);

struct TSlipLevels {
  platform::Cp932String kan, kou, moku, setu;
};

// The 款, 項, 目 and 節 above account `code`: empty when the chart lacks it.
TSlipLevels SlipLevelsOf(const TSlipChart& chart, const std::string& code);

// The first builder; `format_index` 3 is 書式４ (its income test is the
// narrower one).
std::vector<TSlipRow> BuildFirstSlipRows(const std::vector<TSlipJournalLine>& lines, const TSlipChart& chart,
                                         int format_index);

// An account-code range in force (both boxes filled).
struct TSlipCodeRange {
  long long From = 0, To = 0;
};

// A code that is not a whole number (the journal's account codes under the
// second builder); the message is UTF-8.
class ESlipCodeError : public std::exception {
 public:
  explicit ESlipCodeError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Parses a code box or account code as a whole number; empty is 0.
// nullopt when the text is not a whole number.
std::optional<long long> SlipWholeNumber(const std::string& text);

struct TSecondSlipBuild {
  std::vector<TSlipRow> Rows;
  // The `kamokumei` of the last line whose slip account the chart holds.
  platform::Cp932String LastKamokumei;
};

// The second builder; `format_index` 6 is 書式７ (款, 項 and 目 joined in
// `kan`). ESlipCodeError for a journal account code that is not a whole
// number.
TSecondSlipBuild BuildSecondSlipRows(const std::vector<TSlipJournalLine>& lines, const TSlipChart& chart,
                                     const TSlipSubAccounts& sub_accounts, const std::optional<TSlipCodeRange>& range,
                                     int format_index);

// Reading the data folder and writing the work folder (session "BBB").
std::vector<TSlipJournalLine> ReadSlipJournal(int first_sno, int last_sno);
TSlipChart ReadSlipChart();
TSlipSubAccounts ReadSlipSubAccounts();
// Empties `Cyosyo` and appends `rows`.
void WriteSlipRows(const std::vector<TSlipRow>& rows);

}  // namespace app
