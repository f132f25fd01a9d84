#include "engine/storage/files/record.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/files/data_file.h"
#include "engine/storage/files/data_file_header.h"
#include "engine/foundation/little_endian.h"

namespace kura {
namespace {

constexpr std::size_t kBufferGranule = 64;

std::size_t RoundedCapacity(std::uint16_t length) {
  // Never empty: the fixed record bytes are always addressable.
  const std::size_t wanted = std::max<std::size_t>(length, kRecordHeaderSize);
  return (wanted + kBufferGranule - 1) / kBufferGranule * kBufferGranule;
}

}  // namespace

TRecord::TRecord(TDataFile* owner) : owner_(owner) {
  SetRecordLength(owner->GetRecordLength());
}

void TRecord::Clear(bool assign_id) {
  std::fill(buffer_.begin(), buffer_.end(), 0);
  if (assign_id) PutU32(buffer_.data() + kRecordIDOffset, owner_->GetNextRecordID());
  PutU32(buffer_.data() + kRecordLinkOffset, record_number_);
  modified_ = false;
}

void TRecord::LoadFromBuffer(std::uint8_t* source) {
  owner_->UnscrambleRecord(source);
  std::memcpy(buffer_.data(), source, record_length_);
  if (!IsDeleted()) PutU32(buffer_.data() + kRecordLinkOffset, record_number_);
  modified_ = false;
}

void TRecord::SaveToBuffer(std::uint8_t* target) {
  std::memcpy(target, buffer_.data(), record_length_);
  owner_->ScrambleRecord(target);
  modified_ = false;
}

bool TRecord::IsDeleted() const { return buffer_[kRecordDeletedOffset] != 0; }

void TRecord::SetDeleted(bool deleted) {
  buffer_[kRecordDeletedOffset] = deleted ? 1 : 0;
  modified_ = true;
}

std::uint32_t TRecord::GetNextFree() const {
  return IsDeleted() ? GetU32(buffer_.data() + kRecordLinkOffset) : 0;
}

void TRecord::SetNextFree(std::uint32_t number) {
  PutU32(buffer_.data() + kRecordLinkOffset, number);
  modified_ = true;
}

std::uint32_t TRecord::GetRecordID() const { return GetU32(buffer_.data() + kRecordIDOffset); }

void TRecord::SetRecordID(std::uint32_t id) {
  PutU32(buffer_.data() + kRecordIDOffset, id);
  modified_ = true;
}

void TRecord::SetRecordNumber(std::uint32_t number) {
  record_number_ = number;
  if (!IsDeleted()) PutU32(buffer_.data() + kRecordLinkOffset, number);
}

void TRecord::SetRecordLength(std::uint16_t length) {
  if (length == record_length_ && !buffer_.empty()) return;
  record_length_ = length;
  buffer_.resize(RoundedCapacity(length), 0);
}

void TRecord::Assign(const TRecord& other) {
  owner_ = other.owner_;
  modified_ = other.modified_;
  record_number_ = other.record_number_;
  std::memcpy(buffer_.data(), other.buffer_.data(),
              std::min(record_length_, other.record_length_));
}

bool TRecord::SameAs(const std::uint8_t* buffer) const {
  return std::memcmp(buffer_.data(), buffer, record_length_) == 0;
}

void TRecord::CopyFieldData(const std::uint8_t* buffer) {
  if (record_length_ > kRecordHeaderSize) {
    std::memcpy(buffer_.data() + kRecordHeaderSize, buffer + kRecordHeaderSize,
                record_length_ - kRecordHeaderSize);
  }
  modified_ = true;
}

void TRecord::EnsureKeyBuffer(std::uint16_t size) {
  if (size > key_buffer_.size()) key_buffer_.resize(size);
  key_size_ = std::max(key_size_, size);
}

std::unique_ptr<TRecord> TakeRecord(TItemPool<TRecord>& pool, TDataFile* owner) {
  std::unique_ptr<TRecord> record = pool.Take();
  if (record == nullptr) return std::make_unique<TRecord>(owner);
  // The table may have been recreated with another record length since the
  // object was pooled.
  record->SetRecordLength(owner->GetRecordLength());
  record->Clear(false);
  record->ClearUses();
  return record;
}

}  // namespace kura
