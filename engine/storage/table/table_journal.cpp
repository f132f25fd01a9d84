#include "engine/storage/table/table_journal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/foundation/checksum.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/programming_error.h"
#include "platform/os/file_system.h"

namespace kura {

namespace {

// A header whose body was written (with forced flushes, forced to the disk)
// before it.
constexpr char kJournalMagic[8] = {'K', 'U', 'R', 'A', 'J', 'N', 'L', '2'};
// A header forced to the disk together with its body, before any byte of
// the change is written in place: a body that fails its check was cut by a
// power cut, and the files are as the change found them.
constexpr char kOneFlushJournalMagic[8] = {'K', 'U', 'R', 'A', 'J', 'N', 'L', '3'};
// The earlier format, whose journals name no files.
constexpr char kOlderJournalMagic[8] = {'K', 'U', 'R', 'A', 'J', 'N', 'L', '1'};
constexpr std::size_t kJournalHeaderSize = 24;
// How much of each file's start the stamp covers: the data file's header
// and its first field descriptor, the index and BLOB files' headers.
constexpr std::size_t kStampedHeaderBytes = 512;
constexpr std::string_view kSetAsideExtension = ".BAD";
constexpr std::size_t kJournalFileRecordSize = 1 + 8 + 4;
constexpr std::size_t kJournalRangeHeaderSize = 8 + 4;
// Bits of a file record's kind: its part writes the file's header in one
// write (and the record holds the stamp of the header after it), or
// otherwise.
constexpr std::uint8_t kHeaderWrittenWhole = 0x80;
constexpr std::uint8_t kHeaderWrittenInParts = 0x40;
constexpr std::size_t kJournalEndStampSize = 4;

// The CRC-32 of `count` bytes, continuing one of the bytes before them.
std::uint32_t JournalChecksum(const std::uint8_t* bytes, std::size_t count,
                              std::uint32_t before = 0) {
  return Crc32(bytes, count, before);
}

// Sorts stably what mostly comes in order (a flush writes its pages by
// their numbers, the header last): the ordered run at the front is merged
// with the rest, sorted on its own, instead of sorting the whole again.
template <class Iterator, class Less = std::less<>>
void SortMostlyOrdered(Iterator first, Iterator last, Less less = {}) {
  const Iterator ordered_end = std::is_sorted_until(first, last, less);
  if (ordered_end == last) return;
  std::stable_sort(ordered_end, last, less);
  std::inplace_merge(first, ordered_end, last, less);
}

// Reads `count` bytes at `offset` past the handler's stage; false when the
// file gives fewer.
bool ReadUnstaged(TFileHandler& file, std::int64_t offset, std::uint8_t* buffer,
                  std::int64_t count) {
  while (count > 0) {
    const auto step = static_cast<std::int32_t>(std::min<std::int64_t>(count, 1 << 24));
    const TFileTransfer read = file.File()->ReadAt(offset, buffer, step);
    if (read.Failed() || read.Count != step) return false;
    offset += step;
    buffer += step;
    count -= step;
  }
  return true;
}

// Continues `crc` with one file's part of the stamp: its kind, its size and
// its first bytes at the change's start.
std::uint32_t StampFile(std::uint32_t crc, std::uint8_t kind, std::int64_t size,
                        const std::uint8_t* header, std::size_t count) {
  std::uint8_t fixed[9];
  PutU8(fixed, kind);
  PutU64(fixed + 1, static_cast<std::uint64_t>(size));
  crc = JournalChecksum(fixed, sizeof fixed, crc);
  return JournalChecksum(header, count, crc);
}

// Ends staging for a scope (reads and writes then reach the files).
class TStagingPause {
 public:
  explicit TStagingPause(bool& staging) : staging_(staging), was_(staging) { staging_ = false; }
  ~TStagingPause() { staging_ = was_; }
  TStagingPause(const TStagingPause&) = delete;
  TStagingPause& operator=(const TStagingPause&) = delete;

 private:
  bool& staging_;
  bool was_;
};

// Adds [from, to), apart from every range in `ranges`, joining neighbours.
void MarkJournaledRange(std::map<std::int64_t, std::int64_t>& ranges, std::int64_t from,
                        std::int64_t to) {
  auto at = ranges.emplace(from, to).first;
  const auto next = std::next(at);
  if (next != ranges.end() && next->first == at->second) {
    at->second = next->second;
    ranges.erase(next);
  }
  if (at != ranges.begin()) {
    const auto prior = std::prev(at);
    if (prior->second == at->first) {
      prior->second = at->second;
      ranges.erase(at);
    }
  }
}

// Changed bytes are found and journaled in words: a run is widened to whole
// words, and runs fewer than kJoinedGapWords unchanged words apart are
// joined (each range costs a header in the journal and a write). Blocks
// are compared whole first: most of a written page is unchanged.
constexpr std::size_t kCompareWord = 8;
constexpr std::size_t kJoinedGapWords = 8;
constexpr std::size_t kCompareBlock = 64;
constexpr std::size_t kCompareChunk = 512;
// Changed runs closer than this are written in place with one write.
constexpr std::size_t kInPlaceGap = 256;
// The longest write made of several side by side.
constexpr std::int64_t kLongestGatheredWrite = std::int64_t{1} << 30;
// Changes side by side inside the file are joined into one range (one read
// and few writes) up to this length; longer ones cost more to copy.
constexpr std::int64_t kJoinedCopyBytes = 65536;

// Spare buffers kept for the pages and records of a small commit: as many
// as a commit of a few hundred changes stages, holding at most
// kKeptSpareBytes, and none larger than kLargestSpareBytes, so that a large
// buffer is not kept for the small ones after it. Larger writes hand their
// buffers over; of those at most kKeptSpareRunBytes are kept for the next
// writer, after a spill or for the next commit.
constexpr std::size_t kSpareBuffers = 1024;
constexpr std::size_t kKeptSpareBytes = std::size_t{1} << 20;
constexpr std::size_t kLargestSpareBytes = 16384;
// Buffers kept for the ranges a plan joins (each at most kJoinedCopyBytes,
// together at most kKeptSpareBytes).
constexpr std::size_t kSparePlanBuffers = 64;
constexpr std::size_t kKeptSpareRunBytes = std::size_t{2} << 20;
// The bytes a change leaves in the ranges it writes that are kept for the
// next change to compare with: ranges of a page or so in the header and
// at the file's end (those a long insert writes again; long runs of
// appended records are not), at most kKeptWrittenBytes of them per table.
constexpr std::size_t kLongestKeptRange = 16384;
constexpr std::size_t kKeptWrittenBytes = std::size_t{64} << 10;
// A change that makes a file longer writes the changed runs of its last
// pages (up to this far before the file's end) together with what it
// appends, filled in with the kept bytes between them: one write past
// the file's end goes to the system as it is, while a write into the
// file goes through its map, and the first touch of a page that the file
// grew by last time costs there many times the bytes of a page.
constexpr std::int64_t kLongestTailJoin = 16384;
// Test builds read the file all the same and check the bytes kept.
#if defined(KURA_CHECKS)
constexpr bool kCheckWrittenBytes = true;
#else
constexpr bool kCheckWrittenBytes = false;
#endif
// The journal image kept for the next change's, at most: a small commit's
// before-images take a few KiB, and every open table keeps its own.
constexpr std::size_t kLargestKeptImageBytes = std::size_t{64} << 10;

// Which bytes of the kCompareBlock bytes at `a` and `b` differ: bit i for
// byte i.
std::uint64_t DifferingCompareBytes(const std::uint8_t* a, const std::uint8_t* b) {
  static_assert(kCompareBlock == 64);
#ifdef __SSE2__
  std::uint64_t equal = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * part));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * part));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    equal |= std::uint64_t{bits} << (16 * part);
  }
  return ~equal;
#else
  std::uint64_t differ = 0;
  for (std::size_t word = 0; word < kCompareBlock / kCompareWord; ++word) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + word * kCompareWord, sizeof x);
    std::memcpy(&y, b + word * kCompareWord, sizeof y);
    if (x != y) differ |= std::uint64_t{0xFF} << (word * kCompareWord);
  }
  return differ;
#endif
}

// Adds the changed bytes [at, end) to `runs`: to the last run when it ends
// fewer than `gap` bytes before them, else as a run of their own.
void AddChangedCompareRun(std::vector<std::pair<std::size_t, std::size_t>>& runs, std::size_t at,
                          std::size_t end, std::size_t gap) {
  if (!runs.empty() && at < runs.back().second + gap) {
    runs.back().second = end;
  } else {
    runs.emplace_back(at, end);
  }
}

// The runs [first, last) of `count` bytes in which `now` and `after`
// differ, joined as above.
void ChangedRuns(const std::uint8_t* now, const std::uint8_t* after, std::size_t count,
                 std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  runs.clear();
  constexpr std::size_t kGap = kJoinedGapWords * kCompareWord;
  // Every word of a block lies fewer than kGap bytes past any run that
  // reaches into the block: the words of a whole block that differ join
  // the run before them, or start one, as their first and last do.
  static_assert(kCompareBlock <= kGap);
  for (std::size_t chunk = 0; chunk < count; chunk += kCompareChunk) {
    const std::size_t chunk_end = std::min(chunk + kCompareChunk, count);
    if (std::memcmp(now + chunk, after + chunk, chunk_end - chunk) == 0) continue;
    for (std::size_t block = chunk; block < chunk_end; block += kCompareBlock) {
      const std::size_t block_end = std::min(block + kCompareBlock, chunk_end);
      if (block_end - block == kCompareBlock) {
        const std::uint64_t differ = DifferingCompareBytes(now + block, after + block);
        if (differ == 0) continue;
        // The words of the first and the last byte that differ.
        const auto first = static_cast<std::size_t>(std::countr_zero(differ)) / kCompareWord;
        const auto last = (static_cast<std::size_t>(std::bit_width(differ)) - 1) / kCompareWord;
        AddChangedCompareRun(runs, block + first * kCompareWord,
                             block + (last + 1) * kCompareWord, kGap);
        continue;
      }
      if (std::memcmp(now + block, after + block, block_end - block) == 0) continue;
      for (std::size_t at = block; at < block_end; at += kCompareWord) {
        const std::size_t end = std::min(at + kCompareWord, block_end);
        if (end - at == kCompareWord) {
          std::uint64_t a;
          std::uint64_t b;
          std::memcpy(&a, now + at, sizeof a);
          std::memcpy(&b, after + at, sizeof b);
          if (a == b) continue;
        } else if (std::memcmp(now + at, after + at, end - at) == 0) {
          continue;
        }
        AddChangedCompareRun(runs, at, end, kGap);
      }
    }
  }
}

}  // namespace

// Whoever owns the journal has closed it as its locks allow; what is left
// stays beside the table.
TTableJournal::~TTableJournal() { Close(false); }

void TTableJournal::Attach(TFileHandler& data, TFileHandler& index, TFileHandler& blob) {
  files_[0].File = &data;
  files_[1].File = &index;
  files_[2].File = &blob;
  ForgetWritten();
  for (TStagedFile& file : files_) file.File->SetStage(this);
}

void TTableJournal::SetJournalFile(const std::string& name, const std::string& path) {
  if (journal_file_.FileName != name) Close(false);
  journal_file_.FileName = name;
  journal_path_ = path;
}

void TTableJournal::Close(bool remove_blank) {
  ForgetWritten();
  journal_folder_.Close();
  // Whoever opens the journal next finds its header in use.
  left_in_use_ = false;
  journal_body_ = 0;
  journal_crc_ = 0;
  journal_extent_ = 0;
  // A journal that cannot be closed or removed is found and rolled back by
  // the next lock of the table.
  DropFailure([&] {
    const bool blank =
        remove_blank &&
        (journal_file_.IsOpen()
             ? !HeaderInUse()
             : !journal_path_.empty() && platform::FileSizeAtPath(journal_path_) == 0);
    journal_file_.CloseFile();
    // An empty or blank journal holds nothing to roll back; it goes with the
    // last close, unless another program still has it open (the delete is
    // then refused, and that program removes it).
    if (!journal_path_.empty() && blank) journal_file_.DeleteFile();
  });
}

void TTableJournal::DeleteJournalFile() {
  ForgetWritten();
  journal_body_ = 0;
  journal_crc_ = 0;
  journal_extent_ = 0;
  journal_file_.CloseFile();
  if (!journal_file_.FileName.empty() && journal_file_.FileExists()) journal_file_.DeleteFile();
}

bool TTableJournal::OpenJournalToWrite(bool create) {
  // A look's open for writing is refused while another program holds the
  // journal it is making to itself; that program may let go of it before
  // the look's open for reading only, which then stands. The writer holds
  // the writer regions, under which alone a journal is made: opened again,
  // the file opens for writing unless the system refuses it for good.
  if (journal_file_.IsOpen() && journal_file_.OpenedReadOnly()) journal_file_.CloseFile();
  return OpenJournalFile(create);
}

bool TTableJournal::OpenJournalFile(bool create) {
  if (journal_file_.IsOpen()) return true;
  if (!journal_file_.FileExists()) {
    if (!create) return false;
    // Made once; it stays (emptied) beside the table, so that a commit only
    // writes and empties it.
    try {
      journal_file_.CreateFile();
      journal_file_.CloseFile();
    } catch (const EKuraEngineError& e) {
      // Another program that looks for a journal left behind may open the
      // new file before its making has settled the file's sharing: the file
      // is there, and is opened shared below (that program only reads it).
      if (e.ErrorCode != KURA_OSEACCES || !journal_file_.FileExists()) throw;
    }
    folder_flush_due_ = true;
  }
  journal_file_.OpenFile();
  return true;
}

// ---------------------------------------------------------------------------
// Gathering

void TTableJournal::Begin() {
  if (left_in_use_ && !journal_file_.FileName.empty()) {
    RaiseEngineError(KURA_WRITEERR, {.table = journal_file_.FileName});
  }
  // A change whose files went back but whose journal could not be emptied:
  // its before-images are the files as they are, but none may be added to.
  if (journal_body_ != 0) EmptyJournal(false);
  ClearStaged();
  staging_ = true;
}

void TTableJournal::Abandon() noexcept {
  staging_ = false;
  ForgetWritten();
  if (spilled_) {
    if (RestoreBeforeImages(false)) {
      DropFailure([&] { EmptyJournal(false); });
    } else {
      // The journal stays: the next lock of the table rolls it back.
      left_in_use_ = true;
    }
  }
  ClearStaged();
}

void TTableJournal::ForgetWritten() noexcept {
  for (TStagedFile& staged : files_) ForgetWritten(staged);
}

void TTableJournal::ForgetWritten(TStagedFile& staged) noexcept {
  staged.Written.clear();
  staged.WrittenBytes.clear();
  staged.WrittenSize = -1;
  staged.CompareWithWritten = false;
}

void TTableJournal::UnstagedChange(TFileHandler& /*file*/) noexcept {
  if (!writing_in_place_) ForgetWritten();
}

void TTableJournal::ReleaseSpares() noexcept {
  spare_bytes_ = {};
  spare_bytes_held_ = 0;
  spare_runs_ = {};
  spare_run_bytes_ = 0;
  spare_plan_buffers_ = std::vector<TPlanBuffer>();
  spare_plan_bytes_ = 0;
  plan_now_ = {};
  journal_image_ = {};
  for (TStagedFile& staged : files_) {
    staged.NextWritten = {};
    staged.NextWrittenBytes = {};
  }
}

bool TTableJournal::AnyChanges() const {
  return std::any_of(files_.begin(), files_.end(),
                     [](const TStagedFile& staged) { return !staged.Changes.empty(); });
}

void TTableJournal::ClearStaged() {
  for (TStagedFile& file : files_) {
    file.Touched = false;
    file.FlushWanted = false;
    RecycleChanges(file);
    file.Planned.clear();
    RecyclePlanBuffers(file);
    file.HasPlan = false;
    file.Before.clear();
    file.BeforeBytes.clear();
    file.Journaled.clear();
    file.StartHeader.clear();
    file.Stamped = false;
    file.InJournal = false;
    file.CompareWithWritten = false;
    file.NextWritten.clear();
    file.NextWrittenBytes.clear();
  }
  note_written_ = false;
  noted_written_bytes_ = 0;
  spilled_ = false;
}

void TTableJournal::RecycleChanges(TStagedFile& staged) {
  for (TStagedChange& change : staged.Changes) {
    const std::size_t capacity = change.Bytes.capacity();
    if (capacity == 0) continue;
    if (capacity <= kLargestSpareBytes) {
      if (spare_bytes_.size() < kSpareBuffers && spare_bytes_held_ + capacity <= kKeptSpareBytes) {
        spare_bytes_held_ += capacity;
        spare_bytes_.push_back(std::move(change.Bytes));
      }
    } else if (spare_run_bytes_ + capacity <= kKeptSpareRunBytes) {
      // Whole, so that the next writer fills it without growing it.
      change.Bytes.resize(capacity);
      spare_run_bytes_ += capacity;
      spare_runs_.push_back(std::move(change.Bytes));
    }
  }
  staged.Changes.clear();
}

std::uint8_t* TTableJournal::TakePlanBuffer(TStagedFile& staged, std::size_t length) {
  // Made room for first: a buffer taken from the spares must not be lost.
  if (staged.PlannedBytes.size() == staged.PlannedBytes.capacity()) {
    staged.PlannedBytes.reserve(std::max<std::size_t>(8, staged.PlannedBytes.capacity() * 2));
  }
  TPlanBuffer buffer;
  for (auto it = spare_plan_buffers_.rbegin(); it != spare_plan_buffers_.rend(); ++it) {
    if (it->Capacity >= length) {
      buffer = std::move(*it);
      spare_plan_buffers_.erase(std::next(it).base());
      spare_plan_bytes_ -= buffer.Capacity;
      break;
    }
  }
  if (buffer.Bytes == nullptr) {
    buffer.Bytes.reset(new std::uint8_t[length]);
    buffer.Capacity = length;
  }
  return staged.PlannedBytes.emplace_back(std::move(buffer)).Bytes.get();
}

void TTableJournal::RecyclePlanBuffers(TStagedFile& staged) {
  for (TPlanBuffer& buffer : staged.PlannedBytes) {
    if (buffer.Capacity > static_cast<std::size_t>(kJoinedCopyBytes) ||
        spare_plan_buffers_.size() >= kSparePlanBuffers ||
        spare_plan_bytes_ + buffer.Capacity > kKeptSpareBytes) {
      continue;
    }
    spare_plan_bytes_ += buffer.Capacity;
    spare_plan_buffers_.push_back(std::move(buffer));
  }
  staged.PlannedBytes.clear();
}

TTableJournal::TStagedFile& TTableJournal::Find(TFileHandler& file) {
  for (TStagedFile& staged : files_) {
    if (staged.File == &file) return staged;
  }
  RaiseEngineError(KURA_WRITEERR, {.table = file.FileName});
}

TTableJournal::TStagedFile& TTableJournal::Touch(TFileHandler& file) {
  TStagedFile& staged = Find(file);
  if (!staged.Touched) {
    staged.Touched = true;
    staged.OldSize = file.File()->GetSize();
    staged.Size = staged.OldSize;
    staged.DiskSize = staged.OldSize;
  }
  return staged;
}

void TTableJournal::StageWrite(TFileHandler& file, std::int64_t offset, const void* buffer,
                               std::int32_t count) {
  if (count <= 0) return;
  TStagedFile& staged = Touch(file);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::vector<std::uint8_t> copy;
  if (!spare_bytes_.empty()) {
    copy = std::move(spare_bytes_.back());
    spare_bytes_.pop_back();
    spare_bytes_held_ -= copy.capacity();
  }
  copy.assign(bytes, bytes + count);
  staged.Changes.push_back({offset, -1, std::move(copy)});
  staged.Size = std::max(staged.Size, offset + count);
}

void TTableJournal::StageBufferWrite(TFileHandler& file, std::int64_t offset,
                                     std::vector<std::uint8_t>& buffer, std::int32_t count) {
  KURA_ASSERT(count <= 0 || buffer.size() >= static_cast<std::size_t>(count));
  // A small write is cheaper to copy into a spare than to replace.
  if (count <= 0 || static_cast<std::size_t>(count) <= kLargestSpareBytes) {
    return StageWrite(file, offset, buffer.data(), count);
  }
  TStagedFile& staged = Touch(file);
  // Room first: once the buffer is taken nothing may fail.
  if (staged.Changes.size() == staged.Changes.capacity()) {
    staged.Changes.reserve(std::max<std::size_t>(16, staged.Changes.capacity() * 2));
  }
  std::vector<std::uint8_t> taken = std::move(buffer);
  taken.resize(static_cast<std::size_t>(count));
  buffer.clear();
  if (!spare_runs_.empty()) {
    // The largest: the writer's runs are mostly of one length.
    const auto largest = std::max_element(
        spare_runs_.begin(), spare_runs_.end(),
        [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    spare_run_bytes_ -= largest->capacity();
    buffer = std::move(*largest);
    spare_runs_.erase(largest);
  }
  staged.Changes.push_back({offset, -1, std::move(taken)});
  staged.Size = std::max(staged.Size, offset + count);
}

void TTableJournal::StageSize(TFileHandler& file, std::int64_t size) {
  TStagedFile& staged = Touch(file);
  staged.Changes.push_back({0, size, {}});
  staged.Size = size;
}

void TTableJournal::StageFlush(TFileHandler& file) { Find(file).FlushWanted = true; }

std::int64_t TTableJournal::StagedSize(TFileHandler& file) {
  TStagedFile& staged = Find(file);
  return staged.Touched ? staged.Size : file.File()->GetSize();
}

TFileTransfer TTableJournal::StagedRead(TFileHandler& file, std::int64_t offset, void* buffer,
                                        std::int32_t count) {
  TStagedFile& staged = Find(file);
  const TFileTransfer transfer = file.File()->ReadAt(offset, buffer, count);
  if (!staged.Touched || transfer.Failed()) return transfer;
  const std::int32_t read = transfer.Count;
  const auto available =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(staged.Size - offset, 0, count));
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (read < available) std::memset(bytes + read, 0, static_cast<std::size_t>(available - read));
  const std::int64_t end = offset + available;
  for (const TStagedChange& change : staged.Changes) {
    if (change.NewSize >= 0) {
      // A cut loses the bytes past it; growing again brings zeros.
      const std::int64_t from = std::max(change.NewSize, offset);
      if (from < end) std::memset(bytes + (from - offset), 0, static_cast<std::size_t>(end - from));
      continue;
    }
    const std::int64_t from = std::max(change.Offset, offset);
    const std::int64_t to = std::min<std::int64_t>(change.Offset + std::ssize(change.Bytes), end);
    if (from < to) {
      std::memcpy(bytes + (from - offset), change.Bytes.data() + (from - change.Offset),
                  static_cast<std::size_t>(to - from));
    }
  }
  return TFileTransfer::Done(available);
}

// ---------------------------------------------------------------------------
// Writing

void TTableJournal::AddBeforeImages(TStagedFile& staged, std::int64_t from, std::int64_t to,
                                    const std::uint8_t* bytes) const {
  // A range journaled earlier in the change holds its bytes from before the
  // change; what is in the file there now came later.
  std::int64_t at = from;
  while (at < to) {
    const auto next = staged.Journaled.upper_bound(at);
    if (next != staged.Journaled.begin()) {
      const auto prior = std::prev(next);
      if (prior->second > at) {
        at = prior->second;
        continue;
      }
    }
    const std::int64_t end =
        next == staged.Journaled.end() ? to : std::min<std::int64_t>(to, next->first);
    const TBeforeImage image{at, staged.BeforeBytes.size(), static_cast<std::size_t>(end - at)};
    if (bytes != nullptr) {
      // Appended as they are: growing by resizing would first clear them.
      const std::uint8_t* source = bytes + (at - from);
      staged.BeforeBytes.insert(staged.BeforeBytes.end(), source, source + image.Length);
    } else {
      staged.BeforeBytes.resize(image.At + image.Length);
      if (!ReadUnstaged(*staged.File, at, staged.BeforeBytes.data() + image.At, end - at)) {
        RaiseEngineError(KURA_READERR, {.table = staged.File->FileName});
      }
    }
    staged.Before.push_back(image);
    at = end;
  }
}

void TTableJournal::PlanFile(TStagedFile& staged) {
  staged.NextWritten.clear();
  staged.NextWrittenBytes.clear();
  staged.Planned.clear();
  RecyclePlanBuffers(staged);
  staged.HasPlan = false;
  const bool resized = std::any_of(staged.Changes.begin(), staged.Changes.end(),
                                   [](const TStagedChange& change) { return change.NewSize >= 0; });
  // The ranges the changes cover, joined; each change lies in one of them.
  std::vector<std::pair<std::int64_t, std::int64_t>>& ranges = plan_ranges_;
  ranges.clear();
  for (const TStagedChange& change : staged.Changes) {
    if (resized) {
      // Replayed as gathered: the whole of the old file they overwrite or
      // cut away is journaled.
      const std::int64_t from = change.NewSize >= 0 ? change.NewSize : change.Offset;
      const std::int64_t to =
          change.NewSize >= 0 ? staged.OldSize
                              : std::min<std::int64_t>(change.Offset + std::ssize(change.Bytes),
                                                       staged.OldSize);
      if (from < to) ranges.emplace_back(from, to);
    } else {
      ranges.emplace_back(change.Offset, change.Offset + std::ssize(change.Bytes));
    }
  }
  SortMostlyOrdered(ranges.begin(), ranges.end());
  std::vector<std::pair<std::int64_t, std::int64_t>>& joined = plan_joined_;
  joined.clear();
  for (const auto& [from, to] : ranges) {
    if (!joined.empty() && from <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, to);
    } else {
      joined.emplace_back(from, to);
    }
  }
  if (resized) {
    for (const auto& [from, to] : joined) AddBeforeImages(staged, from, to, nullptr);
    return;
  }
  // Writes only: each range as it will be is compared with the file, and
  // only the bytes that change are journaled and written (most writes of a
  // page or record change a few of its bytes).
  staged.HasPlan = true;
  std::vector<std::size_t>& order = plan_order_;
  order.resize(staged.Changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  SortMostlyOrdered(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return staged.Changes[a].Offset < staged.Changes[b].Offset;
  });
  std::size_t next_change = 0;
  for (const auto& [from, to] : joined) {
    const std::size_t first_change = next_change;
    bool apart = true;
    std::int64_t end = from;
    while (next_change < order.size() && staged.Changes[order[next_change]].Offset < to) {
      const TStagedChange& change = staged.Changes[order[next_change]];
      apart = apart && change.Offset >= end;
      end = change.Offset + std::ssize(change.Bytes);
      ++next_change;
    }
    if (apart && (next_change - first_change == 1 || to > staged.DiskSize ||
                  to - from > kJoinedCopyBytes)) {
      // A change alone in its range, and changes that do not overlap (a
      // page or a run of records written once each) that make the file
      // longer or are too large to copy, are planned each from its own
      // bytes, which stay gathered until the change ends: those past the
      // file's end are written as they are, with nothing to compare or to
      // join.
      for (std::size_t i = first_change; i < next_change; ++i) {
        const TStagedChange& change = staged.Changes[order[i]];
        PlanRange(staged, change.Offset, change.Offset + std::ssize(change.Bytes),
                  change.Bytes.data());
      }
      continue;
    }
    // Changes that overlap, or a few small ones side by side inside the file
    // (read, compared and written together), applied in the order they
    // were made. Every byte of the range is covered by one of them.
    const auto length = static_cast<std::size_t>(to - from);
    std::uint8_t* owned = TakePlanBuffer(staged, length);
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(first_change),
              order.begin() + static_cast<std::ptrdiff_t>(next_change));
    for (std::size_t i = first_change; i < next_change; ++i) {
      const TStagedChange& change = staged.Changes[order[i]];
      std::memcpy(owned + (change.Offset - from), change.Bytes.data(), change.Bytes.size());
    }
    PlanRange(staged, from, to, owned);
  }
}

void TTableJournal::PlanRange(TStagedFile& staged, std::int64_t from, std::int64_t to,
                              const std::uint8_t* after) {
  std::vector<std::pair<std::size_t, std::size_t>>& runs = plan_runs_;
  std::vector<std::uint8_t>& now = plan_now_;
  const auto length = static_cast<std::size_t>(to - from);
  const auto known = static_cast<std::size_t>(
      std::clamp<std::int64_t>(staged.DiskSize - from, 0, to - from));
  // The bytes the file has now: as the last change left them, or read.
  const std::uint8_t* file_bytes = WrittenBytesAt(staged, from, known);
  if (file_bytes == nullptr || kCheckWrittenBytes) {
    // Grown only: the bytes are read over, and a smaller range after a
    // larger one need not clear them again.
    if (now.size() < known) now.resize(known);
    if (known > 0 &&
        !ReadUnstaged(*staged.File, from, now.data(), static_cast<std::int64_t>(known))) {
      RaiseEngineError(KURA_READERR, {.table = staged.File->FileName});
    }
    KURA_ASSERT(file_bytes == nullptr || std::memcmp(file_bytes, now.data(), known) == 0);
    if (file_bytes == nullptr) file_bytes = now.data();
  }
  ChangedRuns(file_bytes, after, known, runs);
  // The old file's bytes that change; past its old end there is nothing
  // to put back but its length.
  const auto old_end = static_cast<std::size_t>(
      std::clamp<std::int64_t>(staged.OldSize - from, 0, to - from));
  for (const auto& [a, b] : runs) {
    if (a < std::min(b, old_end)) {
      AddBeforeImages(staged, from + static_cast<std::int64_t>(a),
                      from + static_cast<std::int64_t>(std::min(b, old_end)), file_bytes + a);
    }
  }
  if (note_written_) NoteWritten(staged, from, to, after);
  // The runs written in place, those close together in one write (the
  // unchanged bytes between them cost less than another write), and whole
  // where the range makes the file longer.
  if (known < length) runs.emplace_back(known, length);
  for (std::size_t i = 0; i < runs.size();) {
    const std::size_t first = runs[i].first;
    std::size_t last = runs[i].second;
    for (++i; i < runs.size() && runs[i].first < last + kInPlaceGap; ++i) last = runs[i].second;
    staged.Planned.push_back({from + static_cast<std::int64_t>(first), after + first, last - first});
  }
}

const std::uint8_t* TTableJournal::WrittenBytesAt(const TStagedFile& staged, std::int64_t from,
                                                  std::size_t count) const {
  if (!staged.CompareWithWritten || count == 0) return nullptr;
  // The last range that starts at or before `from`.
  auto next = std::upper_bound(
      staged.Written.begin(), staged.Written.end(), from,
      [](std::int64_t offset, const TKeptRange& range) { return offset < range.Offset; });
  if (next == staged.Written.begin()) return nullptr;
  const TKeptRange& range = *std::prev(next);
  const auto skip = static_cast<std::size_t>(from - range.Offset);
  if (skip > range.Length || range.Length - skip < count) return nullptr;
  return staged.WrittenBytes.data() + range.At + skip;
}

bool TTableJournal::AsLastWritten(const TStagedFile& staged) const {
  // Nothing of the change is in place yet (a change that spilled forgot the
  // bytes when it did).
  if (staged.WrittenSize < 0 || staged.WrittenSize != staged.OldSize ||
      staged.DiskSize != staged.OldSize || staged.StartHeader.empty()) {
    return false;
  }
  const std::size_t count = staged.StartHeader.size();
  const std::uint8_t* header = nullptr;
  if (!staged.Written.empty() && staged.Written.front().Offset == 0 &&
      staged.Written.front().Length >= count) {
    header = staged.WrittenBytes.data() + staged.Written.front().At;
  }
  return header != nullptr && std::memcmp(header, staged.StartHeader.data(), count) == 0;
}

void TTableJournal::NoteWritten(TStagedFile& staged, std::int64_t from, std::int64_t to,
                                const std::uint8_t* after) {
  // Only what the next change is likely to write again, or needs to join
  // its last pages with what it appends: the header, and the pages at the
  // file's end.
  if (from != 0 && to <= staged.Size - kLongestTailJoin) return;
  const auto length = static_cast<std::size_t>(to - from);
  if (length > kLongestKeptRange || noted_written_bytes_ + length > kKeptWrittenBytes) return;
  // The plan's ranges come in order, apart.
  KURA_ASSERT(staged.NextWritten.empty() ||
              staged.NextWritten.back().Offset +
                      static_cast<std::int64_t>(staged.NextWritten.back().Length) <=
                  from);
  staged.NextWritten.push_back({from, staged.NextWrittenBytes.size(), length});
  staged.NextWrittenBytes.insert(staged.NextWrittenBytes.end(), after, after + length);
  noted_written_bytes_ += length;
}

void TTableJournal::KeepWritten() noexcept {
  for (TStagedFile& staged : files_) {
    if (!staged.Touched) continue;
    if (!note_written_ || !staged.HasPlan || staged.Changes.empty()) {
      ForgetWritten(staged);
      continue;
    }
    std::swap(staged.Written, staged.NextWritten);
    std::swap(staged.WrittenBytes, staged.NextWrittenBytes);
    staged.WrittenSize = staged.Size;
  }
}

void TTableJournal::PlanChanges() {
  for (TStagedFile& staged : files_) {
    if (staged.Changes.empty()) continue;
    PlanFile(staged);
    PlanHeader(staged);
    PlanTail(staged);
  }
}

void TTableJournal::PlanTail(TStagedFile& staged) {
  if (!staged.HasPlan || !staged.CompareWithWritten || staged.Size <= staged.DiskSize) return;
  std::vector<TPlannedWrite>& planned = staged.Planned;
  const std::int64_t old_end = staged.DiskSize;
  // The writes go in the order of their offsets; the first at or past the
  // file's end must start there.
  std::size_t append = 0;
  while (append < planned.size() && planned[append].Offset < old_end) ++append;
  if (append == 0 || append == planned.size() || planned[append].Offset != old_end) return;
  // The writes just before the end, back to the first whose gap to the
  // next one the kept bytes do not hold; none in the header, which is
  // written alone.
  std::size_t first = append;
  std::int64_t from = old_end;
  while (first > 0) {
    const TPlannedWrite& write = planned[first - 1];
    const std::int64_t end = write.Offset + static_cast<std::int64_t>(write.Count);
    if (end > from || write.Offset < static_cast<std::int64_t>(kStampedHeaderBytes) ||
        old_end - write.Offset > kLongestTailJoin ||
        (end < from &&
         WrittenBytesAt(staged, end, static_cast<std::size_t>(from - end)) == nullptr)) {
      break;
    }
    from = write.Offset;
    --first;
  }
  if (first == append) return;
  const auto length = static_cast<std::size_t>(old_end - from);
  std::uint8_t* joined = TakePlanBuffer(staged, length);
  std::int64_t at = from;
  // The unchanged bytes up to `to`, as the file holds them.
  auto fill = [&](std::int64_t to) {
    if (to <= at) return;
    const auto count = static_cast<std::size_t>(to - at);
    std::uint8_t* target = joined + (at - from);
    std::memcpy(target, WrittenBytesAt(staged, at, count), count);
    if constexpr (kCheckWrittenBytes) {
      std::vector<std::uint8_t> file(count);
      KURA_ASSERT(ReadUnstaged(*staged.File, at, file.data(), std::ssize(file)) &&
                  std::memcmp(file.data(), target, count) == 0);
    }
  };
  for (std::size_t i = first; i < append; ++i) {
    const TPlannedWrite& write = planned[i];
    fill(write.Offset);
    std::memcpy(joined + (write.Offset - from), write.Bytes, write.Count);
    at = write.Offset + static_cast<std::int64_t>(write.Count);
  }
  fill(old_end);
  planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                planned.begin() + static_cast<std::ptrdiff_t>(append));
  planned[first] = {from, joined, length};
}

void TTableJournal::PlanHeader(TStagedFile& staged) {
  constexpr auto kHeader = static_cast<std::int64_t>(kStampedHeaderBytes);
  staged.HeaderWrite = TStagedFile::THeaderWrite::None;
  if (!staged.HasPlan) {
    const bool touched =
        std::any_of(staged.Changes.begin(), staged.Changes.end(), [](const TStagedChange& change) {
          return change.NewSize >= 0 ? change.NewSize < kHeader : change.Offset < kHeader;
        });
    if (touched) staged.HeaderWrite = TStagedFile::THeaderWrite::Several;
    return;
  }
  // The planned writes go in the order of their offsets.
  std::size_t count = 0;
  while (count < staged.Planned.size() && staged.Planned[count].Offset < kHeader) ++count;
  if (count == 0) return;
  if (count > 1) {
    // Bytes between them are unchanged: the file's own (zeros past its end).
    const std::int64_t from = staged.Planned.front().Offset;
    const TPlannedWrite& last = staged.Planned[count - 1];
    const std::int64_t to = last.Offset + static_cast<std::int64_t>(last.Count);
    const auto length = static_cast<std::size_t>(to - from);
    std::uint8_t* joined = TakePlanBuffer(staged, length);
    const std::int64_t known = std::clamp<std::int64_t>(staged.DiskSize - from, 0, to - from);
    std::memset(joined + known, 0, length - static_cast<std::size_t>(known));
    if (known > 0 && !ReadUnstaged(*staged.File, from, joined, known)) {
      RaiseEngineError(KURA_READERR, {.table = staged.File->FileName});
    }
    for (std::size_t i = 0; i < count; ++i) {
      const TPlannedWrite& write = staged.Planned[i];
      std::memcpy(joined + (write.Offset - from), write.Bytes, write.Count);
    }
    staged.Planned.erase(staged.Planned.begin() + 1,
                         staged.Planned.begin() + static_cast<std::ptrdiff_t>(count));
    staged.Planned.front() = {from, joined, length};
  }
  std::uint8_t after[kStampedHeaderBytes] = {};
  const TFileTransfer read = StagedRead(*staged.File, 0, after, kStampedHeaderBytes);
  if (read.Failed()) RaiseEngineError(KURA_READERR, {.table = staged.File->FileName});
  staged.HeaderWrite = TStagedFile::THeaderWrite::OnePiece;
  staged.EndStamp = JournalChecksum(after, sizeof after);
}

void TTableJournal::BuildJournalBody(const TImageMarks& first,
                                     std::vector<std::uint8_t>& bytes) const {
  // Room for the header in front, so that a first write needs no copy.
  std::size_t size = kJournalHeaderSize;
  for (std::size_t kind = 0; kind < files_.size(); ++kind) {
    const TStagedFile& staged = files_[kind];
    if (staged.Changes.empty()) continue;
    size += kJournalFileRecordSize;
    if (staged.HeaderWrite == TStagedFile::THeaderWrite::OnePiece) size += kJournalEndStampSize;
    for (std::size_t i = first[kind]; i < staged.Before.size(); ++i) {
      size += kJournalRangeHeaderSize + staged.Before[i].Length;
    }
  }
  // Every byte is written below (the header by WriteJournal): a buffer kept
  // from an earlier change is not cleared first.
  bytes.resize(size);
  std::uint8_t* p = bytes.data() + kJournalHeaderSize;
  for (std::size_t kind = 0; kind < files_.size(); ++kind) {
    const TStagedFile& staged = files_[kind];
    if (staged.Changes.empty()) continue;
    const std::uint8_t header_flag =
        staged.HeaderWrite == TStagedFile::THeaderWrite::OnePiece  ? kHeaderWrittenWhole
        : staged.HeaderWrite == TStagedFile::THeaderWrite::Several ? kHeaderWrittenInParts
                                                                    : 0;
    PutU8(p, static_cast<std::uint8_t>(kind | header_flag));
    PutU64(p + 1, static_cast<std::uint64_t>(staged.OldSize));
    PutU32(p + 9, static_cast<std::uint32_t>(staged.Before.size() - first[kind]));
    p += kJournalFileRecordSize;
    if (header_flag == kHeaderWrittenWhole) {
      PutU32(p, staged.EndStamp);
      p += kJournalEndStampSize;
    }
    for (std::size_t i = first[kind]; i < staged.Before.size(); ++i) {
      const TBeforeImage& image = staged.Before[i];
      PutU64(p, static_cast<std::uint64_t>(image.Offset));
      PutU32(p + 8, static_cast<std::uint32_t>(image.Length));
      p += kJournalRangeHeaderSize;
      std::memcpy(p, staged.BeforeBytes.data() + image.At, image.Length);
      p += image.Length;
    }
  }
}

void TTableJournal::JournalBeforeImages(bool os_flush, bool more) {
  if (!AnyChanges()) return;
  TImageMarks first_image{};
  TImageMarks first_byte{};
  for (std::size_t kind = 0; kind < files_.size(); ++kind) {
    first_image[kind] = files_[kind].Before.size();
    first_byte[kind] = files_[kind].BeforeBytes.size();
  }
  try {
    for (TStagedFile& staged : files_) {
      if (staged.Changes.empty() || staged.Stamped) continue;
      // Nothing of the file is written in place before its first record:
      // the disk holds it as the change found it.
      staged.StartHeader.resize(static_cast<std::size_t>(
          std::clamp<std::int64_t>(staged.OldSize, 0, kStampedHeaderBytes)));
      if (!ReadUnstaged(*staged.File, 0, staged.StartHeader.data(),
                        std::ssize(staged.StartHeader))) {
        RaiseEngineError(KURA_READERR, {.table = staged.File->FileName});
      }
      staged.Stamped = true;
      staged.CompareWithWritten = AsLastWritten(staged);
    }
    PlanChanges();
    BuildJournalBody(first_image, journal_image_);
    WriteJournal(journal_image_, os_flush);
    // A large change's image is not kept for the small ones after it.
    if (journal_image_.capacity() > kLargestKeptImageBytes) journal_image_ = {};
    for (TStagedFile& staged : files_) {
      if (!staged.Changes.empty()) staged.InJournal = true;
    }
  } catch (...) {
    // Not journaled: the journal holds only what it held before.
    for (std::size_t kind = 0; kind < files_.size(); ++kind) {
      files_[kind].Before.resize(first_image[kind]);
      files_[kind].BeforeBytes.resize(first_byte[kind]);
    }
    throw;
  }
  if (!more) return;
  for (std::size_t kind = 0; kind < files_.size(); ++kind) {
    TStagedFile& staged = files_[kind];
    for (std::size_t i = first_image[kind]; i < staged.Before.size(); ++i) {
      const TBeforeImage& image = staged.Before[i];
      MarkJournaledRange(staged.Journaled, image.Offset,
                         image.Offset + static_cast<std::int64_t>(image.Length));
    }
  }
}

void TTableJournal::WriteJournalBytes(std::int64_t offset, const std::uint8_t* bytes,
                                      std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto step = static_cast<std::int32_t>(std::min<std::size_t>(count - done, 1 << 24));
    // Counted before the write: one that fails part-way may have grown the
    // file.
    journal_extent_ = std::max(journal_extent_, offset + static_cast<std::int64_t>(done) + step);
    journal_file_.WriteAt(offset + static_cast<std::int64_t>(done), bytes + done, step);
    done += static_cast<std::size_t>(step);
  }
}

std::uint32_t TTableJournal::FilesStamp() const {
  std::uint32_t crc = 0;
  for (std::size_t kind = 0; kind < files_.size(); ++kind) {
    const TStagedFile& staged = files_[kind];
    if (!staged.InJournal && staged.Changes.empty()) continue;
    crc = StampFile(crc, static_cast<std::uint8_t>(kind), staged.OldSize, staged.StartHeader.data(),
                    staged.StartHeader.size());
  }
  return crc;
}

void TTableJournal::WriteJournal(std::vector<std::uint8_t>& image, bool os_flush) {
  if (journal_file_.FileName.empty()) return;
  OpenJournalToWrite(true);
  if (os_flush && folder_flush_due_) {
    // Else a power loss could take the new file's entry, and the journal
    // with it, while the change is written in place.
    journal_file_.FlushFolder();
    folder_flush_due_ = false;
  }
  const std::uint8_t* body = image.data() + kJournalHeaderSize;
  const std::size_t body_size = image.size() - kJournalHeaderSize;
  // A change's first part goes to the disk with its header in one flush:
  // nothing of the change is in place yet, so a header that reached the
  // disk without its whole body rolls back nothing. A later part follows
  // parts written in place already: its body reaches the disk first, so
  // that a header in use always has its whole body behind it there.
  const bool one_flush = os_flush && journal_body_ == 0;
  // The body first: until the header takes it in, a roll-back reads the
  // journal as it was (blank for a change's first part).
  const std::uint32_t crc = JournalChecksum(body, body_size, journal_crc_);
  WriteJournalBytes(static_cast<std::int64_t>(kJournalHeaderSize + journal_body_), body,
                    body_size);
  if (os_flush && !one_flush) journal_file_.Flush();
  std::uint8_t* header = image.data();
  std::memcpy(header, one_flush ? kOneFlushJournalMagic : kJournalMagic, sizeof kJournalMagic);
  PutU64(header + 8, journal_body_ + body_size);
  PutU32(header + 16, crc);
  PutU32(header + 20, FilesStamp());
  WriteJournalBytes(0, header, kJournalHeaderSize);
  if (os_flush) journal_file_.Flush();
  journal_body_ += body_size;
  journal_crc_ = crc;
}

void TTableJournal::EmptyJournal(bool os_flush) {
  if (journal_file_.FileName.empty() || !journal_file_.IsOpen()) return;
  if (journal_extent_ > kept_bytes_) {
    journal_file_.SetFileSize(0);
    journal_extent_ = 0;
  } else {
    // The whole header: a length and a check left from this change could
    // pass for a journal of none.
    static constexpr std::uint8_t kBlankHeader[kJournalHeaderSize] = {};
    WriteJournalBytes(0, kBlankHeader, sizeof kBlankHeader);
  }
  journal_body_ = 0;
  journal_crc_ = 0;
  if (os_flush) journal_file_.Flush();
}

bool TTableJournal::HeaderInUse() noexcept {
  // Any magic, even a damaged one: only a blank header (or none) holds
  // nothing to roll back.
  try {
    std::uint8_t magic[sizeof kJournalMagic] = {};
    journal_file_.ReadAt(0, magic, sizeof magic, true);
    return std::any_of(std::begin(magic), std::end(magic), [](std::uint8_t b) { return b != 0; });
  } catch (...) {
    return true;
  }
}

void TTableJournal::ApplyChanges(bool os_flush) {
  // Its own writes leave the files as the plan noted.
  writing_in_place_ = true;
  struct TInPlaceEnd {
    bool& writing;
    ~TInPlaceEnd() { writing = false; }
  } in_place_end{writing_in_place_};
  for (TStagedFile& staged : files_) {
    if (staged.Changes.empty()) continue;
    if (staged.HasPlan) {
      // Writes side by side (runs of records or pages written from their
      // own buffers) go out as one write: the system then takes a long
      // append as one, as it would the bytes in one buffer.
      std::vector<TWritePiece>& pieces = apply_pieces_;
      for (std::size_t i = 0; i < staged.Planned.size();) {
        const TPlannedWrite& first = staged.Planned[i];
        pieces.clear();
        std::int64_t end = first.Offset;
        for (; i < staged.Planned.size() && staged.Planned[i].Offset == end &&
               end - first.Offset + static_cast<std::int64_t>(staged.Planned[i].Count) <=
                   kLongestGatheredWrite;
             ++i) {
          const TPlannedWrite& write = staged.Planned[i];
          pieces.push_back({write.Bytes, static_cast<std::int32_t>(write.Count)});
          end += static_cast<std::int64_t>(write.Count);
        }
        if (pieces.empty()) {
          // Longer alone than a gathered write may be.
          staged.File->WriteAt(first.Offset, first.Bytes, static_cast<std::int32_t>(first.Count));
          ++i;
          continue;
        }
        staged.File->WriteGatheredAt(first.Offset, pieces);
      }
    } else {
      for (const TStagedChange& change : staged.Changes) {
        if (change.NewSize >= 0) {
          staged.File->SetFileSize(change.NewSize);
        } else {
          staged.File->WriteAt(change.Offset, change.Bytes.data(),
                               static_cast<std::int32_t>(change.Bytes.size()));
        }
      }
    }
    staged.DiskSize = staged.Size;
  }
  if (!os_flush) return;
  for (TStagedFile& staged : files_) {
    if (staged.Touched || staged.FlushWanted) staged.File->Flush();
  }
}

bool TTableJournal::RestoreBeforeImages(bool os_flush) noexcept {
  // From memory: the journal file may be emptied already when its flush
  // fails.
  bool restored = true;
  for (TStagedFile& staged : files_) {
    if (!staged.Touched) continue;
    try {
      // The header in one write, first: a stop part-way leaves it as the
      // change found it or as it left it, never between (the roll-back
      // checks that).
      const bool header = std::any_of(
          staged.Before.begin(), staged.Before.end(),
          [](const TBeforeImage& image) {
            return image.Offset < static_cast<std::int64_t>(kStampedHeaderBytes);
          });
      if (header && !staged.StartHeader.empty()) {
        staged.File->WriteAt(0, staged.StartHeader.data(),
                             static_cast<std::int32_t>(staged.StartHeader.size()));
      }
      for (const TBeforeImage& image : staged.Before) {
        staged.File->WriteAt(image.Offset, staged.BeforeBytes.data() + image.At,
                             static_cast<std::int32_t>(image.Length));
      }
      if (staged.File->GetFileSize() != staged.OldSize) staged.File->SetFileSize(staged.OldSize);
      if (os_flush) staged.File->Flush();
    } catch (...) {
      restored = false;
    }
  }
  return restored;
}

bool TTableJournal::Spill(bool os_flush) noexcept {
  if (!staging_) return false;
  if (!AnyChanges()) {
    if (spilled_) return true;
    staging_ = false;
    ClearStaged();
    return false;
  }
  // What a spill writes in place is of neither the last change nor the
  // next one's end.
  ForgetWritten();
  TStagingPause pause(staging_);
  try {
    JournalBeforeImages(os_flush, true);
  } catch (...) {
    // Nothing of it reached the files: it stays gathered.
    return true;
  }
  spilled_ = true;
  // The files reach the disk before the journal goes, in Finish. A failure is
  // dropped: the journal covers what did reach the files, and all of it is
  // written again later.
  DropFailure([&] {
    ApplyChanges(false);
    for (TStagedFile& staged : files_) RecycleChanges(staged);
  });
  return true;
}

void TTableJournal::Finish(bool os_flush) {
  staging_ = false;
  if (!AnyChanges() && !spilled_) {
    std::array<TFileHandler*, 3> wanted{};
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].FlushWanted) wanted[i] = files_[i].File;
    }
    ClearStaged();
    for (TFileHandler* file : wanted) {
      if (file != nullptr) file->Flush();
    }
    return;
  }
  // A change written in one part leaves the bytes it plans.
  note_written_ = !spilled_;
  noted_written_bytes_ = 0;
  try {
    JournalBeforeImages(os_flush, false);
  } catch (...) {
    ForgetWritten();
    if (spilled_) {
      // What the spills wrote goes back; the journal is emptied only once they
      // are back, and otherwise rolled back by the next lock of the table.
      if (RestoreBeforeImages(os_flush)) {
        DropFailure([&] {
          EmptyJournal(os_flush);
        });
      } else {
        left_in_use_ = true;
      }
    } else {
      // Nothing was written in place; a journal cut short is dropped by
      // whoever finds it, but an emptied one costs nobody a look.
      DropFailure([&] {
        EmptyJournal(false);
      });
    }
    ClearStaged();
    throw;
  }
  try {
    ApplyChanges(os_flush);
    EmptyJournal(os_flush);
  } catch (...) {
    ForgetWritten();
    // The files go back to what they were. When even that fails the
    // journal stays, and the next lock of the table rolls it back.
    if (RestoreBeforeImages(os_flush)) {
      // The error of the write is the one to report; a journal left behind
      // is rolled back by the next lock.
      DropFailure([&] {
        EmptyJournal(os_flush);
      });
    } else {
      left_in_use_ = true;
    }
    ClearStaged();
    throw;
  }
  KeepWritten();
  ClearStaged();
}

// ---------------------------------------------------------------------------
// A journal left behind

bool TTableJournal::LeftBehind() {
  if (journal_path_.empty()) return false;
  if (!journal_file_.IsOpen()) {
    // Every read lock of a table without a journal file looks: through the
    // folder held open, the system finds the one name only. A folder that
    // cannot be held is looked in through the full path.
    if (journal_folder_.Path() != journal_path_) journal_folder_.Open(journal_path_);
    if (journal_folder_.FileSize() <= 0) return false;
    try {
      if (!OpenJournalFile(false)) return false;
    } catch (...) {
      return true;
    }
  }
  return HeaderInUse();
}

TJournalFound TTableJournal::RollBack(TFileHandler& data, TFileHandler& index,
                                      TFileHandler* blob) {
  set_aside_name_.clear();
  ForgetWritten();
  if (journal_file_.FileName.empty() || !OpenJournalToWrite(false)) return TJournalFound::Nothing;
  TStagingPause pause(staging_);
  const TJournalFound found = ReplayJournalFile(data, index, blob);
  // Kept whole before the journal is emptied: a failure leaves it in use,
  // for the next lock to find again.
  if (found != TJournalFound::Nothing && found != TJournalFound::RolledBack &&
      found != TJournalFound::Torn) {
    SetAside();
  }
  EmptyJournal(true);
  left_in_use_ = false;
  return found;
}

namespace {

// One range of a journal file's body, checked to lie in its file's old
// size and in the body.
struct TJournalRange {
  std::uint8_t Kind = 0;
  std::int64_t Offset = 0;
  const std::uint8_t* Bytes = nullptr;
  std::uint32_t Length = 0;
};

}  // namespace

TJournalFound TTableJournal::ReplayJournalFile(TFileHandler& data, TFileHandler& index,
                                               TFileHandler* blob) {
  const std::int64_t size = journal_file_.GetFileSize();
  std::uint8_t header[kJournalHeaderSize] = {};
  const auto header_bytes =
      static_cast<std::int64_t>(std::min<std::int64_t>(size, kJournalHeaderSize));
  if (!ReadUnstaged(journal_file_, 0, header, header_bytes)) {
    RaiseEngineError(KURA_READERR, {.table = journal_file_.FileName});
  }
  if (std::all_of(header, header + sizeof kJournalMagic, [](std::uint8_t b) { return b == 0; })) {
    return TJournalFound::Nothing;
  }
  if (std::memcmp(header, kOlderJournalMagic, sizeof kOlderJournalMagic) == 0) {
    return TJournalFound::Older;
  }
  const bool one_flush =
      std::memcmp(header, kOneFlushJournalMagic, sizeof kOneFlushJournalMagic) == 0;
  if (!one_flush && std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) {
    return TJournalFound::Damaged;
  }
  // A body that is not whole: cut by a power cut before the change began
  // to be written in place (one flush for both), or else damaged since.
  const TJournalFound not_whole = one_flush ? TJournalFound::Torn : TJournalFound::Damaged;
  // Only the body the header gives: what lies past it is left from an
  // earlier change.
  const std::uint64_t body = GetU64(header + 8);
  if (size < static_cast<std::int64_t>(kJournalHeaderSize) ||
      body > static_cast<std::uint64_t>(size) - kJournalHeaderSize) {
    return not_whole;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(body));
  if (!ReadUnstaged(journal_file_, kJournalHeaderSize, bytes.data(), std::ssize(bytes))) {
    RaiseEngineError(KURA_READERR, {.table = journal_file_.FileName});
  }
  // The check covers every byte of the body: a page left from an earlier
  // change passes only if it holds what this header's body holds there.
  if (GetU32(header + 16) != JournalChecksum(bytes.data(), bytes.size())) return not_whole;
  // The whole body is read and checked before anything is written: a
  // journal found wrong half-way would leave the files half put back.
  std::array<std::int64_t, 3> old_sizes{-1, -1, -1};
  // The stamps of the headers the parts left, per kind; a part that wrote
  // a header in several writes leaves it unchecked.
  std::array<std::vector<std::uint32_t>, 3> end_stamps;
  std::array<bool, 3> header_in_parts{};
  std::vector<TJournalRange> ranges;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* end = p + bytes.size();
  while (p < end) {
    if (end - p < static_cast<std::ptrdiff_t>(kJournalFileRecordSize)) return TJournalFound::Damaged;
    const std::uint8_t flags = GetU8(p) & (kHeaderWrittenWhole | kHeaderWrittenInParts);
    const std::uint8_t kind = GetU8(p) & ~(kHeaderWrittenWhole | kHeaderWrittenInParts);
    const auto old_size = static_cast<std::int64_t>(GetU64(p + 1));
    const std::uint32_t count = GetU32(p + 9);
    p += kJournalFileRecordSize;
    if (flags == (kHeaderWrittenWhole | kHeaderWrittenInParts) || kind > 2) {
      return TJournalFound::Damaged;
    }
    if (flags == kHeaderWrittenWhole) {
      if (end - p < static_cast<std::ptrdiff_t>(kJournalEndStampSize)) return TJournalFound::Damaged;
      end_stamps[kind].push_back(GetU32(p));
      p += kJournalEndStampSize;
    }
    if (flags == kHeaderWrittenInParts) header_in_parts[kind] = true;
    // Every table file begins with a header at least as long as the part
    // stamped: none is ever cut shorter.
    if (old_size < static_cast<std::int64_t>(kStampedHeaderBytes) ||
        (old_sizes[kind] >= 0 && old_sizes[kind] != old_size)) {
      return TJournalFound::Damaged;
    }
    old_sizes[kind] = old_size;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (end - p < static_cast<std::ptrdiff_t>(kJournalRangeHeaderSize)) {
        return TJournalFound::Damaged;
      }
      const auto offset = static_cast<std::int64_t>(GetU64(p));
      const std::uint32_t length = GetU32(p + 8);
      p += kJournalRangeHeaderSize;
      // A before-image is of the old file, never past its end.
      if (static_cast<std::uint64_t>(end - p) < length || offset < 0 ||
          offset > old_size - static_cast<std::int64_t>(length) ||
          length > static_cast<std::uint32_t>(INT32_MAX)) {
        return TJournalFound::Damaged;
      }
      ranges.push_back({kind, offset, p, length});
      p += length;
    }
  }
  TFileHandler* targets[3] = {&data, &index, blob};
  // The files as the roll-back would leave them must be those the journal
  // was made against: their first bytes as they are now with the ranges put
  // back, and every byte of the old size that a file now lacks in a range
  // (a change that cut a file journaled what it cut).
  std::uint32_t stamp = 0;
  std::array<std::array<std::uint8_t, kStampedHeaderBytes>, 3> starts{};
  std::array<bool, 3> header_put_back{};
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    if (old_sizes[kind] < 0) continue;
    if (targets[kind] == nullptr) return TJournalFound::Foreign;
    TFileHandler& target = *targets[kind];
    const std::int64_t now = target.File()->GetSize();
    std::array<std::uint8_t, kStampedHeaderBytes>& start = starts[kind];
    const std::int64_t known = std::min<std::int64_t>(now, std::ssize(start));
    if (known > 0 && !ReadUnstaged(target, 0, start.data(), known)) {
      RaiseEngineError(KURA_READERR, {.table = target.FileName});
    }
    const std::array<std::uint8_t, kStampedHeaderBytes> header_now = start;
    std::map<std::int64_t, std::int64_t> covered;
    for (const TJournalRange& range : ranges) {
      if (range.Kind != kind || range.Length == 0) continue;
      const std::int64_t to = range.Offset + range.Length;
      if (range.Offset < std::ssize(start)) {
        header_put_back[kind] = true;
        std::memcpy(start.data() + range.Offset, range.Bytes,
                    static_cast<std::size_t>(std::min<std::int64_t>(to, std::ssize(start)) -
                                             range.Offset));
      }
      if (to > now) MarkJournaledRange(covered, std::max(range.Offset, now), to);
    }
    if (now < old_sizes[kind] &&
        (covered.size() != 1 || covered.begin()->first != now ||
         covered.begin()->second != old_sizes[kind])) {
      return TJournalFound::Foreign;
    }
    // The header as it is now: as the change found it, or as a part of the
    // change left it (a later change would have left it otherwise).
    if (!header_in_parts[kind] && header_now != start &&
        std::find(end_stamps[kind].begin(), end_stamps[kind].end(),
                  JournalChecksum(header_now.data(), header_now.size())) ==
            end_stamps[kind].end()) {
      return TJournalFound::Foreign;
    }
    stamp = StampFile(stamp, kind, old_sizes[kind], start.data(), start.size());
  }
  if (stamp != GetU32(header + 20)) return TJournalFound::Foreign;
  // Each header in one write, first: a stop part-way leaves it as it was or
  // as the change found it.
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    if (header_put_back[kind]) {
      targets[kind]->WriteAt(0, starts[kind].data(), static_cast<std::int32_t>(kStampedHeaderBytes));
    }
  }
  for (const TJournalRange& range : ranges) {
    targets[range.Kind]->WriteAt(range.Offset, range.Bytes, static_cast<std::int32_t>(range.Length));
  }
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    if (old_sizes[kind] < 0) continue;
    TFileHandler& target = *targets[kind];
    if (target.GetFileSize() != old_sizes[kind]) target.SetFileSize(old_sizes[kind]);
    target.Flush();
  }
  return TJournalFound::RolledBack;
}

void TTableJournal::SetAside() {
  const std::int64_t size = journal_file_.GetFileSize();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  if (!ReadUnstaged(journal_file_, 0, bytes.data(), std::ssize(bytes))) {
    RaiseEngineError(KURA_READERR, {.table = journal_file_.FileName});
  }
  TFileHandler copy;
  const std::string base = journal_file_.FileName + std::string(kSetAsideExtension);
  copy.FileName = base;
  for (int n = 1; copy.FileExists(); ++n) copy.FileName = base + "." + std::to_string(n);
  copy.CreateFile();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto step = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
    copy.WriteAt(static_cast<std::int64_t>(done), bytes.data() + done, step);
    done += static_cast<std::size_t>(step);
  }
  copy.Flush();
  copy.CloseFile();
  set_aside_name_ = copy.FileName;
}

std::string TTableJournal::UnseenSetAsideJournal() {
  if (journal_file_.FileName.empty()) return {};
  TFileHandler aside;
  aside.FileName = journal_file_.FileName + std::string(kSetAsideExtension);
  return aside.FileExists() ? aside.FileName : std::string();
}

std::string TTableJournal::MarkSetAsideJournalSeen() {
  TFileHandler aside;
  aside.FileName = UnseenSetAsideJournal();
  if (aside.FileName.empty()) return {};
  TFileHandler seen;
  int n = 1;
  do {
    seen.FileName = aside.FileName + "." + std::to_string(n++);
  } while (seen.FileExists());
  aside.RenameFile(seen.FileName);
  return seen.FileName;
}

}  // namespace kura
