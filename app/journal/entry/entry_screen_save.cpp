// The voucher screen's write: the checks over the 20 lines, then the old
// lines of the voucher replaced by its new ones in one transaction of the
// data folder's database, the voucher list read again and the next voucher
// (or the written one) shown.

#include <algorithm>
#include <exception>

#include "app/core/amount_text.h"
#include "app/core/failure_message.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/entry_screen_model.h"
#include "app/journal/entry/entry_sql.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/program/program.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace app {

namespace entry_save_parts {


Cp932String SaveText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

void SaveShowStop(const TSaveStop& stop) {
  if (stop.Kind == TSaveMessageKind::ErrorBox)
    platform::MessageDlg(stop.Message, platform::TMsgDlgType::mtError, platform::mbOK);
  else
    platform::ShowMessage(stop.Message);
}

void SaveSetText(platform::TField& field, const Cp932String& text, std::size_t max_bytes = 0) {
  const Cp932String trimmed = TrimSpaces(text, "R");
  if (trimmed.empty()) {
    field.Clear();
    return;
  }
  field.SetAsString(max_bytes ? Cp932String(platform::Cp932Cut(trimmed.bytes(), max_bytes)) : trimmed);
}

void SaveSetWhole(platform::TField& field, const Cp932String& text) {
  if (auto value = WholeNumberText(text))
    field.SetAsInteger(static_cast<int>(*value));
  else
    field.Clear();
}

bool SaveHasAmount(const TDenpyou3& line) {
  return !TrimSpaces(line.Lkingaku).empty() || !TrimSpaces(line.Rkingaku).empty();
}

// Whether any line of the journal holds voucher number `number`.
bool SaveNumberTaken(kura::TKuraQuery& taken_query, int number) {
  taken_query.Close();
  taken_query.ParamByName("SNo").SetAsInteger(number);
  taken_query.Open();
  const bool taken = !taken_query.Eof();
  taken_query.Close();
  return taken;
}

}  // namespace entry_save_parts

using namespace entry_save_parts;

void EntryScreenModel::RefreshVoucherListAfterWrite(bool lines_left) {
  const int written = CurrentVoucherNo();
  const int last = voucher_list_.empty() ? 0 : voucher_list_.back();
  voucher_list_query_.Close();
  voucher_list_query_.SetSQL(list_by_dept_ ? entry_sql::kDeptVouchersAbove : entry_sql::kVouchersAbove);
  voucher_list_query_.ParamByName("SNo").SetAsInteger(last);
  if (list_by_dept_) voucher_list_query_.ParamByName("FlgT").SetAsInteger(state_.VoucherDept);
  voucher_list_query_.Open();
  for (voucher_list_query_.First(); !voucher_list_query_.Eof(); voucher_list_query_.Next()) {
    const int number = voucher_list_query_.FieldByName("SNo")->AsInteger();
    if (voucher_list_.empty() || voucher_list_.back() != number) voucher_list_.push_back(number);
  }
  voucher_list_query_.Close();
  auto at = std::lower_bound(voucher_list_.begin(), voucher_list_.end(), written);
  const bool listed = at != voucher_list_.end() && *at == written;
  if (lines_left && !listed) voucher_list_.insert(at, written);
  if (!lines_left && listed) voucher_list_.erase(at);
  cursor_ = -1;
  LocateVoucher(written);
  if (cursor_ < 0) MoveToLast();
  list_fresh_ = true;
}

void EntryScreenModel::BitBtn6Click() {
  focus_ = TEntryFocus::Day;
  try {
    SaveVoucher();
  } catch (const std::exception& error) {
    // "[エラー] " then what happened in the user's words, never the
    // exception's own text, which goes behind 詳細.
    const TFailureMessage failure = DescribeFailure(error);
    platform::MessageRequest request;
    request.Text = Cp932String(SaveText("[エラー] ").bytes() + FailureText({}, failure).bytes());
    request.Details = FailureDetails(failure);
    platform::ShowMessageBox(request);
  }
  Changed();
}

bool EntryScreenModel::ConfirmUnsaved() {
  if (EntryMode() != 1 || DebitTotal() <= 0) return false;
  return platform::MessageDlg(SaveText("入力されたデータはまだ保存されていませんので、保存します。"),
                              platform::TMsgDlgType::mtWarning, platform::mbYesNo) == platform::mrYes;
}

bool EntryScreenModel::SaveVoucher() {
  // The data folder's chart with each account's sub-accounts and its tax
  // classes, as every other writer checks its lines.
  const TJournalRules rules = TJournalRules::Of("AAA");
  const TSaveCheckInput input{year_text_, month_text_, day_text_, program_.Settings().FiscalStart,
                              state_.VoucherDept, rules.TaxClasses().value_or(std::set<int>())};
  platform::TDateTime date = 0;
  const std::optional<TSaveStop> stop = CheckVoucherForSave(input, state_.VoucherBuffer, rules.Accounts(), date);
  for (int i = 0; i < kVoucherLineCount; ++i) {
    TDenpyou3& line = state_.VoucherBuffer[i];
    line.SNo = CurrentVoucherNo();
    line.Sub_No = i + 1;
    line.flgT = state_.VoucherDeptText;
    line.flgU = adjustment_checked_ ? 1 : 0;
    line.flgV = unsettled_checked_ ? 1 : 0;
  }
  RefillWorkTable();
  if (stop) {
    SaveShowStop(*stop);
    Changed();
    return false;
  }
  int year = 0, month = 0, day = 0;
  platform::TryDecodeDate(date, year, month, day);
  state_.VoucherYear = static_cast<unsigned short>(year);
  state_.VoucherMonth = static_cast<unsigned short>(month);
  state_.VoucherDay = static_cast<unsigned short>(day);
  for (TDenpyou3& line : state_.VoucherBuffer) line.hizuke = date;

  const bool written = WriteVoucher(date);
  try {
    if (written) {
      bool lines_left = false;
      for (const TDenpyou3& line : state_.VoucherBuffer) lines_left = lines_left || SaveHasAmount(line);
      RefreshVoucherListAfterWrite(lines_left);
    } else {
      ReadVoucherList();
    }
    written_visible_ = written;
  } catch (const std::exception& error) {
    list_fresh_ = false;
    voucher_list_query_.Close();
    std::string text = "書込み時のエラーD　　ヴェルミドにご連絡ください。";
    // The voucher is in the journal: nobody should type it again.
    if (written) text += "\n伝票番号【" + std::to_string(CurrentVoucherNo()) + "】は書き込まれています。";
    ShowFailure(error, SaveText(text), platform::TMsgDlgType::mtInformation);
  }
  if (!written) {
    // What was typed stays on screen to be written again.
    Changed();
    return false;
  }
  LoadVoucher();
  return true;
}

int EntryScreenModel::FreeVoucherNumber(int shown) {
  const bool by_dept = HeadPM1() == 1;
  last_query_.Close();
  last_query_.SetSQL(by_dept ? entry_sql::kDeptLastVoucher : entry_sql::kLastVoucher);
  if (by_dept) last_query_.ParamByName("FlgT").SetAsInteger(state_.VoucherDept);
  last_query_.Open();
  platform::TField& last = *last_query_.FieldByName("LastNo");
  const bool any = !last_query_.Eof() && !last.IsNull();
  const int highest = any ? last.AsInteger() : 0;
  last_query_.Close();
  TVoucherNumber next = any ? NextVoucherNo(state_.VoucherDept, HeadPM1(), highest) : TVoucherNumber{shown, {}};
  for (int tries = 0; tries < kNumberTries; ++tries) {
    if (!next.Ok()) {
      platform::MessageDlg(next.Error, platform::TMsgDlgType::mtWarning, platform::mbOK);
      return 0;
    }
    if (!SaveNumberTaken(taken_query_, next.Number)) return next.Number;
    next = NextVoucherNo(state_.VoucherDept, HeadPM1(), next.Number);
  }
  platform::MessageDlg(SaveText("空いている伝票番号が見つかりませんので、書き込めません。"),
                       platform::TMsgDlgType::mtWarning, platform::mbOK);
  return 0;
}

void EntryScreenModel::InsertLine(const TDenpyou3& line, platform::TDateTime date) {
  insert_table_.Append();
  auto f = [this](const char* name) -> platform::TField& { return *insert_table_.FieldByName(name); };
  f("SNo").SetAsInteger(CurrentVoucherNo());
  f("Sub_No").SetAsInteger(line.Sub_No);
  f("hizuke").SetAsDateTime(date);
  SaveSetText(f("Lcode"), line.Lcode);
  SaveSetText(f("Rcode"), line.Rcode);
  SaveSetText(f("LHcode"), line.LHcode);
  SaveSetText(f("RHcode"), line.RHcode);
  for (auto [name, text] : {std::pair("Lkingaku", &line.Lkingaku), std::pair("Rkingaku", &line.Rkingaku)}) {
    // The checks have refused every text that does not read as an amount.
    if (auto amount = AmountValue(*text))
      f(name).SetAsFloat(static_cast<double>(*amount));
    else
      f(name).Clear();
  }
  SaveSetText(f("tekiyou1"), line.tekiyou1, kDescriptionBytes);
  SaveSetText(f("tekiyou2"), line.tekiyou2, kDescriptionBytes);
  SaveSetWhole(f("LflgS"), line.LflgS);
  SaveSetWhole(f("RflgS"), line.RflgS);
  f("FlgT").SetAsInteger(state_.VoucherDept);
  if (adjustment_checked_) f("FlgU").SetAsInteger(1); else f("FlgU").Clear();
  if (unsettled_checked_) f("FlgV").SetAsInteger(1); else f("FlgV").Clear();
  f("FlgW").SetAsInteger(line.flgW);
  insert_table_.Post();
}

bool EntryScreenModel::WriteVoucher(platform::TDateTime date) {
  kura::TKuraDatabase& database = *program_.DM().KuraDatabase1;
  const int shown = CurrentVoucherNo();
  // Only a number another writer really took is worth a word: a new voucher
  // follows the department's highest number even when the one shown is free.
  bool shown_taken = false;
  try {
    database.StartTransaction();
    // A new voucher takes its number again inside the transaction, and one
    // that another writer holds is never deleted: the next free one is used.
    if (EntryMode() == 1) {
      shown_taken = SaveNumberTaken(taken_query_, shown);
      const int number = FreeVoucherNumber(shown);
      if (number == 0) {
        database.Rollback();
        return false;
      }
      SetCurrentVoucherNo(number);
    } else {
      delete_query_.Close();
      delete_query_.ParamByName("PM1").SetAsInteger(shown);
      delete_query_.ExecSQL();
    }
    insert_table_.Open();
    for (const TDenpyou3& line : state_.VoucherBuffer)
      if (SaveHasAmount(line)) InsertLine(line, date);
    database.Commit();
    insert_table_.Close();
  } catch (const std::exception& error) {
    try {
      if (insert_table_.State() == platform::dsInsert) insert_table_.Cancel();
      if (database.InTransaction()) database.Rollback();
    } catch (const std::exception&) {
      // The rollback's own failure adds nothing the message below does not say.
    }
    insert_table_.Close();
    voucher_list_query_.Close();
    SetCurrentVoucherNo(shown);
    ShowFailure(DescribeWriteFailure(error, program_.Folders().DataPath),
                SaveText("書込み時のエラーB　　ヴェルミドにご連絡ください。"), platform::TMsgDlgType::mtInformation);
    return false;
  }
  if (shown_taken)
    platform::ShowMessage(SaveText("伝票番号【" + std::to_string(shown) + "】は他で使われましたので、伝票番号【" +
                               std::to_string(CurrentVoucherNo()) + "】で書き込みました。"));
  return true;
}

}  // namespace app
