#pragma once
// Where a shared table's stored data lives: in this process's files, or
// with a database server over a remote session, of which the table keeps
// only copies of the headers and the locks the server reported. A table
// takes one when it is made or opened, by its session's kind, so that its
// operations read as one road: the local store runs the table's own file
// work (its Local... members), the remote one has none to do. The file
// locks and the journal ask HasFiles.

#include <memory>

namespace kura {

class TDataTable;
struct TTableFilesDefinition;

class TTableStore {
 public:
  virtual ~TTableStore() = default;

  virtual bool Remote() const = 0;
  // Whether the table has files here: their locks, their journal.
  virtual bool HasFiles() const = 0;

  // After the use is counted, for the first user.
  virtual void Open() = 0;
  // When the last user goes.
  virtual void Close(bool discard_temporary) = 0;
  // After the use is counted.
  virtual void CreateFiles(const TTableFilesDefinition& definition) = 0;

  // ---- Transactions ----
  // Before a transaction starts: what was written belongs to none.
  virtual void BeforeTransaction() = 0;
  // The changes of a transaction dropped from the caches.
  virtual void DropTransactionChanges() = 0;
  virtual void CommitLock() = 0;
  virtual void CommitWrite(bool final, bool force_flush) = 0;
  virtual void CommitUnlock() = 0;
};

std::unique_ptr<TTableStore> MakeLocalTableStore(TDataTable& table);
std::unique_ptr<TTableStore> MakeRemoteTableStore(TDataTable& table);

}  // namespace kura
