/*
 * Turns ledger rows into the text cells of an export, and gives the fields of the ledger's table
 * their labels and display formats. TLedgerSheetLines works out once, from the grid's columns,
 * which part of a row fills which column, and Line then follows that plan for one row at a time.
 * TLedgerSheetFeed sends a ledger's lines to the export's feed and steps it afterwards. It holds
 * the feed and the lines by reference, so both must outlive it.
 */
#include "app/ledgers/general_ledger/general_ledger_sheet_lines.h"

#include <string>
#include <string_view>

#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/data/number_format.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {
namespace {

Cp932String SheetAmountText(const std::optional<TCurrency>& amount) {
  // A missing amount becomes an empty cell, not a zero, and the test must come before the
  // dereference below.
  if (!amount) return Cp932String();
  // The table keeps an amount as a double, as a currency field does.
  return Cp932String(platform::FormatFloat(kLedgerAmountFormat, static_cast<double>(*amount) / platform::kCurrencyScale));
}

// No number gives an empty cell, while a stored 0 still shows as "0".
Cp932String SheetNumberText(const std::optional<int>& number) {
  return number ? Cp932String(std::to_string(*number)) : Cp932String();
}

// A text as a string field of `field_size` bytes gives it back: cut on a
// character boundary, ending at a zero byte.
Cp932String SheetFieldText(const Cp932String& text, int field_size) {
  std::string_view bytes = text.bytes();
  // Without a zero byte find returns npos, and substr then keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\0'));
  const auto size = static_cast<std::size_t>(field_size);
  if (bytes.size() <= size) return bytes.size() == text.size() ? text : Cp932String(std::string(bytes));
  // A two-byte character is not split: three of them (6 bytes) against a size of 5 leave two, 4
  // bytes.
  return Cp932String(platform::Cp932Cut(bytes, size));
}

// The display labels of the grid's fields (UTF-8).
struct TLedgerGridLabel {
  const char* field;
  const char* label;
};
// Fields not listed here, such as SNo or Flg, keep the label they have.
constexpr TLedgerGridLabel kLedgerGridLabels[] = {
    {"Denpyou_No", "伝票番号"}, {"Sub_No", "枝番号"},   {"hizuke", "日付"},       {"aitekamoku", "相手科目"},
    {"Ahojokamoku", "相手補助科目"}, {"Lkingaku", "借方金額"}, {"Rkingaku", "貸方金額"}, {"zandaka", "残高"},
    {"tekiyou1", "摘要名１"}, {"tekiyou2", "摘要名２"}, {"zei", "税区分"}};

}  // namespace

void ShowLedgerFields(kura::TKuraTable& table) {
  for (const TLedgerGridLabel& label : kLedgerGridLabels)
    if (platform::TField* field = table.FindField(label.field))
      field->SetDisplayLabel(Cp932String::FromUtf8(label.label).bytes());
  // The cast yields null both for a field the table lacks and for one that is not numeric, so
  // either is passed over.
  for (const char* amount : {"Lkingaku", "Rkingaku", "zandaka"})
    if (auto* field = dynamic_cast<platform::TNumericField*>(table.FindField(amount)))
      field->DisplayFormat = Cp932String(kLedgerAmountFormat);
  if (auto* date = dynamic_cast<platform::TDateTimeField*>(table.FindField("hizuke")))
    date->DisplayFormat = Cp932String(kLedgerDateFormat);
}

TLedgerSheetLines::TLedgerSheetLines(const std::vector<TGridColumn>& columns) {
  namespace size = ledger_field_size;
  struct TNamed {
    std::string_view field;
    TColumn column;
  };
  const TNamed fields[] = {{"SNo", {TCell::kSNo}},
                           {"Denpyou_No", {TCell::kDenpyouNo}},
                           {"Sub_No", {TCell::kSubNo}},
                           {"Flg", {TCell::kFlg}},
                           {"hizuke", {TCell::kHizuke}},
                           {"Lkingaku", {TCell::kAmountL}},
                           {"Rkingaku", {TCell::kAmountR}},
                           {"zandaka", {TCell::kZandaka}},
                           {"tekiyou1", {TCell::kText, &TLedgerRow::tekiyou1, size::kTekiyou}},
                           {"tekiyou2", {TCell::kText, &TLedgerRow::tekiyou2, size::kTekiyou}},
                           {"Ahojokamoku", {TCell::kText, &TLedgerRow::Ahojokamoku, size::kHojokamoku}},
                           {"Bhojokamoku", {TCell::kText, &TLedgerRow::Bhojokamoku, size::kHojokamoku}},
                           {"aitekamoku", {TCell::kText, &TLedgerRow::aitekamoku, size::kAitekamoku}},
                           {"aiteCode", {TCell::kText, &TLedgerRow::aiteCode, size::kAiteCode}},
                           {"Bumonmei", {TCell::kText, &TLedgerRow::Bumonmei, size::kBumonmei}},
                           {"zei", {TCell::kText, &TLedgerRow::zei, size::kZei}}};
  for (const TGridColumn& column : columns) {
    std::optional<TColumn> cell;
    // The field names are all different, so at most one entry matches and the loop needs no break.
    for (const TNamed& named : fields)
      if (column.Width > 0 && named.field == column.FieldName) cell = named.column;
    // An unmatched or hidden column is stored too, as an empty entry, so that an index here stays
    // the index of the grid's column.
    columns_.push_back(cell);
  }
}

TExportLine TLedgerSheetLines::Line(const TLedgerRow& row) const {
  TExportLine line;
  line.Fields.reserve(columns_.size());
  line.FromText.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!columns_[c]) continue;  // left out, separator and all
    const TColumn& column = *columns_[c];
    Cp932String text;
    switch (column.cell) {
      case TCell::kSNo: text = Cp932String(std::to_string(row.SNo)); break;
      case TCell::kDenpyouNo: text = SheetNumberText(row.Denpyou_No); break;
      case TCell::kSubNo: text = SheetNumberText(row.Sub_No); break;
      case TCell::kFlg: text = SheetNumberText(row.Flg); break;
      case TCell::kHizuke:
        // A row without a date leaves the cell empty.
        if (row.hizuke) text = Cp932String(platform::FormatDateTime(kLedgerDateFormat, *row.hizuke));
        break;
      case TCell::kAmountL: text = SheetAmountText(row.Lkingaku); break;
      case TCell::kAmountR: text = SheetAmountText(row.Rkingaku); break;
      case TCell::kZandaka: text = SheetAmountText(row.zandaka); break;
      // The member pointer is set for kText entries alone, so no other case may follow it.
      case TCell::kText: text = SheetFieldText(row.*column.text, column.size); break;
    }
    // Decided at the first cell written: with column 0 hidden and column 1 shown, c is 1 and the
    // line starts with a separator; with column 0 shown it does not. Later cells find Fields
    // filled and leave the flag alone.
    if (line.Fields.empty()) line.LeadingSeparator = c != 0;
    line.Fields.push_back(TrimCsvCell(std::move(text)));
    // Pushed together with the cell, so both lists keep the same length and order.
    line.FromText.push_back(column.cell == TCell::kText);
  }
  return line;
}

// The first line the feed refuses ends the ledger with false and without a step; an empty ledger
// still counts as a step.
bool TLedgerSheetFeed::Take(const std::vector<TLedgerRow>& rows) {
  for (const TLedgerRow& row : rows)
    if (!feed_.Add(lines_.Line(row))) return false;
  feed_.Step();
  return true;
}

}  // namespace app
