#pragma once
// What a table file (data, index or BLOB) needs to know of the shared table
// that owns it. The shared table (TDataTable) answers these and hands itself
// to each of its three files, so that every file answers to one owner.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/field_descriptor.h"
#include "engine/storage/files/table_settings.h"

namespace kura {

class TTableFileOwner {
 public:
  virtual ~TTableFileOwner() = default;

  // The session's settings, read at each use (they may change while the
  // table is open).
  virtual const TTableSettings& Settings() const = 0;
  // Every flush also pushes the writes through the system's buffers: the
  // session's ForceBufferFlush, or the table's database asks it.
  virtual bool ForcesBufferFlush() const { return Settings().ForceBufferFlush; }
  // The database's name (error context); empty outside a database.
  virtual std::string DatabaseName() const = 0;
  // Where temporary files (an index rebuilt aside, sort runs) are made.
  virtual std::string PrivateDir() const = 0;
  // The table name without folder or extension (error context).
  virtual const std::string& Name() const = 0;
  // Some file of the table wrote to disk since the table was opened.
  virtual bool Written() const = 0;
  virtual void SetWritten(bool written) = 0;
  // The table holds its transaction lock: caches grow instead of writing.
  virtual bool TransactionLockHeld() const = 0;
  // The table's files are scrambled on disk.
  virtual bool Encrypted() const = 0;
  // The table's files are memory files.
  virtual bool InMemory() const = 0;
  // The data file's descriptor that carries `field_number`, when there is one
  // within the data file's field count.
  virtual std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t field_number) const = 0;
  // The index file header's flag: the table has no primary index, so new
  // records keep insertion order instead of reusing deleted slots.
  virtual bool GetNoPrimaryIndex() const = 0;
  // The index file header's count of active records (set after a sort).
  virtual void SetActiveRecordCount(std::uint32_t count) = 0;
  // A cache writes its modified items out to make room, outside a flush of
  // the table (TWriteOutScope): the owner journals those writes with the
  // change they are part of.
  virtual void BeginWriteOut() {}
  virtual void EndWriteOut() noexcept {}
  // A transaction's caches have grown as far as they may: true when the
  // caller may write its modified items out now, inside a write-out scope.
  // Those writes go under the journal the commit completes and a rollback
  // puts back; other programs are kept off the files until then.
  virtual bool WriteOutInTransaction() { return false; }
};

// Around a cache's writing of its modified items.
class TWriteOutScope {
 public:
  explicit TWriteOutScope(TTableFileOwner& owner) : owner_(owner) { owner_.BeginWriteOut(); }
  ~TWriteOutScope() { owner_.EndWriteOut(); }
  TWriteOutScope(const TWriteOutScope&) = delete;
  TWriteOutScope& operator=(const TWriteOutScope&) = delete;

 private:
  TTableFileOwner& owner_;
};

using TIndexFileOwner = TTableFileOwner;
using TBlobFileOwner = TTableFileOwner;

}  // namespace kura
