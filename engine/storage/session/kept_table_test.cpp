// A table closed after a shared open keeps its files' descriptors and maps
// for the next open of it in this process: that open reads the table as it
// is on disk now, whatever another program or this one did to it in
// between, and to other programs the table is closed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/testing/shared_table_fixture.h"
#include "platform/os/file_handle.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using platform::testing::RunInChildProcess;
using testing::AppendPart;
using testing::PartCode;
using testing::SharedTableTest;
using testing::TProgram;

class KeptTableTest : public SharedTableTest {
 protected:
  void SetUp() override {
    CreateParts();
    TDataTable& table = program_.Open();
    AppendPart(table, 11);
    AppendPart(table, 12);
    program_.Close(table);
  }

  // The codes of the table's records as a new open reads them, joined by
  // ',' ("" for none).
  std::string Codes() {
    TDataTable& table = program_.Open();
    std::string codes;
    for (std::uint32_t n = 1; n <= table.GetPhysicalRecordCount(); ++n) {
      codes += (codes.empty() ? "" : ",") + std::to_string(PartCode(table, n));
    }
    program_.Close(table);
    return codes;
  }

  // Runs `body` as another program, in a process of its own with its own
  // descriptors; fails the test when it does not end with 0.
  void InAnotherProgram(const std::function<void(TProgram&)>& body) {
    const std::string folder = Folder();
    const int result = RunInChildProcess([&] {
      TProgram other(folder);
      body(other);
      return ::testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(result, 0);
  }

  TProgram program_{Folder()};
};

// A table opened, closed and opened again reads through the kept files,
// also after another program added to it in between.
TEST_F(KeptTableTest, TheNextOpenTakesTheKeptFilesAndSeesAnotherProgramsChange) {
  EXPECT_GE(platform::KeptFileCount(), 2u);
  EXPECT_EQ(Codes(), "11,12");
  InAnotherProgram([](TProgram& other) {
    TDataTable& table = other.Open();
    AppendPart(table, 13);
    other.Close(table);
  });
  const std::size_t kept = platform::KeptFileCount();
  TDataTable& table = program_.Open();
  EXPECT_EQ(platform::KeptFileCount(), kept - 2) << "the data and index files are taken again";
  EXPECT_EQ(table.GetPhysicalRecordCount(), 3u);
  EXPECT_EQ(PartCode(table, 3), 13);
  program_.Close(table);
}

// Whatever another program or this one does to the table between two
// statements, the next open reads the table as it is now.
TEST_F(KeptTableTest, TheNextOpenReadsTheTableAsItIsNow) {
  struct Case {
    const char* name;
    std::function<void()> between;
    const char* codes;
  };
  const Case cases[] = {
      {"another program deletes it and makes it anew, of another shape",
       [this] {
         InAnotherProgram([&](TProgram& other) {
           other.Directory().DeleteTable("parts", false);
           CreateParts({.Blobs = true});
           TDataTable& table = other.Open();
           AppendPart(table, 21);
           other.Close(table);
         });
       },
       "21"},
      {"another program renames it away and puts another in its place",
       [this] {
         InAnotherProgram([&](TProgram& other) {
           CreateParts({}, "spare");
           TDataTable& spare = other.Open("spare");
           AppendPart(spare, 31);
           other.Close(spare);
           other.Directory().RenameTable("parts", "old", {});
           other.Directory().RenameTable("spare", "parts", {});
         });
       },
       "31"},
      {"another program empties it",
       [this] {
         InAnotherProgram([](TProgram& other) {
           TDataTable& table = other.Open("parts", true);
           table.EmptyFiles();
           other.Close(table);
         });
       },
       ""},
      {"this program deletes it and makes it anew",
       [this] {
         const std::size_t kept = platform::KeptFileCount();
         program_.Directory().DeleteTable("parts", false);
         EXPECT_EQ(platform::KeptFileCount(), kept - 2);
         CreateParts();
         TDataTable& table = program_.Open();
         AppendPart(table, 41);
         program_.Close(table);
       },
       "41"},
      {"this program empties it",
       [this] {
         const std::size_t kept = platform::KeptFileCount();
         TDataTable& table = program_.Open("parts", true);
         EXPECT_EQ(platform::KeptFileCount(), kept - 2);
         table.EmptyFiles();
         AppendPart(table, 51);
         program_.Close(table);
       },
       "51"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_EQ(Codes(), "11,12");
    c.between();
    EXPECT_EQ(Codes(), c.codes);
    TDataTable& table = program_.Open();
    EXPECT_NO_THROW(table.ValidateHeaders());
    program_.Close(table);
    program_.Directory().DeleteTable("parts", false);
    if (c.codes == std::string("31")) program_.Directory().DeleteTable("old", false);
  }
}

// To another program the kept table is closed: its exclusive open
// succeeds; while the table is open here it is refused.
TEST_F(KeptTableTest, AnotherProgramOpensAKeptTableExclusively) {
  const auto exclusive_elsewhere = [&] {
    const std::string folder = Folder();
    return RunInChildProcess([&] {
      TProgram other(folder);
      try {
        TDataTable& table = other.Open("parts", true);
        other.Close(table);
        return 0;
      } catch (const EKuraEngineError& error) {
        return error.ErrorCode == KURA_OSEACCES ? 1 : 2;
      }
    });
  };
  TDataTable& table = program_.Open();
  EXPECT_EQ(exclusive_elsewhere(), 1);
  program_.Close(table);
  EXPECT_GE(platform::KeptFileCount(), 2u);
  EXPECT_EQ(exclusive_elsewhere(), 0);
  EXPECT_EQ(Codes(), "11,12");
}

// This program's exclusive open takes what was kept as a shared open does,
// refusing another program's open meanwhile, and its close keeps the files
// again; the directory's close lets go of them.
TEST_F(KeptTableTest, AnExclusiveOpenTakesTheKeptFilesAndTheDirectorysCloseDropsThem) {
  const std::size_t kept = platform::KeptFileCount();
  ASSERT_GE(kept, 2u);
  TDataTable& table = program_.Open("parts", true);
  EXPECT_EQ(platform::KeptFileCount(), kept - 2);
  AppendPart(table, 13);
  const std::string folder = Folder();
  const int elsewhere = RunInChildProcess([&] {
    TProgram other(folder);
    try {
      other.Close(other.Open());
      return 0;
    } catch (const EKuraEngineError& error) {
      return error.ErrorCode == KURA_OSEACCES ? 1 : 2;
    }
  });
  EXPECT_EQ(elsewhere, 1);
  program_.Close(table);
  EXPECT_EQ(platform::KeptFileCount(), kept);
  EXPECT_EQ(Codes(), "11,12,13");
  InAnotherProgram([](TProgram& other) {
    TDataTable& opened = other.Open("parts", true);
    EXPECT_EQ(opened.GetPhysicalRecordCount(), 3u);
    other.Close(opened);
  });
  {
    TProgram another(Folder());
    TDataTable& other = another.Open();
    another.Close(other);
    EXPECT_GE(platform::KeptFileCount(), 2u);
  }
  // Other tests of this process may have kept files of their own folders:
  // the next open here finds nothing of this folder kept.
  const std::size_t left = platform::KeptFileCount();
  TDataTable& again = program_.Open();
  EXPECT_EQ(platform::KeptFileCount(), left);
  program_.Close(again);
}

}  // namespace
}  // namespace kura
