#pragma once
// Theigou4: the ordinary departments with their mark (1 includes a
// department in the whole corporation's total), the check box for the
// automatically apportioned vouchers and a close button.

#include <memory>

#include <QDialog>

#include "app/controls/department_choice_model.h"

class QCheckBox;
class QPushButton;

namespace platform {
class TDataSource;
}

namespace app {

class TGridEditing;
class TLibXGrid;

class Theigou4 : public QDialog {
 public:
  Theigou4(TProgram& program, QWidget* owner = nullptr);
  ~Theigou4() override;

  Theigou4Model& Model() { return model_; }
  TLibXGrid* DBGrid1() const { return grid_; }
  QCheckBox* CheckBox1() const { return check_box_; }
  QPushButton* CloseButton() const { return close_button_; }

  // Closing stores the choice first (FormClose).
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Theigou4Model model_;
  std::unique_ptr<platform::TDataSource> source_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QCheckBox* check_box_ = nullptr;
  QPushButton* close_button_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
