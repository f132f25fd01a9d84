/*
 * Builds the CP932 text about amounts that found no fund line: a heading, a line for each listed
 * amount, a count of the rest and a closing request to check the settings.
 */
#include "app/totals/unrouted_message.h"

#include <algorithm>
#include <string>

#include "app/core/amount_text.h"

namespace app {

platform::Cp932String UnroutedLine(const TUnroutedAmount& amount) {
  const std::string text = "伝票 " + std::to_string(amount.SNo) + "-" + std::to_string(amount.Sub_No) + " " +
                           (amount.credit ? "貸方 " : "借方 ");
  // Only the fixed words are converted from UTF-8; the account's bytes are joined as they stand.
  // The scaled amount is divided down to yen.
  return platform::Cp932String(platform::Cp932String::FromUtf8(text).bytes() + amount.account + " " +
                               AmountShownText(amount.amount / platform::kCurrencyScale).bytes() +
                               platform::Cp932String::FromUtf8("円").bytes());
}

std::optional<platform::Cp932String> UnroutedMessage(const std::vector<TUnroutedAmount>& unrouted,
                                                     std::size_t most_listed) {
  if (unrouted.empty()) return std::nullopt;
  std::string text =
      platform::Cp932String::FromUtf8("資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n")
          .bytes();
  // With 12 amounts and a limit of 10, ten lines are followed by "ほか 2 件". The default limit lists
  // them all, and the count line is left out.
  const std::size_t listed = std::min(unrouted.size(), most_listed);
  for (std::size_t i = 0; i < listed; ++i) text += UnroutedLine(unrouted[i]).bytes() + "\n";
  if (listed < unrouted.size())
    text += platform::Cp932String::FromUtf8("ほか " + std::to_string(unrouted.size() - listed) +
                                            " 件（資金収支元帳の印刷にすべて載ります。）\n")
                .bytes();
  text += platform::Cp932String::FromUtf8("資金収支科目の設定を確かめてください。").bytes();
  return platform::Cp932String(text);
}

}  // namespace app
