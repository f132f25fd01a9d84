#pragma once
// One 4096-byte page of an index file in memory: its entries, their stored
// forms (with the leaf key compressions), the searches the cursor descends
// with, and the B-tree operations that insert and delete keys.
//
// In memory every entry has the same size, key size + 10 bytes: the key, a
// number (child page in internal pages, record number in leaves), a subtree
// count (internal pages) and the prefix and suffix lengths of the compressed
// form (compressed leaves). A page that is not a compressed leaf is stored
// with entries of one size too (the key, the number and, in internal pages
// with counts, the count), and is searched, read and given single entries in
// that stored form; it is brought to the in-memory form only when entries
// move between pages or its type or descriptor changes. Positions are 1-based.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/little_endian.h"
#include "engine/foundation/programming_error.h"
#include "engine/storage/files/cache_core.h"
#include "engine/storage/files/index_header.h"

namespace kura {

class TIndexCursor;
class TIndexFile;
class TRecordsBitmap;

inline constexpr std::size_t kIndexPageSize = 4096;
inline constexpr std::size_t kIndexPageHeaderSize = 13;
inline constexpr std::size_t kIndexPageBodySize = 4083;
// A page must end within the first 4,000,000,000 bytes of the file.
inline constexpr std::uint32_t kMaxIndexPageNumber = 976561;

enum TPageType : std::uint8_t {
  ptRootInternal = 0,
  ptInternal = 1,
  ptLeaf = 2,
  ptRootLeaf = 3,  // the only page of its index
  ptData = 4,
};

class TPage;
// Inside a change of the trees, keeps the before-image of a cached page
// changed for the first time there; nothing for a page outside the caches.
void NotePageChange(TPage& page);
// The parts of a page whose change alone is kept without a copy of the
// page, until the page changes otherwise: the subtree count of an entry (its
// old value kept), an entry inserted into a leaf (its removal puts the
// page's stored bytes back), and the record number of that entry.
enum class TPagePart : std::uint8_t { Whole, Count, InsertedEntry, NumberOfInserted };
// The same for a change of only that part of entry `pos`.
void NotePagePartChange(TPage& page, TPagePart part, std::uint32_t pos);
// Whether a change of the page may be marked: outside a change of the
// trees, of a page outside the caches, or with its before-image kept.
bool PageChangeNoted(const TPage& page);

// The bytes of a saved page image that may differ from what the file holds
// at the page: at most two spans (the header, and a stretch of the body),
// each an offset into the page and a length; none when nothing differs.
struct TPageSpans {
  struct TSpan {
    std::uint16_t From = 0;
    std::uint16_t Length = 0;
  };
  TSpan Spans[2];
  std::uint8_t Count = 0;
  // The whole page: nothing is known of the file's bytes there.
  bool Whole = false;
};

class TPage : public TCacheItem<TPage> {
 public:
  explicit TPage(TIndexFile* owner = nullptr);

  TIndexFile* Owner() const { return owner_; }

  // Identity and the values copied from the slot's descriptor.
  std::uint32_t PageNumber() const { return page_number_; }
  std::uint32_t CacheNumber() const { return page_number_; }
  void SetPageNumber(std::uint32_t number) { page_number_ = number; }
  void AssignDescriptor(std::uint8_t slot, const TIndexDescriptor& descriptor);
  std::uint16_t KeySize() const { return key_size_; }
  std::uint8_t IndexSlot() const { return index_slot_; }
  bool Descending() const { return descending_ != 0; }
  bool Unique() const { return unique_ != 0; }
  std::uint8_t Compression() const { return compression_; }
  // Internal pages of this index keep subtree key counts.
  bool KeepsCounts() const { return index_slot_ != kTextIndexSlot && no_counts_ == 0; }

  // State.
  bool Modified() const { return modified_ != 0; }
  // Every change of the page's content starts with BeginChange: inside a
  // change of the trees the index file keeps the page's image as it was
  // before its first change there, and only of pages changed. Marking the
  // page modified afterwards checks (in test builds) that the change began
  // so, as a change that did not could not be put back. It also counts the
  // change among its slot's edits (see TIndexFile::SlotEdits).
  void BeginChange() {
    if (owner_ != nullptr) NotePageChange(*this);
  }
  void SetModified();
  // As SetModified, for a change of nothing but the body bytes [from, to)
  // of the stored image (body offsets), apart from the header and, in a
  // compressed leaf, from the entries NoteChangedFrom gave up on.
  void SetModifiedIn(std::size_t from, std::size_t to);
  void NoteReplaced();
  bool Free() const { return free_ != 0; }
  void SetFree(bool free);
  std::uint8_t PageType() const { return page_type_; }
  void SetPageType(std::uint8_t type);
  std::uint32_t PrevPage() const { return prev_page_; }
  void SetPrevPage(std::uint32_t number);
  std::uint32_t NextPage() const { return next_page_; }
  void SetNextPage(std::uint32_t number);
  std::uint16_t EntryCount() const { return entry_count_; }
  std::uint16_t BytesUsed() const { return bytes_used_; }
  bool IsLeaf() const { return page_type_ == ptLeaf || page_type_ == ptRootLeaf; }
  bool IsInternal() const { return page_type_ == ptRootInternal || page_type_ == ptInternal; }
  bool IsCompressedLeaf() const { return IsLeaf() && compression_ != kcNone; }

  // Stored form. Both take the whole 4096-byte page image; an encrypted
  // table's image is unscrambled on load and scrambled on save, in place.
  // `entries_checked`: the stored entries were found sound when this very
  // image was read before, and are not walked again.
  // A whole image loaded is taken to be the file's bytes at the page (see
  // ForgetFileImage), and so is each image saved: `spans` then receives the
  // bytes of the image that may differ from that, which alone need writing.
  // `note_zero_tail`: whether to look for zeros after the stored entries of
  // a leaf (those of an internal page are always looked for): a save then
  // writes none of them but what its entries now take, where otherwise it
  // writes them all. The comparison is cheap on an image just copied.
  void LoadFromBuffer(std::uint8_t* buffer, bool header_only, bool entries_checked = false,
                      bool note_zero_tail = false);
  void SaveToBuffer(std::uint8_t* buffer, TPageSpans* spans = nullptr);
  // The image loaded or saved last is not what the file holds at the page
  // (read short, not written after all, or the page put back from a copy):
  // the next save covers the whole page.
  void ForgetFileImage() { file_image_known_ = false; }
  // Between the entries and the 4083-byte body.
  // PackEntries returns the number of body bytes it wrote.
  // `kept_prefix`, when given, receives how many leading body bytes of a
  // compressed leaf were copied as they were loaded (unchanged since).
  std::size_t PackEntries(std::uint8_t* body, std::size_t* kept_prefix = nullptr) const;
  void UnpackEntries(const std::uint8_t* body, bool entries_checked);
  // Recomputes the prefix and suffix lengths and the bytes used of a
  // compressed leaf; bytes used is 0 for every other page. After a single
  // insertion or removal only the entries next to it are recomputed, which
  // gives the same result.
  void UpdateCompression();

  // Entries by position; a position outside the page means the index is
  // corrupt.
  std::uint32_t GetNumber(std::uint32_t pos) const;
  void SetNumber(std::uint32_t pos, std::uint32_t number);
  // 1 in a leaf.
  std::uint32_t GetCount(std::uint32_t pos) const;
  // Nothing in a leaf, an empty page or an index without counts.
  void SetCount(std::uint32_t pos, std::uint32_t count);
  // GetCount of an internal page that keeps counts, at a position already
  // checked (the count a change of it is about to replace).
  std::uint32_t CheckedCount(std::uint32_t pos) const {
    return GetU32(EntryAt(pos) + key_size_ + 4);
  }
  const std::uint8_t* GetKey(std::uint32_t pos) const;
  void SetKey(std::uint32_t pos, const std::uint8_t* key);
  std::uint8_t GetPrefixLength(std::uint32_t pos) const;
  std::uint8_t GetSuffixLength(std::uint32_t pos) const;
  // The 4083 stored bytes of a data page (in a 4096-byte buffer), to be
  // changed: the page's change begins.
  std::uint8_t* GetDataBody();
  // Leaf keys under the page, and under the entries before `pos`.
  std::uint32_t GetKeyTotal() const;
  std::uint32_t KeysBefore(std::uint32_t pos) const;
  // Whether the key sorts after the page's last entry, asked of a page whose
  // entries are all decoded (false for any other and for an empty page).
  bool SortsAfterLast(TIndexCursor& cursor, const std::uint8_t* key) const;
  // Adds `delta` to the subtree count of entry `pos`, as SetCount would
  // with GetCount's value plus it.
  void AddToCount(std::uint32_t pos, std::uint32_t delta);
  // Appends a key with its record number after the last entry of a leaf
  // held in stored form that has room for it, as InsertKey at the last
  // position would without a split; false (nothing done) for any other
  // page.
  bool AppendToStoredLeaf(const std::uint8_t* key, std::uint32_t number);
  // Gives an empty new page its entries whole, as a tree built from sorted
  // keys makes them: `count` entries in the `bytes` first bytes of `body`,
  // laid out as the page stores them (its type and descriptor set first).
  void TakeBuiltEntries(const std::uint8_t* body, std::uint16_t count, std::size_t bytes);
  // The stored form of a leaf entry of an index with key compression
  // `compression` (key size `k`), following the entry with key `previous`
  // in its page (nullptr for a page's first entry): written to `out` when
  // given; returns its size.
  static std::size_t StoreCompressedLeafEntry(std::uint8_t compression, bool unique,
                                              std::uint16_t k, const std::uint8_t* previous,
                                              const std::uint8_t* key, std::uint32_t number,
                                              std::uint8_t* out);
  // Inserts after the first `pos` entries; returns the new entry's position.
  std::uint32_t InsertEntry(const std::uint8_t* key, std::uint32_t pos);
  // Removes entry `pos`; returns `pos` limited to the new count.
  std::uint32_t RemoveEntry(std::uint32_t pos);

  // Copies everything but the pins and the cache links.
  void Assign(const TPage& page);
  // No entries, header fields zero, not modified.
  void Clear();
  // Everything zero as in a new object for `owner`.
  void ResetAsNew(TIndexFile* owner);

  std::uint16_t GetMaxKeys() const;
  bool IsOverfull() const;
  // Whether a leaf without compressed entries takes one more entry without
  // a split (EntryCount() < GetMaxKeys(), without the division).
  bool LeafHasRoom() const {
    return (std::size_t{entry_count_} + 1) * (std::size_t{key_size_} + 4) <= kIndexPageBodySize;
  }

  // Searches (binary unless said otherwise). Each raises KURA_INDEXCORRUPT on
  // an empty page unless said otherwise. The counting ones add the keys
  // before the chosen entry to `running`.
  //
  // An equal entry, else the last entry below the key, else 0.
  std::uint32_t FindInsertPosition(TIndexCursor& cursor, const std::uint8_t* key) const;
  // The same, telling whether the entry is equal to the key.
  std::uint32_t FindInsertPosition(TIndexCursor& cursor, const std::uint8_t* key,
                                   bool& equal) const;
  // As FindInsertPosition but 1 instead of 0.
  std::uint32_t FindKeyPosition(TIndexCursor& cursor, const std::uint8_t* key) const;
  // As FindKeyPosition; true only for an equal entry in a leaf.
  bool FindExactKey(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t& pos) const;
  // An equal entry; else in a leaf with `nearest` the first entry above the
  // key (the last when none is above); else the last entry below (1 when
  // none). True for an equal entry.
  bool FindKeyCounting(TIndexCursor& cursor, const std::uint8_t* key, bool nearest,
                       std::uint32_t& pos, std::uint32_t& running) const;
  // An equal entry; else in a leaf the first entry above the key (the last
  // when none), in an internal page the last entry below (1 when none). An
  // empty page gives position 1.
  bool FindNearestCounting(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t& pos,
                           std::uint32_t& running) const;
  // An equal entry; else the last entry below the key (1 when none). An empty
  // page gives position 1.
  bool FindLowerCounting(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t& pos,
                         std::uint32_t& running) const;
  // A linear walk from entry 1 (see the definition); no error on an empty
  // page. True when a leaf entry equals the key.
  bool ScanForKey(TIndexCursor& cursor, const std::uint8_t* key, const std::uint8_t* limit_key,
                  bool keep_above, std::uint32_t& pos, std::uint32_t& running) const;
  // Position 1; the running count becomes 1.
  std::uint32_t FirstPosition(std::uint32_t& running) const;
  // The last position; adds the keys before it.
  std::uint32_t LastPosition(std::uint32_t& running) const;
  // From entry `pos`, the number of entries (at most `max_count`) whose record
  // numbers step by exactly one: upwards moving forwards for direction 1,
  // downwards moving backwards otherwise.
  std::uint32_t CountConsecutiveRecords(std::uint32_t max_count, int direction,
                                        std::uint32_t pos) const;
  // Sets the bits of the record numbers of the leaf entries from `pos` on
  // that are not above the key; true when the range may go on in the next
  // page (no entry from `pos` on is above the key).
  bool CollectRecordNumbers(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t pos,
                            TRecordsBitmap& bitmap) const;

  // Tree operations, with the cursor's index path set to this page's level
  // and position.
  void InsertKey(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t count,
                 std::uint32_t number);
  void DeleteKey(TIndexCursor& cursor);
  void PropagateFirstKey(TIndexCursor& cursor, const std::uint8_t* key);
  void Split(TIndexCursor& cursor, TPage& new_page);
  void BalanceWithLeft(TPage& left);
  void BalanceWithRight(TPage& right);
  void MergeIntoLeft(TIndexCursor& cursor, TPage& left);
  void MergeIntoRight(TIndexCursor& cursor, TPage& right);

 private:
  friend class TIndexFile;

  std::size_t EntrySize() const { return std::size_t{key_size_} + 10; }
  // SetModifiedIn for the subtree count of entry `pos` of an internal
  // page that keeps counts.
  void SetCountModified(std::uint32_t pos);
  // SetModifiedIn for the stored bytes [from, to) of a page that is not a
  // compressed leaf; a compressed leaf's changed entries are those after
  // the ones NoteChangedFrom left clean.
  void SetEntriesModified(std::size_t from, std::size_t to);
  // The size of an entry of a page that is not a compressed leaf, as stored.
  std::size_t StoredEntrySize() const {
    return std::size_t{key_size_} + (IsInternal() && KeepsCounts() ? 8 : 4);
  }
  // The entries as they are now held: in stored form (in packed_) or not.
  std::size_t EntryStride() const { return stored_form_ ? StoredEntrySize() : EntrySize(); }
  std::size_t EntryBytes() const { return stored_form_ ? packed_.size() : entries_.size(); }
  // A page held in stored form is brought to the in-memory form.
  void LeaveStoredForm();
  // An empty page that is not a compressed leaf starts holding its entries
  // in stored form.
  void EnterStoredForm();
  // Moves the entries from `first` on to the empty page `to`, which takes
  // this page's buffer, while this page keeps the entries before `first`
  // in a buffer of their size; false (nothing done) unless both pages hold
  // entries of one size in stored form.
  bool HandOverEntries(TPage& to, std::uint32_t first);
  // TakeEntries into a page in stored form, from a page of the same stored
  // entry size.
  void TakeStoredEntries(const TPage& from, std::uint32_t first, std::uint32_t count,
                         std::uint32_t at);
  // Entries up to `pos` must be decoded (EnsureDecoded). Inline: a search
  // asks for an entry at every step.
  std::uint8_t* EntryAt(std::uint32_t pos) {
    if (stored_form_) return packed_.data() + (pos - 1) * StoredEntrySize();
    return entries_.data() + (pos - 1) * EntrySize();
  }
  const std::uint8_t* EntryAt(std::uint32_t pos) const {
    if (stored_form_) return packed_.data() + (pos - 1) * StoredEntrySize();
    return entries_.data() + (pos - 1) * EntrySize();
  }
  // One stored entry of a compressed leaf, read and checked: it lies within
  // the stored entries (packed_ up to tail_end_), and the last one ends
  // there. Entries are checked only as walks reach them.
  struct TStoredEntry {
    std::uint32_t Prefix;
    std::uint32_t Suffix;
    std::uint32_t Tail;  // kept last key bytes (the record ID of a non-unique key)
    std::size_t Size;
  };
  void CheckPackedEntries() const;
  bool ReadStoredEntry(const std::uint8_t* body, std::size_t off, std::uint32_t pos,
                       TStoredEntry& entry) const;
  // A compressed leaf is decoded only as far as it is used. Entries from
  // tail_from_ on are kept only in their stored form in packed_ (from
  // tail_offset_ to tail_end_), the first of them stored against the key of
  // the last decoded entry, which therefore never changes while a packed
  // tail remains: a change at a position first decodes the entry after it.
  // tail_from_ is 0 when every entry is decoded.
  bool HasPackedTail() const { return tail_from_ != 0; }
  std::uint32_t DecodedCount() const { return HasPackedTail() ? tail_from_ - 1 : entry_count_; }
  void EnsureDecoded(std::uint32_t pos) const;
  void DecodeAll() const { EnsureDecoded(entry_count_); }
  void ForgetPacked();
  // Last position not above the key among the packed entries of a leaf of
  // byte-ordered keys, walking them without rebuilding their keys; `match`
  // is how many leading bytes the last decoded entry shares with the key.
  std::uint32_t ScanPacked(const std::uint8_t* key, bool reversed, std::size_t match,
                           bool& equal) const;
  // What the last walk over the packed entries learnt about where its key
  // goes, so that inserting that key right after it splices the key's stored
  // form in without decoding the entries before it; and where the stored
  // record number of the entry so inserted lies.
  struct TPackedSpot {
    bool Valid = false;
    std::uint32_t After = 0;       // the key goes after this many entries
    std::size_t Offset = 0;        // where entry After + 1 starts in packed_
    std::size_t Match = 0;         // bytes entry After shares with the key
    std::size_t NextMatch = 0;     // bytes entry After + 1 shares with the key
    std::vector<std::uint8_t> Key;
    std::uint32_t NumberPos = 0;   // a packed entry whose number lies at
    std::size_t NumberOffset = 0;  // this offset in packed_, or 0
  };
  void KeepSpot(const std::uint8_t* key, std::uint32_t after, std::size_t offset,
                std::size_t match, std::size_t next_match) const;
  void ForgetSpot() const {
    spot_.Valid = false;
    spot_.NumberPos = 0;
  }
  // Inserts the key of the last walk in stored form; false when it cannot.
  bool InsertPacked(const std::uint8_t* key, std::uint32_t pos);
  // The leading entries that are unchanged since the page was loaded keep
  // their stored bytes: writing the page copies them.
  void NoteChangedFrom(std::uint32_t pos) {
    clean_entries_ = std::min<std::uint32_t>(clean_entries_, pos == 0 ? 0 : pos - 1);
  }
  void CheckPosition(std::uint32_t pos) const;
  void CheckNotEmpty() const;
  // Position of the last entry not above the key (0 when every entry is
  // above it) and whether it equals the key.
  std::uint32_t LastNotAbove(TIndexCursor& cursor, const std::uint8_t* key, bool& equal) const;
  void ResizeEntries(std::uint32_t count);
  // Moves entries between two pages of one index.
  void TakeEntries(const TPage& from, std::uint32_t first, std::uint32_t count,
                   std::uint32_t at);
  void DropEntries(std::uint32_t first, std::uint32_t count);
  // The prefix and suffix lengths of one entry of a compressed leaf.
  void CompressEntry(std::uint32_t pos);
  void SumBytesUsed();
  // One entry was inserted or removed at `pos` since the compressed form
  // was last brought up to date.
  void NoteEntryChange(std::uint32_t pos);

  // How far the prefix and suffix lengths are behind the entries.
  enum class TCompressedForm : std::uint8_t { Current, OneEntryChanged, Stale };
  [[noreturn]] void RaiseCorrupt() const;

  TIndexFile* owner_;
  std::uint8_t modified_ = 0;
  std::uint32_t page_number_ = 0;
  std::uint16_t bytes_used_ = 0;
  std::uint16_t entry_count_ = 0;
  std::uint16_t key_size_ = 0;
  std::uint8_t index_slot_ = 0;
  std::uint8_t descending_ = 0;
  std::uint8_t unique_ = 0;
  std::uint8_t no_counts_ = 0;
  std::uint8_t compression_ = 0;
  mutable std::vector<std::uint8_t> entries_;
  std::vector<std::uint8_t> data_body_;
  std::vector<std::uint8_t> packed_;
  // The entries of a page that is not a compressed leaf are those in packed_,
  // as stored; entries_ is then empty.
  bool stored_form_ = false;
  mutable TPackedSpot spot_;
  // The last search of the page ended at its last entry (a hint only).
  mutable bool searched_to_end_ = false;
  // The slot cache's count of uses when the page was last made its newest.
  std::uint32_t made_newest_ = 0;
  mutable std::uint32_t tail_from_ = 0;
  mutable std::size_t tail_offset_ = 0;
  std::size_t tail_end_ = 0;
  std::uint32_t clean_entries_ = 0;
  TCompressedForm compressed_form_ = TCompressedForm::Current;
  std::uint32_t changed_at_ = 0;
  std::uint32_t prev_page_ = 0;
  std::uint32_t next_page_ = 0;
  std::uint8_t page_type_ = 0;
  std::uint8_t free_ = 0;
  // The change of the trees whose before-image of this page is kept (the
  // index file's count of changes; 0 for none).
  std::uint32_t before_mark_ = 0;
  // What the record kept in this change of the trees holds instead of the
  // page, when it holds only a part: Count or InsertedEntry of entry
  // part_kept_at_.
  TPagePart part_kept_ = TPagePart::Whole;
  std::uint32_t part_kept_at_ = 0;
  // Dropped from the cache while pinned: it waits among the file's dropped
  // pages for its last release.
  bool dropped_ = false;
  // What the file holds at the page is the image last loaded or saved
  // whole: its header bytes as stored, and the body bytes changed since
  // ([body_from_, body_to_), empty when from >= to). Saving a page whose
  // image is not known writes it whole.
  bool file_image_known_ = false;
  std::uint16_t body_from_ = 0;
  std::uint16_t body_to_ = 0;
  // The file's body bytes from here on are zero.
  std::uint16_t file_zeros_from_ = kIndexPageBodySize;
  std::uint8_t file_header_[kIndexPageHeaderSize] = {};
#if defined(KURA_CHECKS)
  // Test builds keep the whole image, to check every save's spans.
  std::vector<std::uint8_t> checked_image_;
#endif
};


// Gives a pin back to the page's index file.
void ReleasePin(TPage* page);

// A spare page object from `pool`, reset as new, or a new one.
std::unique_ptr<TPage> TakePage(TItemPool<TPage>& pool, TIndexFile* owner);

}  // namespace kura
