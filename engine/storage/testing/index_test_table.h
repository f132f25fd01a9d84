#pragma once
// Test stand-ins for the shared table and the cursor around an index file: a
// local session and database folder, data-file fields given by the test, and
// a cursor that compares keys as plain bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/table_file_owner.h"

namespace kura::testing {

class TIndexTestTable : public TIndexFileOwner {
 public:
  // A table named "orders" in `folder`, which is also the private folder.
  explicit TIndexTestTable(const std::string& folder);

  TDataSession* Session() const { return session_.get(); }
  TDataDirectory* Directory() const { return directory_; }
  const TTableSettings& Settings() const override { return Session()->TableSettings(); }
  std::string DatabaseName() const override {
    return directory_ != nullptr ? directory_->GetDatabaseName() : std::string();
  }
  std::string PrivateDir() const override { return Session()->GetPrivateDir(); }
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written_; }
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return transaction_lock_; }
  bool Encrypted() const override { return encrypted_; }
  bool InMemory() const override { return false; }
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t field_number) const override;
  bool GetNoPrimaryIndex() const override { return false; }
  void SetActiveRecordCount(std::uint32_t) override {}

  // Appends a field with the next field number and returns that number.
  std::uint16_t AddField(std::uint8_t type, std::uint8_t physical_size,
                         const std::string& name = {}, std::uint8_t sub_type = 0);
  void SetTransactionLock(bool held) { transaction_lock_ = held; }
  void SetEncrypted(bool encrypted) { encrypted_ = encrypted; }

 private:
  std::unique_ptr<TDataSession> session_;
  TDataDirectory* directory_ = nullptr;
  std::string name_ = "orders";
  std::vector<TFieldDescriptor> fields_;
  bool written_ = false;
  bool transaction_lock_ = false;
  bool encrypted_ = false;
};

// A cursor on one index of a test table. Keys compare as unsigned bytes,
// reversed for an index that is descending as a whole.
class TIndexTestCursor : public TIndexCursor {
 public:
  TIndexTestCursor(TIndexFile* file, std::uint8_t slot) : file_(file), slot_(slot) {}

  std::uint8_t GetActiveIndexNumber() const override { return slot_; }
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t length) override;
  TKeyOrder KeyOrder() const override;
  bool BeginRead() override;
  void DoLog(const std::string& message) override { log_.push_back(message); }
  std::uint32_t GetPhysicalRecordCount() override { return physical_records_; }
  TIndexFile* GetIndexFile() override { return file_; }

  void SetSlot(std::uint8_t slot) { slot_ = slot; }
  void SetFile(TIndexFile* file) { file_ = file; }
  void SetPhysicalRecordCount(std::uint32_t count) { physical_records_ = count; }
  // Whether the cursor tells the pages that its keys compare as bytes (it
  // does by default); either way they compare the same.
  void SetTellsByteOrder(bool tells) { tells_byte_order_ = tells; }
  // The next `count` disk reads report a change on disk.
  void ReportChanges(int count) { changes_to_report_ = count; }
  // Only the k-th disk read from now (1-based) reports a change; 0 none.
  void ReportChangeAtRead(int k) { change_at_read_ = k; }
  int BeginReadCalls() const { return begin_read_calls_; }
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

 private:
  TIndexFile* file_;
  std::uint8_t slot_;
  std::uint32_t physical_records_ = 0xFFFFFFFF;
  int changes_to_report_ = 0;
  int change_at_read_ = 0;
  bool tells_byte_order_ = true;
  int begin_read_calls_ = 0;
  std::vector<std::string> log_;
};

}  // namespace kura::testing
