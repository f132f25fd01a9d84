/*
 * Keeps an index file's header in memory and turns changes to it into a stored image. Opening
 * reads, unscrambles and decodes the header, then checks it; the accessors and the define and
 * delete methods edit that copy and set its modified flag, and WriteHeader encodes, scrambles and
 * stores it. Edits that could mislead a cursor remembering tree pages also take a new tree
 * generation or count a slot edit. Temporary indexes share the descriptor slots but number their
 * pages in a file of their own, so their chains must not mix with the main file's. Main-file
 * chains displaced by a temporary index wait in `parked_` until a slot can take them back.
 */
#include "engine/storage/files/index_file.h"

#include <algorithm>
#include <atomic>

#include "engine/foundation/char_classes.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/scrambler.h"
#include "engine/foundation/temp_files.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/name_text.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

// Takes an index's definition under `name`; the new index has no pages yet.
void AssignDefinition(TIndexDescriptor& d, const TIndexDescriptor& from, std::string name) {
  d.Name = std::move(name);
  d.KeySize = from.KeySize;
  d.Descending = from.Descending;
  d.CaseInsensitive = from.CaseInsensitive;
  d.Unique = from.Unique;
  d.Compression = from.Compression;
  d.KeyFieldCount = from.KeyFieldCount;
  d.NoCounts = from.NoCounts;
  d.FieldDescending = from.FieldDescending;
  d.FieldNumbers = from.FieldNumbers;
  // The root goes to 0 but FreePage and DataPage of `d` are left alone: they may head chains of
  // pages from an index that held this slot before, which the new index can take over.
  d.RootPage = 0;
  d.Temporary = from.Temporary;
}

// Each slot caches one page per 8192 bytes of the session's index buffer size.
constexpr std::uint32_t kPagesPerBufferUnit = 8192;

}  // namespace

bool IsIndexNameStart(std::string_view name) {
  const std::string trimmed = TrimBlanks(name);
  // The emptiness test must come first, as front() on an empty string is undefined. The cast keeps
  // bytes of 128 and up from turning negative where char is signed.
  return !trimmed.empty() && IsIdentStartChar(static_cast<unsigned char>(trimmed.front()));
}

bool SameIndexName(std::string_view a, std::string_view b) {
  return SameName(TrimBlanks(a), TrimBlanks(b));
}

namespace {

// Every index file object's tree generations come from here (see
// TIndexFile::TreeGeneration).
std::atomic<std::uint64_t> tree_generations{0};

}  // namespace

void TIndexFile::NewTreeGeneration() {
  // fetch_add gives the old value, so the first generation handed out is 1 and the initial 0 of a
  // fresh object matches none. Relaxed order is enough, since the numbers need only be distinct
  // and guard no other data.
  tree_generation_ = tree_generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

TIndexFile::TIndexFile(TIndexFileOwner* table) : table_(table) {
  NewTreeGeneration();
  // A remote table keeps no pages.
  if (!table_->Settings().Remote) {
    page_pool_ = std::make_unique<TItemPool<TPage>>(kSparePages);
    // For a remote table `caches_` stays empty, which is why code that indexes it by slot tests
    // its size first.
    caches_.resize(kIndexSlotCount);
    for (TSlotCache& cache : caches_) cache.Capacity = CacheLimit();
  }
}

TIndexFile::~TIndexFile() {
  if (IsOpen()) CloseFile();
}

void TIndexFile::OpenFile() {
  // A repeated call returns before the header is read, so unsaved edits in memory are not
  // overwritten.
  if (IsOpen()) return;
  TFileHandler::OpenFile();
  ReadHeader();
  CheckVersion();
  // The highest slot is kIndexSlotCount - 1; a larger count would send loops that run up to it
  // past the end of the descriptor array.
  if (header_.SecondaryIndexCount > kIndexSlotCount - 1) RaiseIndexError(KURA_HEADERCORRUPT);
  ResetStatistics();
}

void TIndexFile::CloseFile() {
  NewTreeGeneration();
  if (IsOpen()) {
    // This needs the descriptors and caches still in place, so it comes before the other pages are
    // released. Changes still wanted in the file must have been flushed before the call.
    DropTemporaryIndexes();
    for (int slot = 0; slot < static_cast<int>(caches_.size()); ++slot) ReleaseSlotPages(slot);
    ResetStatistics();
  }
  TFileHandler::CloseFile();
}

void TIndexFile::CreateFile() {
  TFileHandler::CreateFile();
  header_ = TIndexHeader::Fresh();
  parked_ = {};
  // Without the flag an unforced WriteHeader would return false and the new file would stay
  // without a header.
  SetHeaderModified();
}

void TIndexFile::ReadHeader() {
  NewTreeGeneration();
  // Pages appended earlier no longer vouch for the next number, so CheckNewPageNumber measures the
  // file again.
  appended_page_ = 0;
  std::vector<std::uint8_t>& buffer = GrowBuffer(read_buffer_, kIndexHeaderSize);
  ReadAt(0, buffer.data(), kIndexHeaderSize, false);
  UnscrambleImage(buffer.data(), kIndexHeaderSize);
  header_.Decode(buffer.data());
  // Chains parked earlier belong to the header just replaced; a stored header carries such chains
  // in the slot past its used ones.
  parked_ = {};
}

bool TIndexFile::WriteHeader(bool force) {
  if (!force && !HeaderModified()) return false;
  // Tells an enclosing tree change that the file already holds part of it, so that a rollback
  // knows to have the old state written again.
  if (journal_.Depth > 0) journal_.Written = true;
  // Raised before encoding, so that the stored image carries the new value and other programs see
  // a difference.
  ++header_.UpdateCounter;
  std::vector<std::uint8_t>& buffer = GrowBuffer(write_buffer_, kIndexHeaderSize);
  BuildHeaderImage(buffer.data());
  ScrambleImage(buffer.data(), kIndexHeaderSize);
  WriteAt(0, buffer.data(), kIndexHeaderSize);
  MarkTableWritten();
  // Cleared after the write: if WriteAt raises, the header still counts as modified and a later
  // call tries again.
  header_.Modified = 0;
  return true;
}

void TIndexFile::BuildHeaderImage(std::uint8_t* image) const {
  // Mostly nothing is left out or moved: the header is then stored as it is
  // held, without copying its 33 descriptors first (that copy is a fair part
  // of a small commit).
  if (!parked_.Held && !HeldHeaderHasTemporarySlots()) {
    header_.Encode(image);
    return;
  }
  TIndexHeader stored = header_;
  // Temporary descriptors are left out. The secondary ones after them move
  // down, so that the stored slots 1 to the count are all in use: a hole
  // would make the file refused at the next open and hide the indexes past
  // it. The slot numbers in memory stay as they are while the table is open.
  if (stored.Slots[kPrimaryIndexSlot].Temporary) stored.Slots[kPrimaryIndexSlot] = {};
  const int last = std::min<int>(stored.SecondaryIndexCount, kMaxSecondaryIndexes);
  int kept = 0;
  for (int slot = 1; slot <= last; ++slot) {
    // `kept` never passes `slot`, so no descriptor is overwritten before it is read. With four
    // secondary indexes and slot 2 temporary, slot 3 goes to 2 and slot 4 to 3; slot 4 is then
    // cleared and the stored count is 3.
    if (!stored.Slots[slot].Temporary) stored.Slots[++kept] = stored.Slots[slot];
  }
  // Clears the leftover copies as well as temporary chains, whose page numbers would mean other
  // pages in the main file.
  for (int slot = kept + 1; slot <= last; ++slot) stored.Slots[slot] = {};
  // Fills the local copy only. `parked_` stays held, because the temporary index is still in its
  // slot in memory and the next image needs the chains again.
  if (kept + 1 <= kMaxSecondaryIndexes) UnparkChains(stored.Slots[kept + 1]);
  const int dropped = last - kept;
  stored.SecondaryIndexCount = static_cast<std::uint8_t>(stored.SecondaryIndexCount - dropped);
  stored.Encode(image);
}

bool TIndexFile::HeldHeaderHasTemporarySlots() const {
  if (header_.Slots[kPrimaryIndexSlot].Temporary) return true;
  const int last = std::min<int>(header_.SecondaryIndexCount, kMaxSecondaryIndexes);
  for (int slot = 1; slot <= last; ++slot) {
    if (header_.Slots[slot].Temporary) return true;
  }
  return false;
}

void TIndexFile::MarkHeaderChanged() {
  ++header_.UpdateCounter;
  SetHeaderModified();
  MarkTableWritten();
}

void TIndexFile::EmptyIndexes(bool keep_space) {
  NewTreeGeneration();
  appended_page_ = 0;
  if (!keep_space) SetFileSize(static_cast<std::int64_t>(kIndexHeaderSize));
  if (table_->ForcesBufferFlush()) Flush();
  header_.Version = kIndexFileVersion;
  // Numbering restarts at 1, so with `keep_space` new pages reuse the room the file still has. The
  // chains are zeroed below because they would otherwise lead into pages now handed out afresh.
  header_.NextPageNumber = 1;
  header_.ActiveRecordCount = 0;
  for (TIndexDescriptor& slot : header_.Slots) {
    slot.RootPage = 0;
    slot.FreePage = 0;
    slot.DataPage = 0;
  }
  SetHeaderModified();
}

void TIndexFile::CheckVersion() const {
  if (header_.Version != kIndexFileVersion) RaiseIndexError(KURA_OLDVERSION);
}

void TIndexFile::CheckNewPageNumber(int slot, std::uint32_t number) {
  if (SlotIsTemporary(slot)) return;
  // When the previous page was appended by this object, the file length is not asked for: after
  // page 3 is accepted, page 4 passes at once, even if page 3 is still only in the cache.
  if (number - 1 > appended_page_) {
    // Page n lies at n * 4096, after the header.
    const std::int64_t pages_held = GetFileSize() / kIndexPageSize - 1;
    // A file of 12288 bytes holds the header and 2 pages, so page 3 is accepted and page 4
    // refused. The max covers a file still without its header, where the count comes to -1 and
    // page 1 must be allowed.
    if (static_cast<std::int64_t>(number) - 1 > std::max<std::int64_t>(pages_held, 0)) {
      RaiseIndexError(KURA_HEADERCORRUPT);
    }
  }
  appended_page_ = number;
}

bool TIndexFile::IsValidPageNumber(std::uint32_t number) const {
  // 0 stands for no page and passes. The bound is the main file's counter: with a next number of
  // 5, the values 0 to 4 are valid.
  return number == 0 || number < header_.NextPageNumber;
}

void TIndexFile::SetActiveRecordCount(std::uint32_t count) {
  if (header_.ActiveRecordCount != count) {
    header_.ActiveRecordCount = count;
    SetHeaderModified();
  }
}

void TIndexFile::IncActiveRecordCount() {
  ++header_.ActiveRecordCount;
  SetHeaderModified();
}

void TIndexFile::DecActiveRecordCount() {
  // The count must be above 0 here; being unsigned, it would wrap to 4294967295.
  --header_.ActiveRecordCount;
  SetHeaderModified();
}

void TIndexFile::SetSecondaryIndexCount(std::uint8_t count) {
  if (header_.SecondaryIndexCount != count) {
    header_.SecondaryIndexCount = count;
    SetHeaderModified();
  }
}

void TIndexFile::SetNoPrimaryIndex(bool flag) {
  NewTreeGeneration();
  header_.NoPrimaryIndex = flag ? 1 : 0;
  // Clearing resets the key size to 0, which is what lets DefinePrimaryIndex accept a new
  // definition. Passing false changes the flag alone and leaves the slot to the caller.
  if (flag) ClearIndexDescriptor(header_.Slots[kPrimaryIndexSlot]);
  SetHeaderModified();
}

TIndexDescriptor& TIndexFile::Slot(int slot) {
  // Guards each access made through here, since RaiseIndexError does not return.
  if (slot < 0 || slot >= kIndexSlotCount) RaiseIndexError(KURA_INDEXCORRUPT);
  return header_.Slots[slot];
}

const TIndexDescriptor& TIndexFile::Slot(int slot) const {
  if (slot < 0 || slot >= kIndexSlotCount) RaiseIndexError(KURA_INDEXCORRUPT);
  return header_.Slots[slot];
}

std::uint32_t TIndexFile::GetRootPageNumber(int slot) const { return Slot(slot).RootPage; }

void TIndexFile::SetRootPageNumber(int slot, std::uint32_t number) {
  TIndexDescriptor& d = Slot(slot);
  if (d.RootPage != number) {
    d.RootPage = number;
    // A new root changes the path through the tree, so cursors that remember pages of this slot
    // must notice it. The data page setter counts no edit.
    NoteSlotEdit(slot);
    SetHeaderModified();
  }
}

std::uint32_t TIndexFile::GetDataPageNumber(int slot) const { return Slot(slot).DataPage; }

void TIndexFile::SetDataPageNumber(int slot, std::uint32_t number) {
  TIndexDescriptor& d = Slot(slot);
  if (d.DataPage != number) {
    d.DataPage = number;
    SetHeaderModified();
  }
}

std::uint32_t TIndexFile::GetNextPageNumber(int slot) const {
  // The two files number their pages separately, so the same number can name one page in each.
  return SlotIsTemporary(slot) ? temporary_next_page_ : header_.NextPageNumber;
}

void TIndexFile::SetNextPageNumber(int slot, std::uint32_t number) {
  if (SlotIsTemporary(slot)) {
    temporary_next_page_ = number;
  } else if (header_.NextPageNumber != number) {
    header_.NextPageNumber = number;
    SetHeaderModified();
  }
}

const TIndexDescriptor& TIndexFile::GetIndexDescriptor(int slot) const { return Slot(slot); }

std::array<std::uint16_t, kMaxIndexKeyFields> TIndexFile::GetIndexFieldNumbers(int slot) const {
  return Slot(slot).FieldNumbers;
}

void TIndexFile::SetIndexDescriptor(int slot, const TIndexDescriptor& from) {
  NewTreeGeneration();
  AssignDefinition(Slot(slot), from, platform::Cp932Cut(from.Name, kMaxIndexNameLength));
  SetHeaderModified();
}

void TIndexFile::SetIndexNameAndFields(int slot, const TIndexDescriptor& from) {
  NewTreeGeneration();
  // Unlike SetIndexDescriptor this leaves the root and the key layout as they are, so the built
  // tree stays attached.
  TIndexDescriptor& d = Slot(slot);
  d.Name = platform::Cp932Cut(from.Name, kMaxIndexNameLength);
  d.FieldNumbers = from.FieldNumbers;
  SetHeaderModified();
}

void TIndexFile::DefinePrimaryIndex(const TIndexDescriptor& from) {
  NewTreeGeneration();
  constexpr std::string_view kPrimary = "Primary";
  // A key size other than 0 marks the slot as taken.
  if (header_.Slots[kPrimaryIndexSlot].KeySize != 0) {
    RaiseIndexError(KURA_PRIMARYKEYREDEFINE, kPrimary);
  }
  // Must precede the loop below, which would otherwise read past the end of FieldNumbers.
  if (from.KeyFieldCount > kMaxIndexKeyFields) RaiseIndexError(KURA_INDEXLIMIT, kPrimary);
  // A definition without key fields is recorded as having no primary index rather than refused.
  if (from.KeyFieldCount == 0) {
    SetNoPrimaryIndex(true);
    return;
  }
  SetNoPrimaryIndex(false);
  for (int i = 0; i < from.KeyFieldCount; ++i) {
    const auto field = table_->FindFieldByNumber(from.FieldNumbers[i]);
    if (field && field->FieldType == kFieldTypeBlob) {
      RaiseIndexError(KURA_SEARCHCOLREQD, kPrimary, field->Name);
    }
  }
  TIndexDescriptor& d = header_.Slots[kPrimaryIndexSlot];
  d.Name.clear();
  d.KeySize = from.KeySize;
  d.Descending = from.Descending;
  d.CaseInsensitive = from.CaseInsensitive;
  // Set whatever `from` says: a primary index is unique.
  d.Unique = 1;
  d.Compression = from.Compression;
  d.KeyFieldCount = from.KeyFieldCount;
  d.NoCounts = from.NoCounts;
  d.FieldNumbers = from.FieldNumbers;
  d.FieldDescending = from.FieldDescending;
  SetHeaderModified();
}

void TIndexFile::DefineSecondaryIndex(const TIndexDescriptor& from) {
  NewTreeGeneration();
  // The name as it will be stored, so that it is checked as it will be read.
  const std::string stored_name = platform::Cp932Cut(from.Name, kMaxIndexNameLength);
  const std::string_view name = stored_name;
  if (header_.SecondaryIndexCount >= kMaxSecondaryIndexes) RaiseIndexError(KURA_INDEXLIMIT, name);
  if (from.KeyFieldCount > kMaxIndexKeyFields) RaiseIndexError(KURA_INDEXLIMIT, name);
  if (name.empty()) RaiseIndexError(KURA_INDEXNAMEREQUIRED, name);
  // Surrounding blanks do not count, as when names are compared: a name that
  // differs from another only in case and blanks is a duplicate (10027).
  if (!IsIndexNameStart(name)) RaiseIndexError(KURA_INVALIDINDEXNAME, name);
  for (int slot = 1; slot <= header_.SecondaryIndexCount; ++slot) {
    if (SameIndexName(header_.Slots[slot].Name, name)) RaiseIndexError(KURA_INDEXEXISTS, name);
  }
  for (int i = 0; i < std::min<int>(from.KeyFieldCount, kMaxIndexKeyFields); ++i) {
    const auto field = table_->FindFieldByNumber(from.FieldNumbers[i]);
    if (field && field->FieldType == kFieldTypeBlob) {
      RaiseIndexError(KURA_SEARCHCOLREQD, name, field->Name);
    }
  }
  // The refusals above come before this step, so a rejected definition leaves the count and the
  // descriptors as they were. The new slot is the one just past the used ones, where
  // DeleteIndexDescriptor puts a removed descriptor, so a stored index inherits that one's free
  // pages.
  ++header_.SecondaryIndexCount;
  TIndexDescriptor& d = header_.Slots[header_.SecondaryIndexCount];
  AssignDefinition(d, from, stored_name);
  if (d.Temporary) {
    // A temporary index starts with no chains: those in its slot, left by
    // a removed index, number pages of the main file.
    if (d.FreePage != 0 || d.DataPage != 0) parked_ = {true, d.FreePage, d.DataPage};
    d.FreePage = 0;
    d.DataPage = 0;
    // One file serves all temporary indexes of the table; later ones find it already there.
    if (temporary_file_ == nullptr) CreateTemporaryFile();
  }
  SetHeaderModified();
}

void TIndexFile::DeleteIndexDescriptor(int slot, bool remove) {
  NewTreeGeneration();
  if (slot == kPrimaryIndexSlot) {
    SetNoPrimaryIndex(true);
  } else if (remove && slot >= 1 && slot <= header_.SecondaryIndexCount &&
             header_.SecondaryIndexCount <= kMaxSecondaryIndexes) {
    TIndexDescriptor removed = header_.Slots[slot];
    if (removed.Temporary) {
      // Its chains number pages of the temporary file; the main file's
      // parked ones take their place.
      removed.FreePage = 0;
      removed.DataPage = 0;
      if (UnparkChains(removed)) parked_ = {};
    }
    // With four secondary indexes, removing slot 2 moves 3 to 2 and 4 to 3; the removed descriptor
    // then goes to slot 4 and the count drops to 3. That puts it past the used slots, where name
    // lookups do not reach.
    for (int i = slot; i < kMaxSecondaryIndexes; ++i) header_.Slots[i] = header_.Slots[i + 1];
    header_.Slots[header_.SecondaryIndexCount] = removed;
    // Must run before the count is lowered: `last` has to be the slot the removed descriptor now
    // occupies.
    MoveSlotCaches(slot, header_.SecondaryIndexCount);
    --header_.SecondaryIndexCount;
  }
  SetHeaderModified();
}

void TIndexFile::MoveSlotCaches(int slot, int last) {
  NewTreeGeneration();
  // Cached pages, written or not, belong to their index, not to the slot
  // number: they move down with the descriptors, and the removed index's
  // pages (its free chain) go with it to where it is parked.
  if (caches_.empty()) return;
  // Rotates left by one: caches for slots 2, 3, 4 become those of 3, 4, 2, in step with the
  // descriptors.
  std::rotate(caches_.begin() + slot, caches_.begin() + slot + 1, caches_.begin() + last + 1);
  for (int i = slot; i <= last; ++i) {
    for (TPage* page : caches_[i].Pages.Sorted()) {
      // Whether counts are stored depends on the slot.
      page->LeaveStoredForm();
      page->index_slot_ = static_cast<std::uint8_t>(i);
    }
  }
}

void TIndexFile::ClearIndexDescriptor(TIndexDescriptor& d) {
  d.Name.clear();
  d.KeySize = 0;
  d.Descending = 0;
  d.CaseInsensitive = 0;
  d.Unique = 0;
  d.Compression = 0;
  d.KeyFieldCount = 0;
  d.NoCounts = 0;
  d.FieldDescending.fill(0);
  d.FieldNumbers.fill(0);
  d.RootPage = 0;
  d.Temporary = 0;
}

bool TIndexFile::IndexNameExists(std::string_view name) const {
  const int last = std::min<int>(header_.SecondaryIndexCount, kIndexSlotCount - 1);
  for (int slot = 0; slot <= last; ++slot) {
    // Covers slot 0 too and compares the names untrimmed, unlike SameIndexName.
    if (SameName(header_.Slots[slot].Name, name)) return true;
  }
  return false;
}

void TIndexFile::DropTemporaryIndexes() {
  // OpenFile refuses such a count only after reading it into memory, so closing that file still
  // arrives here; using it as an index would leave the array.
  if (header_.SecondaryIndexCount > kIndexSlotCount - 1) return;
  // Runs downwards because the count is lowered inside the loop.
  for (int slot = header_.SecondaryIndexCount; slot >= 0; --slot) {
    if (header_.Slots[slot].Temporary) {
      // Their pages lived in the temporary file, which goes now.
      if (slot < static_cast<int>(caches_.size())) ReleaseSlotPages(slot);
      header_.Slots[slot] = TIndexDescriptor{};
      --header_.SecondaryIndexCount;
    }
  }
  const int past = header_.SecondaryIndexCount + 1;
  // With the temporary indexes gone, the main file's parked chains can return to the slot past the
  // used ones.
  if (past <= kMaxSecondaryIndexes && UnparkChains(header_.Slots[past])) parked_ = {};
  if (temporary_file_ != nullptr) {
    temporary_file_->CloseFile();
    temporary_file_->DeleteFile();
    temporary_file_.reset();
    // The next temporary file starts empty, so its numbering begins again at 1.
    temporary_next_page_ = 1;
  }
}

bool TIndexFile::UnparkChains(TIndexDescriptor& d) const {
  if (!parked_.Held) return false;
  if (d.FreePage == 0 && d.DataPage == 0) {
    d.FreePage = parked_.FreePage;
    d.DataPage = parked_.DataPage;
  }
  // True says that chains were parked, not that `d` took them: a descriptor with a chain of its
  // own keeps it.
  return true;
}

void TIndexFile::ReadHeaderFromReply(const std::uint8_t* item, std::size_t length) {
  NewTreeGeneration();
  if (length < kIndexHeaderSize) RaiseIndexError(KURA_HEADERCORRUPT);
  // The item is decoded as it comes, without the unscrambling ReadHeader does. The length test
  // above keeps Decode inside the item.
  header_.Decode(item);
}

void TIndexFile::ReadActiveRecordCountFromReply(const std::uint8_t* item, std::size_t length) {
  if (length < 4) RaiseIndexError(KURA_HEADERCORRUPT);
  // Takes the first 4 bytes and leaves the modified flag alone, since the value was received and
  // not changed here.
  header_.ActiveRecordCount = GetU32(item);
}

void TIndexFile::RaiseIndexError(std::uint16_t code, std::string_view index,
                                 std::string_view field) const {
  const std::string database = table_->DatabaseName();
  RaiseEngineError(code, {.database = database,
                          .table = table_->Name(),
                          .field = field,
                          .index = index});
}

void TIndexFile::ScrambleImage(std::uint8_t* image, std::size_t size) const {
  // Works in place, so callers pass a buffer of their own, as WriteHeader does, and not data still
  // in use. For a table that is not encrypted the image stays as it is.
  if (table_->Encrypted()) ScrambleBuffer(image, size, kIndexScrambleSeed1, kIndexScrambleSeed2);
}

bool TIndexFile::ScramblesImages() const { return table_->Encrypted(); }

void TIndexFile::UnscrambleImage(std::uint8_t* image, std::size_t size) const {
  if (table_->Encrypted()) UnscrambleBuffer(image, size, kIndexScrambleSeed1, kIndexScrambleSeed2);
}

void TIndexFile::MarkTableWritten() { table_->SetWritten(true); }

std::uint32_t TIndexFile::CacheLimit() const {
  // Whole division: a buffer size of 65536 gives 8 pages per slot, and anything under 8192 gives
  // 0.
  return table_->Settings().IndexBufferSize / kPagesPerBufferUnit;
}

bool TIndexFile::SlotIsTemporary(int slot) const { return Slot(slot).Temporary != 0; }

void TIndexFile::CreateTemporaryFile() {
  auto file = std::make_unique<TFileHandler>();
  file->InMemory = table_->InMemory();
  file->Temporary = true;
  CreateUniqueTempFile(*file, table_->PrivateDir(), ".IDX");
  // Handed over only once the file exists: if creation raises, `temporary_file_` stays null and
  // the next temporary index tries again.
  temporary_file_ = std::move(file);
  temporary_next_page_ = 1;
}


}  // namespace kura
