// Every screen the main menu opens, on the shared large year (250,000
// voucher lines over 20 departments, department 1 chosen): each row makes
// the screen through the program's registered screens, shows it and lets its
// events settle, and times it until it is shown and filled (wall, manual
// time; the process's CPU time beside it as cpu_ms). A screen that asks for
// something on its way up (the general ledger's account picker) is met by a
// person at that dialog: its row ends when the dialog is shown and filled,
// and the dialog is cancelled. The period dialogs are rows of their own; the
// totals they start are other benchmarks' work and run once before the
// reports' rows, untimed, so that the reports open on a computed period.
// The first opening of each screen is reported apart (first_ms,
// first_cpu_ms), as it is the one a person meets; the iterations follow it.
// Each row also counts the disk syncs from the screen's making to its
// freeing, of the first opening (first_syncs) and of each later one
// (syncs): a screen opened and closed with nothing typed should force the
// disk not at all, as each sync is a wait for the disk.
// As in the program, the application is prepared (its font) and the main
// menu is up before any screen opens.
// Goal: every screen under 0.3 s.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialog>

#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
#include "app/totals/breakdown_dialog_model.h"
#include "app/totals/period_dialog_model.h"
#include "bench/program_book.h"
#include "platform/os/disk_sync.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/qt_window_fit.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs what the showing posted (layouts, the first paint, work a screen
// starts once it is up) until nothing more comes.
void Settle() {
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// Answers every box as its window's close box would and keeps the first
// text, so that a row whose screen said something shows what.
class TNotedBoxes : public platform::MessageBoxService {
 public:
  platform::TModalResult Show(const platform::MessageRequest& request) override {
    if (first_.empty()) first_ = request.Text.ToUtf8();
    return platform::MessageBoxEscapeResult(request.Buttons);
  }
  std::string TakeFirst() { return std::exchange(first_, {}); }

 private:
  std::string first_;
};

// The program's screens shown without their modal loops. A screen another
// one asks for while it comes up is shown, settled and cancelled, and the
// moment it was ready is kept.
class TScreenOpener : public platform::ModalScreenService {
 public:
  platform::QtModalScreens& Screens() { return screens_; }

  struct TOpening {
    double Wall = 0;
    double Cpu = 0;
    std::uint64_t Syncs = 0;  // from the making to the freeing
  };

  TOpening Open(const std::string& name) {
    asked_.reset();
    const std::uint64_t syncs_before = platform::DiskSyncsMade();
    const Clock::time_point begin = Clock::now();
    const double cpu_begin = CpuSeconds();
    std::unique_ptr<QDialog> screen = screens_.Make(name, nullptr);
    Show(*screen);
    TOpening opening;
    if (asked_) {
      opening = {std::chrono::duration<double>(asked_->first - begin).count(), asked_->second - cpu_begin};
    } else {
      opening = {std::chrono::duration<double>(Clock::now() - begin).count(), CpuSeconds() - cpu_begin};
    }
    if (screen->isVisible()) screen->reject();
    Settle();
    screen.reset();
    Settle();
    opening.Syncs = platform::DiskSyncsMade() - syncs_before;
    return opening;
  }

  platform::TModalResult ShowModal(std::string_view name, QWidget* owner) override {
    std::unique_ptr<QDialog> screen = screens_.Make(name, owner);
    Show(*screen);
    if (!asked_) asked_.emplace(Clock::now(), CpuSeconds());
    screen->reject();
    Settle();
    return platform::mrCancel;
  }

 private:
  static void Show(QDialog& screen) {
    screen.setWindowModality(Qt::ApplicationModal);
    platform::FitOnScreen(screen);
    screen.show();
    Settle();
  }

  platform::QtModalScreens screens_;
  std::optional<std::pair<Clock::time_point, double>> asked_;
};

// The large year with the program's screens registered on it, made once.
struct TScreensBench {
  TScreensBench() : book("kura_screens_open_bench", kLargeYearLines, 0), forms(book.Program()) {
    app::RegisterProgramScreens(opener.Screens(), book.Program(), forms);
    previous_screens = platform::SetModalScreenService(&opener);
    previous_boxes = platform::SetMessageBoxService(&boxes);
    // A new menu clears the choice of department until its start-up, which
    // the book has done: the book's choice is made again.
    const app::TDepartmentChoice chosen = book.Program().Department();
    menu = std::make_unique<app::Tmain>(book.Program(), forms);
    menu->show();
    Settle();
    book.Program().ChooseDepartment(chosen.DeptIndex, chosen.DeptName);
  }
  ~TScreensBench() {
    platform::SetMessageBoxService(previous_boxes);
    platform::SetModalScreenService(previous_screens);
  }

  platform::QtServices services;
  TProgramBook book;
  app::TProgramForms forms;
  TScreenOpener opener;
  TNotedBoxes boxes;
  platform::ModalScreenService* previous_screens = nullptr;
  platform::MessageBoxService* previous_boxes = nullptr;
  std::unique_ptr<app::Tmain> menu;
};

// Made by the first row and ended before the application ends, as widgets
// outliving it would not close cleanly.
std::unique_ptr<TScreensBench>& BenchHolder() {
  static std::unique_ptr<TScreensBench> bench;
  return bench;
}

TScreensBench& Bench() {
  if (!BenchHolder()) BenchHolder() = std::make_unique<TScreensBench>();
  return *BenchHolder();
}

// The fiscal year of the large year, as a period dialog's boxes.
constexpr app::TDateBoxes kYearStart{2024, 4, 1};
constexpr app::TDateBoxes kYearEnd{2025, 3, 31};

bool RunPeriod(app::PeriodDialogModel& dialog) {
  dialog.FormActivate();
  dialog.Start = kYearStart;
  dialog.End = kYearEnd;
  const bool ran = dialog.Button1Click() == app::TPeriodRun::Ok;
  dialog.FormClose();
  return ran;
}

bool RunBreakdown(app::BreakdownDialogModel& dialog) {
  dialog.FormActivate();
  dialog.Start = {kYearStart.Year, kYearStart.Month, kYearStart.Day};
  dialog.End = {kYearEnd.Year, kYearEnd.Month, kYearEnd.Day};
  const bool ran = dialog.Button1Click() == app::TBreakdownRun::Ok;
  dialog.FormClose();
  return ran;
}

// What the menu has done before the screen opens; false when it failed.
using TBefore = std::function<bool(TScreensBench&)>;

struct TScreenRow {
  const char* Screen;
  TBefore Before;
};

TBefore Period(app::PeriodDialogModel app::TProgramForms::*dialog) {
  return [dialog](TScreensBench& bench) { return RunPeriod(bench.forms.*dialog); };
}

const std::vector<TScreenRow>& ScreenRows() {
  static const std::vector<TScreenRow> rows = {
      // The main menu page.
      {"TInput3",
       [](TScreensBench& bench) {
         bench.book.Program().SetVoucherEntryMode(1);
         return true;
       }},
      {"Tinput4", nullptr},
      {"Tkikan1B", nullptr},
      {"Tmotocyou", Period(&app::TProgramForms::kikan1B)},
      {"Tshisanhyou1", Period(&app::TProgramForms::kikan1B)},
      {"TkikanD", nullptr},
      {"Ttukibetu", Period(&app::TProgramForms::kikanD)},
      {"Tkikan", nullptr},
      {"Tkessansyo1", Period(&app::TProgramForms::kikan)},
      {"Tmotocyou2", Period(&app::TProgramForms::kikan)},
      {"Tkikan3C", nullptr},
      {"Tbumonbetu", [](TScreensBench& bench) { return RunBreakdown(bench.forms.kikan3C); }},
      {"Theigou", nullptr},
      {"Tsyohizei", nullptr},
      {"Tsyohizei2", nullptr},
      {"TdataBackUpB", nullptr},
      {"TPathRec", nullptr},
      // The setup page.
      {"Thead", nullptr},
      {"Tkurikoshi", nullptr},
      {"Tyosan", nullptr},
      {"Tkamoku", nullptr},
      {"Tanbunsette", nullptr},
      {"TBumonM", nullptr},
      {"TDataPath", nullptr},
      {"TConvVtoX", nullptr},
      {"TConvWtoX", nullptr},
      // The tools page.
      {"TShinnendo", nullptr},
      {"Tbumontougou", nullptr},
      {"TBumonInOut", nullptr},
      {"TLink", nullptr},
      {"TLinkD", nullptr},
      {"TXtoY", nullptr},
  };
  return rows;
}

void BM_OpenScreen(benchmark::State& state, const TScreenRow& row) {
  TScreensBench& bench = Bench();
  if (row.Before && !row.Before(bench)) {
    state.SkipWithError(("the menu's step before the screen failed: " + bench.boxes.TakeFirst()).c_str());
    return;
  }
  bench.boxes.TakeFirst();
  const TScreenOpener::TOpening first = bench.opener.Open(row.Screen);
  state.counters["first_ms"] = first.Wall * 1000.0;
  state.counters["first_cpu_ms"] = first.Cpu * 1000.0;
  state.counters["first_syncs"] = static_cast<double>(first.Syncs);
  double cpu = 0;
  double syncs = 0;
  for (auto _ : state) {
    const TScreenOpener::TOpening opening = bench.opener.Open(row.Screen);
    state.SetIterationTime(opening.Wall);
    cpu += opening.Cpu;
    syncs += static_cast<double>(opening.Syncs);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["syncs"] = benchmark::Counter(syncs, benchmark::Counter::kAvgIterations);
  const std::string said = bench.boxes.TakeFirst();
  if (!said.empty()) state.SetLabel("said: " + said);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  app::PrepareApplication(application);
  for (const TScreenRow& row : ScreenRows()) {
    benchmark::RegisterBenchmark((std::string("BM_OpenScreen/") + row.Screen).c_str(), BM_OpenScreen, row)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BenchHolder().reset();
  return 0;
}
