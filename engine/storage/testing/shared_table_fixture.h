#pragma once
// Tables shared by several programs: a table "parts" made in a fresh folder,
// and "programs" that each have their own session and database directory on
// that folder, as separate engine instances would. The lock waits of the
// protocol cost no real time: the fixture installs a fake clock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"

namespace kura::testing {

// What the table "parts" is made of.
struct TPartsShape {
  bool Blobs = false;        // a BLOB field after the two plain ones
  bool PrimaryIndex = true;  // a primary index on the integer field
};

// One engine instance: a session and its directory on the test folder.
class TProgram {
 public:
  explicit TProgram(const std::string& folder);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  TDataSession& Session() { return session_; }
  TDataDirectory& Directory() { return *directory_; }
  // Opens the table for one more user; fails the test on a refusal.
  TDataTable& Open(const std::string& name = "parts", bool exclusive = false);
  void Close(TDataTable& table);

 private:
  TDataSession session_{false};
  TDataDirectory* directory_;
};

class SharedTableTest : public platform::testing::TempFolderTest {
 protected:
  // Makes the table's files and closes them again.
  void CreateParts(const TPartsShape& shape = {}, const std::string& name = "parts");
  // The whole file as it is on disk.
  std::vector<std::uint8_t> Bytes(const std::string& name) const;
  // Whether `length` bytes at `offset` of the file can be locked by a holder
  // other than the tables under test (released again at once).
  bool RangeFree(const std::string& name, std::int64_t offset, std::int64_t length = 1) const;
  platform::testing::FakeClock& Clock() { return clock_.clock(); }

  platform::testing::ScopedFakeClock clock_;
};

// A new record with `code` in the integer field, written as a cursor posts
// it: under the write lock, then flushed.
void AppendPart(TDataTable& table, std::int32_t code);
// The same inside a transaction: the change stays in the caches.
void AppendPartBuffered(TDataTable& table, std::int32_t code);
// The integer field of record n as the table reads it.
std::int32_t PartCode(TDataTable& table, std::uint32_t n);

}  // namespace kura::testing
