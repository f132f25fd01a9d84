#pragma once
// The checks the voucher screen runs over its 20 lines before it writes them,
// in the order the user meets their messages: the date, the amounts and tax
// classes as typed (a value that does not read is refused with its line and
// column, never written as none), the sub-accounts, codes with amounts,
// department 0's single apportionable entries, then the balance and every
// other rule the imports keep (TJournalRules), whatever way a field was left.
// The first rule broken stops the write with its message; a refusal of the
// books' rules names each line, side and cause under its first line. The
// clearing of sub-account codes of accounts that keep none stays on the lines
// even then.

#include <array>
#include <optional>
#include <set>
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
  // The tax classes a line may carry: those of the tax-class table and
  // those the tax method names.
  std::set<int> TaxClasses;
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
// The first tax class of `lines` that is not a whole number among `classes`,
// as the message naming its line and column; nothing when every class is
// known or empty. `refused` ends the message.
std::optional<Cp932String> UnknownTaxClassMessage(const std::array<TDenpyou3, kVoucherLineCount>& lines,
                                                  const std::set<int>& classes, const std::string& refused);


// The date of the three fields, or the stop its conversion gives ("[エラー] "
// and the conversion's message: the fields are no whole numbers or no date).
std::optional<platform::TDateTime> VoucherDate(const TSaveCheckInput& input, TSaveStop& stop);

// Steps 1 to 6 of the write over `lines` (which it changes as step 2 does),
// then the books' rules over the lines it would store; `accounts` looks a
// code up in the data folder's chart (with the account's sub-accounts, so
// that a code the account does not keep is refused). Nothing when the
// voucher may be written; `date` then holds its date.
std::optional<TSaveStop> CheckVoucherForSave(const TSaveCheckInput& input,
                                             std::array<TDenpyou3, kVoucherLineCount>& lines,
                                             const TVoucherAccountLookup& accounts, platform::TDateTime& date);

}  // namespace app
