/*
 * Holds one data file record as a plain byte image and hands out the objects that carry such
 * images. Changes made through the setters pass MarkModified, which tells the owning file the
 * record's number once, until a load, save or clear makes the record unmodified again. TakeRecord
 * tries the pool first and then the slabs, where object and image share one slot. Deleting a slab
 * record leads through the destroying delete to Release, which puts the slot back on its slab's
 * free list. A slab and its owner can go in either order: whichever goes last frees the memory.
 */
#include "engine/storage/files/record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "engine/storage/files/data_file.h"
#include "engine/storage/files/data_file_header.h"
#include "engine/foundation/little_endian.h"
#include "platform/os/large_block.h"

namespace kura {
namespace {

constexpr std::size_t kBufferGranule = 64;

// Rounds up to whole granules, with the record header as the least size: a length of 64 gives 64
// bytes, 65 gives 128.
std::size_t RoundedCapacity(std::uint16_t length) {
  // Never empty: the fixed record bytes are always addressable.
  const std::size_t wanted = std::max<std::size_t>(length, kRecordHeaderSize);
  return (wanted + kBufferGranule - 1) / kBufferGranule * kBufferGranule;
}

// Where a slot's image starts: the object rounded up to 16 bytes.
constexpr std::size_t kSlabObjectBytes = (sizeof(TRecord) + 15) / 16 * 16;

}  // namespace

// One block of equal slots, each a record object followed by its image;
// the block's header comes first. Freed slots are linked through their
// first bytes.
struct TRecord::TSlab {
  TRecordSlabs* owner;  // nullptr once the owner let it go
  std::uint32_t capacity;  // image bytes per slot
  std::uint32_t slot_count;
  std::uint32_t used = 0;  // slots handed out from the first on
  std::uint32_t live = 0;
  void* free_list = nullptr;
  bool large;  // a large block of the platform's
  // Holds only until the slab first empties: Release then sets used back to 0, so slots beyond it
  // may carry old images.
  bool zero_beyond_used;  // the slots never handed out are zero bytes

  static constexpr std::size_t kHeaderBytes = 64;
  std::size_t SlotBytes() const { return kSlabObjectBytes + capacity; }
  std::size_t Bytes() const {
    return large ? platform::kLargeBlockBytes : kHeaderBytes + SlotBytes() * slot_count;
  }
  std::byte* Slots() { return reinterpret_cast<std::byte*>(this) + kHeaderBytes; }
  bool HasRoom() const { return free_list != nullptr || used < slot_count; }
  void Free() {
    // Read before the destructor runs, because the choice of how to free the memory depends on a
    // member of the object being destroyed.
    const bool in_large_block = large;
    this->~TSlab();
    if (in_large_block) platform::FreeLargeBlock(this);
    else std::free(this);
  }
};

TRecord::TRecord(TDataFile* owner) : owner_(owner) {
  SetRecordLength(owner->GetRecordLength());
}

// Writes nothing to the image, so the slot's bytes show through. owns_buffer_ stays false, which
// keeps the destructor from deleting memory that belongs to the slab.
TRecord::TRecord(TDataFile* owner, TSlab* slab, std::uint8_t* image, std::uint32_t capacity)
    : record_length_(owner->GetRecordLength()), capacity_(capacity), owner_(owner),
      buffer_(image), slab_(slab) {}

TRecord::~TRecord() {
  if (owns_buffer_) delete[] buffer_;
}

// A destroying delete is entered with the object still alive, so slab_ can be read here. In return
// each path has to run the destructor itself.
void TRecord::operator delete(TRecord* record, std::destroying_delete_t) {
  if (record->slab_ != nullptr) {
    TRecordSlabs::Release(record);
    return;
  }
  record->~TRecord();
  ::operator delete(static_cast<void*>(record), sizeof(TRecord));
}

void TRecord::Clear(bool assign_id) { ClearFirst(record_length_, assign_id); }

void TRecord::ClearWithFieldData(bool assign_id, const std::uint8_t* buffer) {
  FillNewImage(buffer_, record_length_, record_number_, assign_id ? owner_->GetNextRecordID() : 0, buffer);
  // The flag is dropped first so that MarkModified does not return early: the owner is told even
  // if the record was already modified.
  modified_ = false;
  MarkModified();
}

void TRecord::FillNewImage(std::uint8_t* image, std::uint16_t length, std::uint32_t number, std::uint32_t id,
                           const std::uint8_t* buffer) {
  std::memset(image, 0, std::min<std::size_t>(length, kRecordHeaderSize));
  PutU32(image + kRecordIDOffset, id);
  PutU32(image + kRecordLinkOffset, number);
  if (length > kRecordHeaderSize) {
    std::memcpy(image + kRecordHeaderSize, buffer + kRecordHeaderSize, length - kRecordHeaderSize);
  }
}

void TRecord::ClearFirst(std::size_t count, bool assign_id) {
  std::memset(buffer_, 0, count);
  if (assign_id) PutU32(buffer_ + kRecordIDOffset, owner_->GetNextRecordID());
  PutU32(buffer_ + kRecordLinkOffset, record_number_);
  modified_ = false;
}

void TRecord::LoadFromBuffer(std::uint8_t* source) {
  owner_->UnscrambleRecord(source);
  std::memcpy(buffer_, source, record_length_);
  // Tested after the copy, since the deleted flag comes from the new image. A deleted record's
  // link must survive the load, or the chain would be cut.
  if (!IsDeleted()) PutU32(buffer_ + kRecordLinkOffset, record_number_);
  modified_ = false;
}

void TRecord::SaveToBuffer(std::uint8_t* target) {
  std::memcpy(target, buffer_, record_length_);
  // Only the copy is scrambled; the image in memory stays plain.
  owner_->ScrambleRecord(target);
  modified_ = false;
}

void TRecord::AppendToBuffer(std::vector<std::uint8_t>& target) {
  // Kept as an offset because the insert may move the vector's storage.
  const std::size_t at = target.size();
  target.insert(target.end(), buffer_, buffer_ + record_length_);
  owner_->ScrambleRecord(target.data() + at);
  modified_ = false;
}

bool TRecord::IsDeleted() const { return buffer_[kRecordDeletedOffset] != 0; }

// Bytes 1-4 are left alone: after a delete they hold the record's own number until SetNextFree
// writes the link.
void TRecord::SetDeleted(bool deleted) {
  buffer_[kRecordDeletedOffset] = deleted ? 1 : 0;
  MarkModified();
}

std::uint32_t TRecord::GetNextFree() const {
  return IsDeleted() ? GetU32(buffer_ + kRecordLinkOffset) : 0;
}

void TRecord::SetNextFree(std::uint32_t number) {
  PutU32(buffer_ + kRecordLinkOffset, number);
  MarkModified();
}

std::uint32_t TRecord::GetRecordID() const { return GetU32(buffer_ + kRecordIDOffset); }

void TRecord::SetRecordID(std::uint32_t id) {
  PutU32(buffer_ + kRecordIDOffset, id);
  MarkModified();
}

void TRecord::SetRecordNumber(std::uint32_t number) {
  record_number_ = number;
  if (!IsDeleted()) PutU32(buffer_ + kRecordLinkOffset, number);
  // A changed object taken from the pool is a change of its new slot.
  if (modified_ && owner_ != nullptr) owner_->NoteRecordModified(number);
}

void TRecord::MarkModified() {
  if (modified_) return;
  modified_ = true;
  if (owner_ != nullptr) owner_->NoteRecordModified(record_number_);
}

// Capacity never shrinks. A record of 100 bytes has 128 allocated; cut to 70 and set to 90 again,
// it keeps its buffer, and bytes 70 to 89 are zeroed so that old data does not reappear.
void TRecord::SetRecordLength(std::uint16_t length) {
  if (length == record_length_ && buffer_ != nullptr) return;
  const std::size_t wanted = RoundedCapacity(length);
  if (wanted > capacity_) {
    // The bytes kept stay; the new ones are zero.
    auto* grown = new std::uint8_t[wanted]();
    if (buffer_ != nullptr) std::memcpy(grown, buffer_, std::min<std::size_t>(record_length_, wanted));
    // An image in a slab slot is just abandoned here. slab_ stays set, so the slot still goes back
    // when the record is deleted.
    if (owns_buffer_) delete[] buffer_;
    buffer_ = grown;
    owns_buffer_ = true;
    capacity_ = static_cast<std::uint32_t>(wanted);
  } else if (length > record_length_) {
    std::memset(buffer_ + record_length_, 0, length - record_length_);
  }
  record_length_ = length;
}

// The length of this record does not change: from a longer record the tail is cut off, and from a
// shorter one this record's own tail bytes remain.
void TRecord::Assign(const TRecord& other) {
  owner_ = other.owner_;
  modified_ = other.modified_;
  record_number_ = other.record_number_;
  std::memcpy(buffer_, other.buffer_,
              std::min(record_length_, other.record_length_));
  if (modified_ && owner_ != nullptr) owner_->NoteRecordModified(record_number_);
}

bool TRecord::SameAs(const std::uint8_t* buffer) const {
  return std::memcmp(buffer_, buffer, record_length_) == 0;
}

void TRecord::CopyFieldData(const std::uint8_t* buffer) {
  if (record_length_ > kRecordHeaderSize) {
    std::memcpy(buffer_ + kRecordHeaderSize, buffer + kRecordHeaderSize,
                record_length_ - kRecordHeaderSize);
  }
  MarkModified();
}

// Growing may move the key, so pointers from an earlier GetKeyBuffer call do not outlast this one.
void TRecord::EnsureKeyBuffer(std::uint16_t size) {
  if (sort_ == nullptr) sort_ = std::make_unique<TSortKey>();
  if (size > sort_->Buffer.size()) sort_->Buffer.resize(size);
  sort_->Size = std::max(sort_->Size, size);
}

void TRecord::SetRunNumber(std::uint32_t run) {
  // Without sort state RunNumber already reports 0, so nothing needs allocating.
  if (sort_ == nullptr && run == 0) return;
  if (sort_ == nullptr) sort_ = std::make_unique<TSortKey>();
  sort_->Run = run;
}

namespace {

std::unique_ptr<TRecord> TakePooledRecord(TItemPool<TRecord>& pool, TDataFile* owner, bool clear) {
  std::unique_ptr<TRecord> record = pool.Take();
  if (record == nullptr) return nullptr;
  // The table may have been recreated with another record length since the
  // object was pooled.
  record->SetRecordLength(owner->GetRecordLength());
  if (clear) record->Clear(false);
  record->ClearUses();
  return record;
}

}  // namespace

std::unique_ptr<TRecord> TakeRecord(TItemPool<TRecord>& pool, TRecordSlabs& slabs,
                                    TDataFile* owner, bool clear) {
  std::unique_ptr<TRecord> record = TakePooledRecord(pool, owner, clear);
  return record != nullptr ? std::move(record) : slabs.Take(owner, clear);
}

// Slabs with live records are only disowned; Release frees each with its last record.
TRecordSlabs::~TRecordSlabs() {
  for (TSlab* slab : slabs_) {
    if (slab->live == 0) slab->Free();
    else slab->owner = nullptr;
  }
}

// Looks in the current slab, then in the first held slab of the same capacity with room, and only
// then makes a new one. Freed slots go before unused ones.
std::unique_ptr<TRecord> TRecordSlabs::Take(TDataFile* owner, bool zeroed) {
  const auto capacity = static_cast<std::uint32_t>(RoundedCapacity(owner->GetRecordLength()));
  TSlab* slab = current_;
  if (slab == nullptr || slab->capacity != capacity || !slab->HasRoom()) {
    slab = nullptr;
    for (TSlab* held : slabs_) {
      if (held->capacity == capacity && held->HasRoom()) {
        slab = held;
        break;
      }
    }
    if (slab == nullptr) slab = NewSlab(capacity);
    current_ = slab;
  }
  std::byte* slot = nullptr;
  bool zero = false;
  if (slab->free_list != nullptr) {
    slot = static_cast<std::byte*>(slab->free_list);
    // The link to the next free slot lies in the slot's first bytes, so it must be read before the
    // constructor writes over them.
    std::memcpy(&slab->free_list, slot, sizeof(void*));
  } else {
    slot = slab->Slots() + slab->SlotBytes() * slab->used++;
    zero = slab->zero_beyond_used;
  }
  ++slab->live;
  auto* image = reinterpret_cast<std::uint8_t*>(slot + kSlabObjectBytes);
  if (zeroed && !zero) std::memset(image, 0, capacity);
  return std::unique_ptr<TRecord>(::new (static_cast<void*>(slot)) TRecord(owner, slab, image, capacity));
}

// Sizes a slab by the slots already held for this capacity. With 192-byte slots and 2 MiB blocks,
// 10922 fit: the slabs hold 16, 16, 32, 64 and so on up to 4096, and the next, due 8192, is over
// half and takes all 10922.
TRecordSlabs::TSlab* TRecordSlabs::NewSlab(std::uint32_t capacity) {
  static_assert(sizeof(TSlab) <= TSlab::kHeaderBytes);
  const std::size_t slot_bytes = kSlabObjectBytes + capacity;
  std::size_t slots = 0;
  for (const TSlab* held : slabs_) {
    if (held->capacity == capacity) slots += held->slot_count;
  }
  // The largest slabs fill one of the platform's large blocks, whose pages
  // are made at once.
  const std::size_t most = (platform::kLargeBlockBytes - TSlab::kHeaderBytes) / slot_bytes;
  slots = std::clamp<std::size_t>(slots, std::min(kFirstSlots, most), most);
  // A slab of half a large block or more takes a whole one.
  if (slots * 2 >= most) slots = most;
  const bool large = slots == most;
  // Room is made before the memory is allocated, so the push_back below cannot throw and leak the
  // slab.
  slabs_.reserve(slabs_.size() + 1);
  // Both come zero-filled, and from the system without a clearing of ours
  // when fresh.
  void* memory = large ? platform::AllocateLargeBlock()
                       : std::calloc(1, TSlab::kHeaderBytes + slot_bytes * slots);
  if (memory == nullptr) throw std::bad_alloc();
  TSlab* slab = ::new (memory) TSlab{this, capacity, static_cast<std::uint32_t>(slots), 0, 0,
                                     nullptr, large, true};
  slabs_.push_back(slab);
  return slab;
}

void TRecordSlabs::Release(TRecord* record) {
  TSlab* slab = record->slab_;
  // Frees the sort key and any buffer that outgrew the slot. The slab pointer was read first
  // because the object is gone after this.
  record->~TRecord();
  void* slot = record;
  std::memcpy(slot, &slab->free_list, sizeof(void*));
  slab->free_list = slot;
  if (--slab->live != 0) return;
  // Empty: the next records are taken from its start again.
  slab->used = 0;
  slab->free_list = nullptr;
  slab->zero_beyond_used = false;
  if (slab->owner == nullptr) slab->Free();
}

// Walks from the newest slab back and keeps empty ones while they fit in kSpareBytes; slabs with
// live records are skipped and not counted. One spare of 2 MiB uses up the whole allowance.
void TRecordSlabs::Trim() {
  // The newest slabs are the largest: they are the ones kept.
  std::size_t kept = 0;
  for (std::size_t i = slabs_.size(); i-- > 0;) {
    TSlab* slab = slabs_[i];
    if (slab->live != 0) continue;
    if (kept + slab->Bytes() <= kSpareBytes) {
      kept += slab->Bytes();
      continue;
    }
    // Otherwise the next Take would look into freed memory.
    if (current_ == slab) current_ = nullptr;
    slab->Free();
    slabs_[i] = nullptr;
  }
  std::erase(slabs_, nullptr);
}

std::size_t TRecordSlabs::Bytes() const {
  std::size_t bytes = 0;
  for (const TSlab* slab : slabs_) bytes += slab->Bytes();
  return bytes;
}

}  // namespace kura
