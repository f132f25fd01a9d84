/*
 * Translates an index file's header between its in-memory form and a fixed 4096-byte layout. The
 * header's Decode and Encode handle its own fields and pass each slot's 120 bytes to the
 * descriptor's pair, so both directions must agree on every offset. Fresh starts a header for a
 * new file and relies on RestoreBuiltInSlots, which can also put the two built-in slots right in a
 * header already in use.
 */
#include "engine/storage/files/index_header.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/little_endian.h"

namespace kura {

namespace {

// The 33 slots of 120 bytes run from 14 to 14 + 3960 = 3974, where the active record count begins.
// Another slot count or size would move every offset after it.
constexpr std::size_t kSlotsOffset = 14;
constexpr std::size_t kActiveRecordCountOffset = 3974;
constexpr std::size_t kNoPrimaryIndexOffset = 3978;
constexpr std::size_t kModifiedOffset = 3979;

// Whether the descriptor's bytes are all zero: an unused slot. Most of the
// 33 slots are, and the header's bytes are cleared before they are encoded.
bool EncodesAsZeros(const TIndexDescriptor& d) {
  constexpr std::array<std::uint8_t, kMaxIndexKeyFields> kNoDescending{};
  constexpr std::array<std::uint16_t, kMaxIndexKeyFields> kNoFields{};
  // A member added to the descriptor has to be tested here too; a slot in which only that member
  // is set would otherwise be saved as zeros.
  return d.Name.empty() && d.KeySize == 0 && d.Descending == 0 && d.CaseInsensitive == 0 &&
         d.Unique == 0 && d.Compression == 0 && d.KeyFieldCount == 0 && d.RootPage == 0 &&
         d.FreePage == 0 && d.RemovalMark == 0 && d.DataPage == 0 && d.NoCounts == 0 &&
         d.Temporary == 0 && d.FieldDescending == kNoDescending && d.FieldNumbers == kNoFields;
}

}  // namespace

// Expects 120 readable bytes. Byte 94 and bytes 102 to 119 are reserved and skipped.
void TIndexDescriptor::Decode(const std::uint8_t* b) {
  // A damaged length byte never reads past the 30 name bytes.
  std::size_t length = std::min<std::size_t>(b[0], kMaxIndexNameLength);
  Name.assign(reinterpret_cast<const char*>(b + 1), length);
  KeySize = GetU16(b + 31);
  Descending = b[33];
  CaseInsensitive = b[34];
  Unique = b[35];
  Compression = b[36];
  KeyFieldCount = b[37];
  for (int i = 0; i < kMaxIndexKeyFields; ++i) {
    FieldDescending[i] = b[38 + i];
    // Flags fill bytes 38 to 53, one each, and field numbers bytes 54 to 85, two each; the last
    // number is at 54 + 30 = 84.
    FieldNumbers[i] = GetU16(b + 54 + 2 * i);
  }
  RootPage = GetU32(b + 86);
  FreePage = GetU32(b + 90);
  RemovalMark = b[95];
  DataPage = GetU32(b + 96);
  NoCounts = b[100];
  Temporary = b[101];
}

void TIndexDescriptor::Encode(std::uint8_t* b) const {
  std::memset(b, 0, kIndexDescriptorSize);
  // A longer name is cut without an error, so callers must keep names within 30 bytes themselves.
  std::size_t length = std::min(Name.size(), kMaxIndexNameLength);
  b[0] = static_cast<std::uint8_t>(length);
  std::memcpy(b + 1, Name.data(), length);
  PutU16(b + 31, KeySize);
  b[33] = Descending;
  b[34] = CaseInsensitive;
  b[35] = Unique;
  b[36] = Compression;
  b[37] = KeyFieldCount;
  for (int i = 0; i < kMaxIndexKeyFields; ++i) {
    b[38 + i] = FieldDescending[i];
    PutU16(b + 54 + 2 * i, FieldNumbers[i]);
  }
  PutU32(b + 86, RootPage);
  PutU32(b + 90, FreePage);
  b[95] = RemovalMark;
  PutU32(b + 96, DataPage);
  b[100] = NoCounts;
  b[101] = Temporary;
}

void TIndexHeader::Decode(const std::uint8_t* b) {
  UpdateCounter = GetU32(b);
  Version = b[8];
  NextPageNumber = GetU32(b + 9);
  SecondaryIndexCount = b[13];
  for (int i = 0; i < kIndexSlotCount; ++i) {
    Slots[i].Decode(b + kSlotsOffset + kIndexDescriptorSize * i);
  }
  ActiveRecordCount = GetU32(b + kActiveRecordCountOffset);
  NoPrimaryIndex = b[kNoPrimaryIndexOffset];
  // The stored byte is ignored: a header just read has no unsaved changes.
  Modified = 0;
}

void TIndexHeader::Encode(std::uint8_t* b) const {
  // Also writes the unused slots, which the loop below skips.
  std::memset(b, 0, kIndexHeaderSize);
  PutU32(b, UpdateCounter);
  b[8] = Version;
  PutU32(b + 9, NextPageNumber);
  b[13] = SecondaryIndexCount;
  for (int i = 0; i < kIndexSlotCount; ++i) {
    if (!EncodesAsZeros(Slots[i])) Slots[i].Encode(b + kSlotsOffset + kIndexDescriptorSize * i);
  }
  PutU32(b + kActiveRecordCountOffset, ActiveRecordCount);
  b[kNoPrimaryIndexOffset] = NoPrimaryIndex;
  b[kModifiedOffset] = Modified;
}

TIndexHeader TIndexHeader::Fresh() {
  TIndexHeader h;
  h.Version = kIndexFileVersion;
  h.NextPageNumber = 1;
  h.RestoreBuiltInSlots();
  return h;
}

// Page pointers stay, so existing trees remain reachable. The text index also keeps its field
// list, which differs from table to table, whereas the record-ID index has no table fields and
// gets its list cleared.
void TIndexHeader::RestoreBuiltInSlots() {
  TIndexDescriptor& ids = Slots[kRecordIdIndexSlot];
  ids.Name = kRecordIdIndexName;
  ids.KeySize = kRecordIdIndexKeySize;
  ids.Compression = kcNone;
  ids.KeyFieldCount = 0;
  ids.FieldNumbers.fill(0);
  TIndexDescriptor& text = Slots[kTextIndexSlot];
  text.Name = kTextIndexName;
  text.KeySize = kTextIndexKeySize;
  text.Compression = kcFull;
  // The built-in indexes live in the index file itself: marked temporary,
  // their pages would go to the temporary file and vanish at close.
  ids.Temporary = 0;
  text.Temporary = 0;
}

}  // namespace kura
