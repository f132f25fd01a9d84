// The per-slot page caches of an index file: page lookup and reading, page
// allocation from the free chains, and the writing and trimming of cached
// pages.

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/table_settings.h"

namespace kura {

namespace {

// Up to this many pages cached for a slot, every use makes a page the
// newest.
constexpr std::size_t kExactRecencyPages = 16;

// How many of the oldest pages a transaction's search for a reusable page
// looks at before the cache grows.
constexpr std::size_t kIdleSearchBudget = 16;

// An index asked for every one of this many pages in a row reads alone:
// the others are left alone, and the pages of their shares may go to it.
constexpr std::uint64_t kIdleSlotRequests = 256;

// Consecutive pages go out in writes of at most this many: the buffer they
// are saved into stays small however many pages a large transaction left.
constexpr std::size_t kPagesPerWrite = 64;
// How many times its configured bytes a slot's cache may grow to in a
// transaction before the pages it changed are written out (see MakeRoom).
constexpr std::uint64_t kTransactionPageGrowth = 256;

// The pages a slot's cache may hold in a transaction before it writes out.
std::uint32_t TransactionPageBound(const TTableSettings& settings) {
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(
      std::uint64_t{settings.IndexBufferSize} * kTransactionPageGrowth / kIndexPageSize, 1));
}

}  // namespace

void ReleasePin(TPage* page) { page->Owner()->ReleasePage(page); }

std::size_t TIndexFile::CachedPageCount(int slot) const {
  return slot >= 0 && slot < static_cast<int>(caches_.size()) ? caches_[slot].Pages.Count() : 0;
}

std::uint32_t TIndexFile::CacheCapacity(int slot) const {
  return slot >= 0 && slot < static_cast<int>(caches_.size()) ? caches_[slot].Capacity : 0;
}

TFileHandler& TIndexFile::PageFile(int slot) {
  if (!SlotIsTemporary(slot)) return *this;
  if (temporary_file_ == nullptr) RaiseIndexError(KURA_INDEXCORRUPT);
  return *temporary_file_;
}

TPage* TIndexFile::FindCached(TSlotCache& cache, std::uint32_t number) {
  return cache.Pages.Find(number);
}

std::unique_ptr<TPage> TIndexFile::TakeOut(TSlotCache& cache, TPage* page) {
  // The object may now be reused or deleted.
  NewTreeGeneration();
  if (page != nullptr) {
    if (journal_.Depth > 0 && page->before_mark_ == journal_.Mark &&
        page->part_kept_ != TPagePart::Whole) {
      if (TPageBefore* record = FindRecord(*page)) KeepWholePage(*page, *record);
    }
  }
  return cache.Pages.Remove(page);
}

void TIndexFile::DropPage(TSlotCache& cache, TPage* page) {
  std::unique_ptr<TPage> taken = TakeOut(cache, page);
  if (taken == nullptr) RaiseIndexError(KURA_INDEXCORRUPT);
  page_pool_->Give(std::move(taken));
}

TPage* TIndexFile::IdlePageToReuse(TSlotCache& cache) {
  // Among the oldest idle pages, the one highest up the tree goes last:
  // every lookup passes the root and the pages under it, few pass the same
  // leaf, and a cache of a few pages that gave up the root would read it
  // again for every lookup.
  TPage* chosen = nullptr;
  int chosen_rank = 0;
  std::size_t looked = 0;
  for (TPage* page = cache.Pages.Recency().Oldest();
       page != nullptr && looked < kIdleSearchBudget; page = page->Newer()) {
    if (!page->Idle()) continue;
    ++looked;
    const int rank = page->PageType() == ptRootInternal ? 2 : page->IsInternal() ? 1 : 0;
    if (chosen == nullptr || rank < chosen_rank) {
      chosen = page;
      chosen_rank = rank;
      if (rank == 0) break;
    }
  }
  return chosen;
}

bool TIndexFile::SharesPages(int slot) const {
  // The built-in indexes keep to their own pages: every table has them,
  // and most reads never pass them.
  if (slot >= kRecordIdIndexSlot) return false;
  const TIndexDescriptor& d = Slot(slot);
  return d.KeySize != 0 && d.Temporary == 0;
}

bool TIndexFile::SharedRoomLeft() const {
  const std::uint32_t limit = CacheLimit();
  const int last = std::min<int>(header_.SecondaryIndexCount, kMaxSecondaryIndexes);
  std::size_t held = 0;
  std::size_t budget = 0;
  for (int s = 0; s <= last; ++s) {
    if (!SharesPages(s)) continue;
    budget += limit;
    held += caches_[s].Pages.Count();
  }
  return held < budget;
}

TPage* TIndexFile::LentPageToTakeBack(int slot, int& from) {
  const std::uint32_t limit = CacheLimit();
  const int last = std::min<int>(header_.SecondaryIndexCount, kMaxSecondaryIndexes);
  for (int s = 0; s <= last; ++s) {
    if (s == slot || !SharesPages(s) || caches_[s].Pages.Count() <= limit) continue;
    // The lowest of its tree first.
    if (TPage* page = IdlePageToReuse(caches_[s])) {
      from = s;
      return page;
    }
  }
  return nullptr;
}

TPage* TIndexFile::IdlePageOfLeastReadSlot(int& from) {
  const std::uint32_t limit = CacheLimit();
  const int last = std::min<int>(header_.SecondaryIndexCount, kMaxSecondaryIndexes);
  TPage* chosen = nullptr;
  std::uint64_t chosen_read = 0;
  for (int s = 0; s <= last; ++s) {
    if (!SharesPages(s) || caches_[s].Pages.Count() == 0) continue;
    const std::uint64_t read = caches_[s].LastRead;
    // Within its own share an index gives way only once it has long been
    // left alone: indexes used in turn (a change passes each of them) keep
    // theirs.
    if (caches_[s].Pages.Count() <= limit && page_requests_ - read < kIdleSlotRequests) continue;
    if (chosen != nullptr && read >= chosen_read) continue;
    if (TPage* page = IdlePageToReuse(caches_[s])) {
      chosen = page;
      chosen_read = read;
      from = s;
    }
  }
  return chosen;
}

std::unique_ptr<TPage> TIndexFile::ObtainPage(int slot, std::uint32_t number) {
  TSlotCache& cache = caches_[slot];
  std::unique_ptr<TPage> page;
  // The table's own indexes share their pages: an index that reads alone
  // (a lookup passes the root, the pages under it and a leaf) keeps its
  // upper pages in the room the table's idle indexes leave, and the pages
  // they hold together stay within what each may hold on its own, added
  // up. Room is lent only outside transactions and changes of the trees
  // (the pages those hold stay their own), and taken back whenever the
  // lender needs it.
  const bool own_room = cache.Pages.Count() < cache.Capacity;
  TPage* taken = nullptr;
  int from = -1;
  bool room = own_room;
  if (own_room) {
    // Within its own share while another index holds more than its own:
    // that one gives a page back (in a transaction the lender's pages may
    // be many and changed, and the room is given back at its end).
    if (pages_lent_ && SharesPages(slot) && !table_->TransactionLockHeld() && !SharedRoomLeft()) {
      taken = LentPageToTakeBack(slot, from);
    }
  } else if (request_run_ >= kIdleSlotRequests && journal_.Depth == 0 && SharesPages(slot) &&
             !table_->TransactionLockHeld()) {
    room = SharedRoomLeft();
    // The room is all taken: the index read longest ago gives way; this
    // one's own pages go as ever when it is that index.
    if (!room) {
      taken = IdlePageOfLeastReadSlot(from);
      if (from == slot) taken = nullptr;
    }
    if (room || taken != nullptr) pages_lent_ = true;
  }
  if (taken != nullptr) {
    page = TakeOut(caches_[from], taken);
    if (page == nullptr) RaiseIndexError(KURA_INDEXCORRUPT);
    page->Clear();
  } else if (room) {
    page = TakePage(*page_pool_, this);
  } else {
    const bool transaction = table_->TransactionLockHeld();
    // In a transaction the pages it changed stay until the commit: a search
    // from the oldest would pass over all of them for every new page. It
    // looks at a few, and those passed over become the newest, so that the
    // next search goes on where this one stopped.
    TPage* idle = transaction ? cache.Pages.OldestIdleMovingOthers(
                                    [](const TPage*) { return false; }, kIdleSearchBudget)
                              : IdlePageToReuse(cache);
    // No writes in a transaction (uncommitted pages) nor half-way through a
    // change of the tree (a half-changed tree).
    if (idle == nullptr && !transaction && journal_.Depth == 0) {
      FlushPages(SlotIsTemporary(slot));
      idle = IdlePageToReuse(cache);
    }
    if (idle != nullptr) {
      page = TakeOut(cache, idle);
      if (page == nullptr) RaiseIndexError(KURA_INDEXCORRUPT);
      page->Clear();
    } else {
      // Every page is busy or, in a transaction, unwritten: the cache grows.
      cache.Capacity += 4;
      page = TakePage(*page_pool_, this);
    }
  }
  // Not yet cached: what the descriptor changes here needs no before-image,
  // and a before-image kept of the object's last page is not this page's.
  page->AssignDescriptor(static_cast<std::uint8_t>(slot), Slot(slot));
  page->SetPageNumber(number);
  page->before_mark_ = 0;
  page->part_kept_ = TPagePart::Whole;
  return page;
}

std::unique_ptr<TPage> TIndexFile::TakeSparePage() { return TakePage(*page_pool_, this); }

void TIndexFile::GiveSparePage(std::unique_ptr<TPage> page) { page_pool_->Give(std::move(page)); }

bool TIndexFile::GetPage(TIndexCursor& cursor, std::uint32_t number, bool no_read, TPage*& page) {
  page = nullptr;
  if (caches_.empty()) RaiseIndexError(KURA_NOTINITIALIZED);
  const int slot = cursor.GetActiveIndexNumber();
  const std::uint32_t next = GetNextPageNumber(slot);
  if (number == 0) RaiseIndexError(KURA_INDEXCORRUPT);
  TSlotCache& cache = caches_[slot];
  // A run of requests of one index: it reads alone (see ObtainPage).
  request_run_ = cache.LastRead == page_requests_ ? request_run_ + 1 : 0;
  cache.LastRead = ++page_requests_;
  if (number != next) {
    // A page number past the end of the file comes only from a damaged page.
    if (number > next) RaiseIndexError(KURA_INDEXCORRUPT);
    ++statistics_.ReadsRequested;
    TPage* found = FindCached(cache, number);
    if (found != nullptr) {
      ++statistics_.CacheHits;
      // Moving a page to the newest end touches the pages beside it, mostly
      // cache misses once a transaction holds many. With that many, a page
      // moved there a short while ago keeps its place: pages near the
      // newest end are not the ones reused.
      const std::size_t cached = cache.Pages.Count();
      if (cached <= kExactRecencyPages || cache.Uses - found->made_newest_ > cached / 4) {
        cache.Pages.MakeNewest(found);
        found->made_newest_ = cache.Uses;
      }
      ++cache.Uses;
    } else {
      if (!table_->Settings().StrictChangeDetection && cursor.BeginRead()) return false;
      TFileHandler& file = PageFile(slot);
      const bool temporary_file = SlotIsTemporary(slot);
      // Pages appended but not yet written read short: in a transaction, and
      // in files that nobody else reads.
      const bool allow_short =
          table_->Written() &&
          (temporary_file || Temporary || table_->TransactionLockHeld());
      std::vector<std::uint8_t>& buffer = GrowBuffer(read_buffer_, kIndexPageSize);
      const std::int64_t got =
          file.ReadAt(static_cast<std::int64_t>(number) * kIndexPageSize, buffer.data(),
                      kIndexPageSize, allow_short);
      // What a short read did not fill reads as zero.
      if (got < static_cast<std::int64_t>(kIndexPageSize)) {
        const std::size_t filled = got > 0 ? static_cast<std::size_t>(got) : 0;
        std::memset(buffer.data() + filled, 0, kIndexPageSize - filled);
      }
      ++statistics_.ReadsDone;
      std::unique_ptr<TPage> obtained = ObtainPage(slot, number);
      // A page that does not load never gets cached.
      // The zeros after the entries are noted (the image is at hand): a
      // change of the page then writes none of them again.
      obtained->LoadFromBuffer(buffer.data(), no_read, cache.WasChecked(number), true);
      // Zeros that stand for bytes the file does not have yet are not its.
      if (got < static_cast<std::int64_t>(kIndexPageSize)) obtained->ForgetFileImage();
      if (!no_read) cache.MarkChecked(number);
      found = cache.Pages.Insert(std::move(obtained));
    }
    if (found->PageNumber() != number) RaiseIndexError(KURA_INDEXCORRUPT);
    found->AddUse();
    page = found;
    return true;
  }
  // A new page at the end of the file. Only allocation asks for one (without
  // reading it); a page read that lands here follows a damaged page number
  // and must not take the number for a new page.
  if (!no_read) RaiseIndexError(KURA_INDEXCORRUPT);
  if (number > kMaxIndexPageNumber) RaiseIndexError(KURA_TABLEFULL);
  CheckNewPageNumber(slot, number);
  TPage* fresh = FindCached(cache, number);
  if (fresh != nullptr) {
    cache.Pages.MakeNewest(fresh);
    fresh->Clear();
  } else {
    fresh = cache.Pages.Insert(ObtainPage(slot, number));
  }
  fresh->AddUse();
  SetNextPageNumber(slot, next + 1);
  SetHeaderModified();
  page = fresh;
  return true;
}

TPage* TIndexFile::GetTreePage(TIndexCursor& cursor, std::uint32_t number, std::uint8_t type,
                               std::uint8_t other_type) {
  TPage* page = nullptr;
  if (number == 0 || !GetPage(cursor, number, false, page)) RaiseIndexError(KURA_INDEXCORRUPT);
  if (page->PageType() != type && page->PageType() != other_type) {
    ReleasePage(page);
    RaiseIndexError(KURA_INDEXCORRUPT);
  }
  return page;
}

void TIndexFile::ReleasePage(TPage* page) {
  if (page == nullptr) return;
  page->ReleaseUse();
  if (!page->dropped_ || page->UseCount() > 0) return;
  const auto held = std::find_if(dropped_pinned_.begin(), dropped_pinned_.end(),
                                 [&](const auto& dropped) { return dropped.get() == page; });
  KURA_ASSERT(held != dropped_pinned_.end());
  if (held == dropped_pinned_.end()) return;
  std::unique_ptr<TPage> free = std::move(*held);
  dropped_pinned_.erase(held);
  free->dropped_ = false;
  page_pool_->Give(std::move(free));
}

TPage* TIndexFile::AllocatePage(TIndexCursor& cursor) {
  const int slot = cursor.GetActiveIndexNumber();
  const std::uint32_t free_head = Slot(slot).FreePage;
  const std::uint32_t number = free_head != 0 ? free_head : GetNextPageNumber(slot);
  // A page from the free chain is read whole (it has no entries, so that
  // costs nothing more): one that holds entries is in a tree.
  TPage* page = nullptr;
  if (!GetPage(cursor, number, free_head == 0, page)) RaiseIndexError(KURA_INDEXCORRUPT);
  if (free_head != 0) {
    // A free page still in use or holding entries, or a chain that leads back
    // to its own head or off the file, means the chain is damaged.
    const std::uint32_t next_free = page->NextPage();
    if (page->UseCount() > 1 || page->EntryCount() != 0 || next_free == number ||
        next_free >= GetNextPageNumber(slot)) {
      ReleasePage(page);
      RaiseIndexError(KURA_INDEXCORRUPT);
    }
    Slot(slot).FreePage = next_free;
    SetHeaderModified();
  }
  page->AssignDescriptor(static_cast<std::uint8_t>(slot), Slot(slot));
  page->Clear();
  page->SetModified();
  return page;
}

void TIndexFile::FreePage(TIndexCursor& cursor, TPage* page) {
  TIndexDescriptor& d = Slot(cursor.GetActiveIndexNumber());
  page->BeginChange();
  page->SetNextPage(d.FreePage);
  page->entries_.clear();
  page->entry_count_ = 0;
  page->ForgetPacked();
  page->SetFree(true);
  d.FreePage = page->PageNumber();
  SetHeaderModified();
}

bool TIndexFile::GetRootPage(TIndexCursor& cursor, TPage*& page, bool& changed) {
  page = nullptr;
  changed = false;
  const std::uint32_t root = GetRootPageNumber(cursor.GetActiveIndexNumber());
  if (root == 0) return false;
  if (!GetPage(cursor, root, false, page)) {
    changed = true;
    return false;
  }
  return true;
}

TPage* TIndexFile::GetDataPage(TIndexCursor& cursor) {
  TPage* page = nullptr;
  for (;;) {
    const std::uint32_t first = GetDataPageNumber(cursor.GetActiveIndexNumber());
    if (first == 0) return nullptr;
    if (GetPage(cursor, first, false, page)) return page;
  }
}

bool TIndexFile::FlushPages(bool temporary) {
  if (header_.SecondaryIndexCount > kIndexSlotCount - 1 || caches_.empty()) return false;
  flush_list_.clear();
  for (int slot = 0; slot < kIndexSlotCount; ++slot) {
    const bool built_in = slot == kRecordIdIndexSlot || slot == kTextIndexSlot;
    if (built_in ? temporary : SlotIsTemporary(slot) != temporary) continue;
    caches_[slot].Pages.CollectModifiedUnused(flush_list_);
  }
  if (flush_list_.empty()) return false;
  if (temporary && temporary_file_ == nullptr) RaiseIndexError(KURA_INDEXCORRUPT);
  // Outside a flush of the table, part of a change: the table journals it
  // (pages of temporary indexes go to their own file, which no other
  // program reads).
  std::optional<TWriteOutScope> journaled;
  if (!temporary) journaled.emplace(*table_);
  if (journal_.Depth > 0) journal_.Written = true;
  TFileHandler& file = temporary ? *temporary_file_ : *this;
  std::sort(flush_list_.begin(), flush_list_.end(),
            [](const TPage* a, const TPage* b) { return a->PageNumber() < b->PageNumber(); });
  std::size_t first = 0;
  while (first < flush_list_.size()) {
    std::size_t end = first + 1;
    while (end < flush_list_.size() && end - first < kPagesPerWrite &&
           flush_list_[end]->PageNumber() == flush_list_[end - 1]->PageNumber() + 1) {
      ++end;
    }
    const std::size_t run = end - first;
    std::vector<std::uint8_t>& buffer = GrowBuffer(write_buffer_, run * kIndexPageSize);
    const std::int64_t run_offset =
        static_cast<std::int64_t>(flush_list_[first]->PageNumber()) * kIndexPageSize;
    try {
      // The table's own pages are written only where they may differ from
      // the file (mostly a count or a few entries of a page changed): the
      // journal then reads, compares and journals those bytes alone. The
      // temporary file's are written whole.
      bool whole = true;
      if (flush_spans_.size() < run) flush_spans_.resize(run);
      for (std::size_t i = 0; i < run; ++i) {
        flush_list_[first + i]->SaveToBuffer(buffer.data() + i * kIndexPageSize,
                                             temporary ? nullptr : &flush_spans_[i]);
        whole = whole && (temporary || flush_spans_[i].Whole);
      }
      if (whole) {
        // A commit's journal may keep the buffer instead of copying it.
        file.WriteBufferAt(run_offset, buffer, static_cast<std::int32_t>(run * kIndexPageSize));
      } else {
        for (std::size_t i = 0; i < run; ++i) {
          const TPageSpans& spans = flush_spans_[i];
          for (std::uint8_t k = 0; k < spans.Count; ++k) {
            const std::size_t at = i * kIndexPageSize + spans.Spans[k].From;
            file.WriteAt(run_offset + static_cast<std::int64_t>(at), buffer.data() + at,
                         spans.Spans[k].Length);
          }
        }
      }
    } catch (...) {
      // What was not written stays modified, so nothing is lost unnoticed
      // (the flag put back; the pages did not change), and is written
      // whole: part of it may not have reached the file.
      for (std::size_t i = 0; i < run; ++i) {
        flush_list_[first + i]->modified_ = 1;
        flush_list_[first + i]->ForgetFileImage();
      }
      throw;
    }
    MarkTableWritten();
    ++statistics_.WriteRuns;
    first = end;
  }
  return true;
}

void TIndexFile::ReleaseSlotPages(int slot) {
  NewTreeGeneration();
  caches_[slot].Checked.clear();
  for (std::unique_ptr<TPage>& page : caches_[slot].Pages.RemoveAll()) {
    if (page->UseCount() > 0) {
      page->dropped_ = true;
      dropped_pinned_.push_back(std::move(page));
    } else {
      page_pool_->Give(std::move(page));
    }
  }
}

void TIndexFile::ReleasePages(bool temporary) {
  if (caches_.empty()) return;
  if (!temporary) pages_lent_ = false;
  for (int slot = 0; slot < kIndexSlotCount; ++slot) {
    const bool built_in = slot == kRecordIdIndexSlot || slot == kTextIndexSlot;
    if (built_in ? temporary : SlotIsTemporary(slot) != temporary) continue;
    ReleaseSlotPages(slot);
  }
}

void TIndexFile::TrimCaches() {
  if (caches_.empty()) return;
  const std::uint32_t limit = CacheLimit();
  for (int slot = 0; slot < kIndexSlotCount; ++slot) {
    TSlotCache& cache = caches_[slot];
    while (cache.Pages.Count() > limit && EvictPage(slot)) {
    }
    cache.Capacity = std::max<std::uint32_t>(static_cast<std::uint32_t>(cache.Pages.Count()), limit);
  }
  pages_lent_ = false;
  for (const TSlotCache& cache : caches_) pages_lent_ = pages_lent_ || cache.Pages.Count() > limit;
}

bool TIndexFile::EvictPage(int slot) {
  TSlotCache& cache = caches_[slot];
  // The cache cut back to its size after a commit keeps the pages high in
  // the tree, as a full cache does when it reads: the root and the pages
  // under it, passed by the next change, would otherwise be the oldest and
  // go first.
  TPage* idle = IdlePageToReuse(cache);
  // In a transaction modified pages are uncommitted, and half-way through
  // a change of the tree they are half-changed: neither may be written.
  if (idle == nullptr && !table_->TransactionLockHeld() && journal_.Depth == 0) {
    FlushPages(SlotIsTemporary(slot));
    idle = IdlePageToReuse(cache);
  }
  if (idle == nullptr) return false;
  DropPage(cache, idle);
  return true;
}

TIndexFile::TTreeChange::TTreeChange(TIndexFile& file, int slot) : file_(file), exceptions_(0) {
  // A change inside another is part of it: only the outermost puts back,
  // so only it needs the count of exceptions under way (a call into the
  // runtime, on every key insert of every posted record otherwise).
  if (file_.journal_.Depth++ > 0) return;
  exceptions_ = std::uncaught_exceptions();
  TChangeJournal& journal = file_.journal_;
  // Never 0, which no page carries as a kept image.
  if (++journal.Mark == 0) journal.Mark = 1;
  try {
    for (int s = 0; s < kIndexSlotCount; ++s) {
      const TIndexDescriptor& d = file_.header_.Slots[s];
      journal.Slots[s] = TSlotPages{d.RootPage, d.FreePage, d.DataPage};
    }
    journal.NextPage = file_.header_.NextPageNumber;
    journal.TemporaryNextPage = file_.temporary_next_page_;
    journal.AppendedPage = file_.appended_page_;
    journal.ActiveRecordCount = file_.header_.ActiveRecordCount;
    journal.HeaderModified = file_.header_.Modified;
    // The change may reach any slot (an update keeps every index).
    static_cast<void>(slot);
    // In a transaction only a cache grown past its bound has room to make
    // (see MakeRoom); most slots are not in use.
    const bool transaction = file_.table_->TransactionLockHeld();
    const std::uint32_t most = transaction ? TransactionPageBound(file_.table_->Settings()) : 0;
    for (int s = 0; s < static_cast<int>(file_.caches_.size()); ++s) {
      if (!transaction || file_.caches_[s].Capacity > most) file_.MakeRoom(s);
    }
    // What that wrote came before the change.
    journal.Written = false;
  } catch (...) {
    --journal.Depth;
    throw;
  }
}

TIndexFile::TTreeChange::~TTreeChange() {
  TChangeJournal& journal = file_.journal_;
  if (--journal.Depth > 0) return;
  if (std::uncaught_exceptions() > exceptions_) file_.RollBack();
  for (TPageBefore& before : journal.Pages) {
    if (before.Copy == nullptr) continue;
    if (file_.before_spares_.size() < kKeptBeforeImages) {
      file_.before_spares_.push_back(std::move(before.Copy));
    } else {
      file_.page_pool_->Give(std::move(before.Copy));
    }
  }
  journal.Pages.clear();
}

void TIndexFile::MakeRoom(int slot) {
  if (caches_.empty()) return;
  if (table_->TransactionLockHeld()) {
    // The pages a transaction changes stay cached until the commit, the
    // cache growing as they fill it, up to a bound; past it they are written
    // out under the table's journal before the next change of the tree
    // begins (half-way through one a tree is half-changed), and the cache
    // goes on with the pages made clean. Pages of temporary indexes, in a
    // file of their own that no journal covers, stay.
    // (The cache grows past the bound only when it found no idle page.)
    TSlotCache& grown = caches_[slot];
    const std::uint32_t most = TransactionPageBound(table_->Settings());
    if (grown.Capacity <= most || SlotIsTemporary(slot) || !table_->WriteOutInTransaction()) {
      return;
    }
    FlushPages(false);
    grown.Capacity = most;
    return;
  }
  // As a page read would when the cache is full and nothing is idle; a
  // change that then needs more pages than are idle grows the cache.
  TSlotCache& cache = caches_[slot];
  if (cache.Pages.Count() >= cache.Capacity && cache.Pages.OldestIdle() == nullptr) {
    FlushPages(SlotIsTemporary(slot));
  }
}

bool TIndexFile::IsCachedPage(const TPage& page) const {
  const std::size_t slot = page.IndexSlot();
  if (page.PageNumber() == 0 || slot >= caches_.size()) return false;
  TSeenCached& seen = seen_cached_;
  if (seen.Generation == tree_generation_) {
    for (const TPage* cached : seen.Pages) {
      if (cached == &page) return true;
    }
  } else {
    seen = TSeenCached{};
    seen.Generation = tree_generation_;
  }
  const TSlotCache& cache = caches_[slot];
  if (cache.Pages.Find(page.PageNumber()) != &page) return false;
  seen.Pages[seen.Next++ % seen.Pages.size()] = &page;
  return true;
}

bool TIndexFile::StartsRecord(TPage& page) {
  // A copy (a cursor's, a before-image) or an object being loaded is not a
  // page of the trees.
  if (!IsCachedPage(page)) return false;
  page.before_mark_ = journal_.Mark;
  page.part_kept_ = TPagePart::Whole;
  // A page appended during the change goes when the change is put back.
  const std::uint32_t first_new =
      SlotIsTemporary(page.IndexSlot()) ? journal_.TemporaryNextPage : journal_.NextPage;
  return page.PageNumber() < first_new;
}

TIndexFile::TPageBefore* TIndexFile::FindRecord(const TPage& page) {
  for (TPageBefore& before : journal_.Pages) {
    if (before.Number == page.PageNumber() && before.Slot == page.IndexSlot()) return &before;
  }
  return nullptr;
}

std::unique_ptr<TPage> TIndexFile::CopyOfPage(const TPage& page) {
  std::unique_ptr<TPage> copy;
  if (!before_spares_.empty()) {
    copy = std::move(before_spares_.back());
    before_spares_.pop_back();
  } else {
    copy = TakePage(*page_pool_, this);
  }
  copy->Assign(page);
  return copy;
}

void TIndexFile::UndoPart(const TPageBefore& record, TPage& page) {
  if (record.Part == TPagePart::Count) {
    page.SetCount(record.PartAt, record.Count);
  } else {
    page.RemoveEntry(record.PartAt);
  }
  page.modified_ = record.Modified;
}

void TIndexFile::KeepWholePage(TPage& page, TPageBefore& record) {
  page.part_kept_ = TPagePart::Whole;
  if (record.Copy != nullptr) return;
  // The page now differs from what it was by the one part.
  std::unique_ptr<TPage> copy = CopyOfPage(page);
  UndoPart(record, *copy);
  record.Copy = std::move(copy);
  record.Part = TPagePart::Whole;
}

// A change of the whole page: no part covers it.
void TIndexFile::NoteChange(TPage& page) { NotePartChange(page, TPagePart::Whole, 0); }

namespace {

// Whether a change of `part` of entry `pos` is one the kept part covers.
bool PartCovers(TPagePart kept, std::uint32_t kept_at, TPagePart part, std::uint32_t pos) {
  if (kept_at != pos) return false;
  if (kept == TPagePart::Count) return part == TPagePart::Count;
  return kept == TPagePart::InsertedEntry && part == TPagePart::NumberOfInserted;
}

}  // namespace

void TIndexFile::NotePartChange(TPage& page, TPagePart part, std::uint32_t pos) {
  if (journal_.Depth == 0) return;
  if (page.before_mark_ == journal_.Mark) {
    if (page.part_kept_ == TPagePart::Whole ||
        PartCovers(page.part_kept_, page.part_kept_at_, part, pos)) {
      return;
    }
    TPageBefore* record = FindRecord(page);
    KURA_ASSERT(record != nullptr);
    if (record != nullptr) KeepWholePage(page, *record);
    return;
  }
  if (!StartsRecord(page)) return;
  if (TPageBefore* record = FindRecord(page)) {
    // Read again after a flush: the record kept still covers the change
    // when the change is of its part, else it becomes a copy.
    if (record->Copy == nullptr && PartCovers(record->Part, record->PartAt, part, pos)) {
      page.part_kept_ = record->Part;
      page.part_kept_at_ = record->PartAt;
    } else {
      KeepWholePage(page, *record);
    }
    return;
  }
  if (part == TPagePart::NumberOfInserted) part = TPagePart::Whole;
  if (part == TPagePart::Whole) {
    journal_.Pages.push_back(TPageBefore{page.IndexSlot(), page.PageNumber(), CopyOfPage(page)});
    return;
  }
  // Counts are noted only by SetCount and AddToCount of pages that keep
  // them, once they checked the position.
  const std::uint32_t count = part == TPagePart::Count ? page.CheckedCount(pos) : 0;
  journal_.Pages.push_back(
      TPageBefore{page.IndexSlot(), page.PageNumber(), nullptr, part, pos, count, page.modified_});
  page.part_kept_ = part;
  page.part_kept_at_ = pos;
}

bool TIndexFile::ChangeNoted(const TPage& page) const {
  return journal_.Depth == 0 || page.before_mark_ == journal_.Mark || !IsCachedPage(page);
}

void NotePageChange(TPage& page) { page.Owner()->NoteChange(page); }

void NotePagePartChange(TPage& page, TPagePart part, std::uint32_t pos) {
  page.Owner()->NotePartChange(page, part, pos);
}

bool PageChangeNoted(const TPage& page) { return page.Owner()->ChangeNoted(page); }

void TIndexFile::RollBack() {
  // Nothing here may raise, as this runs while an exception unwinds.
  NewTreeGeneration();
  const std::size_t slots = caches_.size();
  for (auto it = journal_.Pages.rbegin(); it != journal_.Pages.rend(); ++it) {
    if (static_cast<std::size_t>(it->Slot) >= slots) continue;
    TSlotCache& cache = caches_[it->Slot];
    TPage* page = FindCached(cache, it->Number);
    if (page == nullptr) {
      // Changed pages leave the cache only once a flush during the change
      // wrote them, and leave their whole image: it goes back as the page,
      // to be written over what reached the file. (Should memory for that
      // fail, the page stays as written.)
      if (it->Copy != nullptr) {
        DropFailure([&] {
          it->Copy->modified_ = 1;
          cache.Pages.Insert(std::move(it->Copy));
        });
      }
      continue;
    }
    if (it->Copy != nullptr) {
      page->Assign(*it->Copy);
    } else {
      // The page changed in nothing but that part since, so this cannot
      // fail but on a page damaged in memory.
      DropFailure([&] { UndoPart(*it, *page); });
    }
    if (journal_.Written) page->modified_ = 1;
  }
  // Pages appended during the change were never part of a tree.
  for (int slot = 0; slot < static_cast<int>(slots); ++slot) {
    const bool temporary = SlotIsTemporary(slot);
    const std::uint32_t from = temporary ? journal_.TemporaryNextPage : journal_.NextPage;
    const std::uint32_t next = temporary ? temporary_next_page_ : header_.NextPageNumber;
    TSlotCache& cache = caches_[slot];
    for (std::uint32_t number = from; number < next; ++number) {
      TPage* page = FindCached(cache, number);
      if (page != nullptr && page->UseCount() == 0) page_pool_->Give(TakeOut(cache, page));
    }
  }
  for (int slot = 0; slot < kIndexSlotCount; ++slot) {
    TIndexDescriptor& d = header_.Slots[slot];
    d.RootPage = journal_.Slots[slot].RootPage;
    d.FreePage = journal_.Slots[slot].FreePage;
    d.DataPage = journal_.Slots[slot].DataPage;
  }
  temporary_next_page_ = journal_.TemporaryNextPage;
  header_.NextPageNumber = journal_.NextPage;
  appended_page_ = journal_.AppendedPage;
  header_.ActiveRecordCount = journal_.ActiveRecordCount;
  header_.Modified = journal_.Written ? 1 : journal_.HeaderModified;
}

}  // namespace kura
