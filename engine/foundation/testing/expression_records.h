#pragma once
// Records held in memory for expression tests: a small table of typed
// columns whose records are byte images (per column a flag byte, 1 when the
// column has a value, and the value in its stored form), read through the
// same context a cursor gives type checking and evaluation. Every read of a
// column is counted, so that tests can see which operands were evaluated.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_context.h"

namespace kura {

struct TTestColumn {
  std::string name;
  std::uint8_t type = 0;
  std::uint8_t subtype = 0;
  // Characters of a string or memo column; unused otherwise.
  std::uint32_t size = 0;
  std::uint8_t scale = 0;
};

using TTestRecord = std::vector<std::uint8_t>;

class TTestRecordContext : public TExpressionContext {
 public:
  explicit TTestRecordContext(std::vector<TTestColumn> columns);

  bool ResolveColumn(TExpToken& node) override;
  void ReadColumnValue(const std::uint8_t* record, TExpToken& result) override;

  // A record in which every column is NULL.
  TTestRecord NewRecord() const;
  // Sets the column from a literal text (UTF-8) in the engine's literal
  // forms: "12", "-3.5", "2024-01-31", "10:00:01", "True", text.
  void Set(TTestRecord& record, std::string_view column, std::string_view utf8) const;
  void SetNull(TTestRecord& record, std::string_view column) const;

  // How often the column was read since the counts were last reset.
  int Reads(std::string_view column) const;
  void ResetReads() { reads_.clear(); }

  const std::vector<TTestColumn>& Columns() const { return columns_; }

 private:
  struct TPlace {
    std::size_t offset = 0;
    std::uint32_t value_size = 0;
  };
  // The column's index, or -1.
  int Find(std::string_view name) const;

  std::vector<TTestColumn> columns_;
  std::vector<TPlace> places_;
  std::size_t record_size_ = 0;
  std::map<std::string, int> reads_;
};

// A table with a column of every type the expression language knows, and
// a record of it:
//   Name 'abc' (50), City 'Tokyo' (10), Town 'Ome' (5), NullName (10);
//   Qty 7, Two 2, Zero 0, NullQty, Small -1, SmallMin -32768, Word 65535,
//   Big 1, Id 1 (auto-increment);
//   Price 7.0, ZeroF 0.0, Amount 10.25 (BCD, 2 decimals), Amount4 1.0001
//   (BCD, 4 decimals), Negative -3.5 (BCD, 2 decimals);
//   Day 2024-01-31, Day2 2024-01-01, At 10:00, Stamp 2024-01-31 23:30,
//   Stamp2 2024-01-31 23:00;
//   Flag True, Off False, NullFlag; Note 'memo text' (memo, 100);
//   Pic (graphic BLOB, NULL).
TTestRecordContext SampleTestTable();
TTestRecord SampleTestRecord(const TTestRecordContext& table);

// The value of a node as test text: NULL; 'text' for strings and memos (in
// UTF-8); True or False; numbers, dates, times and timestamps in the
// engine's literal forms.
std::string NodeValueText(const TExpToken& node);

// Parses the text (predicates and aggregates allowed) and checks its types against the
// context. Errors raise as they would for a caller.
TExpTreeHolder CheckedTestExpression(std::string_view utf8, TExpressionContext* context,
                                     TTypeCheckOptions options = {});
// The message of the error type checking raises; empty when none.
std::string CheckErrorMessage(std::string_view utf8, TExpressionContext* context,
                              bool rewrite = false, bool quoted_names = false);
// Parses, checks and evaluates the text for the record (language 0) and
// returns NodeValueText of the result.
std::string EvaluateTestText(std::string_view utf8, TTestRecordContext& context,
                             const TTestRecord& record);

}  // namespace kura
