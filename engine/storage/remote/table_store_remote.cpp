// The remote store of a shared table: the server keeps the files, their
// locks and the transactions; the table keeps the copies the server sends
// and a record of the locks this client holds.

#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_store.h"

namespace kura {

class TRemoteTableStore final : public TTableStore {
 public:
  explicit TRemoteTableStore(TDataTable& table) : t_(table) {}

  bool Remote() const override { return true; }
  bool HasFiles() const override { return false; }
  void Open() override { t_.open_ = true; }
  void Close(bool) override {
    t_.locked_records_.ClearAll();
    t_.lock_list_.clear();
    t_.locks_held_ = 0;
    t_.deferred_unlock_.ClearAll();
    t_.cursor_locked_.ClearAll();
    t_.open_ = false;
  }
  void CreateFiles(const TTableFilesDefinition&) override {}
  void BeforeTransaction() override {}
  void DropTransactionChanges() override {}
  void CommitLock() override {}
  void CommitWrite(bool, bool) override {}
  void CommitUnlock() override {}

 private:
  TDataTable& t_;
};

std::unique_ptr<TTableStore> MakeRemoteTableStore(TDataTable& table) {
  return std::make_unique<TRemoteTableStore>(table);
}

}  // namespace kura
