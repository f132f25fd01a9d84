#pragma once
// The main window's frame: the title panel, the three menu pages with every
// menu button, the department selector and the data path line. The buttons
// stay disabled until their screens exist; the department selector is empty
// until the departments are loaded. Widgets carry the names the program's
// code refers to ("Button21", "RadioGroup1" ...), so that code finds them.

#include <string>

#include <QMainWindow>

class QApplication;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace app {

class Tmain : public QMainWindow {
 public:
  // `program_dir` and `data_path` are operating-system paths.
  Tmain(const std::string& program_dir, const std::string& data_path, QWidget* parent = nullptr);

  QTabWidget* PageControl1() const { return page_control_; }
  QGroupBox* RadioGroup1() const { return radio_group_; }
  QLabel* LabelPath() const { return label_path_; }
  const std::string& DataPath() const { return data_path_; }

  // Brings the window to the front (a second copy of the program asked).
  void BringForward();

 private:
  QTabWidget* page_control_ = nullptr;
  QGroupBox* radio_group_ = nullptr;
  QLabel* label_path_ = nullptr;
  std::string data_path_;
};

// The screens' font: IPA P Gothic when it is installed.
void UseJapaneseFont(QApplication& application);

}  // namespace app
