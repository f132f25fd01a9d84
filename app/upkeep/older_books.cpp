/*
 * Converts the books of an older generation, held in memory, into tables of the data folder "AAA"
 * and the work folder "WWW". Writing runs in a fixed order: department list, three charts,
 * vouchers, templates. Each step points a target table, sets up its refill and closing guards,
 * then appends and posts row by row through shared column helpers. Callers fill TOlderBooks with
 * the help of ReadOlderDeptBooks, run CheckOlderBooks and then write, because the voucher writer
 * relies on numbers already checked. An error in a chart or voucher row ends the run, whereas a
 * failing template row is collected in the result.
 */
#include "app/upkeep/older_books.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "app/core/failure_message.h"
#include "app/core/field_text.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "app/upkeep/description_split.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

using platform::TParadoxValue;
using TKeyOf = std::function<std::string(const TOlderTable&, const TOlderRow&)>;

// Width of the number range a department gets in the joint journal: department 2 owns 20000 to
// 29999. The check and the voucher writer must share this width, or numbers of two departments
// could collide.
constexpr int kOlderVoucherRange = 10000;

// Gives a key value as text, so that keys from columns of different types can be compared. Text is
// used as it stands, other types go through their integer value. A null and an empty text both
// give an empty string and so match each other.
std::string OlderKeyText(const TParadoxValue& value) {
  if (value.Null) return {};
  if (value.Type == 'A') return value.Text;
  return std::to_string(OlderInteger(value));
}

std::string OlderKeyOf(const TOlderTable& table, const TOlderRow& row, std::initializer_list<const char*> names) {
  std::string key;
  // The 0x1f closing each part keeps parts from running together: "10" with "110" and "101" with
  // "10" would otherwise both read "10110".
  for (const char* name : names) key += OlderKeyText(table.Value(row, name)) + '\x1f';
  return key;
}

// A target table of the session's data folder or work folder.
class TOlderTarget {
 public:
  TOlderTarget(const char* database, const char* table) {
    PointTable(table_, database, table);
  }
  kura::TKuraTable& Table() { return table_; }

 private:
  // Lives as long as this object. The writers declare their guards after the target, so the guards
  // are destroyed before the table they refer to.
  kura::TKuraTable table_;
};

void AssignOlderValue(platform::TField& field, const TParadoxValue& value) {
  if (value.Null) {
    field.Clear();
    return;
  }
  // The type decides which member holds the value: Text for 'A', Integer for 'S' and 'I', Number
  // for the rest. Reading the wrong member would lose the value.
  switch (value.Type) {
    case 'A': AssignFieldText(field, platform::Cp932String(value.Text)); break;
    case 'S': case 'I': field.SetAsLargeInt(value.Integer); break;
    case 'D': field.SetAsDateTime(value.Number); break;
    default: field.SetAsFloat(value.Number);
  }
}

void AssignOlderColumn(kura::TKuraTable& target, const char* name, const TParadoxValue& value) {
  AssignOlderValue(*target.FieldByName(EngineName(name)), value);
}

// Assigns every column of `row` but those in `skip`.
void AssignOlderColumns(kura::TKuraTable& target, const TOlderTable& table, const TOlderRow& row,
                   std::initializer_list<const char*> skip = {}) {
  // Values run parallel to the layout's columns, so the index c must serve both.
  for (std::size_t c = 0; c < table.Layout->Columns.size(); ++c) {
    const char* name = table.Layout->Columns[c].Name;
    bool skipped = false;
    // The string_view compares contents; comparing the two pointers would compare addresses.
    for (const char* s : skip) skipped = skipped || std::string_view(s) == name;
    if (!skipped) AssignOlderColumn(target, name, row.Values[c]);
  }
}

// The chart form's columns of `chart` (the first columns of its layout).
void AssignOlderChartColumns(kura::TKuraTable& target, const TOlderTable& chart, const TOlderSourceLayout& chart_layout,
                        const TOlderRow& row) {
  // Values are looked up by name, not by position, so `chart` may have been read with a wider
  // layout than `chart_layout`. Its further columns are not copied.
  for (const TOlderColumn& column : chart_layout.Columns) AssignOlderColumn(target, column.Name, chart.Value(row, column.Name));
}

// Describes one chart to WriteOlderChart. Table receives the chart once, DeptTable once per chart
// department. Key pairs a figures row with a chart row, so it must use columns that both tables
// have.
struct TOlderChartStep {
  const char* Table;
  const char* DeptTable;
  const TOlderSourceLayout& ChartLayout;
  const TOlderTable& (*Chart)(const TOlderBooks&);
  const TOlderTable& (*Figures)(const TOlderDeptBooks&);
  TKeyOf Key;
  const char* KeptColumn;  // the figures overwrite every column after it
};

void WriteOlderChart(const TOlderBooks& books, const TOlderChartStep& step) {
  const TOlderTable& chart = step.Chart(books);
  {
    // The block ends this target and its guards before the department table is opened.
    TOlderTarget target("AAA", step.Table);
    TRefilledTable refilled(target.Table());
    TClosingTables closing{&target.Table()};
    for (const TOlderRow& row : chart.Rows) {
      target.Table().Append();
      AssignOlderChartColumns(target.Table(), chart, step.ChartLayout, row);
      target.Table().Post();
    }
  }
  TOlderTarget target("AAA", step.DeptTable);
  TRefilledTable refilled(target.Table());
  TClosingTables closing{&target.Table()};
  for (int dept : books.ChartDepartments) {
    // The department's figures by key; a figures row whose key is not in
    // the chart is left out.
    const TOlderTable* figures = nullptr;
    // Rows are referenced, not copied, which holds because `books` is const and outlives the map.
    // A repeated key keeps the row read last.
    std::map<std::string, const TOlderRow*> by_key;
    for (const TOlderDeptBooks& dept_books : books.Departments) {
      if (dept_books.Dept != dept) continue;
      figures = &step.Figures(dept_books);
      for (const TOlderRow& row : figures->Rows) by_key[step.Key(*figures, row)] = &row;
    }
    // Walks the chart rather than the figures, so a department without books still gets the whole
    // chart. Two accounts and departments 0, 1 and 2 make six rows.
    for (const TOlderRow& row : chart.Rows) {
      target.Table().Append();
      target.Table().FieldByName("B_ID")->SetAsInteger(dept);
      AssignOlderChartColumns(target.Table(), chart, step.ChartLayout, row);
      const auto found = by_key.find(step.Key(chart, row));
      // Comes after the chart columns so that the department's own values win; a null among them
      // clears the chart's value. `figures` is set here, since a match in `by_key` means the
      // department's books were found.
      if (found != by_key.end()) AssignOlderColumns(target.Table(), *figures, *found->second, {step.KeptColumn});
      target.Table().Post();
    }
  }
}

// The source has one description column, the target two. An empty half is not assigned, which
// leaves that field as Append left it, and a null description counts as empty text.
void AssignOlderDescription(kura::TKuraTable& target, const TOlderTable& table, const TOlderRow& row) {
  const TParadoxValue& description = table.Value(row, "tekiyou");
  const auto [first, second] = SplitDescription(description.Null ? std::string() : description.Text);
  if (!first.empty()) AssignFieldText(*target.FieldByName("tekiyou1"), platform::Cp932String(first));
  if (!second.empty()) AssignFieldText(*target.FieldByName("tekiyou2"), platform::Cp932String(second));
}

// Must run after the columns are assigned, as it empties a field just filled with 0. Both Number
// and Integer are tested because the type decides which of them holds the value.
void ClearOlderZero(kura::TKuraTable& target, const TOlderTable& table, const TOlderRow& row, const char* name) {
  const TParadoxValue& value = table.Value(row, name);
  if (!value.Null && value.Number == 0 && value.Integer == 0) target.FieldByName(name)->Clear();
}

void WriteOlderVouchers(const TOlderBooks& books) {
  TOlderTarget target("AAA", "denpyou1");
  TRefilledTable refilled(target.Table());
  TClosingTables closing{&target.Table()};
  for (const TOlderDeptBooks& dept : books.Departments) {
    const TOlderTable& vouchers = dept.Vouchers;
    for (const TOlderRow& row : vouchers.Rows) {
      kura::TKuraTable& table = target.Table();
      table.Append();
      AssignOlderColumns(table, vouchers, row, {"tekiyou"});
      ClearOlderZero(table, vouchers, row, "Lkingaku");
      ClearOlderZero(table, vouchers, row, "Rkingaku");
      AssignOlderDescription(table, vouchers, row);
      // This line and the next replace the SNo and FlgT that AssignOlderColumns has just copied,
      // so they must stay below it. Voucher 25 of department 1 becomes 25 + 1 * 10000 = 10025.
      table.FieldByName("SNo")->SetAsLargeInt(OlderInteger(vouchers.Value(row, "SNo")) + dept.Dept * kOlderVoucherRange);
      table.FieldByName("FlgT")->SetAsInteger(dept.Dept);
      table.Post();
    }
  }
}

// Adds one template row; a failure is counted by name and the row left out.
template <class Fill>
void AddOlderTemplateRow(kura::TKuraTable& table, const TOlderTable& source, std::size_t index, Fill fill,
                    TOlderBooksResult& result) {
  const TOlderRow& row = source.Rows[index];
  // A text already found bad when the row was read is reported without touching the target table.
  if (!row.BadText.empty()) {
    result.FailedTemplates.push_back(source.RowName(index) + "（" + row.BadText + "）");
    return;
  }
  try {
    table.Append();
    fill(table, row);
    table.Post();
  } catch (const std::exception& error) {
    // Drops the row the failure left half filled, so that the next template starts with its own
    // Append.
    CancelPendingChange(table);
    const TFailureMessage failure = DescribeFailure(error);
    result.FailedTemplates.push_back(source.RowName(index) + "（" + failure.Cause + "）");
    if (!failure.Details.empty()) result.FailureDetails.push_back(source.RowName(index) + ": " + failure.Details);
  }
}

void WriteOlderTemplates(const TOlderBooks& books, TOlderBooksResult& result) {
  TOlderTarget heads("WWW", "DMemH");
  TOlderTarget lines("WWW", "DMem");
  TRefilledTable refilled_heads(heads.Table());
  TRefilledTable refilled_lines(lines.Table());
  TClosingTables closing{&heads.Table(), &lines.Table()};
  // A template a lower department has already added keeps its place.
  std::set<long long> head_ids;
  std::set<std::pair<long long, long long>> line_keys;
  for (const TOlderDeptBooks& dept : books.Departments) {
    const TOlderTable& head_table = dept.TemplateHeads;
    for (std::size_t r = 0; r < head_table.Rows.size(); ++r) {
      // The ID is entered before the row is written, so a head that fails still holds its ID
      // against later departments.
      if (!head_ids.insert(OlderInteger(head_table.Value(head_table.Rows[r], "ID"))).second) continue;
      AddOlderTemplateRow(heads.Table(), head_table, r,
                     [&](kura::TKuraTable& table, const TOlderRow& row) { AssignOlderColumns(table, head_table, row); },
                     result);
    }
    const TOlderTable& line_table = dept.TemplateLines;
    for (std::size_t r = 0; r < line_table.Rows.size(); ++r) {
      const TOlderRow& row = line_table.Rows[r];
      const std::pair key{OlderInteger(line_table.Value(row, "SNo")), OlderInteger(line_table.Value(row, "Sub_No"))};
      if (!line_keys.insert(key).second) continue;
      AddOlderTemplateRow(lines.Table(), line_table, r,
                     [&](kura::TKuraTable& table, const TOlderRow& line) {
                       AssignOlderColumns(table, line_table, line, {"tekiyou"});
                       // Unlike in the vouchers, amounts of 0 are kept here; these two flags are
                       // the columns emptied.
                       ClearOlderZero(table, line_table, line, "LflgS");
                       ClearOlderZero(table, line_table, line, "RflgS");
                       AssignOlderDescription(table, line_table, line);
                     },
                     result);
    }
  }
}

// Copies the rows without filtering, so departments with a blank name stay in the list.
void WriteOlderDepartmentList(const TOlderTable& list) {
  TOlderTarget target("AAA", "BUMON");
  TRefilledTable refilled(target.Table());
  TClosingTables closing{&target.Table()};
  for (const TOlderRow& row : list.Rows) {
    target.Table().Append();
    AssignOlderColumns(target.Table(), list, row);
    target.Table().Post();
  }
}

}  // namespace

// The number is not derived from the folder: the caller pairs the two. It later selects the chart
// rows that get these figures and shifts the voucher numbers.
TOlderDeptBooks ReadOlderDeptBooks(int dept, const std::string& folder) {
  TOlderDeptBooks books;
  books.Dept = dept;
  books.Accounts = ReadOlderTable(folder, AccountFiguresLayout());
  books.FundLines = ReadOlderTable(folder, FundFiguresLayout());
  books.SubAccounts = ReadOlderTable(folder, SubAccountFiguresLayout());
  books.Vouchers = ReadOlderTable(folder, VoucherLayout());
  books.TemplateHeads = ReadOlderTable(folder, TemplateHeadLayout());
  books.TemplateLines = ReadOlderTable(folder, TemplateLineLayout());
  return books;
}

// Stops at the first problem, so the order of the checks decides which message is seen. Template
// tables are not passed to RequireGoodTexts, because AddOlderTemplateRow reports their bad texts
// row by row.
void CheckOlderBooks(const TOlderBooks& books) {
  for (const TOlderTable* table : {&books.Accounts, &books.FundLines, &books.SubAccounts}) RequireGoodTexts(*table);
  if (books.DepartmentList) RequireGoodTexts(*books.DepartmentList);
  for (const TOlderDeptBooks& dept : books.Departments) {
    for (const TOlderTable* table : {&dept.Accounts, &dept.FundLines, &dept.SubAccounts, &dept.Vouchers})
      RequireGoodTexts(*table);
    // Made anew for each department: the same voucher number in two departments is fine, as the
    // numbers end up in different ranges.
    std::set<std::pair<long long, long long>> lines;
    for (std::size_t r = 0; r < dept.Vouchers.Rows.size(); ++r) {
      const TOlderRow& row = dept.Vouchers.Rows[r];
      const long long number = OlderInteger(dept.Vouchers.Value(row, "SNo"));
      // Voucher 10000 of department 2 would become 30000, which is number 0 of department 3.
      if (dept.Vouchers.Value(row, "SNo").Null || number < 0 || number >= kOlderVoucherRange) {
        throw EOlderBooksRefused("部門" + std::to_string(dept.Dept) + "の伝票番号" + std::to_string(number) + "（" +
                                 dept.Vouchers.RowName(r) + "）は0から9999の範囲にないため、変換できません。");
      }
      if (!lines.insert({number, OlderInteger(dept.Vouchers.Value(row, "Sub_No"))}).second)
        throw EOlderBooksRefused(dept.Vouchers.RowName(r) + " の伝票番号と行番号が重複しています。");
    }
  }
}

namespace {

// Puts the data folder's journal back to empty, as the conversion found it;
// a failure to do so leaves the first error to be reported.
void EmptyConvertedJournal() noexcept {
  // The function is noexcept, so an exception escaping from here would end the program.
  try {
    kura::TKuraTable journal;
    PointTable(journal, "AAA", "denpyou1");
    journal.EmptyTable();
  } catch (...) {
  }
}

TOlderBooksResult WriteOlderBooksInOrder(const TOlderBooks& books) {
  TOlderBooksResult result;
  if (books.DepartmentList) WriteOlderDepartmentList(*books.DepartmentList);
  const auto key = [](std::initializer_list<const char*> names) {
    // The names are copied into a vector because the returned lambda outlives the array behind the
    // initializer_list.
    return [names = std::vector<const char*>(names)](const TOlderTable& table, const TOlderRow& row) {
      std::string text;
      for (const char* name : names) text += OlderKeyOf(table, row, {name});
      return text;
    };
  };
  // The lambdas spell out a reference as return type; a deduced one would be a copy and would not
  // convert to the function pointers of TOlderChartStep.
  WriteOlderChart(books, {"kamoku", "Mkamoku", AccountChartLayout(), [](const TOlderBooks& b) -> const TOlderTable& {
                       return b.Accounts;
                     },
                     [](const TOlderDeptBooks& d) -> const TOlderTable& { return d.Accounts; }, key({"code"}), "code"});
  // Fund lines are paired by FlgC and code, while SNo keeps the chart's number even where the
  // department's own differs.
  WriteOlderChart(books, {"kamoku2", "Mkamoku2", FundChartLayout(),
                     [](const TOlderBooks& b) -> const TOlderTable& { return b.FundLines; },
                     [](const TOlderDeptBooks& d) -> const TOlderTable& { return d.FundLines; },
                     key({"FlgC", "code"}), "SNo"});
  // hojo_CD is written again from the figures, but as part of the matched key it brings the same
  // code.
  WriteOlderChart(books, {"hojokamoku", "Mhojokamoku", SubAccountChartLayout(),
                     [](const TOlderBooks& b) -> const TOlderTable& { return b.SubAccounts; },
                     [](const TOlderDeptBooks& d) -> const TOlderTable& { return d.SubAccounts; },
                     key({"kamoku_CD", "hojo_CD"}), "kamoku_CD"});
  WriteOlderVouchers(books);
  WriteOlderTemplates(books, result);
  return result;
}

}  // namespace

TOlderBooksResult WriteOlderBooks(const TOlderBooks& books) {
  try {
    return WriteOlderBooksInOrder(books);
  } catch (...) {
    // The cleanup handles its own exceptions, so the bare throw after it still passes on the
    // original error.
    EmptyConvertedJournal();
    throw;
  }
}

}  // namespace app
