#pragma once
// The fund ledger's rows (資金収支元帳): for one line of the fund statement,
// every voucher side of the period that books on it, framed by an opening
// row, a row after each month and a total row, with a running balance.
// FundMoves routes each side of each journal line onto a fund line by the
// same routing the fund totals use, so a line's ledger agrees with its
// statement figures; FundLedgerRows frames one line's movements.
// FundLedgerBuilder reads the work folder once per build and writes the
// movements into `WTBL2` and the ledger rows into `WTBL2B`.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ledgers/general_ledger/general_ledger_rows.h"
#include "app/totals/calc2.h"
#include "app/totals/fund_routing.h"
#include "platform/data/date_time.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {

// One row of `WTBL2` (movements) or `WTBL2B` (ledger rows); an empty
// optional is an empty field.
struct TFundLedgerRow {
  int Code = 0;  // the fund line's `SNo`
  int SNo = 0;
  Cp932String kamoku;
  std::optional<int> Denpyou_No, denpyou_Sub;
  std::optional<platform::TDateTime> hizuke;
  Cp932String tekiyou1, tekiyou2;
  std::optional<TCurrency> Lkingaku, Rkingaku, zandaka;
  std::optional<int> FlgC;
  std::optional<int> Flg;  // 1 on month rows of `WTBL2B`
};

// A line of the fund chart as the ledger reads it.
struct TFundLedgerLine {
  int SNo = 0;
  Cp932String code, name;
  std::optional<int> FlgA, FlgC, FlgH;
  TCurrency opening = 0;  // `前残高`
};

// The fund chart in `SNo` order with the routing's look-ups.
struct TFundLedgerChart : TFundLineIndex {
  std::vector<TFundLedgerLine> lines;
};
TFundLedgerChart MakeFundLedgerChart(std::vector<TFundLedgerLine> lines);

// One work-journal line of the period.
struct TFundJournalLine {
  int SNo = 0;
  int Sub_No = 0;
  platform::TDateTime hizuke = 0;
  Cp932String Lcode, Rcode;
  std::optional<TCurrency> Lkingaku, Rkingaku;
  Cp932String tekiyou1, tekiyou2;
  int FlgU = 0, FlgV = 0;
};

// The movements of the journal: an opening row per fund line (in (`FlgC`,
// `code`) order), then one row per routed side in journal order. Sides
// the routing finds no line for go to `unrouted`, never to another line.
std::vector<TFundLedgerRow> FundMoves(const TFundLedgerChart& chart,
                                      const std::map<std::string, TRoutedAccount>& accounts,
                                      const std::vector<TFundJournalLine>& journal, const TLedgerModes& modes,
                                      std::vector<TUnroutedAmount>& unrouted);

// One line's ledger and what the screen shows of it.
struct TFundLedger {
  std::vector<TFundLedgerRow> Rows;
  TCurrency Debit = 0, Credit = 0, Balance = 0;
  int Count = 0;
};

// `moves` are the line's rows of `WTBL2` in `SNo` order, the opening row
// first; each movement's `FlgC` says which way it moves the balance.
TFundLedger FundLedgerRows(int code, const std::vector<const TFundLedgerRow*>& moves);

// The description of a side booked through funds: both texts joined with
// a full-width blank, within 40 bytes, cut on a character boundary.
Cp932String JoinedFundDescription(const Cp932String& tekiyou1, const Cp932String& tekiyou2);

// The fund ledger state the screen keeps and the builders read and write.
struct TFundLedgerState {
  Cp932String FundLineNo;    // `SNo` of the line shown, as text
  Cp932String FundLineSide;  // its `FlgC` as text
  int FundLedgerBuildMode = 0;  // 0 the line shown, 1 all lines, 2 a range
  int RangeStartNo = 0, RangeEndNo = 0;
};

// What a print asks of each line's ledger before it is written.
struct TFundLedgerSummary {
  int Code = 0;
  std::optional<int> FlgA;
  int Rows = 0;
  TCurrency Closing = 0;  // `zandaka` of the total row
};

class FundLedgerBuilder {
 public:
  explicit FundLedgerBuilder(TProgram& program);

  // Recreates `WTBL2` with the movements of every fund line over the period.
  void BuildFundMoves();
  // Routes the period's journal as BuildFundMoves does and returns the
  // movements, writing nothing; Unrouted() then lists the sides that found
  // no fund line.
  std::vector<TFundLedgerRow> RouteFundMoves();
  // Recreates `WTBL2B` with the ledgers `FundLedgerBuildMode` asks for,
  // the mode back to 0; `totals` takes the last ledger's figures.
  void BuildFundLedger(TFundLedgerState& state, TLedgerTotalsText& totals);

  // When set, a ledger it answers false for is left out of `WTBL2B`.
  std::function<bool(const TFundLedgerSummary&)> KeepLine;

  const std::vector<TUnroutedAmount>& Unrouted() const { return unrouted_; }
  int LinesRead() const { return lines_read_; }

 private:
  TProgram& program_;
  std::vector<TUnroutedAmount> unrouted_;
  int lines_read_ = 0;
};

}  // namespace app
