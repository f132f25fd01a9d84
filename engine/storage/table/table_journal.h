#pragma once
// The rollback journal of one table: every commit, and every flush outside a
// transaction, is all or nothing.
//
// While a write runs, the data, index and BLOB files hand their writes, size
// changes and flushes to the journal instead of the disk (reads see them).
// When the write is done the journal compares what the writes come to with
// the files, reads the bytes they alter (the before-images; a page written
// whole mostly alters a few words of it) and the files' sizes, writes them to
// the journal file beside the table ("<table>.JNL"), then writes the altered
// bytes in place, then empties the journal file. A change that resizes a file
// is journaled and written whole, as gathered. With forced flushes the
// journal file (and, once, the folder entry of a journal file just made)
// reaches the disk before the first byte is written in place, and the table
// files before it is emptied, so a power loss is covered as well as a killed
// process.
//
// A forced commit so waits for the disk twice, plus once per table file it
// wrote, each needed: the journal, its body and header together, before any
// byte is written in place; the table files, each forced on its own (only
// those written), after all their writes and before the journal is
// emptied; and the emptied header, before the commit returns, else a power
// cut would roll a committed change back. Forcing the files side by side
// gains nothing: the disk takes the forces one after the other. The one
// wait for the journal's body and header may leave the header on the disk
// without its whole body; such a header ("KURAJNL3") marks a change's first
// part, of which nothing was yet written in place, so a body that fails its
// check was cut by a power cut and is dropped with the files left as they
// are. A spill's later parts follow parts written in place: their body is
// forced before the header that takes it in ("KURAJNL2"), so that there a
// header in use always has its whole body behind it.
//
// A cache that has to make room part-way through a change writes out before
// the change's end: Spill writes what was gathered so far the same way but
// keeps the journal, appending to it, until Finish ends the change. Each
// range of the files is journaled once per change, with the bytes it held
// before the change, so that rolling the journal back in any order gives
// the files as they were before the change.
//
// The bytes a change left in the ranges it wrote in the file's header and
// last pages (a page or so each, up to a bound) are kept, so that the next
// change compares with and journals from them instead of reading the file
// again: a long insert commits every few hundred rows into the same index
// header and into the right-edge pages the commit before appended. A
// change that appends also writes the changed runs of the file's last
// pages with what it appends, in one write, the unchanged bytes between
// them from those kept: so the pages a file just grew by are not touched
// through its map, where the first touch of such a page costs more than
// its bytes. The kept bytes are trusted only while the file is as that
// change left it: nothing else of this program wrote to it since (its
// handler tells of every write that bypasses the journal), and the file
// has the same size and the same header, update counter included, as the
// change left it, which every other writer, of this program or another,
// changes with any change of the file (the rule the table trusts its
// caches by). Anything else, a failure, an abandoned change, a spill, a
// roll-back, a close, and the table's word that another program changed
// its files, drops them.
//
// Runs of records and pages are handed over with their buffers instead of
// copied (WriteBufferAt). Changes that do not overlap are written in place
// from their own bytes, those side by side as one write (a long append
// reaches the system as one, which later writes into the file's pages
// depend on); past the file's old end they are neither compared nor
// journaled, as the roll-back cuts the file back to its old size.
//
// A write that fails in place puts the before-images back at once; when
// that fails too the journal stays in use and no further change begins
// until it is rolled back. A journal file whose header is in use was left
// by a program that stopped half-way: the next program to lock the table
// rolls it back before it reads anything.
//
// Emptying the journal ends the change: its header is written over with
// zeros (a blank header holds nothing to roll back) and the file keeps its
// length, so that the next commit writes over pages the file already has
// instead of growing a file cut to nothing. A journal that grew past the
// size kept is cut to nothing instead. A blank or empty journal goes with
// the close of a program that finds the table otherwise unused; the journal
// is made and removed only under the table's writer regions, so that no
// program removes one that another program's change is about to use.
//
// Journal file: a header of 24 bytes ("KURAJNL2" or "KURAJNL3", the body's
// length as a 64-bit number, the body's CRC-32, and the stamp of the files
// it was made against), then per file a record of its kind (0 data, 1 index, 2 BLOB),
// its size before the write (64 bits) and its count of ranges (32 bits),
// each range its offset (64 bits), its length (32 bits) and its bytes;
// numbers little-endian. The stamp is the CRC-32, over the kinds that have
// a record, of the kind, the file's size at the change's start and the
// first 512 bytes of the file then (its header). A record whose part of
// the change writes that header sets bit 7 of its kind and follows its
// count with the CRC-32 of the 512 bytes as the part leaves them (bit 6
// instead: the part writes them otherwise than in one write). The header
// is written in place in one write, and put back in one, so that it is
// only ever as the change found it or as one of its parts left it. A
// roll-back checks both: the files with the ranges put back (in memory)
// give the stamp, and each header is as the ranges put back leave it or as
// a part left it; so a journal goes back only onto the files it was made
// against, not onto a backup restored beside it, nor after later changes,
// nor onto another table.
//
// The body is written before the header that takes it in (with forced
// flushes, a later part's body on the disk before it), and a spill appends
// more file records (each with the size before the change) before writing
// the header again: bytes past the length the header gives were cut while
// they were written, before anything of theirs was written in place, or
// are left from an earlier change, and are ignored. So a "KURAJNL2" header
// in use always had its whole body behind it: a journal whose header is in
// use but whose body fails its check, or is cut, was damaged after its
// change may have begun to be written in place. (A "KURAJNL3" one was cut
// by a power cut before its change began, or damaged since: the two
// cannot be told apart, and it is dropped, the files left as they are.)
// It is never rolled back nor dropped: it is kept aside
// ("<table>.JNL.BAD", or ".JNL.BAD.1" and on when that is taken), as is
// one made for other files, and one of the earlier format ("KURAJNL1",
// which names no files), and the table's open reports it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "platform/os/folder_handle.h"

namespace kura {

// What a roll-back found in the journal file.
enum class TJournalFound {
  Nothing,     // no journal, or a blank one
  RolledBack,  // put back onto the files
  Torn,        // cut by a power cut before its change began: dropped
  Damaged,     // fails its check: kept aside, the files may be half-written
  Foreign,     // made for other files: kept aside, the files left alone
  Older,       // of the earlier format, which names no files: kept aside
};

class TTableJournal final : public TFileStage {
 public:
  // What a journal file may keep of its length between changes.
  static constexpr std::int64_t kKeptJournalBytes = std::int64_t{4} << 20;

  explicit TTableJournal(std::int64_t kept_bytes = kKeptJournalBytes) : kept_bytes_(kept_bytes) {}
  ~TTableJournal() override;
  TTableJournal(const TTableJournal&) = delete;
  TTableJournal& operator=(const TTableJournal&) = delete;

  // The table's three files; each sends its writes here while staging.
  void Attach(TFileHandler& data, TFileHandler& index, TFileHandler& blob);
  // The journal file: its engine name and its Linux path. An empty name
  // (tables in memory) keeps the before-images in memory only.
  void SetJournalFile(const std::string& name, const std::string& path);
  // Closes the journal file's handle; with `remove_blank` an empty or blank
  // journal file is deleted too. Only a program that keeps every other one
  // off the table (its writer regions, or an exclusive open) may remove it:
  // another program's commit may have just made it and be about to open it.
  void Close(bool remove_blank = true);
  // Closes and deletes the journal file whatever it holds: for a table
  // whose files are gone.
  void DeleteJournalFile();

  // Starts gathering the writes of the attached files. Refused (9218 with
  // the journal's name) while a change whose files could not be put back
  // leaves the journal in use: a second change would add before-images of
  // the half-written files, which its roll-back would then put back. The
  // journal is rolled back by the next lock or open of the table.
  void Begin();
  // Journals and writes in place what was gathered so far, and goes on
  // gathering for the same change. A failure keeps what was gathered, for
  // the next spill or Finish to write. False when the change holds nothing
  // (gathering then stops).
  bool Spill(bool os_flush) noexcept;
  // Writes the journal, then what was gathered in place, then empties the
  // journal; a failure puts the files back as they were before the change
  // (before Begin) and is raised.
  void Finish(bool os_flush);
  // Drops what was gathered; what a spill wrote in place is put back.
  void Abandon() noexcept;
  // The buffers kept for the next change go (after a large one).
  void ReleaseSpares() noexcept;
  // The bytes kept of the last change's writes go: the files may have
  // changed since.
  void ForgetWritten() noexcept;

  // The journal file's header is in use (not blank): a journal waits to be
  // rolled back. One system call for a table without a journal file; a
  // journal file that exists stays open, and later looks read its header
  // through it. A file that cannot be looked at counts as a journal (the
  // roll-back reports why).
  bool LeftBehind();
  // Rolls the journal file back onto the files (the BLOB file may be
  // missing when the table has none) and empties it; a journal that cannot
  // be rolled back is first copied aside (SetAsideName). The caller holds
  // what keeps every other program off the files, and reports a journal
  // kept aside.
  TJournalFound RollBack(TFileHandler& data, TFileHandler& index, TFileHandler* blob);
  // The engine name of the copy the last RollBack kept aside.
  const std::string& SetAsideName() const { return set_aside_name_; }
  // The engine name of a journal kept aside ("<journal>.BAD") that no
  // repair has seen yet; empty when there is none.
  std::string UnseenSetAsideJournal();
  // Renames that journal to the first free "<journal>.BAD.<n>"; its name.
  std::string MarkSetAsideJournalSeen();

  // ---- TFileStage ----
  bool Staging() const override { return staging_; }
  void StageWrite(TFileHandler& file, std::int64_t offset, const void* buffer,
                  std::int32_t count) override;
  void StageBufferWrite(TFileHandler& file, std::int64_t offset, std::vector<std::uint8_t>& buffer,
                        std::int32_t count) override;
  void StageSize(TFileHandler& file, std::int64_t size) override;
  void StageFlush(TFileHandler& file) override;
  std::int64_t StagedSize(TFileHandler& file) override;
  TFileTransfer StagedRead(TFileHandler& file, std::int64_t offset, void* buffer,
                           std::int32_t count) override;
  void UnstagedChange(TFileHandler& file) noexcept override;

 private:
  // One gathered change: a write of Bytes at Offset, or (NewSize >= 0) a
  // change of the size.
  struct TStagedChange {
    std::int64_t Offset = 0;
    std::int64_t NewSize = -1;
    std::vector<std::uint8_t> Bytes;
  };
  // The bytes at Offset before the change: Length bytes from At in the
  // file's BeforeBytes.
  struct TBeforeImage {
    std::int64_t Offset = 0;
    std::size_t At = 0;
    std::size_t Length = 0;
  };
  // Bytes of the file, Length bytes from At in a list of such ranges' bytes.
  struct TKeptRange {
    std::int64_t Offset = 0;
    std::size_t At = 0;
    std::size_t Length = 0;
  };
  // Where each file's before-images of a step of journaling begin.
  using TImageMarks = std::array<std::size_t, 3>;
  // A write in place of `Count` bytes, a gathered change's (which outlive
  // the write) or the file's PlannedBytes.
  struct TPlannedWrite {
    std::int64_t Offset = 0;
    const std::uint8_t* Bytes = nullptr;
    std::size_t Count = 0;
  };
  // Bytes a plan puts together, reused from change to change.
  struct TPlanBuffer {
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t Capacity = 0;
  };
  struct TStagedFile {
    TFileHandler* File = nullptr;
    // Written or resized since Begin (by a spill or still gathered).
    bool Touched = false;
    bool FlushWanted = false;
    // The size before the change, with the changes gathered, and in the
    // file now (grown or cut by a spill).
    std::int64_t OldSize = 0;
    std::int64_t Size = 0;
    std::int64_t DiskSize = 0;
    // Gathered and not yet written in place.
    std::vector<TStagedChange> Changes;
    // What the gathered changes come to in place when they are writes only
    // (HasPlan); changes of the size are written as gathered.
    std::vector<TPlannedWrite> Planned;
    // Ranges written by more than one change, as they come out.
    std::vector<TPlanBuffer> PlannedBytes;
    bool HasPlan = false;
    // What the journal holds for the file, kept for putting it back at
    // once.
    std::vector<TBeforeImage> Before;
    std::vector<std::uint8_t> BeforeBytes;
    // The ranges journaled since Begin (start to end, apart), kept once a
    // spill may be followed by more of the change.
    std::map<std::int64_t, std::int64_t> Journaled;
    // The file's first bytes at the change's start, read before its first
    // record is journaled (nothing of it is written in place before); and
    // whether the journal file holds a record of it.
    std::vector<std::uint8_t> StartHeader;
    bool Stamped = false;
    bool InJournal = false;
    // How the part of the change being journaled writes the file's header
    // (its stamped start): not at all, in one write (EndStamp: the stamp of
    // the header it leaves), or otherwise (a change that resizes the file,
    // replayed as gathered).
    enum class THeaderWrite : std::uint8_t { None, OnePiece, Several };
    THeaderWrite HeaderWrite = THeaderWrite::None;
    std::uint32_t EndStamp = 0;
    // The bytes the last change left in ranges it wrote (ascending, apart),
    // and the file's size it left (-1: none kept).
    std::vector<TKeptRange> Written;
    std::vector<std::uint8_t> WrittenBytes;
    std::int64_t WrittenSize = -1;
    // Those of the change being finished, kept once it is written.
    std::vector<TKeptRange> NextWritten;
    std::vector<std::uint8_t> NextWrittenBytes;
    // The file is as Written gives it: the change compares with those bytes.
    bool CompareWithWritten = false;
  };

  TStagedFile& Find(TFileHandler& file);
  TStagedFile& Touch(TFileHandler& file);
  bool AnyChanges() const;
  void ClearStaged();
  // Of each file's gathered changes, the bytes of the old file that they
  // change or cut away and that are not journaled yet (added to Before),
  // and the writes in place they come to.
  void PlanChanges();
  void PlanFile(TStagedFile& staged);
  // How the planned writes change the file's header: those that do are
  // joined into one write, so that the header is only ever as the change
  // found it or as one of its parts leaves it.
  void PlanHeader(TStagedFile& staged);
  // When the file grows from its end and is as the last change left it:
  // the planned writes into its last pages are joined into one write with
  // what is appended (the unchanged bytes between them from those kept).
  void PlanTail(TStagedFile& staged);
  // Plans [from, to) of the file as `after` holds it: compared with the
  // file's bytes up to its present end, journaled up to its old end.
  void PlanRange(TStagedFile& staged, std::int64_t from, std::int64_t to,
                 const std::uint8_t* after);
  // Adds the before-images of [from, to) apart from the ranges journaled
  // already: from `bytes` (the file's bytes at `from`), or read from the
  // file when null.
  void AddBeforeImages(TStagedFile& staged, std::int64_t from, std::int64_t to,
                       const std::uint8_t* bytes) const;
  // The file's `count` bytes at `from` as the last change left them, when
  // the file is as it left it and one range of it holds them; else null.
  const std::uint8_t* WrittenBytesAt(const TStagedFile& staged, std::int64_t from,
                                     std::size_t count) const;
  // Whether the file is as the last change left it: its size, and its header
  // as read at this change's start (StartHeader).
  bool AsLastWritten(const TStagedFile& staged) const;
  // Notes [from, to) of `after` as the change being finished leaves it.
  void NoteWritten(TStagedFile& staged, std::int64_t from, std::int64_t to,
                   const std::uint8_t* after);
  // The written bytes noted by the change just finished are kept (those of
  // files it changed otherwise go).
  void KeepWritten() noexcept;
  static void ForgetWritten(TStagedFile& staged) noexcept;
  // The journal's header (left to be filled in) and the body for each
  // file's before-images from `first` on, into `bytes`.
  void BuildJournalBody(const TImageMarks& first, std::vector<std::uint8_t>& bytes) const;
  // Reads the new before-images and adds them to the journal (file or
  // memory); nothing is written in place. With `more` (a spill) the ranges
  // are noted, so that the rest of the change journals none twice.
  void JournalBeforeImages(bool os_flush, bool more);
  // The staged changes' buffers go back to the spares.
  void RecycleChanges(TStagedFile& staged);
  // A buffer of at least `length` bytes (as they were) held by the file's
  // plan; the plan's buffers go back to the spares.
  std::uint8_t* TakePlanBuffer(TStagedFile& staged, std::size_t length);
  void RecyclePlanBuffers(TStagedFile& staged);
  // Fills in `image`'s header and adds its body to the journal file.
  void WriteJournal(std::vector<std::uint8_t>& image, bool os_flush);
  void WriteJournalBytes(std::int64_t offset, const std::uint8_t* bytes, std::size_t count);
  // Blanks the header, or cuts a journal grown past the size kept.
  void EmptyJournal(bool os_flush);
  // The open journal file's header is in use; true when it cannot be read.
  bool HeaderInUse() noexcept;
  void ApplyChanges(bool os_flush);
  // Puts the files back as they were before the change; false when that
  // failed too.
  bool RestoreBeforeImages(bool os_flush) noexcept;
  // Writes the journal file's before-images onto the files and sets their
  // old sizes, when the journal is sound and made for these files.
  TJournalFound ReplayJournalFile(TFileHandler& data, TFileHandler& index, TFileHandler* blob);
  // Copies the journal file whole to the first free "<journal>.BAD" name.
  void SetAside();
  // The stamp of the files the journal holds records of, as the change
  // found them.
  std::uint32_t FilesStamp() const;
  bool OpenJournalFile(bool create);
  // The same for a write: a handle a look opened for reading only is
  // opened again first.
  bool OpenJournalToWrite(bool create);

  std::array<TStagedFile, 3> files_{};
  // Buffers of changes gone, for the next ones: a commit stages a write
  // per page and record it changes.
  std::vector<std::vector<std::uint8_t>> spare_bytes_;
  // The capacity the spare buffers hold together.
  std::size_t spare_bytes_held_ = 0;
  // Large buffers of changes gone (runs of records or pages the journal
  // took over instead of copying), given to the next such writer, and how
  // many bytes they hold.
  std::vector<std::vector<std::uint8_t>> spare_runs_;
  std::size_t spare_run_bytes_ = 0;
  // Buffers of plans gone, and the bytes they hold.
  std::vector<TPlanBuffer> spare_plan_buffers_;
  std::size_t spare_plan_bytes_ = 0;
  // PlanFile's working lists, kept for the next change.
  std::vector<std::pair<std::int64_t, std::int64_t>> plan_ranges_;
  std::vector<std::pair<std::int64_t, std::int64_t>> plan_joined_;
  std::vector<std::size_t> plan_order_;
  std::vector<std::pair<std::size_t, std::size_t>> plan_runs_;
  std::vector<std::uint8_t> plan_now_;
  // The journal image of a change, kept for the next one.
  std::vector<std::uint8_t> journal_image_;
  // ApplyChanges' list of writes side by side.
  std::vector<TWritePiece> apply_pieces_;
  bool staging_ = false;
  // The plan being made notes what it writes (a change finished in one
  // part), and how many bytes it noted.
  bool note_written_ = false;
  std::size_t noted_written_bytes_ = 0;
  // The journal writes the change in place: its own writes, not others'.
  bool writing_in_place_ = false;
  // A spill wrote part of the change in place.
  bool spilled_ = false;
  // A change failed and its files could not be put back: the journal file
  // holds what rolls them back.
  bool left_in_use_ = false;
  TFileHandler journal_file_;
  std::string journal_path_;
  // The journal's folder, held while the table looks for a journal there.
  platform::FolderHandle journal_folder_;
  // The journal file's body as its header gives it: its length and CRC.
  std::uint64_t journal_body_ = 0;
  std::uint32_t journal_crc_ = 0;
  std::string set_aside_name_;
  // This handle made the journal file, whose folder entry has not been
  // forced to the disk yet.
  bool folder_flush_due_ = false;
  // The end of what this handle wrote to the journal file since it was
  // last cut.
  std::int64_t journal_extent_ = 0;
  std::int64_t kept_bytes_;
};

}  // namespace kura
