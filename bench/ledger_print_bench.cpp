// The general ledger's print of every account (print mode 3, ledgers
// without lines printed) on generated years of 10,000, 50,000 and 200,000
// voucher lines over 300 accounts, one department, the whole year as the
// period: the options answered, the ledgers built into `WTBL2` with those
// not printed left out, the pages prepared and written to a PDF, and the
// screen's ledger rebuilt afterwards, as the print button does. Two more
// rows time the .xlsx of every account, and two the print from the
// preview into a PDF file.
//
// Each row reports the CPU time of the run beside its wall time, and its
// memory as a sampler thread sees it in /proc/self/status every few
// milliseconds while it runs: the private memory (RssAnon, the heap and
// stacks, which the 256 MB bound is about) at its peak and its rise over
// what was held before the run, and for the record the peaks of the file
// pages mapped (RssFile, mostly the engine's maps of the book, shared with
// the page cache) and of shared memory (RssShmem). The peak resident size
// (VmHWM, started again before the run) counts all three.
//
// Beside them, the print as the user meets it (BM_AllLedgersThroughPreview):
// the print button's preview screen shown (offscreen) while the pages are
// made and counted on it, and once the last is made, the preview's own
// 印刷 button, its print dialog answered to print every page into a PDF
// file: the pages the preview spooled, as they were made. Its 200,000-line
// row runs with KURA_BENCH_LARGE=1.
//
// KURA_BENCH_KEEP_SHEET=<folder> keeps a copy of each written .xlsx there
// (xlsx_<lines>.xlsx), and of each PDF (ledgers_<lines>.pdf), to be opened
// and read back by hand.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/ledgers/general_ledger/general_ledger_model.h"
#include "app/ledgers/general_ledger/general_ledger_print.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "bench/bench_row.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "platform/report/report_output.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/report_spool.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/progress_gauge.h"

namespace {

// The print options answer OK on all accounts; any other screen is a fault.
struct TPrintOptionsAnswer : platform::ModalScreenService {
  explicit TPrintOptionsAnswer(app::TLedgerPrintRequest& request) : request_(request) {
    platform::SetModalScreenService(this);
  }
  ~TPrintOptionsAnswer() override { platform::SetModalScreenService(nullptr); }
  platform::TModalResult ShowModal(std::string_view name, QWidget*) override {
    if (name != app::kGeneralLedgerPrintScreen) throw std::runtime_error("unexpected screen " + std::string(name));
    request_.Mode = 3;
    return platform::mrOk;
  }

 private:
  app::TLedgerPrintRequest& request_;
};

// The .xlsx export's gauge and the desktop opening the written sheet, both
// silent.
struct TQuietExport : platform::ProgressGauge, platform::DesktopLauncher {
  TQuietExport() {
    platform::SetProgressGauge(this);
    platform::SetDesktopLauncher(this);
  }
  ~TQuietExport() override {
    platform::SetProgressGauge(nullptr);
    platform::SetDesktopLauncher(nullptr);
  }
  void Start(const platform::Cp932String&, int) override {}
  void SetCaption(const platform::Cp932String&) override {}
  void Step(int) override {}
  bool Cancelled() override { return false; }
  void Finish() override {}
  bool OpenUrl(const std::string&) override { return true; }
};

// Answers the notice that names the written sheet, and fails the run on
// any other message.
class TWrittenSheetNotice : public platform::MessageBoxService {
 public:
  TWrittenSheetNotice() : previous_(platform::SetMessageBoxService(this)) {}
  ~TWrittenSheetNotice() override { platform::SetMessageBoxService(previous_); }
  platform::TModalResult Show(const platform::MessageRequest& request) override {
    const std::string text = request.Text.ToUtf8();
    if (text.find("Ｅｘｃｅｌファイルを書き出しました。") == std::string::npos) throw std::runtime_error(text);
    return platform::mrOk;
  }

 private:
  platform::MessageBoxService* previous_;
};

class TLedgerPrintBook {
 public:
  explicit TLedgerPrintBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / "kura_ledger_print_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    sizes.departments = 1;
    TQuietServices services;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, app::testing::GenerateBook(20240401, sizes));
    books_->RunPeriod({1, "2024-04-01", "2025-03-31", 0, 0});
  }
  ~TLedgerPrintBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The lines of /proc/self/status the run watches, in megabytes.
struct TStatusMemory {
  double RssAnon = 0, RssFile = 0, RssShmem = 0, VmHWM = 0;
};

TStatusMemory ReadStatusMemory() {
  TStatusMemory memory;
  std::ifstream status("/proc/self/status");
  const std::pair<const char*, double*> keys[] = {
      {"RssAnon:", &memory.RssAnon}, {"RssFile:", &memory.RssFile}, {"RssShmem:", &memory.RssShmem}, {"VmHWM:", &memory.VmHWM}};
  for (std::string line; std::getline(status, line);)
    for (const auto& [key, value] : keys)
      if (line.rfind(key, 0) == 0) *value = std::stod(line.substr(std::string(key).size())) / 1024.0;
  return memory;
}

// Starts the peak resident size again from what is resident now, so that
// the peak after the print is the print's and not the book's making.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Watches the memory of a run from a thread of its own: the values before,
// and the peaks while it runs (sampled every 2 ms, so a peak shorter than
// that can be missed); the CPU time of the process over the run.
class TRunMemory {
 public:
  TRunMemory() : before_(ReadStatusMemory()), peak_(before_) {
    ResetPeakResident();
    cpu_before_ = CpuSeconds();
    sampler_ = std::thread([this] {
      while (!stop_.load()) {
        Sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~TRunMemory() { Stop(); }

  // Ends the watch and puts its figures in the row's counters.
  void Report(benchmark::State& state) {
    Stop();
    state.counters["cpu_s"] = cpu_s_;
    state.counters["private_before_MB"] = before_.RssAnon;
    state.counters["private_peak_MB"] = peak_.RssAnon;
    state.counters["private_rise_MB"] = peak_.RssAnon - before_.RssAnon;
    state.counters["file_peak_MB"] = peak_.RssFile;
    state.counters["shmem_peak_MB"] = peak_.RssShmem;
    state.counters["resident_peak_MB"] = peak_.VmHWM;
  }

 private:
  void Sample() {
    const TStatusMemory now = ReadStatusMemory();
    peak_.RssAnon = std::max(peak_.RssAnon, now.RssAnon);
    peak_.RssFile = std::max(peak_.RssFile, now.RssFile);
    peak_.RssShmem = std::max(peak_.RssShmem, now.RssShmem);
    peak_.VmHWM = std::max(peak_.VmHWM, now.VmHWM);
  }
  void Stop() {
    if (!sampler_.joinable()) return;
    stop_.store(true);
    sampler_.join();
    cpu_s_ = CpuSeconds() - cpu_before_;
    Sample();
  }

  TStatusMemory before_, peak_;
  double cpu_before_ = 0, cpu_s_ = 0;
  std::atomic<bool> stop_{false};
  std::thread sampler_;
};

// The general ledger screen on a book of `lines`, whose print options
// answer all accounts, on the debit side.
struct TLedgerPrintScreen {
  explicit TLedgerPrintScreen(int lines)
      : book(BookOfSize<TLedgerPrintBook>(lines)), answer(request), model(book.Program()) {
    model.SetPrintRequest(&request);
    model.MutableState().LedgerSide = platform::Cp932String("0");
  }
  TQuietServices services;
  TLedgerPrintBook& book;
  app::TLedgerPrintRequest request;
  TPrintOptionsAnswer answer;
  app::GeneralLedgerModel model;
};

void BM_AllLedgersToPdf(benchmark::State& state, int lines) {
  RunRow(state, [&] {
    TLedgerPrintScreen screen(lines);
    TLedgerPrintBook& book = screen.book;
    app::GeneralLedgerModel& model = screen.model;
    const std::string pdf = book.Root() + "ledgers.pdf";
    std::int64_t pages = 0;
    // From the print button to the first page drawn, as the preview would
    // show it.
    const auto start = std::chrono::steady_clock::now();
    double first_page_s = 0;
    // Each page is drawn into the PDF as it is made and dropped.
    model.ShowLedgerReport = [&](const app::TLedgerPrintJob& job) {
      platform::TReportPdfFile file(pdf, "general_ledger");
      pages = app::RunGeneralLedgerPrint(book.Program(), job, [&](platform::TPreparedPage&& page) {
        file.AddPage(page);
        if (file.PageCount() == 1)
          first_page_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      });
      file.Close();
    };
    TRunMemory memory;
    TimeSteps(state, [&] { model.Button7Click(); });
    memory.Report(state);
    if (const char* keep = std::getenv("KURA_BENCH_KEEP_SHEET"))
      std::filesystem::copy_file(pdf, std::string(keep) + "/ledgers_" + std::to_string(lines) + ".pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pdf);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["first_page_s"] = first_page_s;
    // The process's peak, the book's making included.
    state.counters["process_peak_MB"] = PeakMegabytes();
  });
}

// The same print into the preview's disk spool, as the print button does
// before the preview shows the pages.
void BM_AllLedgersToSpool(benchmark::State& state, int lines) {
  RunRow(state, [&] {
    TLedgerPrintScreen screen(lines);
    TLedgerPrintBook& book = screen.book;
    app::GeneralLedgerModel& model = screen.model;
    std::int64_t pages = 0;
    double spool_MB = 0;
    model.ShowLedgerReport = [&](const app::TLedgerPrintJob& job) {
      platform::TReportSpool spool("general_ledger");
      pages = app::RunGeneralLedgerPrint(book.Program(), job, [&spool](platform::TPreparedPage&& page) { spool.AddPage(page); });
      spool_MB = static_cast<double>(spool.FileSize()) / (1024.0 * 1024.0);
    };
    TRunMemory memory;
    TimeSteps(state, [&] { model.Button7Click(); });
    memory.Report(state);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["spool_file_MB"] = spool_MB;
  });
}

// The pages spooled as the print button spools them, then made again onto
// a printer printing to a PDF file (PrintGeneralLedgerPages), as the
// preview's print button did before it printed the spooled pages: beside
// BM_AllLedgersThroughPreview, the cost of making the pages a second time.
// The row's time is the second step's; `spool_s` is the first's.
void BM_AllLedgersPrintedFromPreview(benchmark::State& state, int lines) {
  RunRow(state, [&] {
    TLedgerPrintScreen screen(lines);
    TQuietExport quiet_gauge;
    TLedgerPrintBook& book = screen.book;
    app::GeneralLedgerModel& model = screen.model;
    const std::string pdf = book.Root() + "printed.pdf";
    std::int64_t pages = 0;
    double spool_s = 0;
    std::optional<TRunMemory> memory;
    // The preview prints while it is open, inside the print button's handler,
    // where the job lives.
    model.ShowLedgerReport = [&](const app::TLedgerPrintJob& job) {
      const auto start = std::chrono::steady_clock::now();
      platform::TReportSpool spool("general_ledger");
      app::RunGeneralLedgerPrint(book.Program(), job, [&](platform::TPreparedPage&& page) { spool.AddPage(page); });
      spool_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      pages = spool.PageCount();
      memory.emplace();
      TimeSteps(state, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        app::PrintGeneralLedgerPages(book.Program(), job, printer, 0, -1);
      });
      memory->Report(state);
    };
    model.Button7Click();
    if (const char* keep = std::getenv("KURA_BENCH_KEEP_SHEET"))
      std::filesystem::copy_file(pdf, std::string(keep) + "/printed_" + std::to_string(lines) + ".pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pdf);
    state.counters["spool_s"] = spool_s;
    state.counters["pages"] = static_cast<double>(pages);
  });
}

// The screens the print button brings up, as the user meets them: the
// print options answered all accounts; the preview screen itself, shown
// until its pages are made, then printed by its 印刷 button into `pdf`,
// the print dialog answered as a person would (the file named, 印刷).
class TPreviewAndPrint : public platform::ModalScreenService {
 public:
  TPreviewAndPrint(app::TLedgerPrintRequest& request, std::string pdf)
      : request_(request), pdf_(std::move(pdf)), previous_(platform::SetModalScreenService(this)) {}
  ~TPreviewAndPrint() override { platform::SetModalScreenService(previous_); }

  platform::TModalResult ShowModal(std::string_view name, QWidget* owner) override {
    if (name == app::kGeneralLedgerPrintScreen) {
      request_.Mode = 3;
      return platform::mrOk;
    }
    if (name != platform::kReportPreviewScreen) throw std::runtime_error("unexpected screen " + std::string(name));
    std::unique_ptr<QDialog> dialog = platform::MakeReportPreviewDialog(owner);
    auto* preview = dialog->findChild<platform::TReportPreview*>("ReportPreview");
    QTimer made;
    QObject::connect(&made, &QTimer::timeout, dialog.get(), [&] {
      if (preview->Filling()) return;
      made.stop();
      preview_s_ = Seconds();
      pages_ = preview->PageCount();
      AnswerPrintDialog();
      PrintButton(*preview)->click();
      print_s_ = Seconds() - preview_s_;
      dialog->accept();
    });
    made.start(5);
    start_ = std::chrono::steady_clock::now();
    return dialog->exec() == QDialog::Accepted ? platform::mrOk : platform::mrCancel;
  }

  double PreviewSeconds() const { return preview_s_; }
  double PrintSeconds() const { return print_s_; }
  int Pages() const { return pages_; }
  bool Printed() const { return printed_; }

 private:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

  static QToolButton* PrintButton(QWidget& preview) {
    for (QToolButton* button : preview.findChildren<QToolButton*>())
      if (button->text() == QStringLiteral("印刷")) return button;
    throw std::runtime_error("the preview has no print button");
  }

  // The print dialog comes up in its own loop inside the button's click:
  // printing to a file, named in the dialog's file box.
  void AnswerPrintDialog() {
    QTimer::singleShot(0, [this] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) throw std::runtime_error("no print dialog came up");
      auto* file = dialog->findChild<QLineEdit*>("filename");
      if (file == nullptr) throw std::runtime_error("the print dialog has no file box");
      file->setText(QString::fromStdString(pdf_));
      printed_ = true;
      dialog->accept();
    });
  }

  app::TLedgerPrintRequest& request_;
  std::string pdf_;
  platform::ModalScreenService* previous_;
  std::chrono::steady_clock::time_point start_;
  double preview_s_ = 0, print_s_ = 0;
  int pages_ = 0;
  bool printed_ = false;
};

void BM_AllLedgersThroughPreview(benchmark::State& state, int lines) {
  RunRow(state, [&] {
    TQuietServices services;
    TQuietExport quiet_gauge;
    TLedgerPrintBook& book = BookOfSize<TLedgerPrintBook>(lines);
    const std::string pdf = book.Root() + "previewed.pdf";
    std::filesystem::remove(pdf);
    app::TLedgerPrintRequest request;
    TPreviewAndPrint screens(request, pdf);
    app::GeneralLedgerModel model(book.Program());
    model.SetPrintRequest(&request);
    model.MutableState().LedgerSide = platform::Cp932String("0");
    // What the screen's print button does, without the screen's own repaint.
    model.ShowLedgerReport = [&](const app::TLedgerPrintJob& job) { app::PreviewGeneralLedger(book.Program(), job, nullptr); };
    TRunMemory memory;
    TimeSteps(state, [&] { model.Button7Click(); });
    memory.Report(state);
    if (!screens.Printed() || !std::filesystem::exists(pdf)) state.SkipWithError("nothing was printed from the preview");
    if (const char* keep = std::getenv("KURA_BENCH_KEEP_SHEET"); keep != nullptr && std::filesystem::exists(pdf))
      std::filesystem::copy_file(pdf, std::string(keep) + "/previewed_" + std::to_string(lines) + ".pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pdf);
    state.counters["pages"] = screens.Pages();
    state.counters["preview_s"] = screens.PreviewSeconds();
    state.counters["print_s"] = screens.PrintSeconds();
  });
}

// The .xlsx of every account (全科目エクセル): the ledgers built, written
// to the grid's sheet, and the screen's ledger rebuilt afterwards.
void BM_AllLedgersToXlsx(benchmark::State& state, int lines) {
  RunRow(state, [&] {
    TQuietServices services;
    TQuietExport quiet_export;
    TLedgerPrintBook& book = BookOfSize<TLedgerPrintBook>(lines);
    // The notice naming the written sheet is answered; any other message
    // still fails the run.
    TWrittenSheetNotice notice;
    app::GeneralLedgerModel model(book.Program());
    model.Grid().CsvFileName = book.Root() + "TMP$$$.CSV";
    model.MutableState().LedgerSide = platform::Cp932String("0");
    TRunMemory memory;
    TimeSteps(state, [&] {
      if (!model.Button10Click()) throw std::runtime_error("no .xlsx written");
    });
    memory.Report(state);
    state.counters["sheet_MB"] = static_cast<double>(std::filesystem::file_size(model.Grid().SheetFileName())) / (1024.0 * 1024.0);
    state.counters["rows"] = model.Grid().LastLineCount;
    if (const char* keep = std::getenv("KURA_BENCH_KEEP_SHEET"))
      std::filesystem::copy_file(model.Grid().SheetFileName(),
                                 std::string(keep) + "/xlsx_" + std::to_string(lines) + ".xlsx",
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(model.Grid().SheetFileName());
  });
}

// The .xlsx rows first: they are the shorter, and a run of the 200,000-line
// book makes the book once for all its rows.
BENCHMARK_CAPTURE(BM_AllLedgersToXlsx, lines_50k, 50000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToXlsx, lines_200k, 200000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToPdf, lines_10k, 10000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToPdf, lines_50k, 50000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToPdf, lines_200k, 200000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToSpool, lines_200k, 200000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersPrintedFromPreview, lines_10k, 10000)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersThroughPreview, lines_10k, 10000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersPrintedFromPreview, lines_200k, 200000)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// The user's path on the large book takes a few minutes more.
[[maybe_unused]] const bool kLargeRows = [] {
  const char* large = std::getenv("KURA_BENCH_LARGE");
  if (large == nullptr || std::string(large) != "1") return false;
  benchmark::RegisterBenchmark("BM_AllLedgersThroughPreview/lines_200k", BM_AllLedgersThroughPreview, 200000)
      ->Unit(benchmark::kSecond)
      ->UseManualTime()
      ->Iterations(1);
  return true;
}();

}  // namespace
