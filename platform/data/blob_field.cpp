/*
 * Reads and writes BLOB values through the dataset. A value not yet posted is read back through a
 * BLOB stream, while an unmodified one comes from GetBlobFieldData. The string, variant and stream
 * methods all build on GetAsBytes and DoSetAsBytes, so a change in those two reaches them all.
 */
#include "platform/data/blob_field.h"

#include "platform/data/data_set.h"
#include "platform/data/stream.h"

namespace platform {

TBytes TBlobField::GetAsBytes() const {
  CheckDataSet();
  TBytes bytes;
  if (modified_) {
    // CreateBlobStream takes a non-const field, hence the cast in this const getter.
    std::unique_ptr<TStream> stream =
        DataSet()->CreateBlobStream(const_cast<TBlobField&>(*this), bmRead);
    if (stream) bytes = stream->ReadAll();
    return bytes;
  }
  int size = DataSet()->GetBlobFieldData(FieldNo(), bytes);
  // Makes the array exactly as long as the size the dataset returned.
  bytes.resize(size);
  return bytes;
}

void TBlobField::DoSetAsBytes(const TBytes& value) {
  CheckDataSet();
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(*this, bmWrite);
  if (stream) stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
}

Cp932String TBlobField::GetAsString() const {
  TBytes bytes = GetAsBytes();
  return Cp932String(std::string(bytes.begin(), bytes.end()));
}

void TBlobField::DoSetAsString(const Cp932String& value) {
  DoSetAsBytes(TBytes(value.bytes().begin(), value.bytes().end()));
}

TVariant TBlobField::GetAsVariant() const { return TVariant(GetAsBytes()); }

void TBlobField::LoadFromStream(TStream& stream) { DoSetAsBytes(stream.ReadAll()); }

void TBlobField::SaveToStream(TStream& stream) const {
  TBytes bytes = GetAsBytes();
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Reads the whole value just to count its bytes, so the cost grows with the BLOB.
int TBlobField::BlobSize() const { return static_cast<int>(GetAsBytes().size()); }

void TBlobField::FreeBuffers() {
  if (modified_ && DataSet()) DataSet()->CloseBlob(*this);
  // Cleared even without a dataset, so a second call does nothing.
  modified_ = false;
}

}  // namespace platform
