#pragma once
// THojokamoku, the sub-accounts of one account, and Tkamoku_hojo, one
// account's sub-account names as a department keeps them: dialogs the chart
// screen opens on its current account.

#include <QDialog>

#include "app/masters/charts/dept_sub_account_names_model.h"
#include "app/masters/charts/sub_account_editor_model.h"

class QComboBox;
class QTableWidget;

namespace app {

class TGridEditing;

class THojokamoku : public QDialog {
 public:
  THojokamoku(std::string database, const platform::Cp932String& account_code, int flg_h, QWidget* owner = nullptr);
  SubAccountEditorModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // ↓ on the last row adds a row, as the note tells.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  // "追加": a new last row, after the row being typed is stored.
  void AddRow();
  void RowLeft(int row);
  // What 閉じる does: the row typed is stored; false when it was refused.
  bool StoreTypedRow();
  // A cell's editor is open: its text is typed and not handed over yet.
  bool CellBeingTyped() const;

  SubAccountEditorModel model_;
  QTableWidget* grid_ = nullptr;
  int dirty_row_ = -1;
  bool repainting_ = false;
};

class Tkamoku_hojo : public QDialog {
 public:
  Tkamoku_hojo(TProgram& program, const platform::Cp932String& account_code, QWidget* owner = nullptr);
  DeptSubAccountNamesModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();
  // Stores a typed name; false when it was refused (the user was told why).
  bool StoreName(int row, const QString& text);

  DeptSubAccountNamesModel model_;
  TGridEditing* editing_ = nullptr;
  QComboBox* departments_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace app
