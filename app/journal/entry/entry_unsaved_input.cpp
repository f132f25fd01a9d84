// What the voucher screen holds that no write has stored, so that one
// Escape does not throw a typed voucher away.

#include "app/journal/entry/entry_screen_model.h"

namespace app {

namespace {

// The fields a user types into a line.
bool SameTyped(const TDenpyou3& a, const TDenpyou3& b) {
  return a.Lcode == b.Lcode && a.Rcode == b.Rcode && a.LHcode == b.LHcode && a.RHcode == b.RHcode &&
         a.Lkingaku == b.Lkingaku && a.Rkingaku == b.Rkingaku && a.LflgS == b.LflgS && a.RflgS == b.RflgS &&
         a.tekiyou1 == b.tekiyou1 && a.tekiyou2 == b.tekiyou2;
}

bool AnythingTyped(const TDenpyou3& line) {
  for (const Cp932String* text : {&line.Lcode, &line.Rcode, &line.LHcode, &line.RHcode, &line.Lkingaku,
                                  &line.Rkingaku, &line.tekiyou1, &line.tekiyou2})
    if (!text->empty()) return true;
  return false;
}

}  // namespace

bool EntryScreenModel::HoldsUnsavedInput(const Cp932String& year, const Cp932String& month,
                                         const Cp932String& day) const {
  if (EntryMode() == 1) {
    // Nothing of a new voucher is stored yet; its date alone is no voucher.
    for (const TDenpyou3& line : state_.VoucherBuffer)
      if (AnythingTyped(line)) return true;
    return false;
  }
  for (int i = 0; i < kVoucherLineCount; ++i)
    if (!SameTyped(state_.VoucherBuffer[i], loaded_lines_[i])) return true;
  return adjustment_checked_ != loaded_adjustment_ || unsettled_checked_ != loaded_unsettled_ ||
         year != loaded_year_ || month != loaded_month_ || day != loaded_day_;
}

}  // namespace app
