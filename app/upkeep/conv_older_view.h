#pragma once
// The converters' screens: TConvVtoX (V9 books) and TConvWtoX (W9 books),
// thin dialogs over their models; both close after a run, also after a
// refusal.

#include <QDialog>

#include "app/upkeep/conv_v_to_x_model.h"
#include "app/upkeep/conv_w_to_x_model.h"

class QLineEdit;
class QPushButton;

namespace platform {
class QtModalScreens;
}

namespace app {

class TConvVtoX : public QDialog {
 public:
  explicit TConvVtoX(TProgram& program, QWidget* owner = nullptr);
  QLineEdit* Edit1() const { return edit1_; }
  QPushButton* BitBtn1() const { return run_; }
  TConvVtoXModel& Model() { return model_; }

 private:
  TConvVtoXModel model_;
  QLineEdit* edit1_ = nullptr;
  QPushButton* run_ = nullptr;
};

class TConvWtoX : public QDialog {
 public:
  explicit TConvWtoX(TProgram& program, QWidget* owner = nullptr);
  QLineEdit* Edit1() const { return edit1_; }
  QLineEdit* Edit2() const { return edit2_; }
  QPushButton* BitBtn1() const { return run_; }
  TConvWtoXModel& Model() { return model_; }

 private:
  TConvWtoXModel model_;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  QPushButton* run_ = nullptr;
};

// Registers "TConvVtoX", "TConvWtoX", the conversion export "TXtoY",
// "TShinnendo" and "TdataBackUpB";
// `program` outlives them.
void RegisterUpkeepScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
