#pragma once
// Tbumonbetu, the department totals' dialog: the zero-line choice and the
// buttons on top, ten read-only grids in tabs, the department columns
// titled and coloured as DeptTotalsModel says.

#include <array>

#include <QDialog>

#include "app/ledgers/departments/dept_totals_model.h"

class QTabWidget;

namespace app {

class TLibXGrid;

class Tbumonbetu : public QDialog {
 public:
  // `handover` receives the print request (see DeptTotalsModel).
  Tbumonbetu(TProgram& program, TBreakdownPrintRequest* handover = nullptr, QWidget* owner = nullptr);
  ~Tbumonbetu() override;

  DeptTotalsModel& Model() { return model_; }
  TLibXGrid& Grid(int tab) { return *grids_.at(static_cast<std::size_t>(tab)); }
  QTabWidget* Pages() const { return pages_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Activate();
  template <class Command> void Run(Command command);
  void Repaint();

  DeptTotalsModel model_;
  QTabWidget* pages_ = nullptr;
  std::array<TLibXGrid*, DeptTotalsModel::kTabCount> grids_{};
  std::array<platform::Cp932String, DeptTotalsModel::kColumns + 1> shown_titles_;
  bool titled_ = false;
  bool closed_ = false;
};

}  // namespace app
