#include "app/program/work_period.h"

#include "app/program/data_module.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app {

namespace {

std::string PeriodField(const char* utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

// Opens `table` and closes it on the way out, cancelling what it left
// unposted.
class PeriodTableScope {
 public:
  explicit PeriodTableScope(kura::TKuraTable& table) : table_(table) { table_.Open(); }
  ~PeriodTableScope() {
    try {
      if (table_.State() == platform::dsEdit || table_.State() == platform::dsInsert) table_.Cancel();
      table_.Close();
    } catch (...) {
      // Closing after a failure: the failure itself is what is reported.
    }
  }
  PeriodTableScope(const PeriodTableScope&) = delete;
  PeriodTableScope& operator=(const PeriodTableScope&) = delete;

 private:
  kura::TKuraTable& table_;
};

}  // namespace

platform::TDateTime FiscalYearEnd(platform::TDateTime start) {
  int year = 0, month = 0, day = 0;
  if (!platform::TryDecodeDate(start, year, month, day)) return start;
  platform::TDateTime next = 0;
  if (!platform::TryEncodeDate(year + 1, month, day, next)) {
    // 29 February: the year runs to 28 February.
    platform::TryEncodeDate(year + 1, month, day - 1, next);
    return next;
  }
  return next - 1;
}

void ResetWorkPeriod(TDM& dm) {
  PeriodTableScope source_scope(*dm.MHead);
  PeriodTableScope work_scope(*dm.head);
  platform::TField* fiscal_start = dm.MHead->FieldByName(PeriodField("会計期首"));
  const platform::TDateTime start = fiscal_start->IsNull() ? 0 : fiscal_start->AsDateTime();
  dm.head->Edit();
  dm.head->FieldByName(PeriodField("自期日"))->SetAsDateTime(start);
  dm.head->FieldByName(PeriodField("至期日"))->SetAsDateTime(FiscalYearEnd(start));
  dm.head->Post();
}

}  // namespace app
