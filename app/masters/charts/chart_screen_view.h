#pragma once
// Tkamoku, the chart screen as a dialog: the activity chart and the fund
// chart on two tabs in editable grids (accounts with sub-accounts in red),
// a navigator for the active tab's grid, the fund jump, the tax legend and
// the sub-account panel. A row is stored when the cursor leaves it; a
// refused row keeps the cursor with the message shown. Closing runs the
// sync of the per-department charts.

#include <array>
#include <functional>
#include <memory>

#include <QDialog>

#include "app/masters/charts/chart_export.h"
#include "app/masters/charts/chart_print.h"
#include "app/masters/charts/chart_screen_model.h"
#include "app/masters/charts/chart_survey_model.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QString;
class QTabWidget;
class QTableWidget;

namespace app {

class ChartTools;

class Tkamoku : public QDialog {
 public:
  explicit Tkamoku(TProgram& program, QWidget* owner = nullptr);

  ChartScreenModel& Model() { return model_; }
  QTableWidget* Grid(int tab) const { return grids_[tab]; }
  QTabWidget* PageControl1() const { return tabs_; }
  // The survey tab's grids of side `side`: the accounts (left) and the
  // survey lines (right); null when the product shows no survey tab.
  QTableWidget* SurveyGrid(TSurveySide side, bool lines) const {
    return survey_grids_[static_cast<int>(side)][lines ? 1 : 0];
  }
  ChartSurveyModel* Survey() { return survey_.get(); }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  void ShowDeptNamesChoice();
  void FillGrid(int tab);
  void QueueRepaint();
  // Stores the row of `tab` that was edited; false when refused. The grid
  // is to be drawn anew afterwards.
  bool PostDirty(int tab);
  // Stores the edited rows of both grids and draws them anew; false when
  // one is refused.
  bool PostEdits();
  // The chart's row shown in grid row `row` of `tab` (an inserted row not
  // yet stored shifts the rows below it).
  int ModelRow(int tab, int row) const;
  // The chart's row whose first column (code, or SNo) is `key`; -1 none.
  int RowOfKey(int tab, const QString& key) const;
  // The model's cursor of `tab` at chart row `row` (none for -1).
  void SetModelRow(int tab, int row);
  void OpenSubAccounts(const platform::Cp932String& code);
  void Navigate(int action);
  void RunTool(const std::function<void(ChartTools&)>& work);
  void Renumber(ChartTools& tools);
  // "科目印刷", "補助科目印刷", "チェック表印刷": pending edits stored first,
  // the button disabled while the preview shows.
  void Print(TChartPrint print, QPushButton* button);
  // "エクセル出力" and the survey tab's "CSV出力".
  void Export(TChartGrid grid);
  void AddSurveyTab();
  void OpenSurvey();
  void FillSurvey();

  TProgram& program_;
  ChartScreenModel model_;
  QTabWidget* tabs_ = nullptr;
  std::array<QTableWidget*, 2> grids_{};
  std::array<int, 2> dirty_rows_{-1, -1};
  // The grid row inserted and not yet stored, per grid; -1 none.
  std::array<int, 2> new_rows_{-1, -1};
  QLabel* tax_legend_ = nullptr;
  QGroupBox* sub_panel_ = nullptr;
  QButtonGroup* dept_names_ = nullptr;
  QPushButton* dept_names_button_ = nullptr;
  QLabel* dept_names_note_ = nullptr;
  QGroupBox* tools_panel_ = nullptr;
  QLabel* hidden_spot_ = nullptr;
  QLabel* manual_ = nullptr;
  QWidget* survey_tab_ = nullptr;
  std::array<std::array<QTableWidget*, 2>, 2> survey_grids_{};
  std::unique_ptr<ChartSurveyModel> survey_;
  bool repainting_ = false;
  bool repaint_queued_ = false;
  bool closed_ = false;
  bool active_ = false;
};

}  // namespace app
