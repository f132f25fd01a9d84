#pragma once
// What an index file needs to know of the shared table that owns it. The
// shared table (TDataTable) answers these; the names follow its own so that it
// can take this interface on as it is.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/storage/field_descriptor.h"

namespace kura {

class TDataDirectory;
class TDataSession;

class TIndexFileOwner {
 public:
  virtual ~TIndexFileOwner() = default;

  virtual TDataSession* Session() const = 0;
  virtual TDataDirectory* Directory() const = 0;
  // The table name without folder or extension (error context).
  virtual const std::string& Name() const = 0;
  // Some file of the table wrote to disk since the table was opened.
  virtual bool Written() const = 0;
  virtual void SetWritten(bool written) = 0;
  // The table holds its transaction lock: caches grow instead of writing.
  virtual bool TransactionLockHeld() const = 0;
  // Records and index pages are scrambled on disk.
  virtual bool Encrypted() const = 0;
  // The table's files are memory files.
  virtual bool InMemory() const = 0;
  // The data file's descriptor that carries `field_number`, when there is one
  // within the data file's field count.
  virtual std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t field_number) const = 0;
};

}  // namespace kura
