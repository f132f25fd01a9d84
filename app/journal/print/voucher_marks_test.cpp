// The receipt, payment and transfer marks of a voucher line, by the two
// accounts' balance-sheet or activity flag and side.

#include "app/journal/print/voucher_marks.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace app {
namespace {

TEST(VoucherMarksTest, ALineIsMarkedByItsAccountsFlags) {
  const std::map<std::string, TAccountClass> chart = {
      {"10110", {1, 0}},  // cash: balance sheet, debit side
      {"30100", {1, 1}},  // capital: balance sheet, credit side
      {"40100", {2, 1}},  // tuition: activity, income
      {"50100", {2, 0}},  // salaries: activity, expense
      {"70000", {0, 0}},  // an account without its flags
  };
  struct Case {
    const char* name;
    const char* debit;
    const char* credit;
    unsigned marks;
  } cases[] = {
      {"cash against income is a receipt", "10110", "40100", kReceiptMark},
      {"a debit-side against a credit-side balance is a receipt", "10110", "30100", kReceiptMark},
      {"expense against cash is a payment", "50100", "10110", kPaymentMark},
      {"a credit-side against a debit-side balance is a payment", "30100", "10110", kPaymentMark},
      {"two activity accounts are a transfer", "50100", "40100", kTransferMark},
      {"two debit-side balances mark nothing", "10110", "10110", 0},
      {"two credit-side balances mark nothing", "30100", "30100", 0},
      {"an empty debit counts as a debit-side balance", "", "40100", kReceiptMark},
      {"an empty credit counts as a debit-side balance", "50100", "", kPaymentMark},
      {"two empty sides mark nothing", "", "", 0},
      {"an account missing from the chart marks nothing", "99999", "40100", 0},
      {"an account without flags marks nothing", "70000", "40100", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineMarks(SideClass(platform::Cp932String(c.debit), chart), SideClass(platform::Cp932String(c.credit), chart)),
              c.marks);
  }
}

}  // namespace
}  // namespace app
