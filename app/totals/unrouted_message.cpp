#include "app/totals/unrouted_message.h"

#include <string>

#include "app/core/amount_text.h"

namespace app {

platform::Cp932String UnroutedLine(const TUnroutedAmount& amount) {
  const std::string text = "伝票 " + std::to_string(amount.SNo) + "-" + std::to_string(amount.Sub_No) + " " +
                           (amount.credit ? "貸方 " : "借方 ");
  return platform::Cp932String(platform::Cp932String::FromUtf8(text).bytes() + amount.account + " " +
                               AmountShownText(amount.amount / platform::kCurrencyScale).bytes() +
                               platform::Cp932String::FromUtf8("円").bytes());
}

std::optional<platform::Cp932String> UnroutedMessage(const std::vector<TUnroutedAmount>& unrouted) {
  if (unrouted.empty()) return std::nullopt;
  std::string text =
      platform::Cp932String::FromUtf8("資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n")
          .bytes();
  for (const TUnroutedAmount& amount : unrouted) text += UnroutedLine(amount).bytes() + "\n";
  text += platform::Cp932String::FromUtf8("資金収支科目の設定を確かめてください。").bytes();
  return platform::Cp932String(text);
}

}  // namespace app
