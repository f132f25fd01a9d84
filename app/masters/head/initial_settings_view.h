#pragma once
// Thead, the initial settings as a dialog, and TBumonM3, the department
// access rights it opens from its unlabeled spot. The passwords show masked.

#include <array>

#include <QDialog>

#include "app/masters/head/dept_access_model.h"
#include "app/masters/head/initial_settings_model.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace app {

class TGridEditing;

class Thead : public QDialog {
 public:
  explicit Thead(TProgram& program, QWidget* owner = nullptr);

  InitialSettingsModel& Model() { return model_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  // Takes the edits into the model; false when one is refused (shown).
  bool TakeEdits();

  TProgram& program_;
  InitialSettingsModel model_;
  QLineEdit* start_ = nullptr;
  std::array<QLineEdit*, 5> stamps_{};
  QButtonGroup* date_display_ = nullptr;
  QButtonGroup* tax_method_ = nullptr;
  QLineEdit* user_password_ = nullptr;
  QLineEdit* view_password_ = nullptr;
  QGroupBox* cash_book_box_ = nullptr;
  QButtonGroup* cash_book_ = nullptr;
  QLabel* hidden_spot_ = nullptr;
  bool closed_ = false;
};

class TBumonM3 : public QDialog {
 public:
  explicit TBumonM3(TProgram& program, QWidget* owner = nullptr);

  DeptAccessModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();
  // Stores a typed password; false when it is not digits (the user is told).
  bool StorePassword(int row, const QString& text);

  DeptAccessModel model_;
  QTableWidget* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QButtonGroup* mode_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
