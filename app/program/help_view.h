#pragma once
// The help window: a dialog whose one label ("Label1") fills it with the
// help text.

#include <QDialog>

class QLabel;

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

class THelp : public QDialog {
 public:
  THelp(const TProgram& program, QWidget* owner = nullptr);
  QLabel* Label1() const { return label1_; }

 private:
  QLabel* label1_ = nullptr;
};

// Registers THelp by its name with the program's modal screens.
void RegisterHelpScreen(platform::QtModalScreens& screens, const TProgram& program);

}  // namespace app
