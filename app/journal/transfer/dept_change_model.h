#pragma once
// The department change window (Tdenpyo_Bhenkou, "伝票の部門一括変更")
// without widgets: the lines of a voucher-number range (of one old
// department under one voucher sequence) moved to another department in one
// transaction; closing after a change reports it, so that the tools window
// renumbers every voucher by date without its question.

#include <vector>

#include "platform/os/cp932.h"
#include "platform/ui/modal_result.h"

namespace app {

class TProgram;

class DeptChangeModel {
 public:
  explicit DeptChangeModel(TProgram& program);

  // The items of both department lists: "クリックして選択", "自動按分", then
  // departments 1 to 20 (item k + 1 is department k).
  const std::vector<platform::Cp932String>& DeptItems() const { return items_; }
  // The old department shows only under one voucher sequence.
  bool ShowsOldDept() const;

  void FormShow();
  // 部門変更の実行 with the two lists' items and the typed numbers. Returns
  // the lines moved.
  int Button7Click(int old_item, const platform::Cp932String& from, const platform::Cp932String& to, int new_item);
  bool DepartmentsChanged() const { return changed_; }
  // Closing: mrYes when departments changed (the tools window then
  // renumbers), otherwise the window's own result.
  platform::TModalResult FormClose(platform::TModalResult result);

 private:
  TProgram& program_;
  std::vector<platform::Cp932String> items_;
  bool changed_ = false;
};

}  // namespace app
