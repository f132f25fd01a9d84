#pragma once
// What a table file (index or BLOB) needs to know of the shared table that
// owns it. The shared table (TDataTable) answers these and hands itself to
// each of its files.

#include <string>

namespace kura {

class TDataDirectory;
class TDataSession;

class TTableFileOwner {
 public:
  virtual ~TTableFileOwner() = default;

  virtual TDataSession* Session() const = 0;
  virtual TDataDirectory* Directory() const = 0;
  // The table name without folder or extension (error context).
  virtual const std::string& Name() const = 0;
  // Some file of the table wrote to disk since the table was opened.
  virtual bool Written() const = 0;
  virtual void SetWritten(bool written) = 0;
  // The table holds its transaction lock: caches grow instead of writing.
  virtual bool TransactionLockHeld() const = 0;
  // The table's files are scrambled on disk.
  virtual bool Encrypted() const = 0;
};

// A BLOB file asks nothing beyond what every table file asks.
using TBlobFileOwner = TTableFileOwner;

}  // namespace kura
