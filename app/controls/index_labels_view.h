#pragma once
// TIndex: the boxes of account levels and classes, used accounts or all,
// the font box, the label sheet and 実　　行, which previews the labels.

#include <QDialog>

#include "app/controls/index_labels_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app {

class TIndex : public QDialog {
 public:
  // `chart_choice` 1 is the fund-statement chart: the asset and liability
  // boxes are hidden and unticked.
  TIndex(int chart_choice, QWidget* owner = nullptr);

  TIndexModel& Model() { return model_; }
  // 大科目, 中科目, 小科目の計科目, 入力科目, 資産科目, 負債科目, 収入科目, 支出科目.
  QCheckBox* CheckBox(int index) const { return boxes_[index]; }
  QRadioButton* UsedOnly() const { return used_only_; }
  QLineEdit* Edit1() const { return edit1_; }
  QComboBox* ComboBox1() const { return sheet_; }
  QPushButton* Button2() const { return run_; }

  // Takes the widgets' state into the model and runs it with `printer`.
  bool Run(TIndexLabelPrinter& printer);

 private:
  TIndexModel model_;
  QCheckBox* boxes_[8] = {};
  QRadioButton* used_only_ = nullptr;
  QRadioButton* all_accounts_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QComboBox* sheet_ = nullptr;
  QPushButton* run_ = nullptr;
};

}  // namespace app
