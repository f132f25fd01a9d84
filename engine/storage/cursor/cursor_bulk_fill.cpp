// A bulk fill of an empty table the cursor has to itself: records written
// one after another, held apart from the record cache and written a
// megabyte at a time (TDataFile::AppendHeldRecord), their keys kept aside
// per index, and each index built once at the end from its keys in order
// (TSortedTreeBuild). Filling a work table of hundreds of thousands of rows
// key by key costs a descent, a key check and a page change per index per
// row; this costs a sort.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/programming_error.h"
#include "engine/foundation/record_id.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/byte_key_sort.h"
#include "engine/storage/files/record.h"
#include "engine/storage/files/sorted_tree_build.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"

namespace kura {

namespace {

enum class TKeyPrefixOrder { None, Bytes, ReversedBytes };

// An entry of a fill's keys with the first 16 bytes of its key as two
// integers that order as the bytes do (inverted for reversed byte order;
// zero past a key's end, the same for every key of an index).
struct TKeyPrefix {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;
  std::uint32_t Entry = 0;
};

std::uint64_t BigEndianPart(const std::uint8_t* key, std::size_t from, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = from; i < from + 8; ++i) value = value << 8 | (i < size ? key[i] : 0u);
  return value;
}

TKeyPrefix KeyPrefixOf(const std::uint8_t* key, std::size_t size, TKeyPrefixOrder order,
                       std::uint32_t entry) {
  TKeyPrefix prefix;
  prefix.Entry = entry;
  if (order == TKeyPrefixOrder::None) return prefix;
  prefix.High = BigEndianPart(key, 0, size);
  prefix.Low = BigEndianPart(key, 8, size);
  if (order == TKeyPrefixOrder::ReversedBytes) {
    prefix.High = ~prefix.High;
    prefix.Low = ~prefix.Low;
  }
  return prefix;
}

}  // namespace

// Per index, the kept keys one after another, each followed by its record
// number (four bytes), in chunks that never move: a fill of hundreds of
// thousands of rows copies no key twice while it grows.
class TDataCursor::TBulkFillKeys {
 public:
  TBulkFillKeys(std::uint8_t slot, std::uint16_t key_size)
      : Slot(slot),
        KeySize(key_size),
        stride_(std::size_t{key_size} + 4),
        per_chunk_(std::max<std::size_t>(1, kChunkBytes / stride_)) {}

  // Room for the next entry, left as it is: the caller writes it whole.
  std::uint8_t* Add() {
    if (count_ % per_chunk_ == 0) {
      chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(per_chunk_ * stride_));
    }
    return chunks_.back().get() + count_++ % per_chunk_ * stride_;
  }
  const std::uint8_t* Entry(std::size_t i) const {
    return chunks_[i / per_chunk_].get() + i % per_chunk_ * stride_;
  }
  std::size_t Count() const { return count_; }
  TKeyEntries Entries() const {
    return {chunks_.data(), per_chunk_, stride_, count_, KeySize};
  }
  void Clear() {
    std::vector<std::unique_ptr<std::uint8_t[]>>().swap(chunks_);
    count_ = 0;
  }

  std::uint8_t Slot;
  std::uint16_t KeySize;

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  std::size_t stride_;
  std::size_t per_chunk_;
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
  std::size_t count_ = 0;
};

struct TDataCursor::TBulkFill {
  std::vector<TBulkFillKeys> Slots;
};

void TDataCursor::TBulkFillEnd::operator()(TBulkFill* fill) const noexcept { delete fill; }

bool TDataCursor::BeginBulkFill() {
  if (bulk_fill_ != nullptr || append_run_ != nullptr || !open_ || table_ == nullptr ||
      access_->Remote() || kept_result_ != nullptr || !open_mode_.Exclusive ||
      open_mode_.CloneOfExclusive || read_only_ || table_->ReadOnly() || table_->OpenCount() != 1 ||
      table_->TransactionActive() || table_->GetBlobFieldCount() > 0 ||
      table_->GetIndexDescriptor(kTextIndexSlot).FieldNumbers[0] != 0 ||
      table_->GetPhysicalRecordCount() != 0 || !filters_.Filters().empty() || range_active_ ||
      UsesRecordOrder()) {
    return false;
  }
  const TIndexFile& index = table_->IndexFile();
  auto fill = std::unique_ptr<TBulkFill, TBulkFillEnd>(new TBulkFill);
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  for (const std::uint8_t slot : KeptIndexes()) {
    UseIndexSlot(slot);
    fill->Slots.emplace_back(slot, GetKeyLength());
  }
  fill->Slots.emplace_back(kRecordIdIndexSlot, kRecordIdIndexKeySize);
  ShowIndexSlot(remembered);
  for (const TBulkFillKeys& keys : fill->Slots) {
    if (index.GetRootPageNumber(keys.Slot) != 0) return false;
  }
  ClearPosition();
  bulk_fill_ = std::move(fill);
  table_->SetFillEnd([this] { EndBulkFill(); });
  return true;
}

void TDataCursor::AppendToBulkFill(std::uint8_t* buffer) {
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  try {
    KURA_ASSERT(table_->MayChangeFiles());
    TDataFile& data = table_->DataFile();
    const std::uint32_t n = data.GetPhysicalRecordCount() + 1;
    if (!suppress_auto_inc_) SetRecordId(buffer, NextRecordID(data.GetLastRecordID()));
    if (!IsStorableRecordID(GetRecordId(buffer))) RaiseCursorError(KURA_FLDLIMIT);
    BuildKeptKeys(buffer, kept_keys_);
    ShowIndexSlot(remembered);
    // The fill began on an empty table: no deleted slot is reused.
    if (data.GetNextFreeRecordNumber() != n) RaiseCursorError(KURA_FILECORRUPT);
    std::uint8_t* image = data.AppendHeldRecord();
    const std::uint16_t length = data.GetRecordLength();
    // The kept keys in the order of the fill's slots: the kept indexes,
    // then the record IDs.
    for (std::uint8_t i = 0; i < kept_keys_.Indexes.Count; ++i) {
      TBulkFillKeys& keys = bulk_fill_->Slots[i];
      std::uint8_t* entry = keys.Add();
      std::memcpy(entry, kept_keys_.Key(i), keys.KeySize);
      PutU32(entry + keys.KeySize, n);
    }
    std::uint8_t* id_entry = bulk_fill_->Slots.back().Add();
    BuildRecordIdKey(buffer, buffer, id_entry);
    PutU32(id_entry + kRecordIdIndexKeySize, n);

    FillAppendedImage(image, n, length, buffer);
    // The record, and zeros past it (calculated fields).
    const std::size_t shown = std::min<std::size_t>(record_buffer_size_, length);
    std::memcpy(current_record_->GetBuffer(), image, shown);
    std::memset(current_record_->GetBuffer() + shown, 0, record_buffer_size_ - shown);
    if (has_calculated_fields_) CalculateFields(current_record_->GetBuffer());
    position_ = {};
    position_.RecordNumber = n;
    position_.PhysicalRecordNo = n;
  } catch (...) {
    ShowIndexSlot(remembered);
    // The record and the keys kept may part here: the whole fill goes.
    DropFailure([&] { CancelBulkFill(); });
    throw;
  }
}

void TDataCursor::BuildFilledIndex(const TBulkFillKeys& keys, TKeySortBuffer& buffer) {
  const std::uint8_t slot = keys.Slot;
  const std::uint16_t key_size = keys.KeySize;
  UseIndexSlot(slot);
  // Keys of fields that are not texts, none of them descending, compare as
  // their bytes do, also under a language: the sort then compares bytes.
  bool as_bytes = KeyOrder() == TIndexCursor::TKeyOrder::Bytes;
  if (KeyOrder() == TIndexCursor::TKeyOrder::Custom && slot != kTextIndexSlot) {
    const TIndexDescriptor& index = table_->GetIndexDescriptor(slot);
    as_bytes = index.Descending == 0;
    for (int i = 0; i < index.KeyFieldCount && i < kMaxIndexKeyFields; ++i) {
      if (index.FieldDescending[i] != 0 ||
          table_->GetFieldDesc(index.FieldNumbers[i]).FieldType == kFieldTypeString) {
        as_bytes = false;
      }
    }
  }
  const auto compare = [&](const std::uint8_t* a, const std::uint8_t* b) {
    return as_bytes ? std::memcmp(a, b, key_size) : CompareKeys(a, b, key_size);
  };
  // Keys in byte order, or in reversed byte order, carry their first bytes
  // as integers: most comparisons of the sort are then of two integers,
  // and only keys equal that far are compared whole. Keys in a language's
  // order carry none (every prefix 0) and are always compared whole.
  const TKeyPrefixOrder prefix_order = as_bytes ? TKeyPrefixOrder::Bytes
                                       : KeyOrder() == TIndexCursor::TKeyOrder::ReversedBytes
                                           ? TKeyPrefixOrder::ReversedBytes
                                           : TKeyPrefixOrder::None;
  TSortedTreeBuild build(table_->IndexFile(), index_position_);
  // Keys in byte order, or in reversed byte order, are sorted by the bits
  // in which they differ, when those are few enough.
  if (prefix_order != TKeyPrefixOrder::None &&
      SortKeysByDifferingBits(keys.Entries(), prefix_order == TKeyPrefixOrder::ReversedBytes,
                              buffer,
                              [&](const std::uint8_t* key, std::uint32_t number, bool same) {
                                // Keys of a non-unique index end with the record ID:
                                // only a unique index can hold two equal ones.
                                if (same) RaiseKeyViolation();
                                build.Add(key, number);
                              })) {
    build.Finish();
    return;
  }
  // The others are sorted by comparing them, in the fill's one sort buffer.
  static_assert(sizeof(TKeyPrefix) <= kKeySortBytesPerEntry);
  const std::span<TKeyPrefix> order(
      reinterpret_cast<TKeyPrefix*>(buffer.Room(keys.Count() * sizeof(TKeyPrefix))),
      keys.Count());
  for (std::size_t i = 0; i < order.size(); ++i) {
    new (&order[i])
        TKeyPrefix(KeyPrefixOf(keys.Entry(i), key_size, prefix_order, static_cast<std::uint32_t>(i)));
  }
  // -1, 0 or 1 as the whole keys of two entries compare.
  const auto compare_entries = [&](const TKeyPrefix& a, const TKeyPrefix& b) {
    if (a.High != b.High) return a.High < b.High ? -1 : 1;
    if (a.Low != b.Low) return a.Low < b.Low ? -1 : 1;
    return compare(keys.Entry(a.Entry), keys.Entry(b.Entry));
  };
  const auto before = [&](const TKeyPrefix& a, const TKeyPrefix& b) { return compare_entries(a, b) < 0; };
  // Record IDs, and keys that follow the order the records came in, are in
  // order already.
  if (!std::is_sorted(order.begin(), order.end(), before)) {
    std::sort(order.begin(), order.end(), before);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Keys of a non-unique index end with the record ID: only a unique
    // index can hold two equal ones.
    if (i > 0 && compare_entries(order[i - 1], order[i]) == 0) RaiseKeyViolation();
    const std::uint8_t* key = keys.Entry(order[i].Entry);
    build.Add(key, GetU32(key + key_size));
  }
  build.Finish();
}

void TDataCursor::EndBulkFill() {
  if (bulk_fill_ == nullptr) return;
  // The fill is over from here on: nothing below ends it again.
  std::unique_ptr<TBulkFill, TBulkFillEnd> fill = std::move(bulk_fill_);
  table_->SetFillEnd(nullptr);
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  try {
    TKeySortBuffer buffer(fill->Slots.front().Count());
    for (TBulkFillKeys& keys : fill->Slots) {
      BuildFilledIndex(keys, buffer);
      // What a slot's tree holds, its keys no longer need to.
      keys.Clear();
    }
    ShowIndexSlot(remembered);
    FlushChanges({.DataChanged = true, .IndexChanged = true});
    table_->DataFile().TrimRecordCache();
  } catch (...) {
    ShowIndexSlot(remembered);
    DropFailure([&] { access_->EmptyTable(); });
    throw;
  }
  RefreshRange();
  ClearPosition();
  position_.AtEnd = false;
}

void TDataCursor::CancelBulkFill() {
  if (bulk_fill_ == nullptr) return;
  bulk_fill_.reset();
  table_->SetFillEnd(nullptr);
  access_->EmptyTable();
}

void TDataCursor::BeforeRead() {
  if (bulk_fill_ != nullptr) EndBulkFill();
}

}  // namespace kura
