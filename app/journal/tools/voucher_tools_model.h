#pragma once
// The tools window's operations on the journal without widgets: the
// renumbering by date, the deletion of a voucher range, the deletion of one
// account's sub-account codes and the bulk tax classes. Each asks its
// question first; with department passwords on, a question of an operation
// over every department says so, since the user may think of one department.

#include <functional>
#include <string>

#include "app/journal/tools/bulk_tax.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

class VoucherToolsModel {
 public:
  explicit VoucherToolsModel(TProgram& program) : program_(program) {}

  // Set when the department change reported a change: the renumbering that
  // follows asks nothing. Cleared when the window is shown.
  void SetSkipConfirmation(bool skip) { skip_confirmation_ = skip; }

  // Stores the numbering the renumbering applies to Head (PM1). Unset, an
  // UPDATE of Head does it; the tools window, which holds Head's record in
  // edit, stores it through that record.
  std::function<void(int numbering)> StoreNumbering;

  // Each operation returns true when the window closes after it (every
  // completed change but the sub-account deletion and the class change).

  // 伝票番号の付替え with `numbering` 0 (one sequence) or 1 (per
  // department).
  bool Button1Click(int numbering);
  // 伝票削除の実行 over `from` to `to` (typed text), all departments.
  bool Button3Click(const Cp932String& from, const Cp932String& to);
  // 学習箱の再編成: WKTBL0, WKTBL1 and tekiyou made again from the journal.
  bool Button2Click();
  // 補助コードの削除 of the account `code` (the window stays open).
  bool Button7Click(const Cp932String& code);
  // 一括設定の実行 over the period, with the class bounds as typed.
  bool Button8Click(platform::TDateTime from, platform::TDateTime to, TBulkTaxChoice choice,
                    const Cp932String& lowest, const Cp932String& highest);
  // 一括変更の実行: class `old_class` becomes `new_class` on every line.
  bool Button13Click(const Cp932String& old_class, const Cp932String& new_class);

 private:
  bool Ask(const std::string& utf8_question, bool warning = false, bool all_departments = true);
  void Tell(const std::string& utf8);

  TProgram& program_;
  bool skip_confirmation_ = false;
};

}  // namespace app
