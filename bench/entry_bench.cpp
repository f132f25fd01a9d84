// The voucher screen's load and moves on generated journals of 5,000, 50,000
// and 250,000 lines (one line per voucher, 20 departments, one sequence of
// numbers): the screen's opening (voucher list, the department's new
// voucher), a PageUp (the five-join reader and the refill of the 20-line
// work table) and a new voucher (the list read again for the next number).
// Goal: the p95 of a PageUp under 100 ms at 50,000 lines, and flat as the
// journal grows; each row reports its p95 in milliseconds beside the mean.
//
// Beside the model's rows, the rows a bookkeeper meets: the screen with its
// widgets made, shown on a 1024x768 screen (offscreen) until its events
// settle, and closed; and one voucher after another typed into the real
// fields by keys (the date, a debit and a credit account, the amount, a
// description), written by F7 and read back from the journal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>

#include "app/journal/entry/entry_screen_model.h"
#include "app/journal/entry/entry_view.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/tables/table_access.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/testing/input_driver_view.h"
#include "bench/program_book.h"
#include "bench/sized_books.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/testing/qt_test_application.h"

namespace {

// One sequence of numbers.
class TEntryBenchBook : public TProgramBook {
 public:
  explicit TEntryBenchBook(int lines)
      : TProgramBook("kura_entry_bench_" + std::to_string(lines), lines, 0) {}
};

TEntryBenchBook& Book(int lines) { return BookOfSize<TEntryBenchBook>(lines); }

void BM_OpenScreen(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TEntryScreenState screen_state;
  TimeSteps(state, [&] {
    app::EntryScreenModel model(book.Program(), screen_state);
    book.Program().SetEntryMode(1);
    model.FormCreate();
    model.FormShow(768);
    model.FormClose();
  });
}

void BM_PageUp(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TEntryScreenState screen_state;
  app::EntryScreenModel model(book.Program(), screen_state);
  book.Program().SetEntryMode(1);
  model.FormCreate();
  model.FormShow(768);
  int moves = 0;
  TimeSteps(state, [&] {
    // Back through the journal, and to its end again now and then.
    if (++moves % 500 == 0)
      model.DBNavigator1Click(app::TNavigateButton::Last);
    else
      model.PageUp();
  });
  model.FormClose();
}

void BM_NewVoucher(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TEntryScreenState screen_state;
  app::EntryScreenModel model(book.Program(), screen_state);
  book.Program().SetEntryMode(1);
  model.FormCreate();
  model.FormShow(768);
  TimeSteps(state, [&] { model.Button1Click(); });
  model.FormClose();
}

// Every box and screen the voucher screen brings up is answered as its
// close box would, and its name or text kept: a row that met one did not
// run as planned.
class TNotedScreens : public platform::MessageBoxService, public platform::ModalScreenService {
 public:
  TNotedScreens()
      : previous_boxes_(platform::SetMessageBoxService(this)), previous_screens_(platform::SetModalScreenService(this)) {}
  ~TNotedScreens() override {
    platform::SetMessageBoxService(previous_boxes_);
    platform::SetModalScreenService(previous_screens_);
  }
  platform::TModalResult Show(const platform::MessageRequest& request) override {
    if (first_.empty()) first_ = request.Text.ToUtf8();
    return platform::MessageBoxEscapeResult(request.Buttons);
  }
  platform::TModalResult ShowModal(std::string_view name, QWidget*) override {
    if (first_.empty()) first_ = "screen " + std::string(name);
    return platform::mrCancel;
  }
  const std::string& First() const { return first_; }

 private:
  std::string first_;
  platform::MessageBoxService* previous_boxes_;
  platform::ModalScreenService* previous_screens_;
};

std::unique_ptr<app::TInput3> ShownEntryScreen(app::TProgram& program, app::TEntryScreenState& state) {
  auto screen = std::make_unique<app::TInput3>(program, state);
  screen->setGeometry(0, 0, 1024, 768);
  screen->show();
  platform::testing::WaitUntilShown(*screen);
  return screen;
}

void CloseEntryScreen(std::unique_ptr<app::TInput3>& screen) {
  screen->done(QDialog::Rejected);
  platform::testing::SettleEvents();
  screen.reset();
  platform::testing::SettleEvents();
}

void BM_OpenScreenWithWidgets(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  TNotedScreens noted;
  app::TEntryScreenState screen_state;
  book.Program().SetEntryMode(1);
  TimeSteps(state, [&] {
    std::unique_ptr<app::TInput3> screen = ShownEntryScreen(book.Program(), screen_state);
    CloseEntryScreen(screen);
  });
  if (!noted.First().empty()) state.SkipWithError(("the screen said: " + noted.First()).c_str());
}

// A line of department 1 between two accounts without sub-accounts: the
// accounts the typed vouchers use.
app::testing::TBookLine TypedLineSample(int lines) {
  for (const app::testing::TBookLine& line : GeneratedYear(lines).lines)
    if (line.FlgT == 1 && line.LHcode.empty() && line.RHcode.empty() && line.Lcode != line.Rcode) return line;
  return {};
}

std::string FocusName() {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus->objectName().toStdString() : "(none)";
}

// One voucher by keys from the day field: the date typed over the proposed
// one, the debit account and amount, the credit account (its amount taken
// from the debit), a description, and F7. False (with `where` set) when a
// field the keys should reach was not reached.
bool TypeVoucher(app::testing::TInputDriver& input, const app::testing::TBookLine& sample, int day,
                 std::string& where) {
  auto at = [&where](const char* field) {
    if (FocusName() == field) return true;
    where = std::string("expected ") + field + ", the focus is on " + FocusName();
    return false;
  };
  if (!at("Edit6")) return false;
  input.Press(Qt::Key_Up);
  input.Press(Qt::Key_Up);
  if (!at("Edit4")) return false;
  input.Type("2024");
  input.Enter();
  input.Type("5");
  input.Enter();
  if (!at("Edit6")) return false;
  input.Type(std::to_string(day).c_str());
  input.Enter();
  if (!at("L1")) return false;
  input.Type(sample.Lcode.c_str());
  input.Enter();
  if (!at("L5")) return false;
  input.Type("1234");
  input.Enter();
  if (FocusName() == "L6") input.Enter();  // the proposed tax class kept
  if (!at("R1")) return false;
  input.Type(sample.Rcode.c_str());
  input.Enter();
  if (!at("R5")) return false;
  input.Enter();
  if (FocusName() == "R6") input.Enter();
  if (!at("teki1")) return false;
  input.Type("事務用品");
  input.Enter();
  input.Enter();
  input.Press(Qt::Key_F7);
  return true;
}

void BM_TypeVoucherOnScreen(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  TEntryBenchBook& book = Book(lines);
  const app::testing::TBookLine sample = TypedLineSample(lines);
  book.Program().ChooseDepartment(sample.FlgT, platform::Cp932String(std::to_string(sample.FlgT)));
  book.Program().SetEntryMode(1);
  TNotedScreens noted;
  app::TEntryScreenState screen_state;
  std::unique_ptr<app::TInput3> screen = ShownEntryScreen(book.Program(), screen_state);
  app::testing::TInputDriver input(*screen);
  const int lines_before = app::RowCountOf("AAA", "denpyou1");
  std::string where;
  int day = 0;
  TimeSteps(state, [&] {
    if (where.empty() && noted.First().empty()) TypeVoucher(input, sample, 1 + day++ % 28, where);
  });
  CloseEntryScreen(screen);
  const int written = app::RowCountOf("AAA", "denpyou1") - lines_before;
  if (!where.empty()) state.SkipWithError(where.c_str());
  else if (!noted.First().empty()) state.SkipWithError(("the screen said: " + noted.First()).c_str());
  else if (written != static_cast<int>(state.iterations()))
    state.SkipWithError(("typed " + std::to_string(state.iterations()) + " vouchers, the journal holds " +
                         std::to_string(written)).c_str());
  state.counters["vouchers_written"] = written;
}

}  // namespace

#define ENTRY_BENCH_ROWS(lines)                                                                          \
  BENCHMARK(BM_OpenScreen)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);   \
  BENCHMARK(BM_PageUp)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);     \
  BENCHMARK(BM_NewVoucher)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20); \
  BENCHMARK(BM_OpenScreenWithWidgets)                                                                    \
      ->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);                      \
  BENCHMARK(BM_TypeVoucherOnScreen)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)

ENTRY_BENCH_ROWS(5000);
ENTRY_BENCH_ROWS(50000);
ENTRY_BENCH_ROWS(250000);

// The widgets render offscreen unless the environment chooses a display,
// in the program's font and with its edits' behaviour.
int main(int argc, char** argv) {
  app::PrepareApplication(platform::testing::TestQtApplication());
  platform::QtServices services;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
