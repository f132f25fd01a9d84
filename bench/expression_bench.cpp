// Evaluating a three-term filter over 1,000,000 records held in memory, as a
// filter tests each record a cursor reads: the tree is parsed, type-checked
// and prepared once, then evaluated per record. The unprepared tree runs the
// same records for comparison. Reported in records per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/expression_prepare.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

constexpr std::size_t kRecordCount = 1000000;
constexpr const char* kFilter = "Qty > 250 AND Name LIKE 'Sm%' AND Price < 750.5";

// Records of three columns, each a flag byte and the stored value: Qty
// (integer), Name (string of 20) and Price (float).
struct TColumnPlace {
  const char* name;
  std::uint8_t type;
  std::uint32_t size;
  // Start of the stored value; the flag byte sits one before it, at offset - 1.
  std::size_t offset;
};
// Each offset follows the previous value plus one flag byte: Qty fills 1 to 4, the Name flag is
// byte 5, Name fills 6 to 26, the Price flag is byte 27 and Price fills 28 to 35. MakeRecords
// writes these same positions as literals, so both must change together.
constexpr TColumnPlace kColumns[] = {
    {"Qty", kFieldTypeInteger, 4, 1},
    {"Name", kFieldTypeString, 21, 6},
    {"Price", kFieldTypeFloat, 8, 28},
};
constexpr std::size_t kRecordSize = 36;

class TBenchRecords : public TExpressionContext {
 public:
  // Stores the position in kColumns plus one as the field number, which ReadColumnValue turns back
  // into an index; an unknown name returns false and leaves the node untouched.
  bool ResolveColumn(TExpToken& node) override {
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
      if (!SameTextIgnoringCase(node.ColumnName, kColumns[i].name)) continue;
      node.FieldNumber = static_cast<std::uint16_t>(i + 1);
      node.DataType = kColumns[i].type;
      node.SetValueSize(kColumns[i].size);
      return true;
    }
    return false;
  }
  // Needs a field number given by ResolveColumn, since 0 would index before kColumns, and a value
  // buffer of at least the column's size.
  void ReadColumnValue(const std::uint8_t* record, TExpToken& result) override {
    const TColumnPlace& place = kColumns[result.FieldNumber - 1];
    result.IsNull = record[place.offset - 1] == 0 ? 1 : 0;
    std::memcpy(result.Value.data(), record + place.offset, place.size);
  }
};

std::vector<std::uint8_t> MakeRecords() {
  static const char* const kNames[] = {"Smith", "Smythe", "Jones", "Small", "Brown", "Sm"};
  // The zero fill also ends and pads the names: "Smith" covers 5 of its 21 bytes and the rest stay
  // 0.
  std::vector<std::uint8_t> records(kRecordCount * kRecordSize, 0);
  std::mt19937 random(42);
  for (std::size_t i = 0; i < kRecordCount; ++i) {
    std::uint8_t* record = records.data() + i * kRecordSize;
    record[0] = 1;
    // Qty runs from 0 to 999, so 749 of the 1,000 values pass the filter's first term. Four of the
    // six names begin with "Sm" and about 75% of prices pass, which leaves roughly 375,000
    // matches.
    PutStoredInteger(record + 1, static_cast<std::int32_t>(random() % 1000));
    record[5] = 1;
    const char* name = kNames[random() % std::size(kNames)];
    std::memcpy(record + 6, name, std::strlen(name));
    record[27] = 1;
    PutStoredFloat(record + 28, static_cast<double>(random() % 100000) / 100.0);
  }
  return records;
}

const std::vector<std::uint8_t>& Records() {
  static const std::vector<std::uint8_t> records = MakeRecords();
  return records;
}

void EvaluateFilter(benchmark::State& state, bool prepared) {
  StartEngineLibrary();
  const std::vector<std::uint8_t>& records = Records();
  TBenchRecords context;
  TExpressionParser parser;
  parser.ErrorCode = 10051;
  parser.ClauseName = "filter expression";
  parser.SetText(kFilter);
  parser.NextToken();
  TExpTreeHolder tree(parser.ParseExpression(kAllowExtendedPredicates));
  CheckExpressionTypes(10051, "", "bench", "filter expression", tree.get(), nullptr, &context,
                       {.Rewrite = true});
  // Both variants start from the same checked tree and get a tree of their own, so each holder
  // frees only what it owns and the timings differ by preparation alone.
  TExpTreeHolder ready(
      prepared ? PrepareExpression(tree.get(), &context, 0, 0, {.CaseInsensitive = false})
               : CopyExpressionTree(tree.get()));
  std::size_t matches = 0;
  for (auto _ : state) {
    // Reset per iteration, so the counter reports the matches of one pass, not the sum of three.
    matches = 0;
    for (std::size_t i = 0; i < kRecordCount; ++i) {
      TExpToken* result =
          EvaluateExpression(ready.get(), records.data() + i * kRecordSize, &context, 0, 0);
      matches += GetStoredBoolean(result->Value.data()) != 0 ? 1 : 0;
      // Every evaluation hands back a token that is released here; otherwise each pass would pile
      // up a million of them.
      FreeExpToken(result);
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecordCount));
}

void BM_FilterPrepared(benchmark::State& state) { EvaluateFilter(state, true); }
void BM_FilterUnprepared(benchmark::State& state) { EvaluateFilter(state, false); }

// With the iteration count fixed, the library does not call the function repeatedly to find a
// suitable one, so parsing and preparation are not repeated for trial runs.
BENCHMARK(BM_FilterPrepared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilterUnprepared)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kura

BENCHMARK_MAIN();
