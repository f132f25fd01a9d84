#pragma once
// TShiwakeMem3, the template dialog: the list of templates with a small
// navigator to add and delete, the "選択" and copy choices, 選　択 or 登　録
// and Cancel. The model lives for the whole run, so that the choices keep
// their values from one showing to the next.

#include <QDialog>

#include "app/journal/learning/template_model.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace app {

class TShiwakeMem3 : public QDialog {
 public:
  TShiwakeMem3(TemplateModel& model, bool selection, QWidget* owner = nullptr);
  ~TShiwakeMem3() override;

  QTableWidget* DBGrid1() const { return grid_; }

 private:
  void Repaint();

  TemplateModel& model_;
  bool repainting_ = false;
  QTableWidget* grid_ = nullptr;
  QSpinBox* new_id_ = nullptr;
  QLineEdit* new_name_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* per_dept_ = nullptr;
  QRadioButton* with_amounts_ = nullptr;
  QRadioButton* zero_amounts_ = nullptr;
};

}  // namespace app
