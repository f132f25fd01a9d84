#pragma once
// Byte streams: the base that BLOB streams derive from, and a stream in
// memory.

#include <cstdint>

#include "platform/data/variant.h"

namespace platform {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Bytes read or written, fewer at the end.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // The new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  // Cuts or extends the stream to `size` bytes.
  virtual void SetSize(std::int64_t size) = 0;
  virtual std::int64_t Size();

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  // Reads exactly `count` bytes or fails.
  void ReadBuffer(void* buffer, std::int64_t count);
  // Writes exactly `count` bytes or fails.
  void WriteBuffer(const void* buffer, std::int64_t count);
  // The rest of the stream from its position.
  TBytes ReadAll();
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(TBytes bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  const TBytes& Bytes() const { return bytes_; }

 private:
  TBytes bytes_;
  std::int64_t position_ = 0;
};

}  // namespace platform
