#pragma once
// Theigou, the consolidation list as a dialog: the name box, the grid of
// departments 1 to 20 (name, 選択 `F1`, 非表示 `F3`), the OK button and the
// notes. Closing it in any way applies the list (ConsolidationListModel).

#include <memory>

#include <QDialog>

#include "app/totals/consolidation_list_model.h"

class QLineEdit;
class QPushButton;

namespace platform {
class TDataSource;
}

namespace app {

class TGridEditing;
class TLibXGrid;

class Theigou : public QDialog {
 public:
  explicit Theigou(TProgram& program, QWidget* owner = nullptr);
  ~Theigou() override;

  ConsolidationListModel& Model() { return model_; }
  QLineEdit* Edit1() const { return edit_; }
  TLibXGrid* FixDBGrid1() const { return grid_; }
  QPushButton* BitBtn1() const { return ok_button_; }

  // Closing applies the list first (FormClose).
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ConsolidationListModel model_;
  std::unique_ptr<platform::TDataSource> source_;
  QLineEdit* edit_ = nullptr;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
