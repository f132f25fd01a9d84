#pragma once
// Tmotocyou, the general ledger's dialog: the period and the buttons on top,
// the line count and the tax-class legend, the ledger grid, the period sums
// and the closing balance below; everything it decides comes from
// GeneralLedgerModel. TCsv is the CSV export's file-name dialog.

#include <QDialog>

#include "app/ledgers/general_ledger/general_ledger_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace app {

class TEditEx;
class TLibXGrid;

class Tmotocyou : public QDialog {
 public:
  Tmotocyou(TProgram& program, TCsvFileRequest* csv_request = nullptr, QWidget* owner = nullptr);
  ~Tmotocyou() override;

  GeneralLedgerModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  template <class Command> void Run(Command command);
  void Repaint();

  GeneralLedgerModel model_;
  TLibXGrid* grid_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  QLineEdit* edit3_ = nullptr;
  TEditEx* sums_[3] = {};
  QWidget* panel4_ = nullptr;
  QPushButton* button4_ = nullptr;
  QPushButton* button9_ = nullptr;
  QLabel* label6_ = nullptr;
  bool shown_once_ = false;
  bool closed_ = false;
};

// The file-name dialog of the CSV export: "出力ファイル名の入力", the name in
// FileNameEdit1 (preset from the request), "参照" with a save dialog, OK
// and Cancel; OK puts the entered name back into the request.
class TCsv : public QDialog {
 public:
  explicit TCsv(TCsvFileRequest& request, QWidget* owner = nullptr);

 private:
  TCsvFileRequest& request_;
  QLineEdit* file_name_ = nullptr;
};

}  // namespace app
