#pragma once
// The main window: the title panel, the three menu pages with every menu
// button, the department selector and the data path line, drawn from its
// model (MainWindowModel), which runs the start-up and the selector's
// rules. A button is enabled when the model allows it and its screen
// exists in this build. Widgets carry the names the program's code refers
// to ("Button21", "RadioGroup1" ...), so that code finds them.

#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QSize>

#include "app/shell/main_window_model.h"
#include "platform/ui/qt_elided_label.h"

class QApplication;
class QButtonGroup;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace platform {
class SingleInstance;
}

namespace app {

class TProgram;
class TSingleInstance;
struct TProgramForms;

// The main window's size: the whole width of a 1024 × 768 display, and its
// height less a title bar and a task bar.
inline constexpr QSize kMainWindowSize(1024, 698);

class Tmain : public QMainWindow {
 public:
  // Shows the state of `program`, which outlives the window with `forms`,
  // and follows its changes.
  Tmain(TProgram& program, TProgramForms& forms, QWidget* parent = nullptr);
  ~Tmain() override;

  QTabWidget* PageControl1() const { return page_control_; }
  QGroupBox* RadioGroup1() const { return radio_group_; }
  // The selector's items, department 0 first (none before the start-up).
  const std::vector<QRadioButton*>& RadioItems() const { return radio_items_; }
  QLabel* LabelPath() const { return label_path_; }
  const std::string& DataPath() const;
  MainWindowModel& Model() { return model_; }

  // The start-up, once (the first activation): false when the window
  // closed (a refused start).
  bool FormActivate();

  // Brings the window to the front (a second copy of the program asked).
  void BringForward();

  // The single-instance component that claimed the program's name for this
  // copy (null when none claimed); it lives as long as the window.
  std::unique_ptr<TSingleInstance> SingleInstance1;

 protected:
  // A closed main window ends the program.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowModel();
  void ShowRadioItems();
  void ButtonClicked(const std::string& name);
  void FocusChanged(QWidget* old, QWidget* now);

  TProgram& program_;
  MainWindowModel model_;
  int listener_ = 0;
  bool activated_ = false;
  QTabWidget* page_control_ = nullptr;
  QGroupBox* radio_group_ = nullptr;
  QButtonGroup* radio_buttons_ = nullptr;
  std::vector<QRadioButton*> radio_items_;
  QWidget* panel2_ = nullptr;
  QWidget* panel4_ = nullptr;
  QLabel* l1_ = nullptr;
  platform::ElidedLabel* label_path_ = nullptr;
  QLabel* ldir_ = nullptr;
};

// The screens' font: IPA P Gothic when it is installed.
void UseJapaneseFont(QApplication& application);

// Sets the application title ("vavaraD9") and the screens' font, and keeps
// the program running until the main window closes, whatever other windows
// open and close meanwhile.
void PrepareApplication(QApplication& application);

// Starts the program (see StartProgram), shows the main window on it and
// runs its start-up (login, data folder, tables, departments). Returns null
// when another copy runs: that copy was asked to come forward and nothing
// was touched. A start-up the window refused leaves it closed, with
// Model().CloseRequested(). A later copy's start brings the returned window
// forward.
std::unique_ptr<Tmain> OpenMainWindow(platform::SingleInstance* instance, TProgram& program, TProgramForms& forms);

}  // namespace app
