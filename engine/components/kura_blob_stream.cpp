/*
 * Reads and writes a BLOB field through the cursor of its dataset, at a byte position the stream
 * keeps itself. The constructor picks the record buffer and opens the engine's BLOB in it, unless
 * the field already holds an unsaved value. Reads, writes and size changes then pass that buffer
 * and field number to the cursor. The destructor marks a changed field, releases the BLOB if
 * nothing unsaved depends on it, and tells the dataset. A stream must therefore be destroyed
 * before its record is posted.
 */
#include "engine/components/kura_blob_stream.h"

#include <algorithm>
#include <limits>

#include "engine/components/component_messages.h"
#include "engine/components/kura_data_set.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "platform/data/blob_field.h"
#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace kura {

namespace {

// Open modes handed to the engine's OpenBlob. Both bmWrite and bmReadWrite use the write mode;
// they differ only in the truncation at the end of the constructor.
constexpr std::uint8_t kBlobStreamOpenRead = 1;
constexpr std::uint8_t kBlobStreamOpenWrite = 2;

// A field without a dataset gives a null cast too, so it raises the same error as a dataset of
// another kind.
TKuraDataSet& KuraDataSetOfBlobField(platform::TField& field) {
  auto* data_set = dynamic_cast<TKuraDataSet*>(field.DataSet());
  if (!data_set) platform::DatabaseError(platform::FormatMessage(platform::SDataSetMissing, {field.FieldName()}));
  return *data_set;
}

// Fits a 64-bit count into the engine's 32 bits: -5 becomes 0 and 5,000,000,000 becomes
// 4,294,967,295.
std::uint32_t BlobStreamCount(std::int64_t count) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

TKuraBlobStream::TKuraBlobStream(platform::TField& field, platform::TBlobStreamMode mode)
    : field_(field), data_set_(KuraDataSetOfBlobField(field)) {
  using namespace platform;
  record_ = data_set_.FieldRecordBuffer();
  if (!record_ || !data_set_.cursor_) return;
  field_no_ = static_cast<std::uint16_t>(field.FieldNo());
  const TDataSetState state = data_set_.State();
  // An unsaved value means an earlier stream left its BLOB open in this record, so it is used as
  // it stands. In the filter and old-value states the field's modified flag is not consulted and
  // the BLOB is opened regardless.
  if (state == dsFilter || state == dsOldValue || !FieldHoldsUnsavedValue()) {
    std::uint16_t code = 0;
    if (mode == bmRead) {
      code = OpenEngineBlob(kBlobStreamOpenRead);
      if (code == KURA_KEYORRECDELETED) {
        // Another user changed or deleted the record since it was read: read
        // it again and try once more.
        TDataCursor& cursor = *data_set_.cursor_;
        cursor.Refresh();
        // The record is read again into the same buffer, and only if that buffer is the active
        // one. The cursor has to be put on the record first, because GetCurRecord reads wherever
        // it stands.
        if (record_ == data_set_.ActiveBuffer()) {
          data_set_.UpdateCursorPos();
          cursor.GetCurRecord(record_, false);
        }
        code = OpenEngineBlob(kBlobStreamOpenRead);
      }
    } else {
      if (field.ReadOnly()) DatabaseError(FormatMessage(SFieldReadOnly, {field.DisplayName()}));
      if (state != dsEdit && state != dsInsert) DatabaseError(std::string(SNotEditing));
      code = OpenEngineBlob(kBlobStreamOpenWrite);
    }
    if (code != 0) data_set_.cursor_->CheckFieldError(code, field.FieldName());
  }
  // Must come before Truncate, since SetSize does nothing on a closed stream.
  opened_ = true;
  // The position is still 0 here, so this empties the BLOB and counts as a change even if nothing
  // is written afterwards.
  if (mode == bmWrite) Truncate();
}

TKuraBlobStream::~TKuraBlobStream() {
  if (!opened_) return;
  // A destructor cannot raise; an unreleased handle goes with the record at
  // post or cancel.
  DropFailure([&] {
    auto* blob = dynamic_cast<platform::TBlobField*>(&field_);
    // Has to precede the test below: once the field counts as modified, FreeBlob is skipped and
    // the written bytes stay with the record.
    if (modified_ && blob) blob->SetModified(true);
    const platform::TDataSetState state = data_set_.State();
    if (state == platform::dsFilter || state == platform::dsOldValue || !FieldHoldsUnsavedValue())
      data_set_.cursor_->FreeBlob(field_no_, record_, false);
    // Sent once per stream, however many writes it made.
    if (modified_)
      data_set_.DataEvent(platform::deFieldChange, reinterpret_cast<std::intptr_t>(&field_));
  });
}

bool TKuraBlobStream::FieldHoldsUnsavedValue() const {
  auto* blob = dynamic_cast<const platform::TBlobField*>(&field_);
  return blob && blob->Modified();
}

std::uint16_t TKuraBlobStream::OpenEngineBlob(std::uint8_t open_mode) {
  std::uint32_t size = 0;
  try {
    return data_set_.cursor_->OpenBlob(field_no_, record_, open_mode, {.TableDescriptors = false},
                                       size);
  } catch (const std::exception& e) {
    // Translated to its code: a read retries a deleted record once, and the
    // field's check raises the rest with the field's name.
    return GetExceptionErrorCode(e);
  }
}

std::int64_t TKuraBlobStream::Read(void* buffer, std::int64_t count) {
  if (!opened_ || count <= 0) return 0;
  std::uint32_t done = 0;
  const std::uint16_t code = data_set_.cursor_->GetBlob(field_no_, record_, position_, buffer,
                                                        BlobStreamCount(count), done, false);
  switch (code) {
    case 0:
    // Reaching the end is an ordinary short read: the position moves by the bytes delivered, which
    // may be fewer than asked for.
    case KURA_ENDOFBLOB:
      position_ += done;
      return done;
    // The position lies beyond the end, for example 100 in an 11-byte value, and the stream
    // contract wants zero bytes there, not an error.
    case KURA_INVALIDBLOBOFFSET:
      return 0;
    default:
      RaiseEngineException(code);
  }
}

std::int64_t TKuraBlobStream::Write(const void* buffer, std::int64_t count) {
  if (!opened_ || count <= 0) return 0;
  const std::uint32_t length = BlobStreamCount(count);
  data_set_.cursor_->CheckFieldError(
      data_set_.cursor_->PutBlob(field_no_, record_, position_, buffer, length, false),
      field_.FieldName());
  // Reached only if the engine took the bytes, so a write that raises leaves the position where it
  // was.
  position_ += length;
  modified_ = true;
  return length;
}

std::int64_t TKuraBlobStream::Seek(std::int64_t offset, platform::TSeekOrigin origin) {
  std::int64_t target = offset;
  switch (origin) {
    case platform::soBeginning: break;
    case platform::soCurrent: target = position_ + offset; break;
    // With 11 bytes and an offset of -5 the target is 6.
    case platform::soEnd: target = Size() + offset; break;
  }
  // A target before the start becomes 0; one past the end is kept, because no comparison with the
  // size is made.
  position_ = BlobStreamCount(target);
  return position_;
}

// Leaves the position alone, so after a cut it can lie beyond the new end.
void TKuraBlobStream::SetSize(std::int64_t size) {
  if (!opened_) return;
  const std::uint32_t length = BlobStreamCount(size);
  data_set_.cursor_->CheckFieldError(
      data_set_.cursor_->TruncateBlob(field_no_, record_, length, false), field_.FieldName());
  modified_ = true;
}

std::int64_t TKuraBlobStream::Size() {
  if (!opened_) return 0;
  std::uint32_t size = 0;
  data_set_.cursor_->CheckFieldError(data_set_.cursor_->GetBlobSize(field_no_, record_, size, false),
                                     field_.FieldName());
  return size;
}

}  // namespace kura
