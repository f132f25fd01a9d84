#pragma once
// The main window's frame: the title panel, the three menu pages with every
// menu button, the department selector and the data path line. The buttons
// stay disabled until their screens exist; the department selector is empty
// until the departments are loaded. Widgets carry the names the program's
// code refers to ("Button21", "RadioGroup1" ...), so that code finds them.

#include <memory>
#include <string>

#include <QMainWindow>

class QApplication;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace platform {
class SingleInstance;
}

namespace app {

class TProgram;
class TSingleInstance;

class Tmain : public QMainWindow {
 public:
  // Shows the state of `program`, which outlives the window, and follows its
  // changes.
  explicit Tmain(TProgram& program, QWidget* parent = nullptr);
  ~Tmain() override;

  QTabWidget* PageControl1() const { return page_control_; }
  QGroupBox* RadioGroup1() const { return radio_group_; }
  QLabel* LabelPath() const { return label_path_; }
  const std::string& DataPath() const;

  // Brings the window to the front (a second copy of the program asked).
  void BringForward();

  // The single-instance component that claimed the program's name for this
  // copy (null when none claimed); it lives as long as the window.
  std::unique_ptr<TSingleInstance> SingleInstance1;

 private:
  void ShowFolders();

  TProgram& program_;
  int listener_ = 0;
  QTabWidget* page_control_ = nullptr;
  QGroupBox* radio_group_ = nullptr;
  QLabel* label_path_ = nullptr;
  QLabel* ldir_ = nullptr;
};

// The screens' font: IPA P Gothic when it is installed.
void UseJapaneseFont(QApplication& application);

// Sets the application title ("vavaraD9") and the screens' font.
void PrepareApplication(QApplication& application);

// Starts the program (see StartProgram) and shows the main window on it.
// Returns null when another copy runs: that copy was asked to come forward
// and nothing was touched. A later copy's start brings the returned window
// forward.
std::unique_ptr<Tmain> OpenMainWindow(platform::SingleInstance* instance, TProgram& program);

}  // namespace app
