/*
 * Turns the voucher screen's typed fields into either a stop message or permission to write.
 * CheckVoucherForSave runs the steps in a fixed order and returns at the first stop; the message
 * functions above it each scan the grid and can also be called alone. The lines pass through two
 * forms: the raw TDenpyou3 texts, where sub-accounts may be cleared, and then the VoucherLine
 * copies that TJournalRules checks. Those copies are taken after the clearing, so the rules judge
 * the cleaned lines. Messages are composed in UTF-8 and handed out as Cp932String.
 */
#include "app/journal/entry/voucher_save_check.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "app/core/amount_sum.h"
#include "app/core/amount_text.h"
#include "app/core/text_helpers.h"
#include "app/core/typed_number.h"
#include "app/journal/entry/journal_rules.h"

namespace app {

namespace save_check_parts {

Cp932String CheckText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// Joins the raw bytes, so a text the user typed goes into a message exactly as held, without a
// trip through UTF-8. Each part must already be CP932.
Cp932String CheckCat(std::initializer_list<Cp932String> parts) {
  std::string bytes;
  for (const Cp932String& part : parts) bytes += part.bytes();
  return Cp932String(bytes);
}

bool CheckHasText(const Cp932String& text) { return !TrimSpaces(text).empty(); }

constexpr char kIncomplete[] = "伝票が不備ですから登録できません。";

// The lines as the rules see them: every line with a code or an amount, by
// its place on the grid. A line with only a description is not stored and
// breaks nothing.
std::vector<VoucherLine> CheckedLines(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                      platform::TDateTime date, int dept) {
  std::vector<VoucherLine> checked;
  for (int i = 0; i < kVoucherLineCount; ++i) {
    const TDenpyou3& line = lines[i];
    VoucherLine v;
    v.Sub_No = i + 1;
    v.hizuke = date;
    v.FlgT = dept;
    v.Lcode = TrimSpaces(line.Lcode);
    v.Rcode = TrimSpaces(line.Rcode);
    v.LHcode = TrimSpaces(line.LHcode);
    v.RHcode = TrimSpaces(line.RHcode);
    v.Lkingaku = AmountValue(line.Lkingaku);
    v.Rkingaku = AmountValue(line.Rkingaku);
    if (v.Lcode.empty() && v.Rcode.empty() && !v.HasAmount()) continue;
    checked.push_back(std::move(v));
  }
  return checked;
}

// "伝票が不備ですから登録できません。" and under it each broken rule with
// its line, side and cause ("番号【1】の借方科目「99999」：科目にないコードです。");
// a fault of the whole voucher (its balance) by its cause alone.
TSaveStop BreachStop(const std::vector<TJournalBreach>& breaches, const std::vector<VoucherLine>& checked) {
  // Index counts within `checked`, not within the grid, so `checked` must be the same vector the
  // breaches were found in. It must be valid for a whole-voucher breach too, since the line is
  // fetched before Column is looked at.
  std::string text = kIncomplete;
  for (const TJournalBreach& breach : breaches) {
    const VoucherLine& line = checked[breach.Index];
    text += "\n";
    if (breach.Column > 1) {
      const std::string value = JournalFieldText(line, breach.Column);
      // Column counts from 1 and the names array from 0, hence the minus one. An empty field is
      // named without the 「」 quotes.
      text += "番号【" + std::to_string(line.Sub_No) + "】の" +
              kJournalFieldNames[static_cast<std::size_t>(breach.Column - 1)] +
              (value.empty() ? std::string() : "「" + value + "」") + "：";
    }
    text += breach.Why;
  }
  return TSaveStop{CheckText(text), TSaveMessageKind::ErrorBox};
}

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

std::optional<Cp932String> TooLargeTotalMessage(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                                const std::string& refused) {
  std::vector<Yen> debits, credits;
  for (const TDenpyou3& line : lines) {
    // A line without an amount adds 0, so both vectors hold one entry per grid line.
    debits.push_back(AmountValue(line.Lkingaku).value_or(0));
    credits.push_back(AmountValue(line.Rkingaku).value_or(0));
  }
  for (auto [side, amounts] : {std::pair("借方", &debits), std::pair("貸方", &credits)}) {
    // SumOfAmounts gives no value when the total does not fit. The debit side is tested first, so
    // it is the one named when both are too large.
    if (!SumOfAmounts(*amounts))
      return CheckText(std::string(side) + "の合計が扱える金額（" + AmountShownText(kLargestAmount).bytes() +
                       "円）を超えますので、" + refused);
  }
  return std::nullopt;
}

std::optional<Cp932String> UnknownTaxClassMessage(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                                  const std::set<int>& classes, const std::string& refused) {
  constexpr long long kLargestClass = 99;  // two digits
  for (int i = 0; i < kVoucherLineCount; ++i) {
    for (auto [column, text] : {std::pair("借方税区分", &lines[i].LflgS), std::pair("貸方税区分", &lines[i].RflgS)}) {
      const Cp932String typed = TrimSpaces(*text);
      if (typed.empty()) continue;
      const std::optional<long long> id = WholeNumberText(typed);
      // The range is tested before the cast to int; otherwise a long number such as 4294967297
      // could narrow to 1 and pass as class 1. A number within the range must still be in
      // `classes`.
      if (id && *id >= 0 && *id <= kLargestClass && classes.count(static_cast<int>(*id)) > 0) continue;
      return CheckCat({CheckText("番号【" + std::to_string(i + 1) + "】の" + column + "「"), typed,
                       CheckText("」は税区分にありませんので、" + refused)});
    }
  }
  return std::nullopt;
}

// Works in two stages: each field must read as a number, then the three together must form a date.
// For 2024, 2 and 30 the first stage passes and the second stops with 2024年2月30日 in the message.
// `stop` is written only when nothing is returned.
std::optional<platform::TDateTime> VoucherDate(const TSaveCheckInput& input, TSaveStop& stop) {
  for (auto [name, field] : {std::pair("年", &input.YearText), std::pair("月", &input.MonthText),
                              std::pair("日", &input.DayText)}) {
    // The upper bound keeps the casts to int below in range. A month such as 13 passes here and is
    // left to TryEncodeDate.
    if (!WholeNumberText(*field) || *WholeNumberText(*field) > 9999) {
      stop = {CheckCat({CheckText(std::string("[エラー] ") + name + "の「"), *field,
                        CheckText("」は数字として読めませんので、訂正してください。")}),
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
                      "日という日付はありませんので、訂正してください。"),
            TSaveMessageKind::Plain};
    return std::nullopt;
  }
  return date;
}

// `date` is set as soon as the three fields encode, so it can hold a value even when a later step
// stops the voucher; the return value alone tells whether writing may go on. An empty `accounts`
// is allowed and makes each code count as not found.
std::optional<TSaveStop> CheckVoucherForSave(const TSaveCheckInput& input,
                                             std::array<TDenpyou3, kVoucherLineCount>& lines,
                                             const TVoucherAccountLookup& accounts, platform::TDateTime& date) {
  TSaveStop stop;
  const std::optional<platform::TDateTime> encoded = VoucherDate(input, stop);
  if (!encoded) return stop;
  date = *encoded;
  // The first day of the fiscal year itself is accepted.
  if (date < input.FiscalStart)
    return TSaveStop{CheckText("会計期首よりも古い年月日になっていますので、訂正してください。")};
  // This comes before the steps that use AmountValue, which tells them just a value or none and
  // not why an amount is missing.
  if (std::optional<Cp932String> amount = UnreadableAmountMessage(lines, "伝票登録は出来ません。"))
    return TSaveStop{*amount, TSaveMessageKind::ErrorBox};
  if (std::optional<Cp932String> total = TooLargeTotalMessage(lines, "伝票登録は出来ません。"))
    return TSaveStop{*total, TSaveMessageKind::ErrorBox};
  if (std::optional<Cp932String> tax = UnknownTaxClassMessage(lines, input.TaxClasses, "伝票登録は出来ません。"))
    return TSaveStop{*tax, TSaveMessageKind::ErrorBox};

  // Step 2: sub-accounts of accounts that keep none are dropped on the
  // lines; an account that keeps them without one is noted (the last wins).
  Cp932String missing_sub;
  for (TDenpyou3& line : lines) {
    // The tuples hold pointers into the line, so clearing *sub and *sub_name changes the caller's
    // grid and not a copy.
    for (auto [code, sub, sub_name] : {std::tuple(&line.Lcode, &line.LHcode, &line.LHkamoku),
                                       std::tuple(&line.Rcode, &line.RHcode, &line.RHkamoku)}) {
      if (!CheckHasText(*code)) continue;
      const std::optional<TVoucherAccount> account = accounts ? accounts(TrimSpaces(*code)) : std::nullopt;
      // A code that is not found is passed over here and keeps its sub-account.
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

  // The books' rules over what would be stored, as the imports check them:
  // they also catch a code the chart lacks and a sub-account the account
  // does not keep, which the steps of the write pass over.
  const std::vector<VoucherLine> checked = CheckedLines(lines, date, input.VoucherDept);
  const std::vector<TJournalBreach> breaches = TJournalRules(accounts, input.FiscalStart).Check(checked);

  // Step 4: a code goes with an amount (0 is an amount) and an amount with a code.
  for (const TDenpyou3& line : lines) {
    // Each side is compared as code present against amount present. A code with an empty amount
    // gives true against false and stops; a side with neither gives false on both and passes.
    if (CheckHasText(line.Lcode) != AmountValue(line.Lkingaku).has_value() ||
        CheckHasText(line.Rcode) != AmountValue(line.Rkingaku).has_value())
      return BreachStop(breaches, checked);
  }

  // Department 0 needs two passes over the grid, so a line with no apportionable account is told
  // before a compound entry, even when the compound entry stands higher up.
  if (input.VoucherDept == 0) {
    // An account no longer in the chart cannot be apportioned: the split
    // over the departments needs its percentages.
    auto apportionable = [&accounts](const Cp932String& code) {
      const std::optional<TVoucherAccount> account = accounts ? accounts(TrimSpaces(code)) : std::nullopt;
      return account && account->Apportionable;
    };
    for (int i = 0; i < kVoucherLineCount; ++i) {
      const TDenpyou3& line = lines[i];
      // One apportionable side is enough. A line with a code on one side only is not judged here
      // but by the next loop.
      if (CheckHasText(line.Lcode) && CheckHasText(line.Rcode) && !apportionable(line.Lcode) && !apportionable(line.Rcode))
        return TSaveStop{CheckText("番号【" + std::to_string(i + 1) +
                              "】の仕訳は、按分科目ではありませんので、伝票登録は出来ません。")};
    }
    for (int i = 0; i < kVoucherLineCount; ++i) {
      const TDenpyou3& line = lines[i];
      // Optionals are compared, so a blank line passes as none against none, while a debit of 1000
      // with no credit is unequal and counts as compound.
      if (AmountValue(line.Lkingaku) != AmountValue(line.Rkingaku))
        return TSaveStop{CheckText("番号【" + std::to_string(i + 1) +
                              "】の仕訳は複合仕訳になっていますので、伝票登録は出来ません。")};
    }
  }

  // Step 6, the balance, and whatever else breaks the rules.
  if (!breaches.empty()) return BreachStop(breaches, checked);
  return std::nullopt;
}

}  // namespace app
