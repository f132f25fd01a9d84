#pragma once
// The direct link import's screen TLink: the folder panel, the tab 科目連結
// with the two pairs of grids and the tab インポート.

#include <functional>

#include <QDialog>

#include "app/journal/link/link_model.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace app {

class TLink : public QDialog {
 public:
  TLink(TProgram& program, QWidget* owner = nullptr);
  LinkModel& Model() { return model_; }
  void done(int result) override;
  // Shows the model's rows again.
  void Refill();

 private:
  void TakeFolder();
  void FillDepartments();
  // Runs a store of a typed cell; the grid shows the rows again when it
  // stored.
  bool Typed(const std::function<bool()>& store, QTableWidget* grid, bool fund);
  LinkModel model_;
  QLineEdit* folder_ = nullptr;
  QTableWidget *links_ = nullptr, *accounts_ = nullptr, *funds_ = nullptr, *fund_lines_ = nullptr;
  QTabWidget *pages_ = nullptr, *inner_ = nullptr;
  QPushButton *auto_link_ = nullptr, *close_ = nullptr;
  QGroupBox* source_ = nullptr;
  QButtonGroup* source_buttons_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
