#pragma once
// The export lines of ledger rows that go straight from a build to the
// grid's sheet and CSV: each row shows in the grid's columns exactly as the
// grid shows it from `WTBL2` (texts cut to their field sizes there, numbers
// and dates in the screen's display formats).

#include <optional>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "app/ledgers/general_ledger/general_ledger_rows.h"

namespace kura {
class TKuraTable;
}

namespace app {

// The screen's display formats of the ledger's amounts and dates.
inline constexpr char kLedgerAmountFormat[] = "#,###";
inline constexpr char kLedgerDateFormat[] = "yyyy/mm/dd";

// The display labels and formats of the ledger's fields in `table`, an
// open table over `WTBL2`. The formats go straight on the fields (the
// grid's UsingSet would reload every row once per field).
void ShowLedgerFields(kura::TKuraTable& table);

class TLedgerSheetLines {
 public:
  explicit TLedgerSheetLines(const std::vector<TGridColumn>& columns);
  TExportLine Line(const TLedgerRow& row) const;

 private:
  enum class TCell { kDenpyouNo, kSubNo, kSNo, kFlg, kHizuke, kAmountL, kAmountR, kZandaka, kText };
  struct TColumn {
    TCell cell;
    Cp932String TLedgerRow::*text = nullptr;  // kText: the row's text
    int size = 0;                             // kText: the field's size
  };
  // Per grid column; none where the column is hidden or `WTBL2` has no such
  // field.
  std::vector<std::optional<TColumn>> columns_;
};

// Hands each ledger of a build to an export's feed, a row a line and a
// step a ledger.
class TLedgerSheetFeed : public TLedgerSink {
 public:
  TLedgerSheetFeed(TExportFeed& feed, const TLedgerSheetLines& lines) : feed_(feed), lines_(lines) {}
  void Begin(int ledgers) override { feed_.Begin(ledgers); }
  bool Take(const std::vector<TLedgerRow>& rows) override;

 private:
  TExportFeed& feed_;
  const TLedgerSheetLines& lines_;
};

}  // namespace app
