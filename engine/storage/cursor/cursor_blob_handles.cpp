// The cursor's open BLOBs and the questions the BLOB file asks of it.
#include "engine/storage/cursor/cursor_blob_handles.h"

#include <algorithm>
#include <limits>

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

// Takes the positive reference, so callers negate the record's value first: a field holding -7 is
// looked up as 7. Zero and below match nothing.
TBlobBuffer* TCursorBlobHandles::Find(std::int32_t reference) const {
  if (reference <= 0) return nullptr;
  for (const TOpenBlob& open : open_blobs_) {
    if (open.Reference == reference) return open.Blob.get();
  }
  return nullptr;
}

std::int32_t TCursorBlobHandles::Add(std::unique_ptr<TBlobBuffer> blob) {
  // A reference not in use, from 1 up, wrapping before it could turn
  // negative.
  std::int32_t reference = last_blob_reference_;
  // Counting on from the last one given delays reuse: with 5 given last and 3 freed since, the
  // next is 6. After the largest value comes 1, or 2 if 1 is still open.
  do {
    reference = reference == std::numeric_limits<std::int32_t>::max() ? 1 : reference + 1;
  } while (Find(reference) != nullptr);
  last_blob_reference_ = reference;
  open_blobs_.push_back({reference, std::move(blob)});
  return reference;
}

// Destroys the buffer, so FreeBlob takes the first block from it beforehand.
void TCursorBlobHandles::Remove(const TBlobBuffer* blob) {
  std::erase_if(open_blobs_, [&](const TOpenBlob& open) { return open.Blob.get() == blob; });
}

void TCursorBlobHandles::RemoveAll(bool all) {
  // Backwards, because an erase shifts only the entries after it, which were already visited.
  // Record buffers are not touched: a negated reference left in one no longer finds a BLOB.
  for (std::size_t i = open_blobs_.size(); i-- > 0;) {
    if (all || open_blobs_[i].Blob->GetInternal() != 0) {
      open_blobs_.erase(open_blobs_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// From here down, questions from buffers made by NewBuffer are passed to the cursor.
bool TCursorBlobHandles::BeginRead() { return cursor_.BeginRead(); }

void TCursorBlobHandles::DoLog(const std::string& message) { cursor_.DoLog(message); }

TBlobFile* TCursorBlobHandles::GetBlobFile() { return cursor_.GetBlobFile(); }

TBlobValueStore& TCursorBlobHandles::BlobValues() { return cursor_.BlobValues(); }

std::int64_t TCursorBlobHandles::GetServerEngineVersion() const {
  return cursor_.GetServerEngineVersion();
}

std::string TCursorBlobHandles::GetReplyParam() { return cursor_.GetReplyParam(); }

void TCursorBlobHandles::AddRequestParam(const void* data, std::uint32_t count) {
  cursor_.AddRequestParam(data, count);
}

}  // namespace kura
