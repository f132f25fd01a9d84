// BLOB fields through the record buffer. A cursor opens a BLOB into memory
// (TBlobBuffer), the record buffer refers to it by its negated reference
// while it is open, and only posting a record writes changed BLOBs to the
// BLOB file.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/table/text_index.h"

namespace kura {

TBlobValueStore& TDataCursor::BlobValues() { return access_->BlobValues(); }

namespace {

constexpr std::size_t kMaxOpenBlobs = 128;
constexpr std::uint8_t kReadWrite = 2;

std::int32_t FieldBlobValue(const std::uint8_t* record, const TFieldDescriptor& desc) {
  return static_cast<std::int32_t>(GetU32(record + desc.Offset + 1));
}

// A stored first block: the field holds data when the block is not 0.
void StoreFirstBlock(std::uint8_t* record, const TFieldDescriptor& desc, std::uint32_t block) {
  PutU32(record + desc.Offset + 1, block);
  record[desc.Offset] = block != 0 ? 1 : 0;
}

// An open BLOB: the field holds data when the BLOB is not empty.
void StoreReference(std::uint8_t* record, const TFieldDescriptor& desc, std::int32_t reference,
                    const TBlobBuffer& blob) {
  PutU32(record + desc.Offset + 1, static_cast<std::uint32_t>(-reference));
  record[desc.Offset] = blob.GetSize() > 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Remote cursors. Servers before 31100 do the BLOB operations themselves
// (requests 62 to 68, each answered with the operation's result code, then
// what it gives back); newer ones leave them to the client and only hand out
// and take back the values: a new open (request 62, unless the values came
// with the reply already) is answered with the server's handle of the BLOB
// and, for a stored value, its size and bytes.

bool TDataCursor::ServerDoesBlobs() const { return access_->ServerDoesBlobs(); }

std::size_t TDataCursor::BlobRecordSize(bool table_descriptors) const {
  return table_descriptors ? GetRecordSize() : record_buffer_size_;
}

std::uint16_t TDataCursor::ForwardBlobOperation(
    std::uint16_t code, std::uint16_t field, const std::uint8_t* record, bool table_descriptors,
    const std::function<void(TRemoteRequest&)>& add) {
  SendRequest(code, remote_handle_, [&](TRemoteRequest& request) {
    request.AddU16(field);
    request.AddRequestParam(record, BlobRecordSize(table_descriptors));
    if (add) add(request);
    request.AddFlag(table_descriptors);
  });
  return remote_reply_.ReadU16();
}

void TDataCursor::ReadForwardedRecord(std::uint8_t* record, bool table_descriptors) {
  const std::span<const std::uint8_t> bytes = remote_reply_.NextParam();
  // Anything but the buffer the request sent cannot be put back into it.
  if (bytes.size() != BlobRecordSize(table_descriptors)) RaiseEngineError(KURA_UNCOMPRESS);
  std::memcpy(record, bytes.data(), bytes.size());
}

std::uint16_t TDataCursor::ForwardBlobChange(std::uint16_t code, std::uint16_t field,
                                             std::uint8_t* record, bool table_descriptors,
                                             const std::function<void(TRemoteRequest&)>& add) {
  const std::uint16_t result = ForwardBlobOperation(code, field, record, table_descriptors, add);
  ReadForwardedRecord(record, table_descriptors);
  return result;
}

// ---------------------------------------------------------------------------
// The open list

TFieldDescriptor TDataCursor::BlobFieldDesc(std::uint16_t field, bool table_descriptors) const {
  return table_descriptors ? GetTableFieldDesc(field) : GetFieldDesc(field);
}

TBlobBuffer* TDataCursor::FindOpenBlob(std::int32_t reference) const {
  return blobs_.Find(reference);
}

bool TDataCursor::IsValidBlobHandle(std::int32_t reference) const {
  if (reference == std::numeric_limits<std::int32_t>::min()) return false;
  return FindOpenBlob(reference < 0 ? -reference : reference) != nullptr;
}

std::uint16_t TDataCursor::RecordBlob(std::uint16_t field, const std::uint8_t* record,
                                      bool table_descriptors, TBlobBuffer*& blob,
                                      TFieldDescriptor& desc) const {
  blob = nullptr;
  desc = BlobFieldDesc(field, table_descriptors);
  if (desc.FieldType != kFieldTypeBlob) return KURA_NOTABLOB;
  const std::int32_t value = FieldBlobValue(record, desc);
  if (value >= 0 || value == std::numeric_limits<std::int32_t>::min()) {
    return KURA_INVALIDBLOBHANDLE;
  }
  blob = FindOpenBlob(-value);
  return blob != nullptr ? 0 : KURA_INVALIDBLOBHANDLE;
}

// ---------------------------------------------------------------------------
// Opening and freeing

std::uint16_t TDataCursor::OpenBlob(std::uint16_t field, std::uint8_t* record,
                                    std::uint8_t open_mode, TBlobOpenOptions options,
                                    std::uint32_t& size, bool no_request) {
  const bool table_descriptors = options.TableDescriptors;
  size = 0;
  if (ServerDoesBlobs()) {
    const std::uint16_t result =
        ForwardBlobOperation(REQUEST_OPENBLOB, field, record, table_descriptors,
                             [&](TRemoteRequest& request) {
                               request.AddU8(open_mode);
                               request.AddFlag(options.Internal);
                             });
    size = remote_reply_.ReadU32();
    ReadForwardedRecord(record, table_descriptors);
    return result;
  }
  return access_->OpenBlob(field, record, open_mode, options, size, no_request);
}

std::uint16_t TDataCursor::OpenBlobInOperation(std::uint16_t field, std::uint8_t* record,
                                               std::uint8_t open_mode, TBlobOpenOptions options,
                                               std::uint32_t& size) {
  const bool internal = options.Internal;
  size = 0;
  const TFieldDescriptor desc = BlobFieldDesc(field, options.TableDescriptors);
  if (desc.FieldType != kFieldTypeBlob) return KURA_NOTABLOB;
  const std::int32_t value = FieldBlobValue(record, desc);
  if (value < 0) {
    TBlobBuffer* blob =
        value == std::numeric_limits<std::int32_t>::min() ? nullptr : FindOpenBlob(-value);
    if (blob == nullptr) return KURA_INVALIDBLOBOFFSET;
    // A dataset taking over an engine handle (or the reverse) keeps the
    // uses there are; only a handle becoming internal gains one.
    if (open_mode == kReadWrite && (blob->GetInternal() != 0) != internal) {
      blob->SetInternal(internal ? 1 : 0);
      if (internal) blob->AddUse();
    } else {
      blob->AddUse();
    }
    size = blob->GetSize();
    return 0;
  }
  if (blobs_.Count() >= kMaxOpenBlobs) return KURA_OPENBLOBLIMIT;

  std::unique_ptr<TBlobBuffer> blob = blobs_.NewBuffer();
  blob->SetFieldNumber(desc.FieldNumber);
  blob->SetFirstBlock(static_cast<std::uint32_t>(value));
  blob->SetOpenMode(open_mode);
  blob->SetInternal(internal ? 1 : 0);
  blob->SetBlobID(GetBlobId(record, desc));
  blob->SetRecordNumber(GetRecordLink(record));
  if (blob->GetFirstBlock() != 0) blob->Load();
  blob->AddUse();
  // The text index removes the words the value had when it was opened.
  if (access_->KeepsTextIndex() && IsTextIndexField(desc.FieldNumber)) blob->KeepOriginal();

  TBlobBuffer& opened = *blob;
  const std::int32_t reference = blobs_.Add(std::move(blob));
  StoreReference(record, desc, reference, opened);
  size = opened.GetSize();
  return 0;
}

std::uint16_t TDataCursor::FreeBlob(std::uint16_t field, std::uint8_t* record,
                                    bool table_descriptors, bool server_flag) {
  if (ServerDoesBlobs()) {
    return ForwardBlobChange(REQUEST_FREEBLOB, field, record, table_descriptors,
                             [&](TRemoteRequest& request) { request.AddFlag(server_flag); });
  }
  TBlobBuffer* blob = nullptr;
  TFieldDescriptor desc;
  const std::uint16_t code = RecordBlob(field, record, table_descriptors, blob, desc);
  if (code != 0) return code;
  if (blob->RemoveUse() > 0) return 0;
  access_->BlobFreed(*blob, server_flag);
  // Changes that were not posted are dropped with the buffer.
  StoreFirstBlock(record, desc, blob->GetFirstBlock());
  blobs_.Remove(blob);
  return 0;
}

void TDataCursor::FreeAllBlobs(TFreeBlobsOptions options) {
  access_->FreeingAllBlobs(options.All, options.NoRequest);
  blobs_.RemoveAll(options.All);
}

void TDataCursor::FreeRecordBlobs(std::uint8_t* record) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const TFieldDescriptor& desc = fields_[i].Desc;
    if (desc.FieldType != kFieldTypeBlob || record[desc.Offset] == 0) continue;
    if (FieldBlobValue(record, desc) >= 0) continue;
    const auto field =
        static_cast<std::uint16_t>(restructuring_ ? desc.FieldNumber : i + 1);
    CheckFieldError(FreeBlob(field, record, false), desc.Name);
  }
}

void TDataCursor::EmptyRecordBlobs(std::uint8_t* record) {
  const std::uint16_t count = GetFieldCount();
  for (std::uint16_t n = 1; n <= count; ++n) {
    const TFieldDescriptor desc = GetTableFieldDescByNumber(n);
    if (desc.FieldType != kFieldTypeBlob) continue;
    const std::uint16_t field = restructuring_ ? desc.FieldNumber : n;
    std::uint32_t size = 0;
    CheckError(OpenBlobInOperation(field, record, kReadWrite,
                                   {.TableDescriptors = true, .Internal = true}, size),
               "");
    CheckError(TruncateBlob(field, record, 0, true), "");
  }
}

// ---------------------------------------------------------------------------
// Reading and writing the open value

std::uint16_t TDataCursor::GetBlob(std::uint16_t field, const std::uint8_t* record,
                                   std::uint32_t offset, void* target, std::uint32_t length,
                                   std::uint32_t& count, bool table_descriptors) {
  count = 0;
  if (ServerDoesBlobs()) {
    const std::uint16_t result = ForwardBlobOperation(
        REQUEST_GETBLOB, field, record, table_descriptors, [&](TRemoteRequest& request) {
          request.AddU32(offset);
          request.AddU32(length);
        });
    const std::uint32_t got = remote_reply_.ReadU32();
    const std::span<const std::uint8_t> bytes = remote_reply_.NextParam();
    // More than asked for would run past the caller's buffer.
    if (got > length || bytes.size() != got) RaiseEngineError(KURA_UNCOMPRESS);
    if (got > 0) std::memcpy(target, bytes.data(), got);
    count = got;
    return result;
  }
  TBlobBuffer* blob = nullptr;
  TFieldDescriptor desc;
  const std::uint16_t code = RecordBlob(field, record, table_descriptors, blob, desc);
  if (code != 0) return code;
  const std::uint32_t size = blob->GetSize();
  std::uint16_t result = 0;
  if (std::uint64_t{offset} + length > size) {
    count = offset < size ? size - offset : 0;
    result = KURA_ENDOFBLOB;
  } else {
    count = length;
  }
  if (count > 0) std::memcpy(target, blob->GetData() + offset, count);
  return result;
}

std::uint16_t TDataCursor::PutBlob(std::uint16_t field, std::uint8_t* record,
                                   std::uint32_t offset, const void* source, std::uint32_t length,
                                   bool table_descriptors) {
  if (ServerDoesBlobs()) {
    return ForwardBlobChange(REQUEST_PUTBLOB, field, record, table_descriptors,
                             [&](TRemoteRequest& request) {
                               request.AddU32(offset);
                               request.AddRequestParam(source, length);
                             });
  }
  TBlobBuffer* blob = nullptr;
  TFieldDescriptor desc;
  const std::uint16_t code = RecordBlob(field, record, table_descriptors, blob, desc);
  if (code != 0) return code;
  const std::uint64_t end = std::uint64_t{offset} + length;
  // A size does not wrap around: the value would end before its start.
  if (end > std::numeric_limits<std::uint32_t>::max()) return KURA_INVALIDBLOBLEN;
  if (end > blob->GetSize()) blob->SetSize(static_cast<std::uint32_t>(end));
  if (length > 0) std::memcpy(blob->GetData() + offset, source, length);
  blob->SetModified(true);
  StoreReference(record, desc, -FieldBlobValue(record, desc), *blob);
  return 0;
}

std::uint16_t TDataCursor::TruncateBlob(std::uint16_t field, std::uint8_t* record,
                                        std::uint32_t length, bool table_descriptors) {
  if (ServerDoesBlobs()) {
    return ForwardBlobChange(REQUEST_TRUNCATEBLOB, field, record, table_descriptors,
                             [&](TRemoteRequest& request) { request.AddU32(length); });
  }
  TBlobBuffer* blob = nullptr;
  TFieldDescriptor desc;
  const std::uint16_t code = RecordBlob(field, record, table_descriptors, blob, desc);
  if (code != 0) return code;
  blob->SetSize(length);
  StoreReference(record, desc, -FieldBlobValue(record, desc), *blob);
  return 0;
}

std::uint16_t TDataCursor::GetBlobSize(std::uint16_t field, const std::uint8_t* record,
                                       std::uint32_t& size, bool table_descriptors) {
  size = 0;
  if (ServerDoesBlobs()) {
    const std::uint16_t result =
        ForwardBlobOperation(REQUEST_GETBLOBSIZE, field, record, table_descriptors);
    size = remote_reply_.ReadU32();
    return result;
  }
  TBlobBuffer* blob = nullptr;
  TFieldDescriptor desc;
  const std::uint16_t code = RecordBlob(field, record, table_descriptors, blob, desc);
  if (code != 0) return code;
  size = blob->GetSize();
  return 0;
}

// ---------------------------------------------------------------------------
// Posting

// Only the field that holds a BLOB's reference takes its ID and first block:
// a BLOB of another record buffer that the dataset still holds open must not
// put its chain into this record.
void TDataCursor::AssignBlobIDs(std::uint8_t* record, bool table_descriptors) {
  for (const TOpenBlob& open : blobs_.Open()) {
    TBlobBuffer& blob = *open.Blob;
    if (!blob.IsModified()) continue;
    blob.SetBlobID(table_->DataFile().GetNextBlobID());
    const TFieldDescriptor desc = BlobFieldDesc(blob.GetFieldNumber(), table_descriptors);
    if (FieldBlobValue(record, desc) == -open.Reference) SetBlobId(record, desc, blob.GetBlobID());
  }
}

bool TDataCursor::SaveModifiedBlobs() {
  std::vector<TBlobBuffer*> modified;
  for (const TOpenBlob& open : blobs_.Open()) {
    if (open.Blob->IsModified()) modified.push_back(open.Blob.get());
  }
  access_->SavingBlobs(static_cast<std::uint32_t>(modified.size()));
  // Checked before any is written: one record's post writes one record's
  // BLOBs.
  for (const TBlobBuffer* blob : modified) {
    if (blob->GetRecordNumber() != modified.front()->GetRecordNumber()) {
      RaiseCursorError(KURA_MEMOCORRUPT);
    }
  }
  for (TBlobBuffer* blob : modified) {
    if (blob->GetSize() == 0) {
      blob->Free();
      blob->SetModified(false);
    } else {
      blob->Save();
    }
  }
  return !modified.empty();
}

void TDataCursor::UpdateBlobFields(std::uint8_t* record, bool table_descriptors) {
  for (const TOpenBlob& open : blobs_.Open()) {
    const TFieldDescriptor desc = BlobFieldDesc(open.Blob->GetFieldNumber(), table_descriptors);
    if (FieldBlobValue(record, desc) == -open.Reference) {
      StoreFirstBlock(record, desc, open.Blob->GetFirstBlock());
    }
  }
}

// ---------------------------------------------------------------------------
// Cloning a record

void TDataCursor::CloneBlobField(std::uint16_t field, const std::uint8_t* source,
                                 std::uint8_t* target) {
  const TFieldDescriptor desc = BlobFieldDesc(field, false);
  // The source record stays as it is: its BLOB is opened on a copy.
  std::vector<std::uint8_t> scratch(source, source + GetRecordSize());
  std::uint32_t size = 0;
  std::uint16_t code = OpenBlobInOperation(field, scratch.data(), 0,
                                           {.TableDescriptors = false, .Internal = true}, size);
  if (code != 0) RaiseCursorError(code);
  TFirstError first;
  first.Run([&] {
    TBlobBuffer* original = nullptr;
    TFieldDescriptor found;
    code = RecordBlob(field, scratch.data(), false, original, found);
    // The copy is a new BLOB of the target buffer's own, held by the caller.
    StoreFirstBlock(target, desc, 0);
    SetBlobId(target, desc, 0);
    std::uint32_t copy_size = 0;
    if (code == 0)
      code = OpenBlobInOperation(field, target, kReadWrite, {.TableDescriptors = false}, copy_size);
    if (code == 0) code = PutBlob(field, target, 0, original->GetData(), size, false);
    if (code != 0) {
      if (FieldBlobValue(target, desc) < 0) FreeBlob(field, target, false);
      StoreFirstBlock(target, desc, 0);
      RaiseCursorError(code);
    }
  });
  first.Run([&] { FreeBlob(field, scratch.data(), false); });
  first.Rethrow();
}

}  // namespace kura
