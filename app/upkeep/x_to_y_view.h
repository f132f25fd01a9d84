#pragma once
// The conversion export's screen TXtoY: a thin dialog over TXtoYModel.

#include <QDialog>

#include "app/upkeep/x_to_y_model.h"

class QPushButton;

namespace platform {
class QtModalScreens;
}

namespace app {

class TXtoY : public QDialog {
 public:
  explicit TXtoY(TProgram& program, QWidget* owner = nullptr);
  QPushButton* Button1() const { return run_; }
  QPushButton* BitBtn1() const { return close_; }

 private:
  TXtoYModel model_;
  QPushButton* run_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Registers "TXtoY"; `program` outlives it.
void RegisterXtoYScreen(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
