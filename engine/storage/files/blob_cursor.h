#pragma once
// The cursor's side of a BLOB file: what the block chains and open BLOBs ask
// of the cursor working on them. The data cursor's BLOB handles
// (TCursorBlobHandles) implement this and pass each question to the cursor;
// the names follow its own.

#include <cstdint>
#include <string>

namespace kura {

class TBlobFile;
class TBlobValueStore;

class TBlobCursor {
 public:
  virtual ~TBlobCursor() = default;

  // Asked before a block is read from disk while strict change detection is
  // off: true when another program changed the table and the cursor has
  // repositioned itself (the block read is then abandoned).
  virtual bool BeginRead() = 0;
  // The log hook of verification and repair.
  virtual void DoLog(const std::string& message) = 0;
  // The BLOB file of the cursor's table.
  virtual TBlobFile* GetBlobFile() = 0;

  // Where the cursor's open BLOBs are loaded from and saved to: the BLOB
  // file's chains, or, for a cursor of a remote session, the server.
  virtual TBlobValueStore& BlobValues() = 0;
  // What a remote cursor's BLOB store asks of it.
  virtual std::int64_t GetServerEngineVersion() const = 0;
  // The next parameter of the cursor's last reply (raises past its end).
  virtual std::string GetReplyParam() = 0;
  // Appends a parameter to the request being built.
  virtual void AddRequestParam(const void* data, std::uint32_t count) = 0;
};

}  // namespace kura
