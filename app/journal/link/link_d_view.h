#pragma once
// The converter route's screen TLinkD: the converter's folder, the tab
// 勘定科目 with the converter buttons and the two pairs of grids, and the
// tab インポート with the product's departments to mark.

#include <functional>

#include <QDialog>

#include "app/journal/link/link_d_model.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace app {

class TLinkD : public QDialog {
 public:
  TLinkD(TProgram& program, QWidget* owner = nullptr);
  LinkDModel& Model() { return model_; }
  void done(int result) override;
  void Refill();

 private:
  void TakeFolder();
  // Runs a store of a typed cell; the grids show the rows again when it
  // stored.
  bool Typed(const std::function<bool()>& store);
  LinkDModel model_;
  QLineEdit* folder_ = nullptr;
  QTableWidget *links_ = nullptr, *accounts_ = nullptr, *funds_ = nullptr, *fund_lines_ = nullptr, *depts_ = nullptr;
  QTabWidget* inner_ = nullptr;
  QPushButton *refresh_funds_ = nullptr, *auto_link_ = nullptr, *close_ = nullptr, *read_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
