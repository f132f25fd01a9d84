#pragma once
// One table as open in one database directory, shared by every cursor of that
// directory that opens it; it owns the table's files.
//
// This is the part the data file needs of its owner: the directory (and so the
// session), the table name and the written-since-open flag. Opening, closing,
// the index and BLOB files, locking and transactions join it later.

#include <cstdint>
#include <string>
#include <string_view>

namespace kura {

class TDataDirectory;
class TDataSession;

class TDataTable {
 public:
  explicit TDataTable(TDataDirectory* directory);
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;

  TDataDirectory* Directory() const { return directory_; }
  TDataSession* Session() const;

  // The table name without folder or extension.
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }

  // Some file of this table wrote to disk since the table was opened.
  bool Written() const { return written_; }
  void SetWritten(bool written) { written_ = written; }

  // What the record cache asks of its table. The lock protocol sets the
  // transaction lock. The no-primary-index flag and the active record count
  // belong to the index file header: the table keeps them here until it
  // answers for them from its index file.
  bool TransactionLockHeld() const { return transaction_lock_held_; }
  void SetTransactionLockHeld(bool held) { transaction_lock_held_ = held; }
  bool GetNoPrimaryIndex() const { return no_primary_index_; }
  void SetNoPrimaryIndex(bool flag) { no_primary_index_ = flag; }
  std::uint32_t GetActiveRecordCount() const { return active_record_count_; }
  void SetActiveRecordCount(std::uint32_t count) { active_record_count_ = count; }

 private:
  TDataDirectory* directory_;
  std::string name_;
  bool written_ = false;
  bool transaction_lock_held_ = false;
  bool no_primary_index_ = false;
  std::uint32_t active_record_count_ = 0;
};

}  // namespace kura
