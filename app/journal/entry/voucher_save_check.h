#pragma once
// The checks the voucher screen runs over its 20 lines before it writes them,
// in the order the user meets their messages: the date, the amounts as typed
// (an amount that does not read is refused with its line and column, never
// written as none), the sub-accounts, codes with amounts, department 0's
// single apportionable entries, then the balance. The first rule broken stops
// the write with its message; the clearing of sub-account codes of accounts
// that keep none stays on the lines even then.

#include <array>
#include <optional>
#include <string>

#include "app/core/text_helpers.h"
#include "app/journal/entry/entry_screen_state.h"
#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// How a stop is told: a plain message, or an error box with OK.
enum class TSaveMessageKind { Plain, ErrorBox };

struct TSaveStop {
  Cp932String Message;
  TSaveMessageKind Kind = TSaveMessageKind::Plain;
};

struct TSaveCheckInput {
  Cp932String YearText, MonthText, DayText;
  platform::TDateTime FiscalStart = 0;
  int VoucherDept = 0;
};

// The first amount of `lines` that does not read as one (ReadAmount), as the
// message naming its line and column, ending "…ので、" and `refused` (UTF-8,
// "伝票登録は出来ません。"); nothing when every amount reads. What does not
// read is refused, never written as no amount.
std::optional<Cp932String> UnreadableAmountMessage(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                                   const std::string& refused);
// The message when the debit or the credit amounts of the lines add up to
// more than an amount holds (each line may hold it alone); nothing when both
// sums fit. `refused` ends the message.
std::optional<Cp932String> TooLargeTotalMessage(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                                const std::string& refused);


// The date of the three fields, or the stop its conversion gives ("[エラー] "
// and the conversion's message: the fields are no whole numbers or no date).
std::optional<platform::TDateTime> VoucherDate(const TSaveCheckInput& input, TSaveStop& stop);

// Steps 1 to 6 of the write over `lines` (which it changes as step 2 does);
// `accounts` looks a code up in the data folder's chart. Nothing when the
// voucher may be written; `date` then holds its date.
std::optional<TSaveStop> CheckVoucherForSave(const TSaveCheckInput& input,
                                             std::array<TDenpyou3, kVoucherLineCount>& lines,
                                             const TVoucherAccountLookup& accounts, platform::TDateTime& date);

}  // namespace app
