#include "app/journal/entry/voucher_save_check.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "app/core/amount_text.h"
#include "app/core/text_helpers.h"

namespace app {

namespace save_check_parts {

Cp932String CheckText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

Cp932String CheckCat(std::initializer_list<Cp932String> parts) {
  std::string bytes;
  for (const Cp932String& part : parts) bytes += part.bytes();
  return Cp932String(bytes);
}

bool CheckHasText(const Cp932String& text) { return !TrimSpaces(text).empty(); }

}  // namespace save_check_parts

using namespace save_check_parts;

std::optional<Cp932String> UnreadableAmountMessage(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                                   const std::string& refused) {
  for (int i = 0; i < kVoucherLineCount; ++i) {
    for (auto [column, text] : {std::pair("借方金額", &lines[i].Lkingaku), std::pair("貸方金額", &lines[i].Rkingaku)}) {
      const TAmountFault fault = ReadAmount(*text).Fault;
      if (fault == TAmountFault::None) continue;
      const std::string where = "番号【" + std::to_string(i + 1) + "】の" + column + "「";
      const std::string why = fault == TAmountFault::TooLarge ? "」は大きすぎますので、" : "」は金額として読めませんので、";
      return CheckCat({CheckText(where), *text, CheckText(why + refused)});
    }
  }
  return std::nullopt;
}

std::optional<long long> WholeNumberText(const Cp932String& text) {
  const std::string bytes = TrimSpaces(text).bytes();
  if (bytes.empty() || bytes.size() > 15) return std::nullopt;
  if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoll(bytes);
}

std::optional<platform::TDateTime> VoucherDate(const TSaveCheckInput& input, TSaveStop& stop) {
  for (const Cp932String* field : {&input.YearText, &input.MonthText, &input.DayText}) {
    if (!WholeNumberText(*field) || *WholeNumberText(*field) > 9999) {
      stop = {CheckCat({CheckText("[エラー] 年月日の「"), *field,
                        CheckText("」は数値として読めません。半角の数字で入力し直してください。")}),
              TSaveMessageKind::Plain};
      return std::nullopt;
    }
  }
  const int year = static_cast<int>(*WholeNumberText(input.YearText));
  const int month = static_cast<int>(*WholeNumberText(input.MonthText));
  const int day = static_cast<int>(*WholeNumberText(input.DayText));
  platform::TDateTime date = 0;
  if (!platform::TryEncodeDate(year, month, day, date)) {
    stop = {CheckText("[エラー] " + std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) +
                      "日という日付はありません。年月日を確かめてください。"),
            TSaveMessageKind::Plain};
    return std::nullopt;
  }
  return date;
}

std::optional<TSaveStop> CheckVoucherForSave(const TSaveCheckInput& input,
                                             std::array<TDenpyou3, kVoucherLineCount>& lines,
                                             const TVoucherAccountLookup& accounts, platform::TDateTime& date) {
  TSaveStop stop;
  const std::optional<platform::TDateTime> encoded = VoucherDate(input, stop);
  if (!encoded) return stop;
  date = *encoded;
  if (date < input.FiscalStart)
    return TSaveStop{CheckText("会計期首よりも古い年月日になっていますので、訂正してください。")};
  if (std::optional<Cp932String> amount = UnreadableAmountMessage(lines, "伝票登録は出来ません。"))
    return TSaveStop{*amount, TSaveMessageKind::ErrorBox};

  // Step 2: sub-accounts of accounts that keep none are dropped on the
  // lines; an account that keeps them without one is noted (the last wins).
  Cp932String missing_sub;
  for (TDenpyou3& line : lines) {
    for (auto [code, sub, sub_name] : {std::tuple(&line.Lcode, &line.LHcode, &line.LHkamoku),
                                       std::tuple(&line.Rcode, &line.RHcode, &line.RHkamoku)}) {
      if (!CheckHasText(*code)) continue;
      const std::optional<TVoucherAccount> account = accounts ? accounts(TrimSpaces(*code)) : std::nullopt;
      if (!account) continue;
      if (!account->KeepsSubAccounts) {
        *sub = Cp932String();
        *sub_name = Cp932String();
      } else if (!CheckHasText(*sub)) {
        missing_sub = TrimSpaces(*code);
      }
    }
  }
  if (!missing_sub.empty())
    return TSaveStop{CheckCat({CheckText("【"), missing_sub, CheckText("】に補助科目がありませんので登録できません。")})};

  // Step 4: a code goes with an amount (0 is an amount) and an amount with a code.
  for (const TDenpyou3& line : lines) {
    if (CheckHasText(line.Lcode) != AmountValue(line.Lkingaku).has_value() ||
        CheckHasText(line.Rcode) != AmountValue(line.Rkingaku).has_value())
      return TSaveStop{CheckText("伝票が不備ですから登録できません。"), TSaveMessageKind::ErrorBox};
  }

  if (input.VoucherDept == 0) {
    // An account no longer in the chart cannot be apportioned: the split
    // over the departments needs its percentages.
    auto apportionable = [&accounts](const Cp932String& code) {
      const std::optional<TVoucherAccount> account = accounts ? accounts(TrimSpaces(code)) : std::nullopt;
      return account && account->Apportionable;
    };
    for (int i = 0; i < kVoucherLineCount; ++i) {
      const TDenpyou3& line = lines[i];
      if (CheckHasText(line.Lcode) && CheckHasText(line.Rcode) && !apportionable(line.Lcode) && !apportionable(line.Rcode))
        return TSaveStop{CheckText("番号【" + std::to_string(i + 1) +
                              "】の仕訳は、按分科目ではありませんので、伝票登録は出来ません。")};
    }
    for (int i = 0; i < kVoucherLineCount; ++i) {
      const TDenpyou3& line = lines[i];
      if (AmountValue(line.Lkingaku) != AmountValue(line.Rkingaku))
        return TSaveStop{CheckText("番号【" + std::to_string(i + 1) +
                              "】の仕訳は複合仕訳になっていますので、伝票登録は出来ません。")};
    }
  }

  Yen debits = 0, credits = 0;
  for (const TDenpyou3& line : lines) {
    debits += AmountValue(line.Lkingaku).value_or(0);
    credits += AmountValue(line.Rkingaku).value_or(0);
  }
  if (debits != credits) return TSaveStop{CheckText("伝票が不備ですから登録できません。"), TSaveMessageKind::ErrorBox};
  return std::nullopt;
}

}  // namespace app
