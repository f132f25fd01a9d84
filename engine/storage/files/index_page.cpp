#include "engine/storage/files/index_page.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/foundation/key_encoding.h"
#include "engine/foundation/records_bitmap.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/foundation/little_endian.h"

namespace kura {

namespace {

// What an index page body is compared with to find its zero tail.
constexpr std::uint8_t kZeroIndexPageBody[kIndexPageBodySize] = {};

constexpr std::size_t kEntryStep = 4096;

// The trailing record ID of a non-unique key is never dropped by trailing-byte
// compression; with full compression only while more than 4 bytes follow the
// shared prefix.
std::uint16_t KeptTail(std::uint8_t compression, bool unique, std::uint16_t k,
                       std::uint32_t p) {
  if (unique) return 0;
  if (compression == kcFull && k - p <= 4) return 0;
  return 4;
}

// Entry arrays grow in whole steps.
void ReserveEntries(std::vector<std::uint8_t>& entries, std::size_t bytes) {
  if (bytes > entries.capacity()) {
    entries.reserve((bytes + kEntryStep - 1) / kEntryStep * kEntryStep);
  }
}

std::size_t CompressedHeaderSize(std::uint8_t compression) {
  return compression == kcFull ? 2 : 1;
}

// A compressed leaf entry as a page stores it: its shared prefix and dropped
// suffix lengths (as the compression keeps them), the key's bytes between
// them, the kept tail, and the record number's four stored bytes. Returns
// the end of what it wrote.
std::uint8_t* PutCompressedLeafEntry(std::uint8_t compression, std::uint8_t p, std::uint8_t s,
                                     std::uint16_t tail, std::uint16_t k,
                                     const std::uint8_t* key, const std::uint8_t* number,
                                     std::uint8_t* out) {
  if (compression == kcDuplicateByte) {
    *out++ = p;
  } else if (compression == kcTrailingByte) {
    *out++ = s;
  } else {
    *out++ = p;
    *out++ = s;
  }
  const std::size_t head_end = std::size_t{k} - tail - s;
  std::memcpy(out, key + p, head_end - p);
  out += head_end - p;
  std::memcpy(out, key + k - tail, tail);
  out += tail;
  std::memcpy(out, number, 4);
  return out + 4;
}

// One word's bytes of each key read big-endian, so that they compare as
// numbers: -1 or 1 by the first byte that differs (the other way round when
// `reversed`), 0 when all are the same.
template <typename Word>
int CompareKeyWord(const std::uint8_t* a, const std::uint8_t* b, bool reversed) {
  Word x = 0;
  Word y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if (x == y) return 0;
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(Word) == 8) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    } else {
      x = __builtin_bswap32(x);
      y = __builtin_bswap32(y);
    }
  }
  return (x < y) != reversed ? -1 : 1;
}

// The binary searches of a page whose keys are in the order of their bytes
// compare them here, without a call through the cursor per entry: eight
// bytes at a time, then four (integer and date keys are four long), then
// one by one.
int CompareIndexKeyBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                         bool reversed) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (const int c = CompareKeyWord<std::uint64_t>(a + i, b + i, reversed)) return c;
  }
  if (i + 4 <= n) {
    if (const int c = CompareKeyWord<std::uint32_t>(a + i, b + i, reversed)) return c;
    i += 4;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return (a[i] < b[i]) != reversed ? -1 : 1;
  }
  return 0;
}

}  // namespace

TPage::TPage(TIndexFile* owner) : owner_(owner) {}

void TPage::SetModified() {
  KURA_ASSERT(owner_ == nullptr || PageChangeNoted(*this));
  modified_ = 1;
  // A change that does not say which bytes it touched may have touched any.
  body_from_ = 0;
  body_to_ = kIndexPageBodySize;
  if (owner_ != nullptr) owner_->NoteSlotEdit(index_slot_);
}

void TPage::SetModifiedIn(std::size_t from, std::size_t to) {
  KURA_ASSERT(owner_ == nullptr || PageChangeNoted(*this));
  modified_ = 1;
  from = std::min(from, kIndexPageBodySize);
  to = std::min(to, kIndexPageBodySize);
  if (from < to) {
    if (body_from_ >= body_to_) {
      body_from_ = static_cast<std::uint16_t>(from);
      body_to_ = static_cast<std::uint16_t>(to);
    } else {
      body_from_ = static_cast<std::uint16_t>(std::min<std::size_t>(body_from_, from));
      body_to_ = static_cast<std::uint16_t>(std::max<std::size_t>(body_to_, to));
    }
  }
  if (owner_ != nullptr) owner_->NoteSlotEdit(index_slot_);
}

void TPage::SetCountModified(std::uint32_t pos) {
  const std::size_t at = std::size_t{pos - 1} * StoredEntrySize() + key_size_ + 4;
  SetModifiedIn(at, at + 4);
}

void TPage::SetEntriesModified(std::size_t from, std::size_t to) {
  // The entries of a compressed leaf are stored anew from the first one
  // NoteChangedFrom gave up on: those before keep their bytes.
  if (IsCompressedLeaf()) {
    SetModifiedIn(kIndexPageBodySize, kIndexPageBodySize);
  } else {
    SetModifiedIn(from, to);
  }
}

// The page's content is replaced without a change of it being noted (a
// page read, put back, emptied or given another index): a cursor that
// remembers it must look again.
void TPage::NoteReplaced() {
  if (owner_ != nullptr) owner_->NoteSlotEdit(index_slot_);
}

void TPage::RaiseCorrupt() const {
  if (owner_ != nullptr) owner_->RaiseIndexError(KURA_INDEXCORRUPT);
  RaiseEngineError(KURA_INDEXCORRUPT);
}

void TPage::AssignDescriptor(std::uint8_t slot, const TIndexDescriptor& d) {
  BeginChange();
  // The stored form may follow the descriptor otherwise.
  file_image_known_ = false;
  NoteReplaced();
  ForgetSpot();
  // Key sizes beyond what a page can hold, a non-unique key too short for its
  // record ID, or an unknown compression come only from a damaged header.
  // The key fields take at most kMaxIndexKeyLength bytes; a non-unique key
  // adds the 4-byte record ID to them.
  const std::uint16_t most = d.Unique != 0 ? kMaxIndexKeyLength : kMaxStoredKeyLength;
  if (d.KeySize == 0 || d.KeySize > most || (d.Unique == 0 && d.KeySize < 4) ||
      d.Compression > kcFull) {
    RaiseCorrupt();
  }
  // The stored tail is read with the descriptor values it was loaded with.
  if (HasPackedTail() &&
      (key_size_ != d.KeySize || unique_ != d.Unique || compression_ != d.Compression)) {
    DecodeAll();
  }
  // The stored entry size follows the descriptor.
  if (stored_form_ && (key_size_ != d.KeySize || compression_ != d.Compression ||
                       no_counts_ != d.NoCounts || index_slot_ != slot)) {
    LeaveStoredForm();
  }
  if (key_size_ != d.KeySize) {
    entries_.clear();
    entry_count_ = 0;
    ForgetPacked();
  }
  clean_entries_ = 0;
  key_size_ = d.KeySize;
  index_slot_ = slot;
  descending_ = d.Descending;
  unique_ = d.Unique;
  no_counts_ = d.NoCounts;
  compression_ = d.Compression;
  NoteReplaced();
}

void TPage::SetFree(bool free) {
  BeginChange();
  free_ = free ? 1 : 0;
  SetModified();
}

void TPage::SetPageType(std::uint8_t type) {
  if (page_type_ != type) {
    BeginChange();
    ForgetSpot();
    if (HasPackedTail() && type != ptLeaf && type != ptRootLeaf) DecodeAll();
    // The stored entry size follows the page type: a root becoming a page
    // below the root (or back) keeps its entries as stored, a leaf becoming
    // internal does not, nor a page that becomes a compressed leaf.
    const bool to_leaf = type == ptLeaf || type == ptRootLeaf;
    const bool to_internal = type == ptRootInternal || type == ptInternal;
    const bool same_stored_size = (to_leaf && IsLeaf() && compression_ == kcNone) ||
                                  (to_internal && IsInternal());
    if (!same_stored_size) LeaveStoredForm();
    page_type_ = type;
    SetModified();
  }
}

void TPage::SetPrevPage(std::uint32_t number) {
  if (prev_page_ != number) {
    BeginChange();
    prev_page_ = number;
    // A link is in the page's header, which a save compares whole.
    SetModifiedIn(kIndexPageBodySize, kIndexPageBodySize);
  }
}

void TPage::SetNextPage(std::uint32_t number) {
  if (next_page_ != number) {
    BeginChange();
    next_page_ = number;
    // A link is in the page's header, which a save compares whole.
    SetModifiedIn(kIndexPageBodySize, kIndexPageBodySize);
  }
}

void TPage::LoadFromBuffer(std::uint8_t* buffer, bool header_only, bool entries_checked,
                           bool note_zero_tail) {
  if (owner_ != nullptr) owner_->UnscrambleImage(buffer, kIndexPageSize);
  page_type_ = buffer[0];
  entry_count_ = GetU16(buffer + 1);
  prev_page_ = GetU32(buffer + 3);
  next_page_ = GetU32(buffer + 7);
  bytes_used_ = GetU16(buffer + 11);
  free_ = 0;
  if (header_only) {
    entry_count_ = 0;
    entries_.clear();
    ForgetPacked();
  } else {
    UnpackEntries(buffer + kIndexPageHeaderSize, entries_checked);
  }
  modified_ = 0;
  // The image as read: unscrambled, and only when it is read whole.
  file_image_known_ = !header_only;
  body_from_ = 0;
  body_to_ = 0;
  file_zeros_from_ = kIndexPageBodySize;
  // Internal pages are few and mostly kept: theirs is always looked for.
  if ((note_zero_tail || IsInternal()) && !header_only && page_type_ != ptData) {
    const std::size_t used = IsCompressedLeaf() ? tail_end_ : stored_form_ ? packed_.size()
                                                                           : kIndexPageBodySize;
    if (used < kIndexPageBodySize &&
        std::memcmp(buffer + kIndexPageHeaderSize + used, kZeroIndexPageBody,
                    kIndexPageBodySize - used) == 0) {
      file_zeros_from_ = static_cast<std::uint16_t>(used);
    }
  }
  std::memcpy(file_header_, buffer, kIndexPageHeaderSize);
#if defined(KURA_CHECKS)
  if (header_only) {
    checked_image_.clear();
  } else {
    checked_image_.assign(buffer, buffer + kIndexPageSize);
  }
#endif
  NoteReplaced();
}

void TPage::SaveToBuffer(std::uint8_t* buffer, TPageSpans* spans) {
  if (!free_ && compressed_form_ != TCompressedForm::Current) UpdateCompression();
  buffer[0] = page_type_;
  PutU16(buffer + 1, free_ ? 0 : entry_count_);
  PutU32(buffer + 3, prev_page_);
  PutU32(buffer + 7, next_page_);
  PutU16(buffer + 11, free_ ? 0 : bytes_used_);
  std::size_t written = 0;
  std::size_t kept_prefix = 0;
  try {
    if (!free_) written = PackEntries(buffer + kIndexPageHeaderSize, &kept_prefix);
  } catch (...) {
    std::memset(buffer, 0, kIndexPageSize);
    throw;
  }
  // The rest of the page is zero.
  std::memset(buffer + kIndexPageHeaderSize + written, 0, kIndexPageBodySize - written);
  if (spans != nullptr) {
    *spans = TPageSpans{};
    // A scrambled image changes beyond the bytes changed, and a page whose
    // file bytes are not known has nothing to compare with.
    if (!file_image_known_ || (owner_ != nullptr && owner_->ScramblesImages())) {
      spans->Whole = true;
      spans->Spans[0] = {0, static_cast<std::uint16_t>(kIndexPageSize)};
      spans->Count = 1;
    } else {
      if (std::memcmp(file_header_, buffer, kIndexPageHeaderSize) != 0) {
        spans->Spans[spans->Count++] = {0, static_cast<std::uint16_t>(kIndexPageHeaderSize)};
      }
      std::size_t from = body_from_;
      std::size_t to = body_to_;
      // A compressed leaf's entries after those kept as loaded are
      // stored anew, and may end before or after where they ended.
      if (IsCompressedLeaf() && !free_) {
        const std::size_t changed = std::min(kept_prefix, kIndexPageBodySize);
        from = from < to ? std::min(from, changed) : changed;
        to = kIndexPageBodySize;
      }
      // Past the entries the image holds zeros, which the file may not
      // hold up to where its zeros begin.
      to = std::min(to, written);
      if (written < file_zeros_from_) {
        if (from >= to) from = written;
        to = file_zeros_from_;
      }
      if (from < to) {
        spans->Spans[spans->Count++] = {
            static_cast<std::uint16_t>(kIndexPageHeaderSize + from),
            static_cast<std::uint16_t>(to - from)};
      }
    }
#if defined(KURA_CHECKS)
    // Every byte that differs from the image the file holds lies in a span.
    if (!spans->Whole) {
      KURA_ASSERT(checked_image_.size() == kIndexPageSize);
      std::size_t at = 0;
      for (std::uint8_t i = 0; i <= spans->Count; ++i) {
        const std::size_t end = i < spans->Count ? spans->Spans[i].From : kIndexPageSize;
        KURA_ASSERT(end >= at);
        KURA_ASSERT(std::memcmp(buffer + at, checked_image_.data() + at, end - at) == 0);
        if (i < spans->Count) at = end + spans->Spans[i].Length;
      }
    }
#endif
    // The file will hold this image (a write that fails forgets it).
    file_image_known_ = true;
    body_from_ = 0;
    body_to_ = 0;
    file_zeros_from_ = static_cast<std::uint16_t>(written);
    std::memcpy(file_header_, buffer, kIndexPageHeaderSize);
#if defined(KURA_CHECKS)
    checked_image_.assign(buffer, buffer + kIndexPageSize);
#endif
  } else {
    file_image_known_ = false;
  }
  if (owner_ != nullptr) owner_->ScrambleImage(buffer, kIndexPageSize);
  // The stored bytes of the entries are now those just written.
  clean_entries_ = 0;
  modified_ = 0;
}

std::size_t TPage::PackEntries(std::uint8_t* body, std::size_t* kept_prefix) const {
  if (kept_prefix != nullptr) *kept_prefix = 0;
  const std::uint16_t k = key_size_;
  if (page_type_ == ptData) {
    if (data_body_.empty()) return 0;
    std::memcpy(body, data_body_.data(), kIndexPageBodySize);
    return kIndexPageBodySize;
  }
  if (IsCompressedLeaf()) {
    if (bytes_used_ > kIndexPageBodySize || compression_ > kcFull) RaiseCorrupt();
    const std::uint32_t decoded = DecodedCount();
    std::size_t off = 0;
    std::uint32_t first = 1;
    // Entries unchanged since the page was read keep their stored bytes.
    const std::uint32_t clean = std::min(clean_entries_, decoded);
    if (clean > 0) {
      off = GetU32(EntryAt(clean) + k + 4);
      if (off > kIndexPageBodySize) RaiseCorrupt();
      std::memcpy(body, packed_.data(), off);
      first = clean + 1;
      if (kept_prefix != nullptr) *kept_prefix = off;
    }
    for (std::uint32_t i = first; i <= decoded; ++i) {
      const std::uint8_t* e = EntryAt(i);
      const std::uint8_t p = compression_ == kcTrailingByte ? 0 : e[k + 8];
      const std::uint8_t s = compression_ == kcDuplicateByte ? 0 : e[k + 9];
      const std::uint16_t tail = compression_ == kcDuplicateByte ? 0 : KeptTail(compression_, Unique(), k, p);
      const std::size_t size =
          CompressedHeaderSize(compression_) + std::size_t{k} - s - p + 4;
      if (off + size > kIndexPageBodySize) RaiseCorrupt();
      PutCompressedLeafEntry(compression_, p, s, tail, k, e, e + k, body + off);
      off += size;
    }
    if (HasPackedTail()) {
      // Written back as read (with any entry spliced in): entries no walk
      // has reached stay unchecked, and a damaged one stays as it was.
      if (tail_offset_ > tail_end_ || tail_end_ > packed_.size()) RaiseCorrupt();
      const std::size_t bytes = tail_end_ - tail_offset_;
      if (off + bytes > kIndexPageBodySize) RaiseCorrupt();
      std::memcpy(body + off, packed_.data() + tail_offset_, bytes);
      off += bytes;
    }
    return off;
  }
  const std::size_t stored = StoredEntrySize();
  if (stored * entry_count_ > kIndexPageBodySize) RaiseCorrupt();
  if (stored_form_) {
    if (stored * entry_count_ > packed_.size()) RaiseCorrupt();
    if (entry_count_ > 0) std::memcpy(body, packed_.data(), stored * entry_count_);
    return stored * entry_count_;
  }
  for (std::uint32_t i = 1; i <= entry_count_; ++i) {
    const std::uint8_t* e = EntryAt(i);
    std::memcpy(body, e, stored);
    body += stored;
  }
  return stored * entry_count_;
}

void TPage::UnpackEntries(const std::uint8_t* body, bool entries_checked) {
  ForgetPacked();
  if (page_type_ > ptData) RaiseCorrupt();
  if (page_type_ == ptData) {
    entries_.clear();
    data_body_.assign(kIndexPageSize, 0);
    std::memcpy(data_body_.data(), body, kIndexPageBodySize);
    return;
  }
  const std::uint32_t count = entry_count_;
  entry_count_ = 0;
  if (IsCompressedLeaf()) {
    entries_.clear();
    if (compression_ > kcFull || bytes_used_ > kIndexPageBodySize) RaiseCorrupt();
    // The entries take the stored bytes used, each at least its header and
    // record number and at most those and the whole key.
    const std::size_t least = CompressedHeaderSize(compression_) + 4;
    const std::size_t used = count == 0 ? 0 : bytes_used_;
    if (count * least > used || used > count * (least + key_size_)) RaiseCorrupt();
    // Room for all of them is kept, so that decoding more never moves the
    // decoded ones.
    ReserveEntries(entries_, count * EntrySize());
    ReserveEntries(packed_, kIndexPageSize);
    packed_.assign(body, body + used);
    entry_count_ = static_cast<std::uint16_t>(count);
    tail_from_ = count > 0 ? 1 : 0;
    tail_offset_ = 0;
    tail_end_ = used;
    clean_entries_ = count;
    bytes_used_ = static_cast<std::uint16_t>(used);
    compressed_form_ = TCompressedForm::Current;
    if (!entries_checked) CheckPackedEntries();
    return;
  }
  const std::size_t stored = StoredEntrySize();
  if (stored * count > kIndexPageBodySize) RaiseCorrupt();
  // Kept as stored: most pages read are only searched, and the others are
  // mostly given or changed one entry, which the stored form takes as well.
  EnterStoredForm();
  packed_.assign(body, body + stored * count);
  entry_count_ = static_cast<std::uint16_t>(count);
  bytes_used_ = 0;
  compressed_form_ = TCompressedForm::Current;
}

void TPage::LeaveStoredForm() {
  if (!stored_form_) return;
  const std::size_t stored = StoredEntrySize();
  const std::size_t size = EntrySize();
  const std::uint32_t count = entry_count_;
  if (stored * count > packed_.size()) RaiseCorrupt();
  // Zeroed in one pass, then each entry's stored bytes copied over its start:
  // one call per entry instead of two.
  ReserveEntries(entries_, count * size);
  entries_.resize(count * size);
  if (!entries_.empty()) std::memset(entries_.data(), 0, entries_.size());
  std::uint8_t* e = entries_.data();
  const std::uint8_t* in = packed_.data();
  for (std::uint32_t i = 1; i <= count; ++i, e += size, in += stored) {
    std::memcpy(e, in, stored);
  }
  packed_.clear();
  stored_form_ = false;
}

// Inlined: the walks over a leaf call it for every entry, and inlined each
// of them checks its page's compression once instead of per entry.
[[gnu::always_inline]] inline bool TPage::ReadStoredEntry(const std::uint8_t* body,
                                                          std::size_t off, std::uint32_t pos,
                                                          TStoredEntry& entry) const {
  const std::uint16_t k = key_size_;
  const std::size_t header = CompressedHeaderSize(compression_);
  if (off + header > tail_end_) return false;
  std::uint32_t p = 0;
  std::uint32_t s = 0;
  if (compression_ == kcDuplicateByte) {
    p = body[off];
  } else if (compression_ == kcTrailingByte) {
    s = body[off];
  } else {
    p = body[off];
    s = body[off + 1];
  }
  if (pos == 1) p = 0;  // the first entry shares nothing
  if (p > k) return false;
  const std::uint16_t tail = compression_ == kcDuplicateByte ? 0 : KeptTail(compression_, Unique(), k, p);
  if (compression_ == kcFull && tail == 0 && !Unique() && s != 0) return false;
  if (std::size_t{p} + s + tail > k) return false;
  const std::size_t size = header + std::size_t{k} - s - p + 4;
  // Within the stored bytes, and the last entry ends where they end.
  const std::size_t end = off + size;
  if (end > tail_end_ || (pos == entry_count_ && end != tail_end_)) return false;
  entry = TStoredEntry{p, s, tail, size};
  return true;
}

// Every entry of a page read is walked once, as far as its lengths: a
// damaged length would otherwise make a search that stops before it read
// the entries after it wrongly and miss a key without an error. The walk
// is a chain of dependent reads, as long as a search, so the index file
// skips it for a page it has read since the file last changed elsewhere.
void TPage::CheckPackedEntries() const {
  const std::uint8_t* body = packed_.data();
  const std::size_t end = tail_end_;
  const std::uint32_t count = entry_count_;
  std::size_t off = 0;
  if (compression_ == kcDuplicateByte) {
    const std::size_t k = key_size_;
    for (std::uint32_t pos = 1; pos <= count; ++pos) {
      if (off >= end) RaiseCorrupt();
      const std::size_t p = pos == 1 ? 0 : body[off];
      if (p > k) RaiseCorrupt();
      off += k - p + 5;
    }
  } else {
    TStoredEntry stored{};
    for (std::uint32_t pos = 1; pos <= count; ++pos) {
      if (!ReadStoredEntry(body, off, pos, stored)) RaiseCorrupt();
      off += stored.Size;
    }
  }
  if (off != end) RaiseCorrupt();
}

void TPage::ForgetPacked() {
  ForgetSpot();
  stored_form_ = false;
  tail_from_ = 0;
  tail_offset_ = 0;
  tail_end_ = 0;
  clean_entries_ = 0;
}

void TPage::EnsureDecoded(std::uint32_t pos) const {
  if (!HasPackedTail() || tail_from_ > pos) return;
  const std::uint32_t last = std::min<std::uint32_t>(pos, entry_count_);
  const std::uint16_t k = key_size_;
  const std::size_t size = EntrySize();
  const std::size_t header = CompressedHeaderSize(compression_);
  // Zeroed first: the dropped zeros are then already there.
  entries_.resize(std::size_t{last} * size);
  std::uint8_t* e = entries_.data() + std::size_t{tail_from_ - 1} * size;
  TStoredEntry stored{};
  for (std::uint32_t i = tail_from_; i <= last; ++i, e += size) {
    if (!ReadStoredEntry(packed_.data(), tail_offset_, i, stored)) {
      // The entries decoded so far stay; the rest is damaged.
      entries_.resize(std::size_t{i - 1} * size);
      tail_from_ = i;
      RaiseCorrupt();
    }
    const std::uint8_t* in = packed_.data() + tail_offset_ + header;
    const std::uint8_t* prev = i > 1 ? e - size : e;
    const std::size_t p = stored.Prefix;
    const std::size_t head_end = std::size_t{k} - stored.Tail - stored.Suffix;
    // Entries are a few bytes each: plain byte copies beat the block copies
    // a compiler makes of memcpy with unknown sizes.
    for (std::size_t j = 0; j < p; ++j) e[j] = prev[j];
    for (std::size_t j = p; j < head_end; ++j) e[j] = *in++;
    for (std::size_t j = k - stored.Tail; j < k; ++j) e[j] = *in++;
    for (std::size_t j = 0; j < 4; ++j) e[k + j] = in[j];
    tail_offset_ += stored.Size;
    // Leaves keep no counts: the field holds where the entry's stored form
    // ends, for copying unchanged entries when the page is written.
    PutU32(e + k + 4, static_cast<std::uint32_t>(tail_offset_));
    e[k + 8] = static_cast<std::uint8_t>(p);
    e[k + 9] = static_cast<std::uint8_t>(stored.Suffix);
  }
  tail_from_ = last < entry_count_ ? last + 1 : 0;
}

std::uint32_t TPage::ScanPacked(const std::uint8_t* key, bool reversed, std::size_t match,
                                bool& equal) const {
  const std::size_t k = key_size_;
  const std::uint8_t* body = packed_.data();
  const std::size_t header = CompressedHeaderSize(compression_);
  std::size_t off = tail_offset_;
  std::uint32_t found = tail_from_ - 1;
  std::size_t next_match = 0;
  ForgetSpot();
  if (compression_ == kcDuplicateByte) {
    // The common case on its own, with nothing dropped at the end: each
    // entry is its prefix length, its key bytes after the prefix and its
    // number, and the walk goes from one length to the next.
    const std::size_t end = tail_end_;
    const std::uint32_t count = entry_count_;
    std::uint32_t pos = tail_from_;
    for (; pos <= count; ++pos) {
      if (off >= end) RaiseCorrupt();
      const std::size_t p = pos == 1 ? 0 : body[off];
      const std::size_t next = off + k - p + 5;
      if ((p > k) | (next > end)) RaiseCorrupt();
      // As below: an entry sharing more with the one before than that one
      // shares with the key is below the key too.
      if (p > match) {
        off = next;
        continue;
      }
      // The last entry ends where the stored bytes end.
      if (pos == count && next != end) RaiseCorrupt();
      const std::uint8_t* in = body + off + 1;
      std::size_t j = p;
      while (j < k && in[j - p] == key[j]) ++j;
      int c = 0;
      if (j < k) c = in[j - p] < key[j] ? -1 : 1;
      if (reversed) c = -c;
      if (c > 0) {
        next_match = j;
        break;
      }
      if (c == 0) {
        equal = true;
        return pos;
      }
      match = j;
      off = next;
    }
    // Entries walked past are below the key: the last of them is the spot.
    found = pos - 1;
    if (pos > count && off != end) RaiseCorrupt();
    KeepSpot(key, found, off, match, next_match);
    return found;
  }
  TStoredEntry stored{};
  for (std::uint32_t pos = tail_from_; pos <= entry_count_; ++pos) {
    if (!ReadStoredEntry(body, off, pos, stored)) RaiseCorrupt();
    const std::size_t p = stored.Prefix;
    // The entry shares more with the one before than that one shares with
    // the key: it is below the key just as that one is (and shares with the
    // key what that one shares).
    if (p > match) {
      found = pos;
      off += stored.Size;
      continue;
    }
    // Its first p bytes are the key's: compare the rest, in stored form
    // (the kept bytes, the dropped zeros, then the kept tail).
    const std::uint8_t* in = body + off + header;
    const std::size_t head_end = k - stored.Tail - stored.Suffix;
    const std::size_t zeros_end = k - stored.Tail;
    // Each part on its own: no choice of part per byte.
    std::size_t j = p;
    while (j < head_end && in[j - p] == key[j]) ++j;
    if (j == head_end) {
      while (j < zeros_end && key[j] == 0) ++j;
      if (j == zeros_end) {
        const std::uint8_t* kept_tail = in + (head_end - p);
        while (j < k && kept_tail[j - zeros_end] == key[j]) ++j;
      }
    }
    int c = 0;
    if (j < k) {
      const std::uint8_t b = j < head_end ? in[j - p] : j < zeros_end ? 0 : in[j - p - stored.Suffix];
      c = b < key[j] ? -1 : 1;
    }
    if (reversed) c = -c;
    if (c > 0) {
      next_match = j;
      break;
    }
    found = pos;
    if (c == 0) {
      equal = true;
      return found;
    }
    match = j;
    off += stored.Size;
  }
  KeepSpot(key, found, off, match, next_match);
  return found;
}

void TPage::KeepSpot(const std::uint8_t* key, std::uint32_t after, std::size_t offset,
                     std::size_t match, std::size_t next_match) const {
  spot_.Valid = true;
  spot_.After = after;
  spot_.Offset = offset;
  spot_.Match = after == 0 ? 0 : match;
  spot_.NextMatch = next_match;
  spot_.Key.assign(key, key + key_size_);
}

bool TPage::InsertPacked(const std::uint8_t* key, std::uint32_t pos) {
  // Full compression drops bytes by what the prefix leaves: the page is
  // decoded for it instead.
  if (!HasPackedTail() || !spot_.Valid || spot_.After != pos || pos + 1 < tail_from_ ||
      (compression_ != kcDuplicateByte && compression_ != kcTrailingByte) ||
      spot_.Key.size() != key_size_ ||
      std::memcmp(spot_.Key.data(), key, key_size_) != 0) {
    return false;
  }
  const std::size_t k = key_size_;
  const std::size_t at = spot_.Offset;
  if (at < tail_offset_ || at > tail_end_ || tail_end_ > packed_.size()) RaiseCorrupt();
  // The new entry's stored form, as writing the decoded page would give it.
  std::uint8_t entry[2 + kMaxStoredKeyLength + 4];
  std::size_t size = 0;
  if (compression_ == kcDuplicateByte) {
    const std::size_t p = pos == 0 ? 0 : spot_.Match;
    if (p > k) RaiseCorrupt();
    entry[size++] = static_cast<std::uint8_t>(p);
    std::memcpy(entry + size, key + p, k - p);
    size += k - p;
  } else {
    const std::size_t tail = KeptTail(compression_, Unique(), key_size_, 0);
    const std::size_t span = k - tail;
    const std::size_t zeros =
        span > 0 ? static_cast<std::size_t>(
                       CountTrailingZeros(key + span - 1, static_cast<int>(span)))
                 : 0;
    entry[size++] = static_cast<std::uint8_t>(zeros);
    std::memcpy(entry + size, key, span - zeros);
    size += span - zeros;
    std::memcpy(entry + size, key + span, tail);
    size += tail;
  }
  std::memset(entry + size, 0, 4);
  size += 4;
  // With duplicate bytes the entry after it now follows the new key, with
  // which it shares at least what it shared with the entry before.
  const bool refits_next = compression_ == kcDuplicateByte && pos < entry_count_;
  std::size_t dropped = 0;
  std::size_t shared = 0;
  if (refits_next) {
    if (at >= tail_end_) RaiseCorrupt();
    const std::size_t before = pos == 0 ? 0 : packed_[at];
    shared = spot_.NextMatch;
    if (shared < before || shared >= k) RaiseCorrupt();
    dropped = shared - before;
  }
  // Stored entries stay within a page: the key that overfills it is
  // inserted into the decoded page, which then splits.
  if (tail_end_ + size - dropped > kIndexPageBodySize) return false;
  // The stored bytes after it move once: past the new entry and, when the
  // next entry gets its new prefix length, past that length, dropping the
  // key bytes it now shares.
  packed_.resize(tail_end_);
  const std::size_t old_end = tail_end_;
  const std::size_t new_end = old_end + size - dropped;
  const std::size_t from = refits_next ? at + 1 + dropped : at;
  const std::size_t to = refits_next ? at + size + 1 : at + size;
  if (new_end > old_end) packed_.resize(new_end);
  std::memmove(packed_.data() + to, packed_.data() + from, old_end - from);
  if (new_end < old_end) packed_.resize(new_end);
  std::memcpy(packed_.data() + at, entry, size);
  if (refits_next) packed_[at + size] = static_cast<std::uint8_t>(shared);
  tail_end_ = new_end;
  ++entry_count_;
  // Room for every entry decoded, as on load.
  ReserveEntries(entries_, std::size_t{entry_count_} * EntrySize());
  NoteChangedFrom(pos + 1);
  NoteEntryChange(pos + 1);
  SetEntriesModified(kIndexPageBodySize, kIndexPageBodySize);
  ForgetSpot();
  spot_.NumberPos = pos + 1;
  spot_.NumberOffset = at + size - 4;
  return true;
}

void TPage::CompressEntry(std::uint32_t pos) {
  const std::uint16_t k = key_size_;
  std::uint8_t* e = EntryAt(pos);
  std::uint32_t p = 0;
  if (compression_ != kcTrailingByte && pos > 1) {
    p = static_cast<std::uint32_t>(CommonPrefixLength(EntryAt(pos - 1), e, k));
  }
  std::uint32_t s = 0;
  if (compression_ != kcDuplicateByte) {
    const std::uint16_t tail = KeptTail(compression_, Unique(), k, p);
    if (!(compression_ == kcFull && tail == 0 && !Unique())) {
      const std::size_t span = std::size_t{k} - p - tail;
      if (span > 0) {
        s = static_cast<std::uint32_t>(
            CountTrailingZeros(e + k - tail - 1, static_cast<int>(span)));
      }
    }
  }
  e[k + 8] = static_cast<std::uint8_t>(p);
  e[k + 9] = static_cast<std::uint8_t>(s);
}

void TPage::SumBytesUsed() {
  const std::size_t k = key_size_;
  const std::size_t header = CompressedHeaderSize(compression_);
  std::size_t total = HasPackedTail() ? tail_end_ - tail_offset_ : 0;
  for (std::uint32_t i = 1, decoded = DecodedCount(); i <= decoded; ++i) {
    const std::uint8_t* e = EntryAt(i);
    total += header + k - e[k + 8] - e[k + 9] + 4;
  }
  // Kept below 65536 so that an overfull page still reads as overfull.
  bytes_used_ = static_cast<std::uint16_t>(std::min<std::size_t>(total, 0xFFFF));
}

void TPage::UpdateCompression() {
  const TCompressedForm form = compressed_form_;
  compressed_form_ = TCompressedForm::Current;
  if (!IsCompressedLeaf() || compression_ > kcFull) {
    bytes_used_ = 0;
    return;
  }
  if (form == TCompressedForm::OneEntryChanged) {
    // Only the changed entry and the one after it (whose previous key
    // changed) can differ from a full recomputation. A packed entry after
    // them follows an unchanged key.
    const std::uint32_t decoded = DecodedCount();
    for (std::uint32_t i = changed_at_; i <= changed_at_ + 1 && i <= decoded; ++i) {
      if (i >= 1) CompressEntry(i);
    }
  } else {
    DecodeAll();
    for (std::uint32_t i = 1; i <= entry_count_; ++i) CompressEntry(i);
  }
  SumBytesUsed();
}

void TPage::NoteEntryChange(std::uint32_t pos) {
  compressed_form_ = compressed_form_ == TCompressedForm::Current
                         ? TCompressedForm::OneEntryChanged
                         : TCompressedForm::Stale;
  changed_at_ = pos;
}


void TPage::CheckPosition(std::uint32_t pos) const {
  if (pos < 1 || pos > entry_count_) RaiseCorrupt();
  EnsureDecoded(pos);
  if (pos * EntryStride() > EntryBytes()) RaiseCorrupt();
}

// Searches work on the entries of tree pages only (a data page keeps its
// stored count but no entries).
void TPage::CheckNotEmpty() const {
  if (entry_count_ == 0 || DecodedCount() * EntryStride() > EntryBytes()) RaiseCorrupt();
  if (!HasPackedTail() && entry_count_ * EntryStride() > EntryBytes()) RaiseCorrupt();
}

std::uint32_t TPage::GetNumber(std::uint32_t pos) const {
  CheckPosition(pos);
  return GetU32(EntryAt(pos) + key_size_);
}

void TPage::SetNumber(std::uint32_t pos, std::uint32_t number) {
  if (owner_ != nullptr) NotePagePartChange(*this, TPagePart::NumberOfInserted, pos);
  if (spot_.NumberPos != 0 && spot_.NumberPos == pos && HasPackedTail() && pos >= tail_from_ &&
      spot_.NumberOffset + 4 <= tail_end_) {
    // The entry just inserted in stored form.
    PutU32(packed_.data() + spot_.NumberOffset, number);
    SetModified();
    return;
  }
  CheckPosition(pos);
  NoteChangedFrom(pos);
  PutU32(EntryAt(pos) + key_size_, number);
  const std::size_t at = std::size_t{pos - 1} * StoredEntrySize() + key_size_;
  SetEntriesModified(at, at + 4);
}

std::uint32_t TPage::GetCount(std::uint32_t pos) const {
  if (IsLeaf()) return 1;
  CheckPosition(pos);
  // Counts that are not kept read as zero, as in the in-memory form.
  if (stored_form_ && !KeepsCounts()) return 0;
  return GetU32(EntryAt(pos) + key_size_ + 4);
}

void TPage::SetCount(std::uint32_t pos, std::uint32_t count) {
  if (IsLeaf() || !KeepsCounts() || entry_count_ == 0) return;
  CheckPosition(pos);
  // Every insertion and removal changes one count on each page of its path:
  // only the old count is kept for them.
  if (owner_ != nullptr) NotePagePartChange(*this, TPagePart::Count, pos);
  PutU32(EntryAt(pos) + key_size_ + 4, count);
  SetCountModified(pos);
}

const std::uint8_t* TPage::GetKey(std::uint32_t pos) const {
  CheckPosition(pos);
  return EntryAt(pos);
}

void TPage::SetKey(std::uint32_t pos, const std::uint8_t* key) {
  CheckPosition(pos);
  BeginChange();
  ForgetSpot();
  // The entry after it is decoded, so that no packed entry follows a
  // changed key.
  EnsureDecoded(pos + 1);
  NoteChangedFrom(pos);
  std::memmove(EntryAt(pos), key, key_size_);
  compressed_form_ = TCompressedForm::Stale;
  SetModified();
}

// Nothing is dropped from the entries of a page held in stored form.
std::uint8_t TPage::GetPrefixLength(std::uint32_t pos) const {
  CheckPosition(pos);
  return stored_form_ ? 0 : EntryAt(pos)[key_size_ + 8];
}

std::uint8_t TPage::GetSuffixLength(std::uint32_t pos) const {
  CheckPosition(pos);
  return stored_form_ ? 0 : EntryAt(pos)[key_size_ + 9];
}

std::uint8_t* TPage::GetDataBody() {
  BeginChange();
  if (data_body_.size() != kIndexPageSize) data_body_.assign(kIndexPageSize, 0);
  return data_body_.data();
}

std::uint32_t TPage::GetKeyTotal() const { return KeysBefore(entry_count_ + 1u); }

std::uint32_t TPage::KeysBefore(std::uint32_t pos) const {
  const std::uint32_t last = std::min<std::uint32_t>(pos == 0 ? 0 : pos - 1, entry_count_);
  if (!IsInternal()) return last;
  if (stored_form_ && !KeepsCounts()) return 0;
  if (last == 0) return 0;
  // Every search sums the counts of the entries it passes on each internal
  // page: a step of the entry size from one count to the next, worked out
  // once instead of per entry.
  const std::size_t stride = EntryStride();
  const std::size_t count_at = std::size_t{key_size_} + 4;
  const std::uint8_t* entry = EntryAt(1);
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < last; ++i, entry += stride) total += GetU32(entry + count_at);
  return total;
}

void TPage::ResizeEntries(std::uint32_t count) {
  ForgetSpot();
  LeaveStoredForm();
  const std::size_t bytes = count * EntrySize();
  ReserveEntries(entries_, bytes);
  entries_.resize(bytes, 0);
  entry_count_ = static_cast<std::uint16_t>(count);
}

void TPage::AddToCount(std::uint32_t pos, std::uint32_t delta) {
  if (IsLeaf() || !KeepsCounts() || entry_count_ == 0) return;
  CheckPosition(pos);
  if (owner_ != nullptr) NotePagePartChange(*this, TPagePart::Count, pos);
  std::uint8_t* count = EntryAt(pos) + key_size_ + 4;
  PutU32(count, GetU32(count) + delta);
  SetCountModified(pos);
}

bool TPage::AppendToStoredLeaf(const std::uint8_t* key, std::uint32_t number) {
  if (!stored_form_ || !IsLeaf() || IsCompressedLeaf() || entry_count_ == 0 || !LeafHasRoom()) {
    return false;
  }
  const std::size_t stored = StoredEntrySize();
  const std::size_t used = std::size_t{entry_count_} * stored;
  if (used > packed_.size()) RaiseCorrupt();
  const std::uint32_t pos = entry_count_ + 1u;
  // Kept as InsertEntry keeps it: removing the entry again puts the page
  // back.
  if (owner_ != nullptr) NotePagePartChange(*this, TPagePart::InsertedEntry, pos);
  if (packed_.capacity() < used + stored) {
    packed_.reserve(std::max(used + stored, kIndexPageBodySize + stored));
  }
  packed_.resize(used + stored);
  std::uint8_t* at = packed_.data() + used;
  std::memcpy(at, key, key_size_);
  PutU32(at + key_size_, number);
  ++entry_count_;
  NoteChangedFrom(pos);
  compressed_form_ = TCompressedForm::Current;
  bytes_used_ = 0;
  SetModifiedIn(used, used + stored);
  return true;
}

void TPage::TakeBuiltEntries(const std::uint8_t* body, std::uint16_t count, std::size_t bytes) {
  if (entry_count_ != 0 || page_type_ == ptData || bytes > kIndexPageBodySize) RaiseCorrupt();
  BeginChange();
  ForgetSpot();
  entry_count_ = count;
  bytes_used_ = static_cast<std::uint16_t>(bytes);
  // Taken as a page read is: a compressed leaf keeps them as its packed
  // tail, any other page in stored form; either writes them back as given.
  UnpackEntries(body, true);
  if (!IsCompressedLeaf() && std::size_t{count} * StoredEntrySize() != bytes) RaiseCorrupt();
  SetModified();
}

std::size_t TPage::StoreCompressedLeafEntry(std::uint8_t compression, bool unique,
                                            std::uint16_t k, const std::uint8_t* previous,
                                            const std::uint8_t* key, std::uint32_t number,
                                            std::uint8_t* out) {
  // The prefix and suffix lengths as CompressEntry finds them, the bytes as
  // PackEntries stores them.
  std::uint32_t p = 0;
  if (compression != kcTrailingByte && previous != nullptr) {
    p = static_cast<std::uint32_t>(CommonPrefixLength(previous, key, k));
  }
  std::uint32_t s = 0;
  std::uint16_t tail = 0;
  if (compression != kcDuplicateByte) {
    tail = KeptTail(compression, unique, k, p);
    if (!(compression == kcFull && tail == 0 && !unique)) {
      const std::size_t span = std::size_t{k} - p - tail;
      if (span > 0) s = static_cast<std::uint32_t>(CountTrailingZeros(key + k - tail - 1, static_cast<int>(span)));
    }
  }
  const std::size_t size = CompressedHeaderSize(compression) + std::size_t{k} - s - p + 4;
  if (out == nullptr) return size;
  std::uint8_t stored_number[4];
  PutU32(stored_number, number);
  PutCompressedLeafEntry(compression, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s),
                         tail, k, key, stored_number, out);
  return size;
}

std::uint32_t TPage::InsertEntry(const std::uint8_t* key, std::uint32_t pos) {
  if (pos > entry_count_ || entry_count_ == 0xFFFF) RaiseCorrupt();
  // The key of every insertion lands in a leaf: removing it again is all a
  // change of the trees needs to keep.
  if (owner_ != nullptr) {
    if (IsLeaf()) {
      NotePagePartChange(*this, TPagePart::InsertedEntry, pos + 1);
    } else {
      BeginChange();
    }
  }
  // A page without compressed entries keeps them as stored from its first
  // one: it is then written, split and searched without widening them.
  if (entry_count_ == 0 && !stored_form_ && !IsCompressedLeaf() && page_type_ != ptData) {
    EnterStoredForm();
  }
  if (stored_form_) {
    // A zero entry with the key, spliced in among the stored ones.
    const std::size_t stored = StoredEntrySize();
    const std::size_t used = std::size_t{entry_count_} * stored;
    if (used > packed_.size()) RaiseCorrupt();
    // A page holding less than its room grows to a whole page's room at once.
    if (packed_.capacity() < used + stored) {
      packed_.reserve(std::max(used + stored, kIndexPageBodySize + stored));
    }
    packed_.resize(used + stored);
    std::uint8_t* at = packed_.data() + std::size_t{pos} * stored;
    std::memmove(at + stored, at, used - std::size_t{pos} * stored);
    std::memset(at, 0, stored);
    std::memcpy(at, key, key_size_);
    ++entry_count_;
    SetModifiedIn(std::size_t{pos} * stored, kIndexPageBodySize);
    return pos + 1;
  }
  if (InsertPacked(key, pos)) return pos + 1;
  ForgetSpot();
  // Decoded past the new entry: the last decoded key stays as it was.
  EnsureDecoded(pos + 1);
  const std::uint32_t decoded = DecodedCount();
  const std::size_t size = EntrySize();
  const std::size_t bytes = (decoded + 1u) * size;
  ReserveEntries(entries_, bytes);
  entries_.resize(bytes);
  std::uint8_t* at = entries_.data() + pos * size;
  std::memmove(at + size, at, (decoded - pos) * size);
  std::memset(at, 0, size);
  std::memcpy(at, key, key_size_);
  ++entry_count_;
  if (HasPackedTail()) ++tail_from_;
  NoteChangedFrom(pos + 1);
  NoteEntryChange(pos + 1);
  SetEntriesModified(std::size_t{pos} * StoredEntrySize(), kIndexPageBodySize);
  return pos + 1;
}

std::uint32_t TPage::RemoveEntry(std::uint32_t pos) {
  CheckPosition(pos);
  BeginChange();
  ForgetSpot();
  if (stored_form_) {
    const std::size_t stored = StoredEntrySize();
    auto begin = packed_.begin() + static_cast<std::ptrdiff_t>((pos - 1) * stored);
    packed_.erase(begin, begin + static_cast<std::ptrdiff_t>(stored));
    --entry_count_;
    SetModifiedIn(std::size_t{pos - 1} * stored, kIndexPageBodySize);
    return std::min<std::uint32_t>(pos, entry_count_);
  }
  EnsureDecoded(pos + 1);
  const std::size_t size = EntrySize();
  auto begin = entries_.begin() + static_cast<std::ptrdiff_t>((pos - 1) * size);
  entries_.erase(begin, begin + static_cast<std::ptrdiff_t>(size));
  --entry_count_;
  if (HasPackedTail()) --tail_from_;
  NoteChangedFrom(pos);
  SetEntriesModified(std::size_t{pos - 1} * StoredEntrySize(), kIndexPageBodySize);
  NoteEntryChange(pos);
  return std::min<std::uint32_t>(pos, entry_count_);
}

void TPage::DropEntries(std::uint32_t first, std::uint32_t count) {
  if (first < 1 || first - 1 + count > entry_count_) RaiseCorrupt();
  BeginChange();
  ForgetSpot();
  if (stored_form_) {
    const std::size_t stored = StoredEntrySize();
    const std::size_t used = std::size_t{entry_count_} * stored;
    if (used > packed_.size()) RaiseCorrupt();
    packed_.resize(used);
    const auto begin = packed_.begin() + static_cast<std::ptrdiff_t>((first - 1) * stored);
    packed_.erase(begin, begin + static_cast<std::ptrdiff_t>(count * stored));
    entry_count_ = static_cast<std::uint16_t>(entry_count_ - count);
    SetModified();
    return;
  }
  DecodeAll();
  NoteChangedFrom(first);
  const std::size_t size = EntrySize();
  auto begin = entries_.begin() + static_cast<std::ptrdiff_t>((first - 1) * size);
  entries_.erase(begin, begin + static_cast<std::ptrdiff_t>(count * size));
  entry_count_ = static_cast<std::uint16_t>(entry_count_ - count);
  compressed_form_ = TCompressedForm::Stale;
  SetModified();
}

void TPage::TakeEntries(const TPage& from, std::uint32_t first, std::uint32_t count,
                        std::uint32_t at) {
  if (from.key_size_ != key_size_ || entry_count_ + count > 0xFFFF) RaiseCorrupt();
  if (first < 1 || first + count - 1 > from.entry_count_) RaiseCorrupt();
  if (at > entry_count_) RaiseCorrupt();
  BeginChange();
  ForgetSpot();
  // Between pages of the same stored entry size the stored bytes move as
  // they are: neither page is widened. An empty page takes that form.
  if (!IsCompressedLeaf() && !from.IsCompressedLeaf() && page_type_ != ptData &&
      StoredEntrySize() == from.StoredEntrySize() && (stored_form_ || entry_count_ == 0)) {
    if (!stored_form_) EnterStoredForm();
    TakeStoredEntries(from, first, count, at);
    return;
  }
  LeaveStoredForm();
  DecodeAll();
  from.DecodeAll();
  NoteChangedFrom(at + 1);
  const std::size_t size = EntrySize();
  // A page given entries (the new half of a split, mostly) takes room for
  // as many as a page can hold at once, instead of growing step by step
  // with the insertions that follow.
  if (!IsCompressedLeaf()) {
    ReserveEntries(entries_, (kIndexPageBodySize / (std::size_t{key_size_} + 4) + 2) * size);
  }
  const auto to = entries_.begin() + static_cast<std::ptrdiff_t>(at * size);
  if (from.stored_form_) {
    // The source page stays in stored form: its entries are widened here.
    const std::size_t stored = from.StoredEntrySize();
    if (std::size_t{first - 1 + count} * stored > from.packed_.size()) RaiseCorrupt();
    const auto added = entries_.insert(to, count * size, std::uint8_t{0});
    std::uint8_t* e = &*added;
    const std::uint8_t* in = from.packed_.data() + std::size_t{first - 1} * stored;
    for (std::uint32_t i = 0; i < count; ++i, e += size, in += stored) {
      std::memcpy(e, in, stored);
    }
  } else {
    const auto src = from.entries_.begin() + static_cast<std::ptrdiff_t>((first - 1) * size);
    entries_.insert(to, src, src + static_cast<std::ptrdiff_t>(count * size));
  }
  entry_count_ = static_cast<std::uint16_t>(entry_count_ + count);
  compressed_form_ = TCompressedForm::Stale;
  SetModified();
}

void TPage::EnterStoredForm() {
  entries_.clear();
  ForgetPacked();
  // Room for a full page and the one entry that overfills it before the
  // split: insertions up to the split never move the buffer.
  const std::size_t room = kIndexPageBodySize + StoredEntrySize();
  if (packed_.capacity() < room) packed_.reserve(room);
  packed_.clear();
  stored_form_ = true;
}

bool TPage::HandOverEntries(TPage& to, std::uint32_t first) {
  if (!stored_form_ || to.entry_count_ != 0 || to.IsCompressedLeaf() || to.page_type_ == ptData ||
      to.key_size_ != key_size_ || to.StoredEntrySize() != StoredEntrySize()) {
    return false;
  }
  const std::size_t stored = StoredEntrySize();
  const std::size_t used = std::size_t{entry_count_} * stored;
  if (first < 1 || first > entry_count_ || used > packed_.size()) RaiseCorrupt();
  const std::size_t kept = std::size_t{first - 1} * stored;
  BeginChange();
  to.BeginChange();
  ForgetSpot();
  to.entries_.clear();
  to.ForgetPacked();
  // The kept entries go into the new page's old room, if it has any.
  std::vector<std::uint8_t> lower = std::move(to.packed_);
  lower.assign(packed_.begin(), packed_.begin() + static_cast<std::ptrdiff_t>(kept));
  std::memmove(packed_.data(), packed_.data() + kept, used - kept);
  packed_.resize(used - kept);
  to.packed_ = std::move(packed_);
  packed_ = std::move(lower);
  to.stored_form_ = true;
  to.entry_count_ = static_cast<std::uint16_t>(entry_count_ - (first - 1));
  entry_count_ = static_cast<std::uint16_t>(first - 1);
  SetModified();
  to.SetModified();
  return true;
}

void TPage::TakeStoredEntries(const TPage& from, std::uint32_t first, std::uint32_t count,
                              std::uint32_t at) {
  const std::size_t stored = StoredEntrySize();
  const std::size_t used = std::size_t{entry_count_} * stored;
  if (used > packed_.size()) RaiseCorrupt();
  packed_.resize(used);
  const auto to = packed_.begin() + static_cast<std::ptrdiff_t>(std::size_t{at} * stored);
  if (from.stored_form_) {
    if (std::size_t{first - 1 + count} * stored > from.packed_.size()) RaiseCorrupt();
    const auto src = from.packed_.begin() + static_cast<std::ptrdiff_t>((first - 1) * stored);
    packed_.insert(to, src, src + static_cast<std::ptrdiff_t>(count * stored));
  } else {
    // Each entry in memory starts with its stored bytes.
    const std::size_t size = from.EntrySize();
    if (std::size_t{first - 1 + count} * size > from.entries_.size()) RaiseCorrupt();
    const auto added = packed_.insert(to, count * stored, std::uint8_t{0});
    std::uint8_t* out = &*added;
    const std::uint8_t* in = from.entries_.data() + std::size_t{first - 1} * size;
    for (std::uint32_t i = 0; i < count; ++i, out += stored, in += size) {
      std::memcpy(out, in, stored);
    }
  }
  entry_count_ = static_cast<std::uint16_t>(entry_count_ + count);
  SetModified();
}

void TPage::Assign(const TPage& page) {
  ForgetSpot();
  // The copy need not be what the file holds at the page.
  file_image_known_ = false;
  page_number_ = page.page_number_;
  page_type_ = page.page_type_;
  prev_page_ = page.prev_page_;
  next_page_ = page.next_page_;
  entry_count_ = page.entry_count_;
  bytes_used_ = page.bytes_used_;
  key_size_ = page.key_size_;
  index_slot_ = page.index_slot_;
  descending_ = page.descending_;
  unique_ = page.unique_;
  no_counts_ = page.no_counts_;
  compression_ = page.compression_;
  free_ = page.free_;
  entries_ = page.entries_;
  data_body_ = page.data_body_;
  // Copied into the room this page already has: a page's buffers keep a
  // whole page of room, as its readers have always had.
  ReserveEntries(packed_, page.packed_.empty() ? 0 : kIndexPageSize);
  packed_.assign(page.packed_.begin(), page.packed_.end());
  if (page.HasPackedTail()) entries_.reserve(std::size_t{entry_count_} * EntrySize());
  stored_form_ = page.stored_form_;
  tail_from_ = page.tail_from_;
  tail_offset_ = page.tail_offset_;
  tail_end_ = page.tail_end_;
  clean_entries_ = page.clean_entries_;
  compressed_form_ = page.compressed_form_;
  changed_at_ = page.changed_at_;
  modified_ = page.modified_;
  NoteReplaced();
}

void TPage::Clear() {
  entries_.clear();
  ForgetPacked();
  compressed_form_ = TCompressedForm::Current;
  data_body_.clear();
  entry_count_ = 0;
  bytes_used_ = 0;
  prev_page_ = 0;
  next_page_ = 0;
  page_type_ = 0;
  free_ = 0;
  modified_ = 0;
  file_image_known_ = false;
  NoteReplaced();
}

void TPage::ResetAsNew(TIndexFile* owner) {
  // As a new object, but the entry buffers keep their room.
  Clear();
  owner_ = owner;
  page_number_ = 0;
  key_size_ = 0;
  index_slot_ = 0;
  descending_ = 0;
  unique_ = 0;
  no_counts_ = 0;
  compression_ = 0;
  changed_at_ = 0;
  before_mark_ = 0;
  part_kept_ = TPagePart::Whole;
  part_kept_at_ = 0;
  dropped_ = false;
}

std::uint16_t TPage::GetMaxKeys() const {
  const std::size_t k = key_size_;
  if (IsInternal()) return static_cast<std::uint16_t>(kIndexPageBodySize / (k + (KeepsCounts() ? 8 : 4)));
  if (IsLeaf()) {
    if (compression_ != kcNone) return 0xFFFF;  // limited by bytes instead
    return static_cast<std::uint16_t>(kIndexPageBodySize / (k + 4));
  }
  return 0;
}

bool TPage::IsOverfull() const {
  if (IsCompressedLeaf()) return bytes_used_ > kIndexPageBodySize;
  return entry_count_ > GetMaxKeys();
}

// Searches.

std::uint32_t TPage::LastNotAbove(TIndexCursor& cursor, const std::uint8_t* key,
                                  bool& equal) const {
  equal = false;
  const TIndexCursor::TKeyOrder order = cursor.KeyOrder();
  const bool bytes = order != TIndexCursor::TKeyOrder::Custom;
  const bool reversed = order == TIndexCursor::TKeyOrder::ReversedBytes;
  // Keys in another order than their bytes need every key rebuilt.
  if (HasPackedTail() && !bytes) DecodeAll();
  std::uint32_t low = 1;
  std::uint32_t high = DecodedCount();
  std::uint32_t found = 0;
  const auto compare = [&](std::uint32_t pos) {
    const std::uint8_t* entry = EntryAt(pos);
    return bytes ? CompareIndexKeyBytes(entry, key, key_size_, reversed)
                 : cursor.CompareKeys(entry, key, key_size_);
  };
  // Keys that arrive in ascending order (record numbers, entry numbers,
  // record IDs under one key) go past the last entry time after time: when
  // the last search of the page ended there, the last entry is asked first.
  if (!HasPackedTail() && high > 0 && searched_to_end_) {
    const int c = compare(high);
    if (c <= 0) {
      equal = c == 0;
      return high;
    }
    --high;
  }
  while (low <= high) {
    const std::uint32_t middle = (low + high) / 2;
    const int c = compare(middle);
    if (c <= 0) {
      found = middle;
      if (c == 0) {
        equal = true;
        break;
      }
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  searched_to_end_ = !HasPackedTail() && found == DecodedCount();
  if (!HasPackedTail() || equal || found < DecodedCount()) return found;
  // Every decoded entry is below the key: on among the packed ones.
  std::size_t match = 0;
  if (found > 0) {
    const std::uint8_t* last = EntryAt(found);
    while (match < key_size_ && last[match] == key[match]) ++match;
  }
  return ScanPacked(key, reversed, match, equal);
}

bool TPage::SortsAfterLast(TIndexCursor& cursor, const std::uint8_t* key) const {
  if (entry_count_ == 0 || HasPackedTail()) return false;
  CheckNotEmpty();
  const std::uint8_t* last = EntryAt(entry_count_);
  const TIndexCursor::TKeyOrder order = cursor.KeyOrder();
  const int c = order == TIndexCursor::TKeyOrder::Custom
                    ? cursor.CompareKeys(last, key, key_size_)
                    : CompareIndexKeyBytes(last, key, key_size_,
                                           order == TIndexCursor::TKeyOrder::ReversedBytes);
  return c < 0;
}

std::uint32_t TPage::FindInsertPosition(TIndexCursor& cursor, const std::uint8_t* key) const {
  CheckNotEmpty();
  bool equal = false;
  return LastNotAbove(cursor, key, equal);
}

std::uint32_t TPage::FindKeyPosition(TIndexCursor& cursor, const std::uint8_t* key) const {
  return std::max<std::uint32_t>(FindInsertPosition(cursor, key), 1);
}

bool TPage::FindExactKey(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t& pos) const {
  CheckNotEmpty();
  bool equal = false;
  pos = std::max<std::uint32_t>(LastNotAbove(cursor, key, equal), 1);
  return equal && IsLeaf();
}

bool TPage::FindKeyCounting(TIndexCursor& cursor, const std::uint8_t* key, bool nearest,
                            std::uint32_t& pos, std::uint32_t& running) const {
  CheckNotEmpty();
  bool equal = false;
  const std::uint32_t last = LastNotAbove(cursor, key, equal);
  if (equal) {
    pos = last;
  } else if (IsLeaf() && nearest) {
    pos = std::min<std::uint32_t>(last + 1, entry_count_);
  } else {
    pos = std::max<std::uint32_t>(last, 1);
  }
  running += KeysBefore(pos);
  return equal;
}

bool TPage::FindNearestCounting(TIndexCursor& cursor, const std::uint8_t* key,
                                std::uint32_t& pos, std::uint32_t& running) const {
  if (entry_count_ == 0) {
    pos = 1;
    return false;
  }
  CheckNotEmpty();
  bool equal = false;
  const std::uint32_t last = LastNotAbove(cursor, key, equal);
  if (equal) {
    pos = last;
  } else if (IsLeaf()) {
    pos = std::min<std::uint32_t>(last + 1, entry_count_);
  } else {
    pos = std::max<std::uint32_t>(last, 1);
  }
  running += KeysBefore(pos);
  return equal;
}

bool TPage::FindLowerCounting(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t& pos,
                              std::uint32_t& running) const {
  if (entry_count_ == 0) {
    pos = 1;
    return false;
  }
  CheckNotEmpty();
  bool equal = false;
  pos = std::max<std::uint32_t>(LastNotAbove(cursor, key, equal), 1);
  running += KeysBefore(pos);
  return equal;
}

bool TPage::ScanForKey(TIndexCursor& cursor, const std::uint8_t* key,
                       const std::uint8_t* limit_key, bool keep_above, std::uint32_t& pos,
                       std::uint32_t& running) const {
  pos = 1;
  if (entry_count_ == 0) return false;
  DecodeAll();
  CheckNotEmpty();
  // Steps back over the entry just passed, never before entry 1.
  const auto step_back = [&] {
    if (pos > 1) {
      --pos;
      running -= GetCount(pos);
    }
  };
  for (;;) {
    const std::uint8_t* entry = EntryAt(pos);
    if (cursor.CompareKeys(entry, limit_key, key_size_) > 0) {
      step_back();
      return false;
    }
    const int c = cursor.CompareKeys(entry, key, key_size_);
    if (c == 0) return IsLeaf();
    if (c > 0) {
      if (!(IsLeaf() && keep_above)) step_back();
      return false;
    }
    if (pos == entry_count_) return false;
    running += GetCount(pos);
    ++pos;
  }
}

std::uint32_t TPage::FirstPosition(std::uint32_t& running) const {
  running = 1;
  return 1;
}

std::uint32_t TPage::LastPosition(std::uint32_t& running) const {
  running += KeysBefore(entry_count_);
  return entry_count_;
}

std::uint32_t TPage::CountConsecutiveRecords(std::uint32_t max_count, int direction,
                                             std::uint32_t pos) const {
  CheckNotEmpty();
  CheckPosition(pos);
  if (max_count == 0) return 0;
  const bool forwards = direction == 1;
  std::uint32_t counted = 1;
  std::uint32_t at = pos;
  while (counted < max_count) {
    const std::uint32_t next = forwards ? at + 1 : at - 1;
    if (next < 1 || next > entry_count_) break;
    const std::uint32_t expected = forwards ? GetNumber(at) + 1 : GetNumber(at) - 1;
    if (GetNumber(next) != expected) break;
    ++counted;
    at = next;
  }
  return counted;
}

bool TPage::CollectRecordNumbers(TIndexCursor& cursor, const std::uint8_t* key,
                                 std::uint32_t pos, TRecordsBitmap& bitmap) const {
  DecodeAll();
  CheckNotEmpty();
  const auto mark = [&](std::uint32_t i) {
    bitmap.SetBit(static_cast<std::int32_t>(GetNumber(i)));
  };
  if (cursor.CompareKeys(EntryAt(entry_count_), key, key_size_) <= 0) {
    for (std::uint32_t i = std::max<std::uint32_t>(pos, 1); i <= entry_count_; ++i) mark(i);
    return true;
  }
  for (std::uint32_t i = std::max<std::uint32_t>(pos, 1); i <= entry_count_; ++i) {
    if (cursor.CompareKeys(EntryAt(i), key, key_size_) > 0) return false;
    mark(i);
  }
  return true;
}

std::unique_ptr<TPage> TakePage(TItemPool<TPage>& pool, TIndexFile* owner) {
  std::unique_ptr<TPage> page = pool.Take();
  if (page == nullptr) return std::make_unique<TPage>(owner);
  page->ResetAsNew(owner);
  page->ClearUses();
  return page;
}

}  // namespace kura
