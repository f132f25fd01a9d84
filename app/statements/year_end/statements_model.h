#pragma once
// The statements screen (Tkessansyo1) without its widgets: one grid per
// statement over the work charts the period dialog totalled (balance sheet,
// activity and fund statements, personnel breakdown), the zero-amount
// choice, the period re-run, the print form, the notes editor per
// department, and the inventories and schedules opened by name. The screen
// itself writes nothing but the department's note files.

#include <array>
#include <memory>
#include <string>

#include "app/statements/schedules/schedule_screens.h"
#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraQuery;
class TKuraTable;
}  // namespace kura

namespace platform {
class TDataSet;
class TDataSource;
}  // namespace platform

namespace app {

class TProgram;

inline constexpr char kStatementsScreen[] = "Tkessansyo1";
inline constexpr char kStatementsPrintScreen[] = "TkessansyoPForm";
inline constexpr char kStatementNotesScreen[] = "Tcyuki";

// What the screen hands to the screens it opens by name: the statement the
// print form starts on, and the notes editor's heading and text (CP932,
// lines ended by CR LF), which the editor hands back changed.
struct TStatementsRequest {
  int Statement = 0;
  std::string NotesHeading;  // UTF-8
  platform::Cp932String Notes;
};

class StatementsModel {
 public:
  static constexpr int kTabCount = 4;
  static constexpr int kPersonnelTab = 3;

  explicit StatementsModel(TProgram& program, TStatementsRequest* handover = nullptr);
  ~StatementsModel();
  StatementsModel(const StatementsModel&) = delete;
  StatementsModel& operator=(const StatementsModel&) = delete;

  // Query1 to Query3 and Table1, by tab.
  platform::TDataSet& DataSet(int tab);
  platform::TDataSource& Source(int tab);

  const std::string& Caption() const { return caption_; }
  int ActivePage() const { return active_page_; }
  // Button17: its caption (UTF-8) and whether it shows.
  const std::string& NotesButtonCaption() const { return notes_caption_; }
  bool NotesButtonVisible() const { return active_page_ != kPersonnelTab; }
  int ZeroAccountsIndex() const { return zero_accounts_index_; }
  const std::string& PeriodFrom() const { return period_from_; }
  const std::string& PeriodTo() const { return period_to_; }
  const TStatementsRequest& Request() const { return *request_; }

  void FormActivate();
  void PageControl1Change(int tab);
  // 集計期間: the period dialog again (its answer not examined), then the
  // grids reopened.
  void Button1Click(QWidget* owner = nullptr);
  // 印　　刷: the print form on the active tab's statement.
  void Button5Click(QWidget* owner = nullptr);
  // The notes editor of the active tab (0 to 2): the department's file, the
  // template or nothing; written back as the department's file whenever the
  // editor closes.
  void Button17Click(QWidget* owner = nullptr);
  // ０円科目の表示: 0 する, 1 しない; the personnel tab keeps its own filter.
  void RadioGroup1Click(int index);
  // 財産目録[1], [2], 固定資産明細表, 借入金明細表, 基本金明細表, 基本金明細表2.
  void OpenSchedule(const char* screen, QWidget* owner = nullptr);
  void FormClose();

 private:
  struct TDataSets;

  void OpenAll();
  void CloseAll();
  void ReadPeriod();

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  std::string caption_;
  std::string notes_caption_;
  std::string period_from_, period_to_;
  int active_page_ = 0;
  int zero_accounts_index_ = 0;
  TStatementsRequest own_request_;
  TStatementsRequest* request_;
};

}  // namespace app
