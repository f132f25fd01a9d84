#pragma once
// The contents of the voucher screen's tab 仕訳一覧表: 当日絞込, the order
// choice すべての一覧表, エクセル出力, 印　刷 and the read-only grid DBGrid5
// over the list model's query, its debit titles yellow and its credit titles
// green.

#include <QWidget>

#include "app/journal/tools/voucher_list_model.h"

class QButtonGroup;

namespace app {

class TLibXGrid;

class VoucherListView : public QWidget {
 public:
  VoucherListView(VoucherListModel& model, TProgram& program, QWidget* parent = nullptr);
  ~VoucherListView() override;

  TLibXGrid* Grid() const { return grid_; }
  // Entering the tab; the focus goes to the grid.
  void TabShow();
  // Shows the model's order choice (none after 当日絞込).
  void ShowOrder();

 private:
  void Run(const std::function<void()>& work);

  VoucherListModel& model_;
  TProgram& program_;
  TLibXGrid* grid_ = nullptr;
  QButtonGroup* order_ = nullptr;
};

}  // namespace app
