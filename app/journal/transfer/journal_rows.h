#pragma once
// Whole journal lines as the transfer screens read and write them: the
// seventeen fields of `denpyou1` between a dataset and a VoucherLine, the
// highest voucher number, and one transaction of a database around a change.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"

namespace kura {
class TKuraDatabase;
class TKuraQuery;
class TKuraTable;
}  // namespace kura
namespace platform {
class TDataSet;
class TField;
}  // namespace platform

namespace app {

// The fields of `denpyou1` in their stored order.
inline constexpr std::array<const char*, 17> kJournalFields = {
    "SNo",      "Sub_No",   "hizuke", "Lcode", "Rcode", "LHcode", "RHcode", "Lkingaku", "Rkingaku",
    "tekiyou1", "tekiyou2", "LflgS",  "RflgS", "FlgT",  "FlgU",   "FlgV",   "FlgW"};

// The seventeen fields of an open dataset, found once.
class TVoucherLineFields {
 public:
  explicit TVoucherLineFields(platform::TDataSet& data_set);
  // The current record as a line.
  VoucherLine Read() const;
  // Sets every field of the pending record (Append or Edit) from `line`;
  // a `FlgW` of 0 is stored as none.
  void Write(const VoucherLine& line) const;
  // Sets `FlgW` of the pending record to `value`, none when empty: for a
  // writer that knows the stored value, which a VoucherLine cannot tell
  // from 0.
  void WriteFlgW(std::optional<int> value) const;

 private:
  std::array<platform::TField*, 17> fields_{};
};

// Every line a query of `database` ("AAA", or a database component's name)
// gives, in its order; `bind` sets its parameters.
std::vector<VoucherLine> ReadJournalLines(const std::string& database, const std::string& sql,
                                          const std::function<void(kura::TKuraQuery&)>& bind = {});

// The highest voucher number of `database`'s journal, of department `dept`
// when given; 0 when there is none.
int HighestVoucherNo(const std::string& database, std::optional<int> dept);

// Runs `work` in one transaction of `database`: committed whole or rolled
// back, and the failure passed on.
void InJournalTransaction(kura::TKuraDatabase& database, const std::function<void()>& work);

// Today's date from the program's clock.
platform::TDateTime TodayDate();

// A CP932 text from a UTF-8 literal.
Cp932String TransferText(const std::string& utf8);

}  // namespace app
