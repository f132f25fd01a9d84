#pragma once
// TBumonPForm, the department breakdown's print options dialog over
// BreakdownPrintModel: the statement, the options, and 印　　刷, which
// shows each run of the report in its own preview.

#include <QDialog>

#include "app/ledgers/departments/breakdown_print_model.h"

class QGroupBox;
class QLineEdit;
class QWidget;

namespace app {

class TBumonPForm : public QDialog {
 public:
  TBumonPForm(TProgram& program, const TBreakdownPrintRequest& request, QWidget* owner = nullptr);

  BreakdownPrintModel& Model() { return model_; }
  // 印　　刷.
  void Button2Click();

 protected:
  void done(int result) override;

 private:
  void Follow();

  BreakdownPrintModel model_;
  QGroupBox* zero_large_ = nullptr;
  QWidget* start_page_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
