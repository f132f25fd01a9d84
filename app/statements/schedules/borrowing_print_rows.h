#pragma once
// What 借入金明細表 prints, worked out before the layout runs: the rows of
// `kariiremeisai` that have an amount (not the accumulated-depreciation
// kind), in key order, with their term class `A` (the account code / 1000)
// and lender class `B` (the sub-account code / 100), 借入先 without blanks
// and the transfer figures marked; and the sums of every lender-class group,
// term group and the whole, written into the work table `kariirePR`.

#include <cstdint>
#include <map>

#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {

inline constexpr char kBorrowingPrintTable[] = "kariirePR";

struct TBorrowingSums {
  platform::TCurrency kisyukin = 0, Rkin = 0, Rkin2 = 0, Lkin = 0, Lkin2 = 0, zankin = 0;
  void Add(const TBorrowingSums& other);
};

struct TBorrowingPrintRows {
  int rows = 0;
  // By the group's ordinal (`G2` for lender classes, `G1` for terms, from 1).
  std::map<int, TBorrowingSums> classes, terms;
  TBorrowingSums total;
};

// Rewrites `kariirePR` in the work folder from the data folder's
// `kariiremeisai`.
TBorrowingPrintRows WriteBorrowingPrintRows();

// A transfer figure as printed: "※" and the text right-aligned in 15
// characters (cut to 15), except an empty text and "0", which stay.
platform::Cp932String TransferMark(const platform::Cp932String& text);
// The captions of the lender-class subtotal (by `B`) and the term total (by
// `A`); blank for a class the schedule does not name.
platform::Cp932String LenderClassCaption(int b);
platform::Cp932String TermCaption(int a);
// An amount as "#,0" (the whole yen).
platform::Cp932String BorrowingAmountText(platform::TCurrency amount);

}  // namespace app
