#pragma once
// The general ledger's rows (総勘定元帳): for one account or sub-account, the
// voucher lines of the period framed by an opening row, a row after each
// month and a total row, with a running balance on the account's side.
// LedgerRows computes one ledger from lines already read; LedgerBuilder reads
// the work journal once per build, buckets its lines by account (or by
// account and sub-account) and writes every ledger into the scratch table
// `WTBL2` of the work folder, which the screen's grid, its exports and the
// print read.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/tables/scratch_layouts.h"
#include "platform/data/date_time.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;
class TLedgerLineStore;
using platform::Cp932String;
using platform::TCurrency;

// One work-journal line with the names the ledger shows of its accounts.
struct TLedgerLine {
  int SNo = 0;
  int Sub_No = 0;
  platform::TDateTime hizuke = 0;  // the day, without a time
  Cp932String Lcode, Rcode, LHcode, RHcode;
  std::optional<TCurrency> Lkingaku, Rkingaku;
  Cp932String tekiyou1, tekiyou2;
  std::optional<int> LflgS, RflgS;
  int FlgU = 0;
  int FlgV = 0;
  // Names of the debit and credit accounts and sub-accounts, as stored.
  Cp932String Lkamokumei, Rkamokumei, LHkamokumei, RHkamokumei;
  // `FlgG` of the debit and credit accounts (the group ledgers).
  int LFlgG = 0, RFlgG = 0;
};


// One row of `WTBL2`; an empty optional is an empty field.
struct TLedgerRow {
  int SNo = 0;
  std::optional<int> Denpyou_No;
  std::optional<platform::TDateTime> hizuke;
  Cp932String tekiyou1, tekiyou2;
  Cp932String Ahojokamoku;
  std::optional<TCurrency> Lkingaku, Rkingaku, zandaka;
  Cp932String aitekamoku, aiteCode, Bhojokamoku;
  std::optional<int> Flg;
  std::optional<int> Sub_No;
  Cp932String Bumonmei;
  Cp932String zei;
};

// What one ledger is built from. `lines` are the lines naming the account
// (or sub-account) in the period, ordered by date, voucher and line.
struct TLedgerInput {
  Cp932String AccountCode;
  Cp932String SubAccountCode;  // empty: the account ledger
  Cp932String Side;            // "0" debit side, "1" credit side
  // The balance before the period; none leaves out the opening row (a
  // sub-account the chart does not hold) and starts from 0.
  std::optional<TCurrency> Opening;
  Cp932String OpeningText;  // "繰り越し", or the all-accounts build's
  std::vector<const TLedgerLine*> Lines;
  // A group ledger's `FlgG` (12 or 13): the lines of every account that
  // carries it, each amount shown on the other side, no total row.
  int Group = 0;
};

struct TLedgerModes {
  int AdjustVoucherMode = 0;
  int UnsettledVoucherMode = 0;
};

// A ledger's rows and what the screen shows of it.
struct TLedger {
  std::vector<TLedgerRow> Rows;
  TCurrency Debit = 0;
  TCurrency Credit = 0;
  TCurrency Balance = 0;
  int Count = 0;  // voucher lines shown
};

// Whether the voucher modes keep the line.
bool LedgerShowsLine(const TLedgerLine& line, const TLedgerModes& modes);
TLedger LedgerRows(const TLedgerInput& input, const TLedgerModes& modes);

// The opening text of the all-accounts build: "【" + name + "】   繰り越し",
// the name without blanks, cut to 40 bytes (39 where the 40th would begin a
// double-byte character).
Cp932String AllAccountsOpeningText(const Cp932String& name);
// A text of exactly 40 bytes whose 40th byte begins a double-byte character
// loses that byte; any other text is kept.
Cp932String CutHalfCharacterAt40(const Cp932String& text);

// The ledger state the screen keeps and the builders read and write.
struct TLedgerState {
  Cp932String LedgerAccountCode;
  Cp932String LedgerSubAccountCode;
  Cp932String LedgerSide;
  int LedgerKind = 0;       // 1 account ledger, 2 sub-account ledger
  int LedgerBuildMode = 0;  // 0 one, 1 all posting accounts, 2 a range
  // Range codes: accounts (mode 2 of the account ledger), accounts and
  // sub-accounts (mode 1 of the sub-account ledger).
  Cp932String RangeStartCode, RangeEndCode;
  Cp932String RangeStartSubCode, RangeEndSubCode;
};

// What the screen shows of the last ledger built: the period's debit and
// credit sums and the closing balance with thousands separators, the line
// count as a decimal.
struct TLedgerTotalsText {
  Cp932String Debit, Credit, Balance, Count;
};

// What a build knows of one ledger before it writes it: its rows and the
// balance of its last row, and the account's statement and group marks.
struct TLedgerSummary {
  Cp932String AccountCode, SubAccountCode;
  int Rows = 0;
  TCurrency Closing = 0;
  int FlgB = 0;
  int FlgG = 0;
};

// Where a build hands its ledgers when they are not to be written to
// `WTBL2` (an export of every account takes them straight to its files).
class TLedgerSink {
 public:
  virtual ~TLedgerSink() = default;
  // Before the first ledger: how many the build makes.
  virtual void Begin(int ledgers) = 0;
  // One ledger's rows, in order: false stops the build.
  virtual bool Take(const std::vector<TLedgerRow>& rows) = 0;
};

class LedgerBuilder {
 public:
  explicit LedgerBuilder(TProgram& program);

  // When set, a ledger is written only when this keeps it (the print leaves
  // out ledgers it would not print without reading them back).
  std::function<bool(const TLedgerSummary&)> KeepLedger;
  // When set, BuildAccountLedger hands the ledgers it keeps to the sink and
  // leaves `WTBL2` as it was.
  TLedgerSink* Sink = nullptr;

  // Recreates `WTBL2` and writes the ledgers `state.LedgerBuildMode` asks
  // for (or hands them to `Sink`); `LedgerKind` 1, the build mode back to 0. `totals` takes the last
  // ledger's figures (and keeps its values when no ledger was built).
  void BuildAccountLedger(TLedgerState& state, TLedgerTotalsText& totals);
  // Empties `WTBL2` and writes one sub-account ledger (mode 0) or those of
  // the range (mode 1); `LedgerKind` 2.
  void BuildSubAccountLedger(TLedgerState& state, TLedgerTotalsText& totals);

  // Journal lines read by the last build (the benchmark's check that the
  // journal is read once).
  int LinesRead() const { return lines_read_; }

 private:
  struct TAccount {
    Cp932String name;
    int FlgA = 0;
    Cp932String side;
    int FlgB = 0;
    int FlgG = 0;
    TCurrency opening = 0;
  };
  struct TSubAccount {
    Cp932String name;
    TCurrency opening = 0;
    bool opening_null = true;
  };
  void ReadCharts();
  // The period's lines; `account` / `sub` narrow the statement to one
  // account (and sub-account), empty reads every line.
  TLedgerLineStore ReadLines(const Cp932String& account, const Cp932String& sub);
  // A stored line with the names of its accounts and sub-accounts and their
  // group marks, as the ledger shows them.
  TLedgerLine NamedLine(const TLedgerLineStore& lines, std::size_t index) const;
  std::vector<TLedgerLine> NamedLines(const TLedgerLineStore& lines, const std::vector<std::uint32_t>& indexes) const;
  void RecreateTable();
  void EmptyTable();
  class TRowWriter;
  void WriteRows(const std::vector<TLedgerRow>& rows);
  // The rows to the sink, or else to `writer`: false when the sink stops
  // the build.
  bool Output(const std::vector<TLedgerRow>& rows, TRowWriter* writer);
  void BuildGroupLedger(TLedgerState& state, TLedgerTotalsText& totals, int group);
  bool Keeps(const TLedger& ledger, const std::string& code, const std::string& sub, const TAccount& account) const;

  TProgram& program_;
  std::map<std::string, TAccount> accounts_;                                 // by code
  std::map<std::pair<std::string, std::string>, TSubAccount> sub_accounts_;  // by code, sub
  // The same accounts and sub-accounts found by hashing: a build of every
  // account names each of its lines twice. Sub-accounts by code, a tab and
  // the sub-account's code.
  std::unordered_map<std::string_view, const TAccount*> account_index_;
  std::unordered_map<std::string, const TSubAccount*> sub_account_index_;
  int lines_read_ = 0;
};

// The totals texts of a ledger.
TLedgerTotalsText LedgerTotalsText(const TLedger& ledger);

}  // namespace app
