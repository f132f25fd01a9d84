#pragma once
// What a BLOB file needs to know of the shared table that owns it. The
// shared table (TDataTable) answers these; the names follow its own (and the
// index file's owner questions) so that it can take this interface on as it is.

#include <string>

namespace kura {

class TDataDirectory;
class TDataSession;

class TBlobFileOwner {
 public:
  virtual ~TBlobFileOwner() = default;

  virtual TDataSession* Session() const = 0;
  virtual TDataDirectory* Directory() const = 0;
  // The table name without folder or extension (error context).
  virtual const std::string& Name() const = 0;
  // Some file of the table wrote to disk since the table was opened.
  virtual bool Written() const = 0;
  virtual void SetWritten(bool written) = 0;
  // The table holds its transaction lock: caches grow instead of writing.
  virtual bool TransactionLockHeld() const = 0;
  // Blocks and the header are scrambled on disk.
  virtual bool Encrypted() const = 0;
};

}  // namespace kura
