#pragma once
// What a table asks of the directory that opened it. The directory answers
// (it implements this), so that the table includes nothing of the session
// and directory above it.

#include <string>

#include "engine/storage/files/table_settings.h"

namespace kura {

class TTableHome {
 public:
  // The session's settings, which outlive the table: the table keeps the
  // reference and reads it at each use, so that a setting changed while the
  // table is open reaches it at once.
  virtual const TTableSettings& TableSettings() const = 0;
  // The tables' writes are pushed through the system's buffers at every
  // flush, whatever the session's ForceBufferFlush: a database of books
  // beside scratch databases that need not survive a power loss.
  virtual bool ForcesBufferFlush() const = 0;
  virtual std::string GetDatabaseName() const = 0;
  // The folder of the table's files, with a trailing delimiter.
  virtual std::string TableFolder() const = 0;
  // Where the table's temporary files go.
  virtual std::string PrivateDir() const = 0;

 protected:
  ~TTableHome() = default;
};

}  // namespace kura
