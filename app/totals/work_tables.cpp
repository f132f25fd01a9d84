/*
 * Empties and refills work tables, copies field values between tables, and cleans up when the work
 * ends early. A refill takes one of two routes, settled when the row writer is built: a bulk fill
 * without transactions, or ordinary posts committed in batches. For each row the caller runs Step,
 * then NewRow or NewRowFrom, then Post, and after the last row Finish. Without Finish, the
 * destructors roll back a batch transaction still open. Row copies try the whole record first and
 * fall back to field by field.
 */
#include "app/totals/work_tables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/tables/row_copy.h"
#include "platform/data/database_error.h"

namespace app {

// Each table has its own try, so one that fails to close does not leave the later ones open.
TClosingTables::~TClosingTables() {
  for (platform::TDataSet* table : tables_) {
    try {
      table->Close();
    } catch (...) {
      // Closing after a failure: the failure that ended the work is the one
      // the caller hears of.
    }
  }
}

TRefilledTable::TRefilledTable(kura::TKuraTable& table) : table_(table), was_exclusive_(table.Exclusive()) {
  table_.Close();
  table_.SetExclusive(true);
  try {
    table_.EmptyTable();
    table_.Open();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the exclusive setting
    // is put back here.
    table_.SetExclusive(was_exclusive_);
    throw;
  }
}

bool TRefilledTable::FillInBulk() {
  bulk_ = table_.BeginBulkFill();
  return bulk_;
}

void TRefilledTable::Finish() {
  if (!bulk_) return;
  // Cleared before the call, so a second Finish does not end the bulk fill again, even if this one
  // throws.
  bulk_ = false;
  table_.EndBulkFill();
}

TRefilledTable::~TRefilledTable() {
  try {
    table_.Close();
  } catch (...) {
    // Closing after a failure: the failure that ended the work is the one
    // the caller hears of.
  }
  table_.SetExclusive(was_exclusive_);
}

TBatchedWrites::TBatchedWrites(kura::TKuraDatabase& database, int steps) : database_(database), steps_(steps) {
  // A transaction already running belongs to the caller: Step and Finish then commit nothing, and
  // the destructor rolls nothing back.
  if (database_.InTransaction()) return;
  database_.StartTransaction();
  own_ = true;
}

TBatchedWrites::~TBatchedWrites() {
  try {
    if (own_ && database_.InTransaction()) database_.Rollback();
  } catch (...) {
    // Ending after a failure: the failure that ended the work is the one
    // the caller hears of.
  }
}

void TBatchedWrites::Step() {
  if (!own_) return;
  // The commit comes at the start of a step, before its row is begun, so a batch holds whole rows.
  // With steps_ at 3, the fourth call commits the first three rows and opens the next transaction.
  if (done_ == steps_) {
    database_.Commit();
    database_.StartTransaction();
    done_ = 0;
  }
  ++done_;
}

void TBatchedWrites::Finish() {
  if (own_ && database_.InTransaction()) database_.Commit();
  own_ = false;
}

TRefillRows::TRefillRows(TRefilledTable& refilled, kura::TKuraDatabase& database, TRowWrites writes, int steps)
    : TRefillRows(refilled.Table(), refilled.FillInBulk(), database, writes, steps) {
  // Finish must end the bulk fill through the refilled table, which keeps its own flag for it.
  refilled_ = &refilled;
}

TRefillRows::TRefillRows(kura::TKuraTable& table, bool bulk, kura::TKuraDatabase& database, TRowWrites writes,
                         int steps)
    : table_(table), bulk_(bulk), whole_records_(writes == TRowWrites::WholeRecords) {
  if (!bulk_) {
    batch_.emplace(database, steps);
    return;
  }
  // The fill row serves whole records only; other writers append and post even during a bulk fill.
  fill_row_ = whole_records_ && table_.BeginFillRow();
}

TRefillRows::~TRefillRows() { table_.EndFillRow(); }

void TRefillRows::Step() {
  if (batch_) batch_->Step();
}

void TRefillRows::NewRow() {
  if (fill_row_) {
    table_.ClearFillRow();
  } else {
    table_.Append();
  }
}

void TRefillRows::NewRowFrom(kura::TKuraTable& source, int columns) {
  if (fill_row_) {
    if (table_.CopyFillRowFrom(source)) return;
    // The record copy was refused, so the row is cleared before its fields are filled one by one.
    table_.ClearFillRow();
  } else {
    table_.Append();
    if (whole_records_ && table_.CopyRecordFrom(source)) return;
  }
  CopyFieldsByPosition(source, 0, table_, 0, columns);
}

void TRefillRows::Post() {
  if (fill_row_) {
    table_.AppendFillRow();
  } else {
    table_.Post();
  }
}

void TRefillRows::Finish() {
  // The fill row is ended before the batch is committed or the bulk fill closed.
  table_.EndFillRow();
  fill_row_ = false;
  if (batch_) batch_->Finish();
  if (!bulk_) return;
  bulk_ = false;
  if (refilled_ != nullptr) {
    refilled_->Finish();
  } else {
    table_.EndBulkFill();
  }
}

void OpenPreferringExclusive(kura::TKuraTable& table) {
  table.SetExclusive(true);
  try {
    table.Open();
    return;
  } catch (const platform::EDatabaseError&) {
    // Another component has it open: shared is what remains (and a failure
    // of another kind comes again from the shared open).
  }
  table.SetExclusive(false);
  table.Open();
}

namespace {

// A field's stored bytes; most values fit the buffer on the stack, as the
// copy runs for every column of every journal line.
class TStoredValue {
 public:
  // data_ points into the object's own small_ unless the value needs more than 512 bytes, so a
  // copied object would still point at the original's buffer.
  explicit TStoredValue(const platform::TField& field) {
    if (field.DataSize() > static_cast<int>(small_.size())) {
      large_.resize(static_cast<std::size_t>(field.DataSize()));
      data_ = large_.data();
    }
    present_ = field.GetData(data_);
  }
  bool Present() const { return present_; }
  const std::uint8_t* Data() const { return data_; }

 private:
  std::array<std::uint8_t, 512> small_;
  std::vector<std::uint8_t> large_;
  std::uint8_t* data_ = small_.data();
  bool present_ = false;
};

bool SameShape(const platform::TField& a, const platform::TField& b) {
  return a.DataType() == b.DataType() && a.Size() == b.Size();
}

}  // namespace

void CopyFieldValue(const platform::TField& from, platform::TField& to) {
  // Stored bytes mean the same in both fields only when type and size agree; otherwise the value
  // is converted.
  if (SameShape(from, to)) {
    const TStoredValue bytes(from);
    if (bytes.Present()) {
      to.SetData(bytes.Data());
    } else {
      to.Clear();
    }
    return;
  }
  AssignKeepingValue(from, to);
}

// Fields of different type or size count as different even if their values would read alike; two
// empty fields of one shape are equal.
bool SameFieldValue(const platform::TField& from, const platform::TField& to) {
  if (!SameShape(from, to)) return false;
  const TStoredValue a(from), b(to);
  if (a.Present() != b.Present()) return false;
  return !a.Present() || std::memcmp(a.Data(), b.Data(), static_cast<std::size_t>(from.DataSize())) == 0;
}

void CopyFieldsByPosition(platform::TDataSet& from, int from_first, platform::TDataSet& to, int to_first, int count) {
  for (int i = 0; i < count; ++i) CopyFieldValue(*from.Fields()[from_first + i], *to.Fields()[to_first + i]);
}

platform::Cp932String DeptFilter(int dept) { return platform::Cp932String("B_ID=" + std::to_string(dept)); }

std::string EngineName(const char* utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

TStoredPeriod StoreWorkPeriod(kura::TKuraTable& work_head, platform::TDateTime start, platform::TDateTime end) {
  if (!work_head.Active()) work_head.Open();
  platform::TField* from = work_head.FieldByName(platform::Cp932String::FromUtf8("自期日").bytes());
  platform::TField* to = work_head.FieldByName(platform::Cp932String::FromUtf8("至期日").bytes());
  // A fresh work folder's header has no row yet.
  if (work_head.IsEmpty()) {
    work_head.Append();
  } else {
    work_head.Edit();
  }
  from->SetAsDateTime(start);
  to->SetAsDateTime(end);
  work_head.Post();
  // Read back from the fields, so the caller gets the period as the header holds it, not as it was
  // passed.
  return {from->AsDateTime(), to->AsDateTime()};
}

}  // namespace app
