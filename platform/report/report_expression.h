#pragma once
// Expressions of report objects and group conditions: numbers, quoted texts,
// fields ("dataset.field"), report variables and the run's own values (Page
// and TotalPages of the whole run; GroupPage and GroupTotalPages, which
// restart with a group that restarts page numbers; Line), the operators + - * / (text + text joins), the
// comparisons = <> < <= > >=, "and", "or", "not", parentheses, and the
// functions IIF(condition, a, b), SUM(expression) and COUNT(). SUM and COUNT
// add up the data rows printed since their scope began (the group a group
// footer closes, the page of a page footer, the whole report elsewhere).
//
// Names compare without regard to ASCII case. Texts are CP932 once the
// expression runs; the expression's own source is UTF-8 (layout files).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_set.h"
#include "platform/data/variant.h"

namespace platform {

// Turns a date into text by a display format; the program supplies the one
// that knows the Japanese eras.
using TReportDateFormatter = std::function<Cp932String(const Cp932String& format, TDateTime value)>;

// What an expression reads while a report runs.
class TReportContext {
 public:
  // Datasets by name (the report's), variables by name (the program's).
  std::function<TDataSet*(std::string_view name)> FindDataSet;
  std::function<const TVariant*(std::string_view name)> FindVariable;
  int Page = 0;        // from 1
  int TotalPages = 0;  // 0 until the page count is known
  int Line = 0;        // data rows printed so far, from 1
  // The page and page count within a group that restarts the page numbers
  // (the same as Page and TotalPages when none does).
  int GroupPage = 0;
  int GroupTotalPages = 0;
};

class TReportExpression {
 public:
  // Parses `text`; EReportError naming `owner` (the object it belongs to)
  // for a syntax error.
  TReportExpression(std::string text, std::string owner);
  ~TReportExpression();
  TReportExpression(const TReportExpression&) = delete;
  TReportExpression& operator=(const TReportExpression&) = delete;

  const std::string& Text() const { return text_; }
  // Finds the datasets, fields and variables the expression names;
  // EReportError naming the first one that is missing.
  void Bind(const TReportContext& context);
  TVariant Evaluate(const TReportContext& context) const;
  // Adds the current row to every SUM and COUNT of the expression.
  void Accumulate(const TReportContext& context);
  void ResetAggregates();
  bool HasAggregates() const;
  bool UsesTotalPages() const;

  struct Node;

 private:
  std::string text_;
  std::string owner_;
  std::unique_ptr<Node> root_;
  std::vector<Node*> aggregates_;
  bool uses_total_pages_ = false;
};

// The field `field_name` of the dataset `data_set_name` (opened when closed);
// names in the layout are UTF-8, field names of the books CP932, so both
// forms are tried. EReportError naming `owner`, the dataset and the field
// when either is missing.
TField& BindReportField(const TReportContext& context, const std::string& owner,
                        const std::string& data_set_name, const std::string& field_name);

// A value as a number when it is one (integer, float, currency, Boolean);
// false for texts, dates and blanks.
bool ReportValueIsNumber(const TVariant& value);

}  // namespace platform
