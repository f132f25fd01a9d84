// The report layer's speed: a ledger-like layout (five columns, a group
// footer every 30 rows, a summary) over 3,000 rows, every tenth with a
// description that wraps and grows its row to three lines, prepared and
// written as a PDF with the Japanese fonts embedded. Reports pages per
// second; the goal is at least 50 on one core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"

namespace {

// Every tenth row's description wraps to three lines.
std::map<int, std::string> BenchGrowingDescriptions(int rows) {
  std::map<int, std::string> descriptions;
  for (int row = 10; row <= rows; row += 10)
    descriptions[row] = "四月分の教材費と実験用の消耗品代金を業者へまとめて支払った件で、領収書は事務室の金庫に保管した第" +
                        std::to_string(row) + "号";
  return descriptions;
}

void BM_LedgerToPdf(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto data = platform::testing::MakeLedgerDataSet(rows, 30, BenchGrowingDescriptions(rows));
  auto report = platform::LoadReportLayout(platform::testing::ReportLayoutPath("sample_ledger.json"));
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation",
                      platform::TVariant(platform::Cp932String::FromUtf8("学校法人　見本学園")));
  report->DateFormatter = platform::testing::FakeEraDate;
  std::string file = (std::filesystem::temp_directory_path() / "kura_report_bench.pdf").string();
  std::int64_t pages = 0;
  for (auto _ : state) {
    platform::TPreparedReport prepared = report->Prepare();
    platform::ExportReportPdf(prepared, file);
    pages += prepared.PageCount();
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages) / state.iterations());
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  std::filesystem::remove(file);
}
BENCHMARK(BM_LedgerToPdf)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The band run alone, without drawing: what the preparing costs of the above.
void BM_LedgerPrepare(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto data = platform::testing::MakeLedgerDataSet(rows, 30, BenchGrowingDescriptions(rows));
  auto report = platform::LoadReportLayout(platform::testing::ReportLayoutPath("sample_ledger.json"));
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", platform::TVariant(platform::Cp932String("x")));
  report->DateFormatter = platform::testing::FakeEraDate;
  std::int64_t pages = 0;
  for (auto _ : state) pages += report->Prepare().PageCount();
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LedgerPrepare)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
