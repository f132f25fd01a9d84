#pragma once
// BLOB fields (bytes, memo text, pictures): their values go through the
// dataset's BLOB streams rather than record buffers.

#include "platform/data/field.h"

namespace platform {

class TStream;

class TBlobField : public TField {
 public:
  explicit TBlobField(TFieldType type = ftBlob) : TField(type, 0) {}

  // True while the field holds a value written since the record was read
  // and not yet posted or cancelled.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  TFieldType BlobType() const { return DataType(); }

  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  int BlobSize() const;

  // Gives the dataset back an unposted value.
  void FreeBuffers() override;

 protected:
  TBytes GetAsBytes() const override;
  void DoSetAsBytes(const TBytes& value) override;
  Cp932String GetAsString() const override;
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override;

 private:
  bool modified_ = false;
};

class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(ftMemo) {}

 protected:
  TVariant GetAsVariant() const override { return TVariant(GetAsString()); }
};

class TGraphicField : public TBlobField {
 public:
  TGraphicField() : TBlobField(ftGraphic) {}
};

}  // namespace platform
