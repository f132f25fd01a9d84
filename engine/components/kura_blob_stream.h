#pragma once
// The stream over one BLOB field of a dataset's current record. Reads and
// writes go straight to the engine's BLOB handle in the record buffer; a
// written value stays with the record until it is posted or cancelled.

#include <cstdint>

#include "platform/data/data_types.h"
#include "platform/data/stream.h"

namespace platform {
class TField;
}

namespace kura {

class TKuraDataSet;

class TKuraBlobStream : public platform::TStream {
 public:
  // Opens the field's BLOB in the record the dataset's state works on; the
  // stream stays closed (reads nothing) when there is no such record.
  TKuraBlobStream(platform::TField& field, platform::TBlobStreamMode mode);
  ~TKuraBlobStream() override;
  TKuraBlobStream(const TKuraBlobStream&) = delete;
  TKuraBlobStream& operator=(const TKuraBlobStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, platform::TSeekOrigin origin) override;
  // Cuts (or extends) the BLOB to `size` bytes.
  void SetSize(std::int64_t size) override;
  std::int64_t Size() override;
  // Cuts the BLOB at the position.
  void Truncate() { SetSize(position_); }
  bool Opened() const { return opened_; }

 private:
  // Opens the engine BLOB; the engine's error code, 0 on success.
  std::uint16_t OpenEngineBlob(std::uint8_t open_mode);
  bool FieldHoldsUnsavedValue() const;

  platform::TField& field_;
  TKuraDataSet& data_set_;
  std::uint8_t* record_ = nullptr;
  std::uint16_t field_no_ = 0;
  bool opened_ = false;
  bool modified_ = false;
  std::uint32_t position_ = 0;
};

}  // namespace kura
