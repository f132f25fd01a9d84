/*
 * Describes the older Paradox tables as ordered column lists and reads a table against its list.
 * The layout functions join shared column groups; ReadOlderTable checks the file's leading fields
 * against them by position and type, then copies the rows. A text that cannot be taken does not
 * stop the reading: it is noted in the row's BadText, and RequireGoodTexts turns the first such
 * note into a refusal. Values are later found by the layout's column names, not by the names in
 * the file.
 */
#include "app/upkeep/older_tables.h"

#include <filesystem>

#include "platform/os/cp932.h"

namespace app {

namespace {

std::vector<TOlderColumn> OlderFlagColumns() {
  return {{"FlgA", 'S'}, {"FlgB", 'S'}, {"FlgC", 'S'}, {"FlgD", 'S'},
          {"FlgE", 'S'}, {"FlgF", 'S'}, {"FlgG", 'S'}, {"FlgH", 'S'}};
}

// 当初予算 to 差異, the amounts of both account tables.
std::vector<TOlderColumn> OlderAmountColumns() {
  std::vector<TOlderColumn> columns;
  for (const char* name : {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算",
                           "予算増減額", "期首繰越", "前残高", "借方", "貸方", "残高", "残高合計", "差異"})
    columns.push_back({name, '$'});
  return columns;
}

// Joins the groups in the order given. That order is matched against the file's field order, so
// moving a group shifts the position of each column after it.
std::vector<TOlderColumn> JoinedOlderColumns(std::initializer_list<std::vector<TOlderColumn>> parts) {
  std::vector<TOlderColumn> columns;
  for (const auto& part : parts) columns.insert(columns.end(), part.begin(), part.end());
  return columns;
}

std::vector<TOlderColumn> OlderNoteColumns() {
  return {{"次年度予算", '$'}, {"予算増減額２", '$'}, {"注記", 'A', 40}, {"注記２", 'A', 40}};
}

// The first 13 fields of both the voucher and the template line layouts; a column added here moves
// the fields that follow in both.
std::vector<TOlderColumn> OlderVoucherColumns() {
  return {{"SNo", 'I'},       {"Sub_No", 'I'},   {"hizuke", 'D'},   {"Lcode", 'A', 5},  {"Rcode", 'A', 5},
          {"LHcode", 'A', 3}, {"RHcode", 'A', 3}, {"Lkingaku", '$'}, {"Rkingaku", '$'}, {"LflgS", 'S'},
          {"RflgS", 'S'},     {"FlgT", 'S'},     {"FlgU", 'S'}};
}

// Whether a field of type `found` can stand where the layout has `wanted`.
bool OlderTypeFits(char wanted, char found) {
  const auto whole = [](char type) { return type == 'S' || type == 'I'; };
  const auto amount = [](char type) { return type == '$' || type == 'N'; };
  // The two groups do not mix: wanted 'S' accepts 'I', while wanted '$' accepts 'N' and refuses
  // 'I'. Other letters must be equal.
  if (whole(wanted)) return whole(found);
  if (amount(wanted)) return amount(found);
  return wanted == found;
}

// Returns the column name with the reason, or an empty string when the value can be taken. A null
// field and a field that is not text pass unchecked.
std::string OlderCheckedText(const TOlderColumn& column, const platform::TParadoxValue& value) {
  if (value.Type != 'A' || value.Null) return {};
  try {
    // Called only for its exception; the converted text is dropped and the row keeps the value as
    // read.
    platform::Cp932ToUtf8(value.Text);
  } catch (const platform::ECp932ConversionError&) {
    return std::string(column.Name) + "（CP932にない文字）";
  }
  // The limit counts bytes, not characters: 20 two-byte characters fill a 40-byte name exactly,
  // and a 21st makes 42 and is reported. A limit of 0 means none.
  if (column.MaxBytes != 0 && value.Text.size() > column.MaxBytes)
    return std::string(column.Name) + "（" + std::to_string(column.MaxBytes) + "バイトを超える）";
  return {};
}

}  // namespace

const TOlderSourceLayout& AccountChartLayout() {
  // Built at the first call and kept until the program ends, which lets a TOlderTable hold a bare
  // pointer to it.
  static const TOlderSourceLayout layout{"kamoku", JoinedOlderColumns({{{"code", 'A', 5}, {"科目名", 'A', 40}}, OlderFlagColumns()})};
  return layout;
}

const TOlderSourceLayout& AccountFiguresLayout() {
  // The chart's ten columns come first, then 16 amounts, 比 and four more, 31 in all.
  static const TOlderSourceLayout layout{
      "kamoku", JoinedOlderColumns({AccountChartLayout().Columns, OlderAmountColumns(), {{"比", 'N'}}, OlderNoteColumns()})};
  return layout;
}

const TOlderSourceLayout& FundChartLayout() {
  static const TOlderSourceLayout layout{"kamoku2",
                                   JoinedOlderColumns({{{"SNo", 'I'}, {"科目名", 'A', 40}}, OlderFlagColumns(), {{"code", 'A', 5}}})};
  return layout;
}

const TOlderSourceLayout& FundFiguresLayout() {
  // Not built on FundChartLayout: there `code` is the 11th field, right after the flags, while
  // here the amounts and 比 come between and it is the 28th.
  static const TOlderSourceLayout layout{
      "kamoku2",
      JoinedOlderColumns({{{"SNo", 'I'}, {"科目名", 'A', 40}}, OlderFlagColumns(), OlderAmountColumns(), {{"比", 'N'}, {"code", 'A', 5}}, OlderNoteColumns()})};
  return layout;
}

const TOlderSourceLayout& SubAccountChartLayout() {
  static const TOlderSourceLayout layout{"hojokamoku", {{"kamoku_CD", 'A', 5}, {"hojo_CD", 'A', 3}, {"補助科目名", 'A', 20}}};
  return layout;
}

const TOlderSourceLayout& SubAccountFiguresLayout() {
  static const TOlderSourceLayout layout{
      "hojokamoku", JoinedOlderColumns({SubAccountChartLayout().Columns,
                            {{"予算", '$'}, {"期首繰越", '$'}, {"前残高", '$'}, {"借方", '$'}, {"貸方", '$'},
                             {"残高", '$'}, {"残高合計", '$'}, {"差異", '$'}, {"比", 'N'}}})};
  return layout;
}

const TOlderSourceLayout& VoucherLayout() {
  static const TOlderSourceLayout layout{"denpyou1", JoinedOlderColumns({OlderVoucherColumns(), {{"tekiyou", 'A', 60}}})};
  return layout;
}

const TOlderSourceLayout& TemplateHeadLayout() {
  static const TOlderSourceLayout layout{"DMemH", {{"ID", 'I'}, {"Name", 'A', 20}}};
  return layout;
}

const TOlderSourceLayout& TemplateLineLayout() {
  static const TOlderSourceLayout layout{
      "DMem", JoinedOlderColumns({OlderVoucherColumns(),
                      {{"Lkamoku", 'A', 40}, {"Rkamoku", 'A', 40}, {"LHkamoku", 'A', 20}, {"RHkamoku", 'A', 20},
                       {"tekiyou", 'A', 60}}})};
  return layout;
}

const TOlderSourceLayout& DepartmentLayout() {
  static const TOlderSourceLayout layout{"Bumon", {{"code", 'I'}, {"Bumonmei", 'A', 40}}};
  return layout;
}

std::size_t TOlderTable::Column(const char* name) const {
  for (std::size_t c = 0; c < Layout->Columns.size(); ++c) {
    if (std::string_view(Layout->Columns[c].Name) == name) return c;
  }
  throw std::out_of_range(std::string("no column ") + name + " in " + Layout->Table);
}

std::string TOlderTable::RowName(std::size_t index) const {
  return Path + " " + std::to_string(index + 1) + "行目";
}

TOlderTable ReadOlderTable(const std::string& folder, const TOlderSourceLayout& layout) {
  TOlderTable table;
  table.Layout = &layout;
  table.Path = (std::filesystem::path(folder) / (std::string(layout.Table) + ".DB")).string();
  platform::TParadoxTable source;
  try {
    source = platform::TParadoxTable::Read(table.Path);
  } catch (const platform::EParadoxError&) {
    throw EOlderBooksRefused(table.Path + " が見つからないか、読めません。");
  }
  const auto& fields = source.Fields();
  // Extra fields at the end of the file are accepted and dropped below; only missing ones refuse
  // the table here.
  if (fields.size() < layout.Columns.size())
    throw EOlderBooksRefused(table.Path + " の項目が足りません（" + std::to_string(fields.size()) + "項目）。");
  for (std::size_t c = 0; c < layout.Columns.size(); ++c) {
    if (!OlderTypeFits(layout.Columns[c].Type, fields[c].Type))
      throw EOlderBooksRefused(table.Path + " の" + std::to_string(c + 1) + "番目の項目（" + layout.Columns[c].Name +
                               "）の型が違います。");
  }
  for (const platform::TParadoxRow& source_row : source.Rows()) {
    TOlderRow row;
    row.Values.assign(source_row.begin(), source_row.begin() + static_cast<std::ptrdiff_t>(layout.Columns.size()));
    for (std::size_t c = 0; c < layout.Columns.size() && row.BadText.empty(); ++c)
      row.BadText = OlderCheckedText(layout.Columns[c], row.Values[c]);
    table.Rows.push_back(std::move(row));
  }
  return table;
}

void RequireGoodTexts(const TOlderTable& table) {
  for (std::size_t r = 0; r < table.Rows.size(); ++r) {
    if (!table.Rows[r].BadText.empty())
      throw EOlderBooksRefused(table.RowName(r) + " の" + table.Rows[r].BadText + "は変換できません。");
  }
}

long long OlderInteger(const platform::TParadoxValue& value) {
  if (value.Null) return 0;
  if (value.Type == 'S' || value.Type == 'I') return value.Integer;
  // Drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12.
  return static_cast<long long>(value.Number);
}

}  // namespace app
