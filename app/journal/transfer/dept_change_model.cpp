/*
 * Moves voucher lines to another department by rewriting FlgT over a range of SNo. FormShow resets
 * the state and fills the list; Button7Click asks, checks the entries, tries the change on lines
 * in memory, and writes to the table only if the journal rules raise nothing new. A finished
 * change sets changed_, which FormClose turns into mrYes. A list index is one more than the
 * department it stands for, so FlgT is the item minus 1 throughout.
 */
#include "app/journal/transfer/dept_change_model.h"

#include "app/core/text_helpers.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

DeptChangeModel::DeptChangeModel(TProgram& program) : program_(program) {}

bool DeptChangeModel::ShowsOldDept() const { return program_.Settings().HeadPM1 == 0; }

void DeptChangeModel::FormShow() {
  changed_ = false;
  // With kDeptCount + 1 entries the highest accepted code, kDeptCount - 1, lands on the last
  // index. Codes without a BUMON row keep an empty text, so the positions of the others do not
  // shift.
  items_.assign(kDeptCount + 1, Cp932String());
  items_[0] = TransferText("クリックして選択");
  items_[1] = TransferText("自動按分");
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL("SELECT code, Bumonmei FROM BUMON WHERE code > 0 ORDER BY code");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    // A null code becomes -1 and so falls out at the range check.
    const int code = q.Fields()[0]->IsNull() ? -1 : q.Fields()[0]->AsInteger();
    if (code >= 1 && code < kDeptCount) items_[code + 1] = q.Fields()[1]->AsString();
  }
  q.Close();
}

int DeptChangeModel::Button7Click(int old_item, const Cp932String& from, const Cp932String& to, int new_item) {
  if (platform::MessageDlg(TransferText("伝票の部門を変更します。"), platform::TMsgDlgType::mtConfirmation, platform::mbYesNo) !=
      platform::mrYes)
    return 0;
  const bool one_sequence = ShowsOldDept();
  const auto low = WholeNumberText(TrimSpaces(from));
  const auto high = WholeNumberText(TrimSpaces(to));
  // The optionals are dereferenced only after both are known to hold a value. The INT32_MAX limit
  // keeps the casts to int below from changing the number.
  const bool numbers = low && high && *low >= 0 && *high >= 0 && *low <= INT32_MAX && *high <= INT32_MAX;
  // Item 0 is the prompt and is refused. The old item counts only under one sequence; otherwise it
  // is ignored and may be 0.
  const bool items = new_item >= 1 && new_item <= kDeptCount && (!one_sequence || (old_item >= 1 && old_item <= kDeptCount));
  if (!numbers || !items) {
    platform::ShowMessage(TransferText("設定項目が不備ですので、中断します。"));
    return 0;
  }
  // The range's vouchers as they stand and as the change would leave them:
  // the change may bring no voucher against the books' rules (department
  // 0's, or a voucher split over two departments).
  std::vector<VoucherLine> before =
      ReadJournalLines("AAA", "Select * From denpyou1 where SNo>=:A and SNo<=:B Order By SNo, Sub_No",
                       [&](kura::TKuraQuery& q) {
                         q.ParamByName("A").SetAsInteger(static_cast<int>(*low));
                         q.ParamByName("B").SetAsInteger(static_cast<int>(*high));
                       });
  std::vector<VoucherLine> after = before;
  // Must pick the same lines as the WHERE clause below, or the rules would be checked against a
  // different change. Old item 3 and new item 6 turn FlgT 2 into 5.
  for (VoucherLine& v : after)
    if (!one_sequence || v.FlgT == old_item - 1) v.FlgT = new_item - 1;
  if (const std::string breaches = NewJournalBreachText(TJournalRules::Of("AAA"), before, after); !breaches.empty()) {
    platform::MessageDlg(TransferText("部門を変更すると帳簿の決まりに合わなくなる伝票があるため、中断します。\n" + breaches),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    return 0;
  }
  int moved = 0;
  InJournalTransaction(*program_.DM().KuraDatabase1, [&] {
    kura::TKuraQuery count, update;
    for (kura::TKuraQuery* q : {&count, &update}) {
      q->SetSessionName("BBB");
      q->SetDatabaseName("AAA");
    }
    const std::string where = one_sequence ? " WHERE SNo >= :A AND SNo <= :B AND FlgT = :O" : " WHERE SNo >= :A AND SNo <= :B";
    count.SetSQL("SELECT COUNT(*) FROM denpyou1" + where);
    update.SetSQL("UPDATE denpyou1 SET FlgT = :N" + where);
    for (kura::TKuraQuery* q : {&count, &update}) {
      q->ParamByName("A").SetAsInteger(static_cast<int>(*low));
      q->ParamByName("B").SetAsInteger(static_cast<int>(*high));
      // The :O parameter exists only in the one-sequence text, so it is bound only there.
      if (one_sequence) q->ParamByName("O").SetAsInteger(old_item - 1);
    }
    update.ParamByName("N").SetAsInteger(new_item - 1);
    // Counting has to precede the update: under one sequence the moved lines no longer match FlgT
    // = :O afterwards.
    count.Open();
    moved = count.Fields()[0]->AsInteger();
    count.Close();
    update.ExecSQL();
  });
  changed_ = true;
  return moved;
}

platform::TModalResult DeptChangeModel::FormClose(platform::TModalResult result) {
  return changed_ ? platform::mrYes : result;
}

}  // namespace app
