#pragma once
// TtukibetuPForm, the monthly totals' print window: the statement, which
// rows print, the shading, the row spacing, font size and top margin, and
// the print button; MonthlyPrintModel decides, monthly_print.h prints.

#include <QDialog>

#include "app/ledgers/monthly/monthly_print_model.h"

class QGroupBox;

namespace app {

class TtukibetuPForm : public QDialog {
 public:
  // Opens on the request the monthly totals' screen handed over.
  TtukibetuPForm(TProgram& program, const TMonthlyPrintRequest& request, QWidget* owner = nullptr);

  MonthlyPrintModel& Model() { return model_; }

 protected:
  void done(int result) override;

 private:
  void Print();

  MonthlyPrintModel model_;
  QGroupBox* large_zero_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
