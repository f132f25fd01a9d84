/*
 * Keeps the tax period in the first record of the head table and converts it to and from the six
 * spin edit values. Reading and storing open the table only when it is closed and leave it open or
 * closed as they found it, because other code may be using it.
 */
#include "app/statements/tax/tax_period.h"

#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

std::optional<platform::TDateTime> TaxDayOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  // The cast to a whole number drops the time of day: 43556.75 becomes 43556.
  return static_cast<platform::TDateTime>(static_cast<long long>(field->AsDateTime()));
}

std::optional<THeadPeriod> ReadOpenTaxPeriod(kura::TKuraTable& head) {
  head.First();
  if (head.IsEmpty()) return std::nullopt;
  const auto from = TaxDayOf(head.FindField(Cp932Name("自期日")));
  const auto to = TaxDayOf(head.FindField(Cp932Name("至期日")));
  if (!from || !to) return std::nullopt;
  return THeadPeriod{*from, *to};
}

}  // namespace

std::optional<THeadPeriod> ReadHeadPeriod(TProgram& program) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  const std::optional<THeadPeriod> period = ReadOpenTaxPeriod(head);
  if (!was_open) head.Close();
  return period;
}

std::optional<THeadPeriod> StoreHeadPeriod(TProgram& program, const THeadPeriod& period) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  // The period lives in the first record, so a record is added only when the table is empty;
  // otherwise the existing one is overwritten.
  if (head.IsEmpty()) {
    head.Append();
  } else {
    head.Edit();
  }
  head.FieldByName(Cp932Name("自期日"))->SetAsDateTime(period.From);
  head.FieldByName(Cp932Name("至期日"))->SetAsDateTime(period.To);
  head.Post();
  const std::optional<THeadPeriod> stored = ReadOpenTaxPeriod(head);
  if (!was_open) head.Close();
  return stored;
}

TPeriodSpins SpinsOf(const THeadPeriod& period) {
  TPeriodSpins spins{};
  platform::TryDecodeDate(period.From, spins[0], spins[1], spins[2]);
  platform::TryDecodeDate(period.To, spins[3], spins[4], spins[5]);
  return spins;
}

std::optional<platform::TDateTime> SpinDate(const TPeriodSpins& spins, int first) {
  platform::TDateTime date = 0;
  if (!platform::TryEncodeDate(spins[first], spins[first + 1], spins[first + 2], date)) return std::nullopt;
  return date;
}

int PeriodMonths(const THeadPeriod& period) {
  const TPeriodSpins s = SpinsOf(period);
  // April 2018 to March 2019 gives 1 * 12 + (3 - 4) + 1 = 12. A period whose end lies before its
  // start would give zero or less and is counted as 1.
  const int months = (s[3] - s[0]) * 12 + (s[4] - s[1]) + 1;
  return months < 1 ? 1 : months;
}

void RefuseImpossibleTaxDate() {
  platform::ShowMessage(platform::Cp932String::FromUtf8("日付に変換できない値が渡されました"));
}

}  // namespace app
