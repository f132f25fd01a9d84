#pragma once
// A table with BLOB fields and a text index for the tests of cursor BLOBs
// and text words: "notes" with Code (integer), Title (string of 100),
// Memo (memo) and Pic (binary BLOB), no primary index of its own, BLOB
// blocks of 64 bytes (46 of data) so that short values span blocks; Title
// and Memo are text-indexed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura::testing {

inline constexpr std::uint16_t kNotesCode = 1;
inline constexpr std::uint16_t kNotesTitle = 2;
inline constexpr std::uint16_t kNotesMemo = 3;
inline constexpr std::uint16_t kNotesPic = 4;

using TRecordBytes = std::vector<std::uint8_t>;

// Bytes that differ per position and seed, so mixed-up blocks show.
std::string TextPattern(std::size_t size, char seed);

class BlobTableTest : public CursorTableTest {
 protected:
  BlobTableTest();

  TDataCursor& Notes() { return *cursor_; }
  TDataTable& NotesTable() { return *cursor_->Table(); }

  // A new record with that code and title (none: NULL), written through the
  // table's record cache; its record buffer as stored.
  TRecordBytes AddNote(std::int32_t code, std::string_view title = {});
  // Record n as it is stored now.
  TRecordBytes Stored(std::uint32_t n);
  // Writes a record buffer over its record (bytes 1-4 name it), running the
  // BLOB posting steps first, under the table's write lock; false when
  // SaveModifiedBlobs saw no modified BLOB.
  bool Post(TRecordBytes& record);

  // Opens the field's BLOB read-write on `record` (0 expected), writes the
  // text over the whole value and leaves the BLOB open.
  void Write(TRecordBytes& record, std::uint16_t field, std::string_view text);
  // The value of the field's BLOB in `record`, opened and freed again.
  std::string Read(TRecordBytes& record, std::uint16_t field);
  // The stored first block of a field (the u32 after its null flag).
  std::uint32_t FirstBlock(const TRecordBytes& record, std::uint16_t field);
  std::int32_t FieldValue(const TRecordBytes& record, std::uint16_t field);
  bool FieldNull(const TRecordBytes& record, std::uint16_t field);

  // Whether the text index holds the word's key for the record (bytes 1-4
  // and its ID), and which of `words` it holds keys of.
  bool HasKey(std::uint16_t field, std::string_view word, const TRecordBytes& record);
  std::vector<std::string> Keys(std::uint16_t field, const std::vector<std::string>& words,
                                const TRecordBytes& record);

 private:
  std::unique_ptr<TDataCursor> cursor_;
};

}  // namespace kura::testing
