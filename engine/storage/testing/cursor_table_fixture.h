#pragma once
// Tables for cursor tests: a running engine, a local session and a database
// directory on a fresh folder, and tables whose files are made through the
// shared table's file creation, with records appended as a cursor posts
// them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/field_descriptor.h"
#include "platform/os/testing/temp_folder.h"

namespace kura::testing {

// What a test table is made of. Without fields it has an integer field
// "Code" (keyed by the primary index) and a 20-character "Name".
struct TCursorTableShape {
  std::vector<TFieldDescriptor> Fields{};
  bool PrimaryIndex = true;  // on the first field
  bool Encrypted = false;
  std::string Password{};
  std::string Description{};
  std::uint16_t BlobBlockSize = 0;
  std::uint16_t UserMajorVersion = 0;
  std::uint16_t UserMinorVersion = 0;
};

class CursorTableTest : public platform::testing::TempFolderTest {
 protected:
  CursorTableTest();
  ~CursorTableTest() override;

  TDataSession& Session() { return *session_; }
  TDataDirectory& Directory() { return *directory_; }

  // Makes the table's files and closes them again.
  void CreateTable(const std::string& name, const TCursorTableShape& shape = {});
  // Appends records with the given codes in the first field, under the
  // write lock and flushed; a negative code leaves a deleted record.
  void AppendRecords(const std::string& name, const std::vector<std::int32_t>& codes);
  // A closed cursor on the table.
  std::unique_ptr<TDataCursor> NewCursor(const std::string& name, bool exclusive = false);
  std::unique_ptr<TDataCursor> OpenCursor(const std::string& name, bool exclusive = false);
  // The names of the files in the test's folder, sorted.
  std::vector<std::string> FolderFiles() const;

 private:
  std::unique_ptr<TDataSession> session_;
  TDataDirectory* directory_ = nullptr;
};

}  // namespace kura::testing
