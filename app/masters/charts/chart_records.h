#pragma once
// The rows of the master charts as the program reads them: the activity
// chart `kamoku`, the fund chart `kamoku2` and the sub-accounts
// `hojokamoku`, with every flag, and the system codes the program acts on.
// An empty flag stays empty (nullopt): compared as a number it reads 0, as
// text it equals no value.

#include <array>
#include <optional>
#include <string>

#include "platform/os/cp932.h"

namespace app {

using TFlag = std::optional<int>;

// Level `FlgA`.
namespace chart_level {
inline constexpr int kPosting = 0;
inline constexpr int kMiddleTotal = 1;
inline constexpr int kOmittableTotal = 2;
inline constexpr int kLargeTotal = 3;
inline constexpr int kBlockTotal = 4;
inline constexpr int kSideTotal = 5;
inline constexpr int kComputed = 9;
}  // namespace chart_level

// Statement `FlgB`.
namespace chart_statement {
inline constexpr int kBalanceSheet = 1;
inline constexpr int kIncomeExpenditure = 2;
inline constexpr int kEndMark = 3;
}  // namespace chart_statement

// System codes of `FlgG`.
namespace flg_g {
inline constexpr int kFundAccount = 1;
inline constexpr int kNoSubAccounts11 = 11;
// The group ledgers of the sibling product `vesM7K3`.
inline constexpr int kGroupLedger12 = 12;
inline constexpr int kGroupLedger13 = 13;
inline constexpr int kNoSubAccounts920 = 920;
inline constexpr int kNotBookable110 = 110;
inline constexpr int kNotBookable112 = 112;
inline constexpr int kReversedInBudget119 = 119;
inline constexpr int kNotBookable120 = 120;
// Balance-sheet accounts 901 to 919 take no voucher line.
inline constexpr int kBalanceSheetBlockedFirst = 901;
inline constexpr int kBalanceSheetBlockedLast = 919;
inline constexpr int kPersonnelFirst = 500;
inline constexpr int kPersonnelLast = 510;
inline constexpr int kBasicFundMoved = 800;
inline constexpr int kBasicFundFirst = 801;
inline constexpr int kBasicFundLast = 804;
}  // namespace flg_g

// System codes of `FlgH`.
namespace flg_h {
// Above this, the number links an account to its fund lines.
inline constexpr int kLinkAbove = 20;
inline constexpr int kNameCopyKeepsReceipt = 11;
inline constexpr int kNameCopyKeepsExpenditure = 13;
// Income-and-expenditure accounts 21 to 49 refused under the sibling products.
inline constexpr int kSiblingBlockedFirst = 21;
inline constexpr int kSiblingBlockedLast = 49;
inline constexpr int kNotBookable130 = 130;
inline constexpr int kBorrowings210 = 210;
inline constexpr int kBorrowings220 = 220;
}  // namespace flg_h

// The sibling product codes under which `FlgH` 21 to 49 are refused.
inline constexpr const char* kSiblingProductCodes[] = {"vesN8K3", "vesM7K2"};

// Flags FlgA to FlgJ, in that order.
using TFlagsAJ = std::array<TFlag, 10>;
inline constexpr const char* kFlagNamesAJ[] = {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE",
                                               "FlgF", "FlgG", "FlgH", "FlgI", "FlgJ"};

// A row of `kamoku` (the structure; the A/B columns are the matrices').
struct TKamokuRow {
  platform::Cp932String code;
  platform::Cp932String name;  // 科目名
  TFlagsAJ flags{};            // FlgA..FlgJ
  TFlag FlgK, FlgL, FlgAN;
  TFlag A00;
  TFlag FlgA() const { return flags[0]; }
  TFlag FlgB() const { return flags[1]; }
  TFlag FlgD() const { return flags[3]; }
  TFlag FlgG() const { return flags[6]; }
  TFlag FlgH() const { return flags[7]; }
};

// A row of `kamoku2`.
struct TKamoku2Row {
  std::optional<int> SNo;
  platform::Cp932String name;
  TFlagsAJ flags{};
  platform::Cp932String code;
};

// A row of `hojokamoku`.
struct THojokamokuRow {
  platform::Cp932String kamoku_CD;
  platform::Cp932String hojo_CD;
  platform::Cp932String name;  // 補助科目名
};

// The longest names the tables hold, in CP932 bytes.
inline constexpr std::size_t kAccountNameBytes = 40;
inline constexpr std::size_t kSubAccountNameBytes = 20;
inline constexpr std::size_t kAccountCodeLength = 5;
inline constexpr std::size_t kSubAccountCodeLength = 3;
// Sub-account codes from this one up carry the master's name everywhere.
inline constexpr char kMasterNamedSubCodeFrom[] = "900";

// The template chart folders "Data1" to "Data5" under `base` (a folder with
// a final '/'): the folder of template `number`, with a final '/'; empty for
// a number outside 1 to 5.
std::string TemplateChartFolder(const std::string& base, int number);
inline constexpr int kTemplateChartCount = 5;

}  // namespace app
