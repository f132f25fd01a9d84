#pragma once
// "ledger" for the tests of whole commits and free chains: Code (primary
// index), Name and Amount (secondary indexes "ByName", "ByAmount") and a
// memo in BLOB blocks of 64 bytes, changed by transactions of one to six
// appends, modifies and deletes that a plan derives from the transaction's
// number, so that a parent and a forked child agree on them.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura::testing {

inline constexpr std::uint16_t kLedgerCode = 1;
inline constexpr std::uint16_t kLedgerName = 2;
inline constexpr std::uint16_t kLedgerAmount = 3;
inline constexpr std::uint16_t kLedgerMemo = 4;

struct TLedgerRow {
  std::string Name;
  std::int32_t Amount = 0;
  std::string Memo;
  friend bool operator==(const TLedgerRow&, const TLedgerRow&) = default;
};
using TLedger = std::map<std::int32_t, TLedgerRow>;

enum class TLedgerOpKind : std::uint8_t { Append, Modify, Delete };
struct TLedgerOp {
  TLedgerOpKind Kind;
  std::int32_t Code;
  TLedgerRow Row;
};

// A number from the environment, else `fallback`.
std::uint64_t LedgerEnvNumber(const char* name, std::uint64_t fallback);
// The write positions a fault or kill test tries: KURA_JOURNAL_KILLS of them
// (8 unless set), spread evenly over the `writes` the work makes.
std::vector<int> SpreadWritePositions(int writes);
// Transaction t's changes of `ledger`; the same inputs give the same plan.
std::vector<TLedgerOp> LedgerPlan(std::uint64_t t, const TLedger& ledger, std::int32_t& next_code);
void ApplyLedgerPlan(const std::vector<TLedgerOp>& ops, TLedger& ledger);
// Runs the plan's changes on the cursor (inside the caller's transaction).
void RunLedgerOps(TDataCursor& cursor, const std::vector<TLedgerOp>& ops);
// The ledger as the cursor reads it in Code order.
TLedger ReadLedger(TDataCursor& cursor);

class LedgerTableTest : public CursorTableTest {
 protected:
  void MakeLedger();
  // Transaction t on an open cursor, committed.
  void CommitLedger(TDataCursor& cursor, std::uint64_t t, TLedger& ledger, std::int32_t& next_code);
  // Each plan in a transaction of its own on an open cursor; one that fails
  // is rolled back and its error handed to `failed`. What the plans that
  // went through make of `ledger`.
  TLedger CommitLedgerPlans(TDataCursor& cursor, const std::vector<std::vector<TLedgerOp>>& plans,
                            TLedger ledger, const std::function<void(const EKuraEngineError&)>& failed);
  // The closed table verifies clean; the findings are shown when not, and
  // kept in `findings` when given.
  bool VerifiesClean(std::vector<std::string>* findings = nullptr);
  // The closed table opens, holds one of `states` and verifies clean.
  void ExpectLedgerIsOneOf(const std::vector<const TLedger*>& states);
  // Repairs the closed table; whether it was clean.
  bool RepairLedger();
  std::string TablePath(const char* extension) const;
  // The bytes of the table's three files.
  std::array<std::string, 3> TableBytes() const;
  void RestoreTableBytes(const std::array<std::string, 3>& bytes) const;
};

}  // namespace kura::testing
