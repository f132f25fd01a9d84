#pragma once
// A table's index file (".IDX"): a 4096-byte header with 33 index descriptor
// slots, then B-tree pages of 4096 bytes. The index file keeps the header in
// memory, answers questions about descriptors, defines and removes them, and
// owns the per-slot page caches through which the B-tree reads and writes.
//
// Slot 0 is the primary index (or empty), slots 1 to 30 the secondary indexes
// in order of definition, slot 31 the built-in record-ID index and slot 32 the
// built-in text index. Temporary indexes keep their pages in a separate
// temporary index file and never reach the stored header.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/index_page.h"

namespace kura {

class THeaderRules;
class TIndexCursor;

// Whether an index name, blanks trimmed, starts with a letter, an underscore
// or a byte 128 to 254.
bool IsIndexNameStart(std::string_view name);
// Index names are the same when, trimmed of blanks, they differ at most in
// letter case.
bool SameIndexName(std::string_view a, std::string_view b);

// Seeds of the table scrambler for index and BLOB file images of encrypted
// tables (headers and pages alike).
inline constexpr std::uint8_t kIndexScrambleSeed1 = 0x5B;
inline constexpr std::uint8_t kIndexScrambleSeed2 = 0xC6;

// Counters nothing reads; kept for tuning.
struct TIndexFileStatistics {
  std::uint32_t CacheHits = 0;
  std::uint32_t ReadsRequested = 0;
  std::uint32_t ReadsDone = 0;
  std::uint32_t WriteRuns = 0;
};

class TIndexFile : public TFileHandler {
 public:
  explicit TIndexFile(TIndexFileOwner* table);
  ~TIndexFile() override;
  TIndexFile(const TIndexFile&) = delete;
  TIndexFile& operator=(const TIndexFile&) = delete;

  TIndexFileOwner* Table() const { return table_; }

  // Opens the file and reads and checks its header (12035 for another
  // version, 8961 for more than 32 secondary indexes).
  void OpenFile() override;
  // Drops the temporary indexes and discards the cached pages unwritten.
  void CloseFile() override;
  // Creates the file with a fresh in-memory header; nothing is written until
  // the header is.
  void CreateFile() override;

  // Header.
  void ReadHeader();
  // Writes when forced or modified; true when written.
  bool WriteHeader(bool force);
  // The image to store: temporary descriptors stripped.
  void BuildHeaderImage(std::uint8_t* image) const;
  // Whether the primary slot or a secondary slot in use is temporary (such
  // descriptors are left out of the stored header).
  bool HeldHeaderHasTemporarySlots() const;
  void MarkHeaderChanged();
  // Truncates the file to its header (with `keep_space` the file keeps its
  // length); every index loses its pages, the descriptors stay.
  void EmptyIndexes(bool keep_space = false);
  void CheckVersion() const;
  bool IsValidPageNumber(std::uint32_t number) const;
  const TIndexHeader& Header() const { return header_; }
  bool HeaderModified() const { return header_.Modified != 0; }

  // Accessors; the setters mark the header modified when they change it.
  std::uint32_t GetUpdateCounter() const { return header_.UpdateCounter; }
  std::uint32_t GetActiveRecordCount() const { return header_.ActiveRecordCount; }
  void SetActiveRecordCount(std::uint32_t count);
  void IncActiveRecordCount();
  void DecActiveRecordCount();
  std::uint8_t GetSecondaryIndexCount() const { return header_.SecondaryIndexCount; }
  void SetSecondaryIndexCount(std::uint8_t count);
  bool GetNoPrimaryIndex() const { return header_.NoPrimaryIndex != 0; }
  // Setting the flag clears slot 0.
  void SetNoPrimaryIndex(bool flag);
  std::uint32_t GetRootPageNumber(int slot) const;
  void SetRootPageNumber(int slot, std::uint32_t number);
  std::uint32_t GetDataPageNumber(int slot) const;
  void SetDataPageNumber(int slot, std::uint32_t number);
  // The number the next page appended for the slot receives: the temporary
  // file's counter for a temporary index, else the header's.
  std::uint32_t GetNextPageNumber(int slot) const;
  void SetNextPageNumber(int slot, std::uint32_t number);
  std::uint32_t GetLastPageNumber(int slot) const { return GetNextPageNumber(slot) - 1; }

  // Descriptors.
  // The slot as the header holds it (key comparisons ask for it every time).
  const TIndexDescriptor& GetIndexDescriptor(int slot) const;
  std::array<std::uint16_t, kMaxIndexKeyFields> GetIndexFieldNumbers(int slot) const;
  // Copies the definition; the root becomes 0, the free chain and data chain
  // of the slot stay.
  void SetIndexDescriptor(int slot, const TIndexDescriptor& descriptor);
  void SetIndexNameAndFields(int slot, const TIndexDescriptor& descriptor);
  void DefinePrimaryIndex(const TIndexDescriptor& descriptor);
  void DefineSecondaryIndex(const TIndexDescriptor& descriptor);
  // Slot 0 sets the no-primary-index flag; another slot with `remove` moves
  // the later slots down and parks the removed descriptor (with its free
  // chain) just past the used ones.
  void DeleteIndexDescriptor(int slot, bool remove);
  // Clears the definition; the free chain and data chain stay.
  static void ClearIndexDescriptor(TIndexDescriptor& descriptor);
  bool IndexNameExists(std::string_view name) const;
  void DropTemporaryIndexes();
  // Fill the header, or the active record count, from one item of a remote
  // reply.
  void ReadHeaderFromReply(const std::uint8_t* item, std::size_t length);
  void ReadActiveRecordCountFromReply(const std::uint8_t* item, std::size_t length);

  // Lock regions (table_file_locks.cpp). Taking the writer region or a
  // reader slot retries; releasing is one attempt.
  bool LockWriter();
  bool UnlockWriter();
  bool LockReader(std::uint16_t& slot);
  bool UnlockReader(std::uint16_t slot);
  // Reads the header from the file; when its update counter differs from
  // the one in memory, the file's header replaces it and the answer is true.
  bool HeaderChanged();

  // Verification (first fault raised; or every fault logged and repaired).
  void ValidateHeader();
  bool VerifyHeader(TIndexCursor& cursor, bool verify_only);

  // Pages of the cursor's active index. A page obtained must be given back
  // with ReleasePage. GetPage returns false (and no page) when the cursor
  // found the table changed on disk and repositioned itself. The next page
  // number gives a new page, and only without reading (for allocation).
  bool GetPage(TIndexCursor& cursor, std::uint32_t number, bool no_read, TPage*& page);
  // A page the tree is being edited or walked through, of page type `type`
  // or `other_type`. The tree is edited under the table's locks, so no page,
  // a change report or another page type means the index is corrupt.
  TPage* GetTreePage(TIndexCursor& cursor, std::uint32_t number, std::uint8_t type,
                     std::uint8_t other_type);
  void ReleasePage(TPage* page);
  TPage* AllocatePage(TIndexCursor& cursor);
  void FreePage(TIndexCursor& cursor, TPage* page);
  // False with no page when the index is empty, or (with `changed`) when
  // the cursor repositioned itself.
  bool GetRootPage(TIndexCursor& cursor, TPage*& page, bool& changed);
  TPage* GetDataPage(TIndexCursor& cursor);
  // Writes the modified pages not in use of the temporary or the stored
  // indexes; false when there was nothing to write.
  bool FlushPages(bool temporary);
  // Discards the cached pages of the temporary or the stored indexes.
  void ReleasePages(bool temporary);
  // Brings each slot's cache back to its limit.
  void TrimCaches();
  // A page outside every cache, for a cursor's own use, and its return.
  std::unique_ptr<TPage> TakeSparePage();
  void GiveSparePage(std::unique_ptr<TPage> page);
  bool EvictPage(int slot);
  // Makes a change of the trees whole or nothing in memory, for as long as
  // it lives: every page the change obtains (in any slot) is copied first,
  // so that an exception leaving the outermost change puts back the pages,
  // every slot's root, free chain and data chain, the page counters and the
  // active record count as they were. Nothing is written during the change
  // but by an explicit flush: the writes that eviction needs are done before
  // it starts, and the cache grows instead. When a flush inside the change
  // wrote some of it, the pages and the header put back are marked modified,
  // so that the next flush writes them over what reached the file (the
  // update counter is not put back: other programs must see a change).
  class TTreeChange {
   public:
    TTreeChange(TIndexFile& file, int slot);
    ~TTreeChange();
    TTreeChange(const TTreeChange&) = delete;
    TTreeChange& operator=(const TTreeChange&) = delete;

   private:
    TIndexFile& file_;
    int exceptions_;
  };
  // What a cursor that remembers pages of a tree without holding them
  // checks before it uses them again: the file's generation moves on when a
  // cached page may have left its cache or been put back (eviction, a cache
  // dropped or moved, a change put back, the header read again), a slot's
  // edit count whenever one of its pages changes. Generations come from one
  // count for the whole program, so that no other file object can show one
  // remembered from this one.
  std::uint64_t TreeGeneration() const { return tree_generation_; }
  std::uint64_t SlotEdits(int slot) const { return slot_edits_[static_cast<std::size_t>(slot)]; }
  void NoteSlotEdit(int slot) {
    if (slot >= 0 && slot < kIndexSlotCount) ++slot_edits_[static_cast<std::size_t>(slot)];
  }
  void NewTreeGeneration();
  // Pages cached for a slot, and the slot's capacity.
  std::size_t CachedPageCount(int slot) const;
  std::uint32_t CacheCapacity(int slot) const;
  const TIndexFileStatistics& Statistics() const { return statistics_; }

  // For the pages: errors with the table's context, and the scrambler.
  [[noreturn]] void RaiseIndexError(std::uint16_t code, std::string_view index = {},
                                    std::string_view field = {}) const;
  void ScrambleImage(std::uint8_t* image, std::size_t size) const;
  // Images are scrambled (an encrypted table): a change of a byte is not
  // a change of that byte alone.
  bool ScramblesImages() const;
  void UnscrambleImage(std::uint8_t* image, std::size_t size) const;

 private:
  struct TSlotCache {
    // Found by number through a hash table, so that a lookup touches no
    // page but the one it finds and a transaction's many pages cost no
    // shifting of a sorted list.
    TNumberedItemCache<TPage> Pages;
    // Counts the pages found here (see TPage::made_newest_).
    std::uint32_t Uses = 0;
    // The file's count of page requests at the slot's last one.
    std::uint64_t LastRead = 0;
    std::uint32_t Capacity = 0;
    // Pages whose stored entries were found sound when read, as long as the
    // cache is not dropped: only another program's change, which drops it,
    // can make the file's image of a page differ from what this one read
    // or wrote.
    std::vector<bool> Checked;
    bool WasChecked(std::uint32_t number) const {
      return number < Checked.size() && Checked[number];
    }
    void MarkChecked(std::uint32_t number) {
      if (number >= Checked.size()) Checked.resize(std::size_t{number} + 1024);
      Checked[number] = true;
    }
  };

  TIndexDescriptor& Slot(int slot);
  const TIndexDescriptor& Slot(int slot) const;
  std::uint32_t CacheLimit() const;
  bool SlotIsTemporary(int slot) const;
  TFileHandler& PageFile(int slot);
  void SetHeaderModified() { header_.Modified = 1; }
  // The rules of the header and its descriptors, in order, for the strict
  // and the verifying check alike.
  void CheckHeaderRules(THeaderRules& rules);
  void MarkTableWritten();
  // Cache upkeep.
  TPage* FindCached(TSlotCache& cache, std::uint32_t number);
  // Takes a page out of its slot's cache into the pool.
  void DropPage(TSlotCache& cache, TPage* page);
  // Takes a page out of its slot's cache (nullptr when it is not there).
  // A page changed in the change of the trees (written since by a flush)
  // leaves its whole before-image behind, for the change to put back.
  std::unique_ptr<TPage> TakeOut(TSlotCache& cache, TPage* page);
  // A page object for `number`, not yet cached: a spare, the oldest idle
  // page of the slot, or a new one.
  // The idle cached page of the slot to reuse for another; nullptr when
  // none is idle.
  TPage* IdlePageToReuse(TSlotCache& cache);
  std::unique_ptr<TPage> ObtainPage(int slot, std::uint32_t number);
  // Whether the slot's pages count in the pages the table's own indexes
  // share outside transactions (a defined index, neither built in nor
  // temporary).
  bool SharesPages(int slot) const;
  // Whether the sharing slots hold fewer pages than their limits added up.
  bool SharedRoomLeft() const;
  // An idle page of another sharing slot that holds more than its limit,
  // and that slot; nullptr when there is none.
  TPage* LentPageToTakeBack(int slot, int& from);
  // The sharing slot read longest ago that has an idle page and holds
  // more than its limit or has long been left alone, and that page;
  // nullptr when none has one.
  TPage* IdlePageOfLeastReadSlot(int& from);
  void ReleaseSlotPages(int slot);
  // The caches of slots `slot` + 1 to `last` to one slot lower, that of
  // `slot` to `last`.
  void MoveSlotCaches(int slot, int last);
  // Tree changes: write now what eviction during the change would write;
  // note a page before the change alters it; put everything back (raises
  // nothing).
  void MakeRoom(int slot);
  void RollBack();
  // Keeps the before-image of a page changed for the first time in the
  // change of the trees (see NotePageChange).
  void NoteChange(TPage& page);
  void NotePartChange(TPage& page, TPagePart part, std::uint32_t pos);
  bool ChangeNoted(const TPage& page) const;
  // Whether `page` is the object cached for its number, not a copy.
  bool IsCachedPage(const TPage& page) const;
  friend void NotePageChange(TPage& page);
  friend void NotePagePartChange(TPage& page, TPagePart part, std::uint32_t pos);
  friend bool PageChangeNoted(const TPage& page);
  void ResetStatistics() { statistics_ = {}; }
  void CreateTemporaryFile();

  TIndexFileOwner* table_;
  std::vector<std::uint8_t> read_buffer_;
  std::vector<std::uint8_t> write_buffer_;
  TIndexHeader header_;
  // Spare page objects.
  static constexpr std::size_t kSparePages = 4;
  std::unique_ptr<TItemPool<TPage>> page_pool_;
  // Pages dropped from the caches (another program changed the table)
  // while a walk still held them: they go to the pool at their last
  // release, so that no page is reused while pinned.
  std::vector<std::unique_ptr<TPage>> dropped_pinned_;
  std::vector<TSlotCache> caches_;
  std::vector<TPage*> flush_list_;
  // What of each page of a run FlushPages writes.
  std::vector<TPageSpans> flush_spans_;
  // A slot may hold more pages than its limit (see ObtainPage): a slot back
  // within its own must look for pages to take back.
  bool pages_lent_ = false;
  // Counts the page requests of every slot (see TSlotCache::LastRead), and
  // how many of the last ones in a row were of the slot asked last.
  std::uint64_t page_requests_ = 0;
  std::uint64_t request_run_ = 0;
  TIndexFileStatistics statistics_;
  // Refuses (8961) a new page `number` of a stored index beyond the pages
  // the file holds, unless this program appended the page before it and may
  // not have written it yet (a transaction's pages stay cached): a damaged
  // next page number would otherwise place pages gigabytes into the file.
  void CheckNewPageNumber(int slot, std::uint32_t number);
  // The last page appended since the header was last read.
  std::uint32_t appended_page_ = 0;
  std::unique_ptr<TFileHandler> temporary_file_;
  std::uint32_t temporary_next_page_ = 1;

  // The free chain and data chain of a removed index, parked in the slot a
  // temporary index then took: they are the main file's pages, so they are
  // kept here and stored past the stored slots, where they were.
  struct TParkedChains {
    bool Held = false;
    std::uint32_t FreePage = 0;
    std::uint32_t DataPage = 0;
  };
  TParkedChains parked_;
  // Puts parked chains into the descriptor `d` (when it has none of its
  // own); false when nothing is parked.
  bool UnparkChains(TIndexDescriptor& d) const;

  // The page as it was; or, without a copy, the one part that changed (and
  // the old count of a count).
  struct TPageBefore {
    int Slot;
    std::uint32_t Number;
    std::unique_ptr<TPage> Copy;
    TPagePart Part = TPagePart::Whole;
    std::uint32_t PartAt = 0;
    std::uint32_t Count = 0;
    std::uint8_t Modified = 0;
  };
  // Puts the part back into `page` (its copy, or the page itself when a
  // change is put back).
  static void UndoPart(const TPageBefore& record, TPage& page);
  // Whether a page's first change in the change of the trees needs a
  // record: false for pages outside the caches and pages appended during
  // the change. Marks the page.
  bool StartsRecord(TPage& page);
  // The record kept for the page in this change, or nullptr.
  TPageBefore* FindRecord(const TPage& page);
  // A copy of the page as it is now, into a reused object.
  std::unique_ptr<TPage> CopyOfPage(const TPage& page);
  // Turns a record of a part into a copy of the page as it was.
  void KeepWholePage(TPage& page, TPageBefore& record);
  struct TSlotPages {
    std::uint32_t RootPage = 0;
    std::uint32_t FreePage = 0;
    std::uint32_t DataPage = 0;
  };
  struct TChangeJournal {
    int Depth = 0;
    // Counts the outermost changes; pages carry the count of the change
    // that holds their before-image.
    std::uint32_t Mark = 0;
    std::array<TSlotPages, kIndexSlotCount> Slots{};
    std::uint32_t NextPage = 0;
    std::uint32_t TemporaryNextPage = 0;
    std::uint32_t AppendedPage = 0;
    std::uint32_t ActiveRecordCount = 0;
    std::uint8_t HeaderModified = 0;
    // A flush wrote pages or the header during the change.
    bool Written = false;
    std::vector<TPageBefore> Pages;
  };
  std::uint64_t tree_generation_ = 0;
  std::array<std::uint64_t, kIndexSlotCount> slot_edits_{};
  // The last few page objects IsCachedPage found in their caches, in the
  // tree generation it found them in: a page leaves a cache only as the
  // generation moves on, so until then they are cached without a lookup
  // (each posted record changes the same few pages).
  struct TSeenCached {
    std::uint64_t Generation = 0;
    std::array<const TPage*, 4> Pages{};
    std::uint32_t Next = 0;
  };
  mutable TSeenCached seen_cached_;
  TChangeJournal journal_;
  // Page objects for before-images, kept between changes with their room,
  // so that a change allocates nothing for them.
  static constexpr std::size_t kKeptBeforeImages = 64;
  std::vector<std::unique_ptr<TPage>> before_spares_;
};


}  // namespace kura
