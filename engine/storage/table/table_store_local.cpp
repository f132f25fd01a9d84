// The local store of a shared table: the table's own files.

#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_store.h"

namespace kura {

// Every call is passed on to the table, which keeps all the state; this class settles only which
// of its members run, and in what order.
class TLocalTableStore final : public TTableStore {
 public:
  explicit TLocalTableStore(TDataTable& table) : t_(table) {}

  bool Remote() const override { return false; }
  bool HasFiles() const override { return true; }
  void Open() override { t_.LocalOpen(); }
  void Close(bool discard_temporary) override { t_.LocalClose(discard_temporary); }
  void CreateFiles(const TTableFilesDefinition& definition) override {
    t_.LocalCreateFiles(definition);
  }
  void BeforeTransaction() override { t_.LocalBeforeTransaction(); }
  void DropTransactionChanges() override {
    // The only operation here that takes two steps: the write-out is abandoned first, and only
    // then are the changes dropped.
    t_.AbandonTransactionWriteOut();
    t_.LocalDropTransactionChanges();
  }
  void CommitLock() override { t_.WriteLockToCommit(); }
  void CommitWrite(bool final, bool force_flush) override {
    t_.LocalCommitWrite(final, force_flush);
  }
  void CommitUnlock() override { t_.WriteUnlock(); }

 private:
  // Held by reference and not owned, so the table must outlive its store.
  TDataTable& t_;
};

std::unique_ptr<TTableStore> MakeLocalTableStore(TDataTable& table) {
  return std::make_unique<TLocalTableStore>(table);
}

}  // namespace kura
