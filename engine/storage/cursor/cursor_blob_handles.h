#pragma once
// The cursor's open BLOBs: the buffers a record buffer refers to by their
// negated references while they are open, and the answers the BLOB file and
// the BLOB stores ask of the cursor working on them (taken from the cursor).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/blob_cursor.h"

namespace kura {

class TDataCursor;

class TCursorBlobHandles final : public TBlobCursor {
 public:
  // A record buffer holds an open BLOB as its reference negated.
  struct TOpenBlob {
    std::int32_t Reference = 0;
    std::unique_ptr<TBlobBuffer> Blob;
  };

  explicit TCursorBlobHandles(TDataCursor& cursor) : cursor_(cursor) {}
  TCursorBlobHandles(const TCursorBlobHandles&) = delete;
  TCursorBlobHandles& operator=(const TCursorBlobHandles&) = delete;

  // In the order they were opened.
  const std::vector<TOpenBlob>& Open() const { return open_blobs_; }
  std::size_t Count() const { return open_blobs_.size(); }
  TBlobBuffer* Find(std::int32_t reference) const;
  // A buffer whose questions go to this cursor.
  std::unique_ptr<TBlobBuffer> NewBuffer() { return std::make_unique<TBlobBuffer>(this); }
  // Keeps `blob` open under a reference not in use; returns the reference.
  std::int32_t Add(std::unique_ptr<TBlobBuffer> blob);
  void Remove(const TBlobBuffer* blob);
  // Every open BLOB, or only the internal ones.
  void RemoveAll(bool all);
  void Clear() { open_blobs_.clear(); }

  // ---- What the BLOB file and stores ask: the cursor answers ----
  bool BeginRead() override;
  void DoLog(const std::string& message) override;
  TBlobFile* GetBlobFile() override;
  TBlobValueStore& BlobValues() override;
  std::int64_t GetServerEngineVersion() const override;
  std::string GetReplyParam() override;
  void AddRequestParam(const void* data, std::uint32_t count) override;

 private:
  TDataCursor& cursor_;
  std::vector<TOpenBlob> open_blobs_;
  std::int32_t last_blob_reference_ = 0;
};

}  // namespace kura
