/*
 * Condenses the breakdown rows of the work folder into the 60 numbered lines of each survey table.
 * BuildSurveyTotals runs the same path twice, once per statement: read the source rows, sum them
 * by line, apply that statement's rules, write the result. The arithmetic is done in memory, where
 * an empty amount stays distinct from zero, and the tables are reached through session "BBB" and
 * database "WWW", which have to be set up beforehand. The helpers at the end shape names, page
 * counts and amounts for print and touch no table.
 */
#include "app/statements/survey/survey_totals.h"

#include <cstdlib>

#include "app/ledgers/departments/dept_columns_text.h"
#include "app/program/data_module.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"

namespace app {

using platform::Cp932String;

namespace {

// Position 0 is the total, 1 to 20 the department columns. Field names are CP932 bytes, hence the
// conversion of the literal.
std::string SurveyAmountField(int position) {
  return position == 0 ? Cp932String::FromUtf8("部門合計").bytes() : DeptAmountField("部門", position);
}

// A column the table lacks reads the same as a NULL, so callers need not check which columns
// exist.
std::optional<int> SurveyIntOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsInteger();
}

// Currency values are scaled; dividing by the scale gives whole yen and drops any fraction.
// WriteSurveyLines multiplies by the same scale on the way back.
TSurveyAmount SurveyYenOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency() / platform::kCurrencyScale;
}

// An empty value changes nothing, while a zero turns an empty sum into 0: empty + empty stays
// empty, empty + 0 is 0, empty + 5 is 5.
void AddSurveyAmount(TSurveyAmount& into, const TSurveyAmount& value) {
  if (!value) return;
  into = into.value_or(0) + *value;
}

// Serves the breakdown tables and, through ReadSurveyLines, the survey tables, which use the same
// field names. The table name goes into the SQL as it is.
std::vector<TSurveySource> ReadSurveySources(const std::string& table) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL("SELECT * FROM " + table);
  query.Open();
  std::vector<TSurveySource> rows;
  for (query.First(); !query.Eof(); query.Next()) {
    TSurveySource row;
    row.FlgI = SurveyIntOf(query.FindField("FlgI"));
    row.FlgA = SurveyIntOf(query.FindField("FlgA"));
    row.FlgB = SurveyIntOf(query.FindField("FlgB"));
    row.FlgC = SurveyIntOf(query.FindField("FlgC"));
    for (int p = 0; p < kSurveyAmounts; ++p) row.Amounts[p] = SurveyYenOf(query.FindField(SurveyAmountField(p)));
    rows.push_back(row);
  }
  query.Close();
  return rows;
}

void SetSurveyInt(platform::TField& field, const std::optional<int>& value) {
  if (value)
    field.SetAsInteger(*value);
  else
    field.Clear();
}

void WriteSurveyLines(const std::string& name, const TSurveyLines& survey) {
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName(name);
  table.Open();
  // Only a wholly empty table gets its lines; one that has rows is not topped up. The new rows
  // carry nothing but their number until the loop below fills them.
  if (table.IsEmpty()) {
    for (int line = 1; line <= kSurveyLineCount; ++line) {
      table.Append();
      table.FieldByName("FlgI")->SetAsInteger(line);
      table.Post();
    }
  }
  for (table.First(); !table.Eof(); table.Next()) {
    const platform::TField* flg_i = table.FieldByName("FlgI");
    // A row without a number belongs to no line and is left as it stands. One with a number
    // outside 1 to 60 is not found, so it keeps its flags but loses its amounts.
    if (flg_i->IsNull()) continue;
    const auto found = survey.find(flg_i->AsInteger());
    table.Edit();
    if (found != survey.end() && found->second.Summed) {
      SetSurveyInt(*table.FieldByName("FlgA"), found->second.FlgA);
      SetSurveyInt(*table.FieldByName("FlgB"), found->second.FlgB);
      SetSurveyInt(*table.FieldByName("FlgC"), found->second.FlgC);
    }
    // Empty amounts are written too, as NULL, so that no figure of an earlier run remains.
    for (int p = 0; p < kSurveyAmounts; ++p) {
      platform::TField& field = *table.FieldByName(SurveyAmountField(p));
      const TSurveyAmount value = found != survey.end() ? found->second.Amounts[p] : std::nullopt;
      if (value)
        field.SetAsCurrency(*value * platform::kCurrencyScale);
      else
        field.Clear();
    }
    table.Post();
  }
  table.Close();
}

}  // namespace

TSurveyLines EmptySurveyLines() {
  TSurveyLines survey;
  // Indexing the map is what inserts the line, with empty amounts and Summed false.
  for (int line = 1; line <= kSurveyLineCount; ++line) survey[line];
  return survey;
}

TSurveyLines SumSurveyLines(const std::vector<TSurveySource>& rows) {
  TSurveyLines survey = EmptySurveyLines();
  for (const TSurveySource& row : rows) {
    if (!row.FlgI) continue;
    const auto found = survey.find(*row.FlgI);
    if (found == survey.end()) continue;
    TSurveyLine& line = found->second;
    line.Summed = true;
    // The flags are replaced by each row, not merged: with several rows on a line the last one
    // read decides, even where its flags are empty.
    line.FlgA = row.FlgA;
    line.FlgB = row.FlgB;
    line.FlgC = row.FlgC;
    for (int p = 0; p < kSurveyAmounts; ++p) AddSurveyAmount(line.Amounts[p], row.Amounts[p]);
  }
  return survey;
}

// Adds up in an array of its own before assigning, so the target's old amounts are dropped and the
// target could itself be among the lines. Its flags and Summed stay as they are.
void SetLineToSum(TSurveyLines& survey, int target, std::initializer_list<int> lines) {
  std::array<TSurveyAmount, kSurveyAmounts> sum{};
  for (int line : lines)
    for (int p = 0; p < kSurveyAmounts; ++p) AddSurveyAmount(sum[p], survey[line].Amounts[p]);
  survey[target].Amounts = sum;
}

void ApplyActivitySurveyRules(TSurveyLines& survey) {
  SetLineToSum(survey, 11, {9, 10});
  for (const auto& [first, second] : {std::pair{19, 20}, std::pair{21, 22}, std::pair{26, 27}}) {
    const TSurveyAmount total = survey[first].Amounts[0];
    survey[first].Amounts.fill(std::nullopt);
    if (!total) continue;
    if (*total > 0) survey[first].Amounts[0] = total;
    if (*total < 0) survey[second].Amounts[0] = total;
  }
  // Starts at position 1, so the total of these lines is kept.
  for (int line = 23; line <= 25; ++line)
    for (int p = 1; p < kSurveyAmounts; ++p) survey[line].Amounts[p] = std::nullopt;
}

void ApplyFundSurveyRules(TSurveyLines& survey) {
  // Line 12 holds line 13 by number, also when no account is on line 12.
  for (int p = 0; p < kSurveyAmounts; ++p) AddSurveyAmount(survey[12].Amounts[p], survey[13].Amounts[p]);
  SetLineToSum(survey, 24, {1, 6, 9, 10, 14, 17, 18, 19, 20});
  SetLineToSum(survey, 52, {53, 54});
  SetLineToSum(survey, 55, {30, 42, 43, 48, 53, 54});
}

// The activity table is written before the fund rows are read, so an error in the second half
// leaves the first table already renewed.
void BuildSurveyTotals(TDM& dm) {
  (void)dm;  // the survey tables are the work folder's, reached by name
  TSurveyLines activity = SumSurveyLines(ReadSurveySources("Bumonbetu"));
  ApplyActivitySurveyRules(activity);
  WriteSurveyLines("CBumonbetu", activity);
  TSurveyLines fund = SumSurveyLines(ReadSurveySources("Bumonbetu2"));
  ApplyFundSurveyRules(fund);
  WriteSurveyLines("CBumonbetu2", fund);
}

// Here a repeated number replaces the earlier row instead of adding to it, and a line the table
// lacks is missing from the map, unlike the result of SumSurveyLines.
TSurveyLines ReadSurveyLines(const std::string& table) {
  TSurveyLines survey;
  for (const TSurveySource& row : ReadSurveySources(table)) {
    if (!row.FlgI) continue;
    TSurveyLine& line = survey[*row.FlgI];
    line.FlgA = row.FlgA;
    line.FlgB = row.FlgB;
    line.FlgC = row.FlgC;
    line.Amounts = row.Amounts;
  }
  return survey;
}

Cp932String SurveyCorporationName(const Cp932String& name) {
  std::string text = name.bytes();
  const std::string corporation = Cp932String::FromUtf8("学校法人").bytes();
  const std::string blank = Cp932String::FromUtf8("　").bytes();
  // Searched on character boundaries, so that no trail byte starts a match.
  auto erase_first = [&text](const std::string& what) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (text.compare(i, what.size(), what) == 0) {
        text.erase(i, what.size());
        return;
      }
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // In CP932 the bytes 81 to 9F and E0 to FC lead a two-byte character; others, half-width
      // katakana among them, stand alone.
      i += ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    }
  };
  erase_first(corporation);
  erase_first(blank);
  return Cp932String(text);
}

// The count includes the total column: 4 gives 3 / 4 + 1 = 1 page, 5 gives 2, and the full 21 give
// 6.
int SurveyPageCount(int dept_column_count_with_total) { return (dept_column_count_with_total - 1) / 4 + 1; }

std::string SurveyAmountText(long long yen) {
  const bool negative = yen < 0;
  const std::string digits = std::to_string(negative ? -yen : yen);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits still to come are a multiple of three: in 320000 before the
    // fourth digit, with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  // Commas count towards the ten places, and longer texts are not cut. "△" comes on top of them,
  // so -320000 gives "△", three blanks and "320,000".
  if (grouped.size() < 10) grouped.insert(0, 10 - grouped.size(), ' ');
  return negative ? "△" + grouped : grouped;
}

}  // namespace app
