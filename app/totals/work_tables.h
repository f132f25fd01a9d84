#pragma once
// Small steps shared by the routines that move a department's view between
// the data folder and the work folder.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"

namespace app {

// Closes the tables it was given when it goes out of scope, also when an
// engine error ends the work early, so that the shared tables never stay
// open (or half edited) behind a failed run.
class TClosingTables {
 public:
  TClosingTables(std::initializer_list<platform::TDataSet*> tables) : tables_(tables) {}
  ~TClosingTables();
  TClosingTables(const TClosingTables&) = delete;
  TClosingTables& operator=(const TClosingTables&) = delete;

 private:
  std::vector<platform::TDataSet*> tables_;
};

// A work-folder table emptied and opened for refilling, exclusively: the
// emptying needs the table to itself anyway, and appends to a table no one
// else has open take no record locks. Closed again, and shared as before,
// when it goes out of scope.
class TRefilledTable {
 public:
  explicit TRefilledTable(kura::TKuraTable& table);
  ~TRefilledTable();
  TRefilledTable(const TRefilledTable&) = delete;
  TRefilledTable& operator=(const TRefilledTable&) = delete;

  // From here the rows posted are only added, and the table's indexes are
  // built once at Finish, when the engine can fill the table so (outside a
  // transaction, with nothing else reading it meanwhile); true then. Going
  // out of scope before Finish leaves the table empty, never half made.
  bool FillInBulk();
  // Ends a bulk fill (nothing without one): the indexes are built.
  void Finish();
  kura::TKuraTable& Table() { return table_; }

 private:
  kura::TKuraTable& table_;
  bool was_exclusive_;
  bool bulk_ = false;
};

// Many posts to work-folder tables in transactions of `steps` steps each:
// the engine writes its index pages out once a transaction rather than once
// a post, and a transaction's changes stay few enough to keep in memory.
// Calls Step() once per unit of work (a source row or a row written),
// Finish() at the end;
// when a failure ends the work first, the open transaction is rolled back.
// Inside a transaction of the caller's it does nothing: the caller's
// transaction decides.
class TBatchedWrites {
 public:
  explicit TBatchedWrites(kura::TKuraDatabase& database, int steps = 2000);
  ~TBatchedWrites();
  TBatchedWrites(const TBatchedWrites&) = delete;
  TBatchedWrites& operator=(const TBatchedWrites&) = delete;

  void Step();
  void Finish();

 private:
  kura::TKuraDatabase& database_;
  const int steps_;
  int done_ = 0;
  bool own_ = false;
};

// Rows added to a table being refilled, one source line or row at a time:
// in a bulk fill through the table's fill row (each row appended as it
// stands, with no insert or post of the dataset per row), else appended
// and posted one by one in transactions of `steps` steps (TBatchedWrites).
// Between NewRow (or NewRowFrom) and Post the table's fields read and write
// the row. Finish ends the writes; leaving before it drops them as the
// bulk fill or the open transaction does.
enum class TRowWrites {
  WholeRecords,
  // Every row appended and posted by the dataset, its fields copied one by
  // one: the way the whole-record writes are checked against.
  FieldByField
};
class TRefillRows {
 public:
  // Into `refilled`, in bulk when the engine can fill it so.
  TRefillRows(TRefilledTable& refilled, kura::TKuraDatabase& database,
              TRowWrites writes = TRowWrites::WholeRecords, int steps = 2000);
  // Into `table`, which the caller has put in a bulk fill (`bulk`) or not.
  TRefillRows(kura::TKuraTable& table, bool bulk, kura::TKuraDatabase& database,
              TRowWrites writes = TRowWrites::WholeRecords, int steps = 2000);
  ~TRefillRows();
  TRefillRows(const TRefillRows&) = delete;
  TRefillRows& operator=(const TRefillRows&) = delete;

  // One unit of work for the batches (a source line or a row written).
  void Step();
  // A new, empty row.
  void NewRow();
  // A new row holding `source`'s current line: the whole record where the
  // two tables lay it out alike, else its first `columns` fields by
  // position.
  void NewRowFrom(kura::TKuraTable& source, int columns);
  void Post();
  // The indexes are built (a bulk fill) or the last batch committed.
  void Finish();

 private:
  kura::TKuraTable& table_;
  TRefilledTable* refilled_ = nullptr;
  bool bulk_ = false;
  bool whole_records_ = true;
  bool fill_row_ = false;
  std::optional<TBatchedWrites> batch_;
};

// Opens a work-folder table exclusively when nothing else has it open, so
// that its reads and posts take no record locks, and shared otherwise.
void OpenPreferringExclusive(kura::TKuraTable& table);

// Copies `from`'s value into `to`; an empty value empties `to`. Fields of the
// same type and size take the stored bytes; others convert without losing
// the value (ERowCopy names the field otherwise).
void CopyFieldValue(const platform::TField& from, platform::TField& to);

// True when `to` already holds `from`'s value as CopyFieldValue would leave
// it: fields of the same type and size, both empty or with the same stored
// bytes. Fields of other shapes never count as the same.
bool SameFieldValue(const platform::TField& from, const platform::TField& to);

// Copies `count` fields by position: `to`'s field to_first + i takes
// `from`'s field from_first + i (positions from 0).
void CopyFieldsByPosition(platform::TDataSet& from, int from_first, platform::TDataSet& to, int to_first, int count);

// The work period as the work folder's header stores it: `自期日` and
// `至期日` set (a fresh header gets its first row) and read back, so the
// totals run on the dates as stored.
struct TStoredPeriod {
  platform::TDateTime start = 0, end = 0;
};
TStoredPeriod StoreWorkPeriod(kura::TKuraTable& work_head, platform::TDateTime start, platform::TDateTime end);

// The filter that selects department `dept`'s rows of a per-department
// table.
platform::Cp932String DeptFilter(int dept);

// A field or table name written in the source (UTF-8) as the engine keeps
// it (CP932).
std::string EngineName(const char* utf8);

}  // namespace app
