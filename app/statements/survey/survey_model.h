#pragma once
// The survey forms screen (TCyosa) without its widgets: on showing, the
// period in the era form on `DispHead`, the corporation's name for the
// pages, the survey tables summed from the department breakdown and the
// department column titles; four prints, each page of a columnar statement
// in a preview of its own.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/statements/survey/survey_totals.h"
#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraQuery;
}
namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

inline constexpr char kSurveyScreen[] = "TCyosa";

// The printed statements.
enum class TSurveyStatement { Activity, Receipts, Payments, BalanceSheet };

// What a print needs: the statement, the page (0 the first), the name on
// every page and the department column titles (k at k, 1 to 20).
struct TSurveyPage {
  TSurveyStatement Statement = TSurveyStatement::Activity;
  int Page = 0;
  platform::Cp932String CorporationName;
  std::array<platform::Cp932String, 21> ColumnTitles;
};

class SurveyModel {
 public:
  // `preview` shows one page (the views pass the Qt preview; the tests
  // record).
  using TPreview = std::function<void(const TSurveyPage& page, QWidget* owner)>;

  // The tabs: 0 "貸借対照表" (lines 28 on), 1 "消費収支計算書" (1 to 27),
  // 2 "資金収支計算書".
  static constexpr int kTabCount = 3;
  static const char* TabCaption(int tab);

  SurveyModel(TProgram& program, TPreview preview);
  ~SurveyModel();
  SurveyModel(const SurveyModel&) = delete;
  SurveyModel& operator=(const SurveyModel&) = delete;

  void FormShow();
  void FormClose();

  const platform::Cp932String& CorporationName() const { return corporation_name_; }
  // Title of department column k (1 to 20) of the three grids.
  const platform::Cp932String& ColumnTitle(int k) const { return titles_.at(static_cast<std::size_t>(k)); }
  bool PrintEnabled() const { return print_enabled_; }
  int PageCount() const;
  // The grid of a tab, open after FormShow.
  kura::TKuraQuery& Query(int tab);
  platform::TDataSource& Source(int tab);

  // "資金収入", "消費収支", "資金支出": every page of the statement.
  void Button2Click(QWidget* owner = nullptr) { PrintPages(TSurveyStatement::Receipts, owner); }
  void Button3Click(QWidget* owner = nullptr) { PrintPages(TSurveyStatement::Activity, owner); }
  void Button4Click(QWidget* owner = nullptr) { PrintPages(TSurveyStatement::Payments, owner); }
  // "貸借対照表".
  void Button7Click(QWidget* owner = nullptr);

 private:
  void PrintPages(TSurveyStatement statement, QWidget* owner);
  TSurveyPage PageOf(TSurveyStatement statement, int page) const;

  struct TGrids;

  TProgram& program_;
  TPreview preview_;
  std::unique_ptr<TGrids> grids_;
  platform::Cp932String corporation_name_;
  std::array<platform::Cp932String, 21> titles_;
  bool print_enabled_ = false;
};

}  // namespace app
