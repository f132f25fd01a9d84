// The commands of the voucher screen's header panel that act on one line of
// the 20 or on the whole voucher: copy, delete, single print, line insert,
// line delete and revert.

#include <algorithm>
#include <exception>

#include "app/core/failure_message.h"
#include "app/journal/entry/entry_screen_model.h"
#include "app/journal/entry/entry_sql.h"
#include "app/program/program.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

Cp932String CommandText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// Anything typed on a line: a line holding only a description or an amount
// is still a line the user wrote.
bool LineHoldsAnything(const TDenpyou3& line) {
  for (const Cp932String* text : {&line.Lcode, &line.Rcode, &line.LHcode, &line.RHcode, &line.Lkingaku,
                                  &line.Rkingaku, &line.tekiyou1, &line.tekiyou2})
    if (!text->empty()) return true;
  return false;
}

// A blank line keeps the date and department every blank line of the
// voucher carries.
TDenpyou3 BlankLike(const TDenpyou3& model) {
  TDenpyou3 blank;
  blank.hizuke = model.hizuke;
  blank.Bumonmei = model.Bumonmei;
  blank.flgT = model.flgT;
  return blank;
}

}  // namespace

void EntryScreenModel::BitBtn_cpyClick() {
  if (platform::MessageDlg(CommandText("この伝票を新規データとして複写します。"), platform::TMsgDlgType::mtInformation,
                           platform::mbYesNo) != platform::mrYes)
    return;
  ReadVoucherList();
  MoveToLast();
  const TVoucherNumber next = NextVoucherNo(state_.VoucherDept, HeadPM1(), CursorVoucher());
  if (!next.Ok()) {
    platform::MessageDlg(next.Error, platform::TMsgDlgType::mtWarning, platform::mbOK);
    Changed();
    return;
  }
  SetCurrentVoucherNo(next.Number);
  for (TDenpyou3& line : state_.VoucherBuffer) line.SNo = next.Number;
  SetEntryMode(1);
  RefillWorkTable();
  Changed();
}

void EntryScreenModel::BitBtn7Click() {
  if (platform::MessageDlg(CommandText("画面の仕訳を削除します。\n削除してもよろしいですか。"),
                           platform::TMsgDlgType::mtWarning, platform::mbYesNo) != platform::mrYes)
    return;
  const int remembered = cursor_;
  try {
    delete_query_.Close();
    delete_query_.ParamByName("PM1").SetAsInteger(CurrentVoucherNo());
    delete_query_.ExecSQL();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    Changed();
    return;
  }
  ReadVoucherList();
  // The deleted voucher's place now holds the one after it; past the end,
  // the last voucher.
  if (voucher_list_.empty()) {
    SetEntryMode(1);
  } else {
    cursor_ = std::clamp(remembered, 0, static_cast<int>(voucher_list_.size()) - 1);
  }
  LoadVoucher();
}

void EntryScreenModel::Button6Click() { ShowPrintDialog("TInput3PForm", true); }

void EntryScreenModel::ShowPrintDialog(const char* screen, bool single) {
  program_.ChooseDepartment(state_.VoucherDept, state_.VoucherDeptName);
  ReloadSubAccountNames();
  state_.SingleVoucherMode = single;
  state_.SingleVoucherNo = single ? CurrentVoucherNo() : 0;
  try {
    platform::ShowModalScreen(screen, nullptr);
  } catch (...) {
    state_.SingleVoucherMode = false;
    throw;
  }
  state_.SingleVoucherMode = false;
  // The print may have chosen another department and loaded its chart: the
  // screen's comes back.
  program_.ChooseDepartment(state_.VoucherDept, state_.VoucherDeptName);
  ReloadSubAccountNames();
  CopyDisplayMarks();
  Changed();
}

std::optional<int> EntryScreenModel::BitBtn3Click(int line) {
  auto& lines = state_.VoucherBuffer;
  if (line < 0 || line >= kVoucherLineCount) return std::nullopt;
  // Inserting pushes line 20 off the voucher: refused while it holds
  // anything, so that nothing typed is lost unseen.
  if (line == kVoucherLineCount - 1 || LineHoldsAnything(lines[kVoucherLineCount - 1])) {
    platform::ShowMessage(CommandText("これ以上の挿入は出来ません。"));
    Changed();
    return std::nullopt;
  }
  const TDenpyou3 blank = BlankLike(lines[kVoucherLineCount - 1]);
  std::move_backward(lines.begin() + line, lines.end() - 1, lines.end());
  lines[line] = blank;
  for (int i = 0; i < kVoucherLineCount; ++i) {
    lines[i].SNo = CurrentVoucherNo();
    lines[i].Sub_No = i + 1;
  }
  RefillWorkTable();
  focus_ = TEntryFocus::DebitCode;
  Changed();
  return line + 1;
}

int EntryScreenModel::BitBtn4Click(int line) {
  auto& lines = state_.VoucherBuffer;
  if (line < 0 || line >= kVoucherLineCount) return 0;
  const TDenpyou3 blank = BlankLike(lines[line]);
  std::move(lines.begin() + line + 1, lines.end(), lines.begin() + line);
  lines[kVoucherLineCount - 1] = blank;
  for (int i = 0; i < kVoucherLineCount; ++i) {
    lines[i].SNo = CurrentVoucherNo();
    lines[i].Sub_No = i + 1;
  }
  RefillWorkTable();
  focus_ = TEntryFocus::DebitCode;
  Changed();
  // The cursor stays on the same place, which now holds the next line.
  return line;
}

void EntryScreenModel::BitBtn8Click() {
  if (ConfirmUnsaved()) BitBtn6Click();
  TAccountPick pick = program_.Pick();
  pick.TemplateResult = 0;
  program_.SetPick(pick);
  platform::ShowModalScreen("TShiwakeMem3", nullptr);
  if (EntryMode() == 1 && program_.Pick().TemplateResult == 1) {
    for (int i = 0; i < kVoucherLineCount; ++i) {
      TDenpyou3& line = state_.VoucherBuffer[i];
      line.SNo = CurrentVoucherNo();
      line.Sub_No = i + 1;
      // The template's classes stand as the accounts' proposals as well.
      if (!line.LflgS.empty()) line.LflgF = line.LflgS;
      if (!line.RflgS.empty()) line.RflgF = line.RflgS;
    }
    RefillWorkTable();
    focus_ = TEntryFocus::Day;
  }
  Changed();
}

void EntryScreenModel::BitBtn5Click() {
  SetEntryMode(0);
  LoadVoucher();
}

}  // namespace app
