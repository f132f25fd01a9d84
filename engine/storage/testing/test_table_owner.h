/*
 * Implements TTableFileOwner with plain members, so a test can set what a table file will be told
 * and read back what the file has set. Session, settings, database name and private directory are
 * taken from the directory given at construction, while the encryption, in-memory and field lookup
 * answers are fixed.
 */
#pragma once
// A stand-in for the shared table around a data file under test: the
// answers a table file asks of its owner, each set by the test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/files/table_file_owner.h"

namespace kura {
class TDataDirectory;
class TDataSession;
}  // namespace kura

namespace kura::testing {

class TTestTableOwner : public TTableFileOwner {
 public:
  // The directory is kept as a bare pointer and is not freed here, so it must outlive this object.
  explicit TTestTableOwner(TDataDirectory* directory) : directory_(directory) {}

  TDataSession* Session() const;
  TDataDirectory* Directory() const { return directory_; }
  const TTableSettings& Settings() const override;
  std::string DatabaseName() const override;
  std::string PrivateDir() const override;
  const std::string& Name() const override { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  bool Written() const override { return written_; }
  // Part of the owner interface, so the code under test can set it too; Written() then shows the
  // test the last value.
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return transaction_lock_held_; }
  void SetTransactionLockHeld(bool held) { transaction_lock_held_ = held; }
  bool Encrypted() const override { return false; }
  bool InMemory() const override { return false; }
  // No field is found, whatever number is asked for.
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t) const override {
    return std::nullopt;
  }
  bool GetNoPrimaryIndex() const override { return no_primary_index_; }
  void SetNoPrimaryIndex(bool flag) { no_primary_index_ = flag; }
  std::uint32_t GetActiveRecordCount() const { return active_record_count_; }
  void SetActiveRecordCount(std::uint32_t count) override { active_record_count_ = count; }

 private:
  TDataDirectory* directory_;
  std::string name_;
  bool written_ = false;
  bool transaction_lock_held_ = false;
  bool no_primary_index_ = false;
  std::uint32_t active_record_count_ = 0;
};

}  // namespace kura::testing
