#pragma once
// Tanbunsette and Tkamoku_View, the allocation ratios and the account
// display matrix as dialogs: a grid over the master chart with a column per
// department, the department of the current column beside "部門名", and the
// buttons; both forward to their models and repaint from them.

#include <functional>

#include <QDialog>

#include "app/controls/grid_editing.h"
#include "app/masters/register/allocation_model.h"
#include "app/masters/register/display_matrix_model.h"

class QButtonGroup;
class QLineEdit;

namespace platform {
class QtModalScreens;
}

namespace app {

class TGridEditing;
class TLibXGrid;

class Tanbunsette : public QDialog {
 public:
  explicit Tanbunsette(TProgram& program, QWidget* owner = nullptr);
  ~Tanbunsette() override;

  AllocationModel& Model() { return model_; }
  TLibXGrid* Grid() const { return grid_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);
  // Stores a typed percentage; false when it is not a number (the user is
  // told why).
  bool StoreRatio(int row, int column, const QString& text);
  TGridCell EnterRatio(int row, int column);
  // Whether the current row takes percentages (a failure is shown: no).
  bool RowWritable();

  AllocationModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QLineEdit* dept_ = nullptr;
  bool repainting_ = false;
  bool closed_ = false;
};

class Tkamoku_View : public QDialog {
 public:
  explicit Tkamoku_View(TProgram& program, QWidget* owner = nullptr);
  ~Tkamoku_View() override;

  DisplayMatrixModel& Model() { return model_; }
  TLibXGrid* Grid() const { return grid_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);
  // The mark (0 for B00) of a grid column, -1 for the fixed columns.
  static int MarkOf(int column);
  int MarkColumn() const;
  // Whether mark k of the current row takes typing (a failure is shown: no).
  bool MarkWritable(int k);
  // Stores a typed mark; false when it is not a number (the user is told why).
  bool StoreMark(int row, int column, const QString& text);

  DisplayMatrixModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QLineEdit* dept_ = nullptr;
  QButtonGroup* mode_ = nullptr;
  QButtonGroup* selection_ = nullptr;
  bool repainting_ = false;
  bool closed_ = false;
};

// "Tanbunsette" and "Tkamoku_View" registered by name.
void RegisterAccountColumnsScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
