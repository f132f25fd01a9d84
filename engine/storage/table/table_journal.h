#pragma once
// The rollback journal of one table: every commit, and every flush outside a
// transaction, is all or nothing.
//
// While a write runs, the data, index and BLOB files hand their writes, size
// changes and flushes to the journal instead of the disk (reads see them).
// When the write is done the journal reads what those writes will overwrite
// (the before-images) and the files' sizes, writes them to the journal file
// beside the table ("<table>.JNL"), then writes in place, then empties the
// journal file. With forced flushes the journal file reaches the disk before
// the first byte is written in place, and the table files before it is
// emptied, so a power loss is covered as well as a killed process.
//
// A write that fails in place puts the before-images back at once. A journal
// file that is not empty was left by a program that stopped half-way: the
// next program to lock the table rolls it back before it reads anything.
//
// Journal file: a header of 24 bytes ("KURAJNL1", the body's length as a
// 64-bit number, the body's CRC-32, four zero bytes), then per file a record
// of its kind (0 data, 1 index, 2 BLOB), its size before the write (64 bits)
// and its count of ranges (32 bits), each range its offset (64 bits), its
// length (32 bits) and its bytes; numbers little-endian. A journal that is
// short or fails its check was cut while it was written, before anything was
// written in place, and is dropped.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/file_handler.h"

namespace kura {

class TTableJournal final : public TFileStage {
 public:
  TTableJournal() = default;
  ~TTableJournal() override;
  TTableJournal(const TTableJournal&) = delete;
  TTableJournal& operator=(const TTableJournal&) = delete;

  // The table's three files; each sends its writes here while staging.
  void Attach(TFileHandler& data, TFileHandler& index, TFileHandler& blob);
  // The journal file: its engine name and its Linux path. An empty name
  // (tables in memory) keeps the before-images in memory only.
  void SetJournalFile(const std::string& name, const std::string& path);
  // Closes the journal file's handle; an empty journal file is deleted.
  void Close();

  // Starts gathering the writes of the attached files.
  void Begin();
  // Writes the journal, then what was gathered in place, then empties the
  // journal; a failure puts the files back as they were and is raised.
  void Finish(bool os_flush);
  // Drops what was gathered: nothing reaches the files.
  void Abandon();

  // A journal file that is not empty waits to be rolled back (one system
  // call).
  bool LeftBehind() const;
  // Rolls the journal file back onto the files (the BLOB file may be
  // missing when the table has none) and empties it. The caller holds what
  // keeps every other program off the files.
  void RollBack(TFileHandler& data, TFileHandler& index, TFileHandler* blob);

  // ---- TFileStage ----
  bool Staging() const override { return staging_; }
  void StageWrite(TFileHandler& file, std::int64_t offset, const void* buffer,
                  std::int32_t count) override;
  void StageSize(TFileHandler& file, std::int64_t size) override;
  void StageFlush(TFileHandler& file) override;
  std::int64_t StagedSize(TFileHandler& file) override;
  std::int32_t StagedRead(TFileHandler& file, std::int64_t offset, void* buffer,
                          std::int32_t count) override;

 private:
  // One gathered change: a write of Bytes at Offset, or (NewSize >= 0) a
  // change of the size.
  struct TStagedChange {
    std::int64_t Offset = 0;
    std::int64_t NewSize = -1;
    std::vector<std::uint8_t> Bytes;
  };
  struct TBeforeImage {
    std::int64_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
  };
  struct TStagedFile {
    TFileHandler* File = nullptr;
    bool Touched = false;
    bool FlushWanted = false;
    std::int64_t OldSize = 0;
    std::int64_t Size = 0;
    std::vector<TStagedChange> Changes;
    std::vector<TBeforeImage> Before;
  };

  TStagedFile& Find(TFileHandler& file);
  TStagedFile& Touch(TFileHandler& file);
  void ClearStaged();
  // The before-images of every touched file, read from the files.
  void ReadBeforeImages();
  std::vector<std::uint8_t> BuildJournalImage() const;
  void WriteJournal(const std::vector<std::uint8_t>& image, bool os_flush);
  void EmptyJournal(bool os_flush);
  void ApplyChanges(bool os_flush);
  // Puts the before-images back; false when that failed too.
  bool RestoreBeforeImages(bool os_flush) noexcept;
  bool OpenJournalFile(bool create);

  std::array<TStagedFile, 3> files_{};
  bool staging_ = false;
  TFileHandler journal_file_;
  std::string journal_path_;
};

}  // namespace kura
