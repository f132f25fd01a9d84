#pragma once
// One open database of a session: a folder on disk, the in-memory database, or
// a database on a server. Shared by reference count through the session.
//
// It keeps exactly one shared table (TDataTable) per open table name and
// in-memory flag, so that every cursor opening that table shares one set of
// files, caches, locks and transaction state, and it runs transactions over
// all its open tables.
//
// Directory operations raise their refusals as engine errors with the
// database and table names as context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/table/open_mode.h"
#include "engine/storage/table/table_home.h"

namespace kura {

class TDataSession;
class TDirectoryAccess;
class TRemoteRequest;
class TDataTable;
struct TTableFilesDefinition;

// A query statement as a directory of a server-side session keeps it: the
// directory frees the statements still registered when it goes.
class TDirectoryStatement {
 public:
  virtual ~TDirectoryStatement() = default;
};

// Which table TDataDirectory::RenameTable renames, and to what.
struct TRenameOptions {
  // The table of that name in memory, not on disk.
  bool InMemory = false;
  // The files take the backup extensions (".DBK", ".IBK", ".BBK").
  bool ToBackup = false;
};

// How TDataDirectory::Commit ends a transaction.
struct TCommitOptions {
  // Off: the changes are written and the transaction goes on.
  bool Final = true;
  // The written files are also forced out of the system's buffers.
  bool ForceFlush = false;
  // A server's directory doing what its client asked: nothing is sent.
  bool NoRequest = false;
};

// A cursor as a directory of a server-side session keeps it: the cursor
// registers itself, and the directory frees those still registered when it
// goes, without knowing more of them than this.
class TDirectoryCursor {
 public:
  virtual ~TDirectoryCursor() = default;
};

class TDataDirectory final : public TTableHome {
 public:
  explicit TDataDirectory(TDataSession* session);
  ~TDataDirectory();
  TDataDirectory(const TDataDirectory&) = delete;
  TDataDirectory& operator=(const TDataDirectory&) = delete;

  TDataSession* Session() const { return session_; }

  // The database name as given to OpenDataDirectory.
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }

  // The folder with a trailing separator; empty for remote databases and for
  // the in-memory database opened without a path.
  const std::string& Path() const { return path_; }
  void SetPath(std::string_view path) { path_ = path; }

  // True for the in-memory database ("Memory"): its tables are memory files.
  bool InMemory() const { return in_memory_; }
  void SetInMemory(bool in_memory) { in_memory_ = in_memory; }

  // The server's handle of this database (remote sessions).
  std::uint32_t RemoteHandle() const { return remote_handle_; }
  void SetRemoteHandle(std::uint32_t handle) { remote_handle_ = handle; }

  // Number of OpenDataDirectory calls not yet closed.
  std::uint16_t ReferenceCount() const { return reference_count_; }
  void IncReferenceCount() { ++reference_count_; }
  void DecReferenceCount() { --reference_count_; }

  // The database item of an error's context: the name for remote and
  // server-side sessions, else the path.
  std::string GetDatabaseName() const override;
  const TTableSettings& TableSettings() const override;
  bool ForcesBufferFlush() const override { return force_buffer_flush_; }
  void SetForceBufferFlush(bool flag) { force_buffer_flush_ = flag; }
  std::string TableFolder() const override { return path_; }
  std::string PrivateDir() const override;

  // The shared table of that name and flag, opened for one more user;
  // 11013 when exclusivity forbids it, or the error that stopped the open.
  void OpenTable(std::string_view name, TDataTable*& table, const TOpenMode& mode);
  // A shared table (exclusive) whose files are made from the definition;
  // 11013 when the table is in use, or the error that stopped the create.
  // Of the mode only InMemory and Temporary count.
  void GetTableForCreate(std::string_view name, TDataTable*& table, const TOpenMode& mode,
                         const TTableFilesDefinition& definition);
  // One user less; the table is freed once it has none and holds no
  // transaction. 11010 for a table not in this directory.
  // Of the mode only ResultTable and QuerySource count (as at the open).
  void CloseTable(TDataTable* table, bool discard_temporary, const TOpenMode& mode);
  // 11013 when some cursor has the table open.
  void RenameTable(std::string_view old_name, std::string_view new_name, TRenameOptions options);
  void DeleteTable(std::string_view name, bool in_memory);
  // Whether the table's data file exists.
  bool TableExists(std::string_view name, bool in_memory);
  // A table name (with ".DAT") that no table of this directory has yet.
  std::string GetTempTableName(bool in_memory);

  // Transactions over every open table of the directory.
  void StartTransaction(bool no_request = false);
  // A failure while writing still ends the commit on every table (its
  // unwritten changes dropped, its locks released) before it propagates.
  void Commit(TCommitOptions options = {});
  void Rollback(bool no_request = false);
  bool InTransaction() const { return in_transaction_; }

  // The session's request exchange, for the tables and cursors of a remote
  // directory.
  void SetRequestCode(std::uint16_t code);
  void BeginRequest();
  void AddRequestParam(const void* data, std::size_t count);
  void FinishRequest();
  void SendAndReceive();
  void CheckReplyError();
  std::size_t GetReplyParam(void* buffer, std::size_t capacity);
  void CheckConnection();

  // The cursors and statements working in a directory of a server-side
  // session (nothing is kept for other sessions). Each registers itself when
  // made and unregisters when freed; the directory frees those still there.
  void AddCursor(TDirectoryCursor* cursor);
  void RemoveCursor(TDirectoryCursor* cursor);
  void AddStatement(TDirectoryStatement* statement);
  void RemoveStatement(TDirectoryStatement* statement);
  const std::vector<TDirectoryCursor*>& Cursors() const { return cursors_; }
  const std::vector<TDirectoryStatement*>& Statements() const { return statements_; }

  // The open (or transaction-held) tables, in the order they were opened.
  const std::vector<std::unique_ptr<TDataTable>>& Tables() const { return tables_; }

 private:
  // The table of that name and flag in the list, or nullptr.
  TDataTable* FindTable(std::string_view name, bool in_memory) const;
  // Raises `code` with this database and `table` as context.
  [[noreturn]] void RaiseTableError(std::uint16_t code, std::string_view table) const;
  // Open count above 0, or a transaction running.
  static bool InUse(const TDataTable& table);
  void RemoveTable(TDataTable* table);
  // The side for the session's kind, taken again when the kind changed.
  TDirectoryAccess& Access();
  friend class TLocalDirectoryAccess;
  friend class TRemoteDirectoryAccess;
  bool LocalTableExists(std::string_view name, bool in_memory) const;
  // Sends request `code` with this directory's handle and whatever
  // `add_params` adds, and raises the server's error.
  void RemoteRequest(std::uint16_t code, const std::function<void(TRemoteRequest&)>& add_params);
  // A table object for a name no open table has.
  std::unique_ptr<TDataTable> NewTable(std::string_view name, bool in_memory);

  TDataSession* session_;
  std::unique_ptr<TDirectoryAccess> access_;
  std::uint32_t remote_handle_ = 0;
  std::string name_;
  std::string path_;
  std::uint16_t reference_count_ = 0;
  bool in_memory_ = false;
  bool force_buffer_flush_ = false;
  std::vector<std::unique_ptr<TDataTable>> tables_;
  std::vector<TDirectoryCursor*> cursors_;
  std::vector<TDirectoryStatement*> statements_;
  bool in_transaction_ = false;
  // Where the search for an unused temporary name starts, for disk and for
  // memory tables: the last name given, so that a statement making many
  // result tables does not test every name taken before.
  std::uint64_t temp_name_start_[2] = {0, 0};
};

}  // namespace kura
