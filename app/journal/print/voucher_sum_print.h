#pragma once
// A voucher's sum as a report object ("voucherSum"): a field of the sums
// dataset (one row per voucher) printed for the voucher the rows dataset
// stands on. The report runs one dataset per band and follows no
// master-detail links, so the sums row is found by the voucher number each
// time the object prints. With "yenSign" the amount follows a yen sign,
// drawn as its own character (in the layouts' CP932 texts its byte is a
// backslash).

namespace app {

void RegisterVoucherSumObject();

}  // namespace app
