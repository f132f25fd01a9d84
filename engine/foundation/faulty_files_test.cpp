// The fault-injecting file list used by the storage tests: each fault hits
// exactly the call it was armed for and leaves the file as a disk would.

#include "engine/foundation/testing/faulty_files.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/os/testing/temp_folder.h"

namespace kura {
namespace {

using kura::testing::TFaultKind;

class FaultyFilesTest : public platform::testing::TempFolderTest,
                        public ::testing::WithParamInterface<bool> {
 protected:
  // A new file of 100 bytes 0x11 through the faulty list.
  std::unique_ptr<TFileHandler> Created() {
    auto handler = std::make_unique<TFileHandler>(&list_);
    handler->InMemory = GetParam();
    handler->FileName = File("f.dat");
    handler->CreateFile();
    const std::vector<std::uint8_t> bytes(100, 0x11);
    handler->WriteAt(0, bytes.data(), 100);
    return handler;
  }
  std::vector<std::uint8_t> Contents(TFileHandler& handler) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(handler.GetFileSize()));
    handler.ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
  }

  kura::testing::TFileFaults faults_;
  kura::testing::TFaultyFileList list_{faults_};
};

INSTANTIATE_TEST_SUITE_P(BothKinds, FaultyFilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

TEST_P(FaultyFilesTest, WriteFaultsHitTheKthWriteOnly) {
  struct Case {
    TFaultKind kind;
    std::size_t size_after;      // the second write grows the file to 140
    std::uint8_t byte_at_100;    // first byte of the second write
    bool third_write_succeeds;
  };
  const Case cases[] = {
      {TFaultKind::FailWrite, 100, 0, true},
      {TFaultKind::ShortWrite, 120, 0x22, true},
      {TFaultKind::OutOfSpace, 100, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto handler = Created();
    const std::vector<std::uint8_t> more(40, 0x22);
    faults_.Arm(c.kind, 2);
    handler->WriteAt(0, more.data(), 10);  // the first write goes through
    EXPECT_FALSE(faults_.Fired());
    EXPECT_EQ(RaisedCode([&] { handler->WriteAt(100, more.data(), 40); }), KURA_WRITEERR);
    EXPECT_TRUE(faults_.Fired());
    std::vector<std::uint8_t> bytes = Contents(*handler);
    ASSERT_EQ(bytes.size(), c.size_after);
    if (bytes.size() > 100) {
      EXPECT_EQ(bytes[100], c.byte_at_100);
    }
    EXPECT_EQ(bytes[9], 0x22);
    // Writing inside the file works even on a full disk; growing it does not.
    handler->WriteAt(50, more.data(), 10);
    EXPECT_EQ(RaisedCode([&] { handler->WriteAt(200, more.data(), 1); }),
              c.third_write_succeeds ? 0 : KURA_WRITEERR);
    EXPECT_EQ(faults_.Writes(), 4);
    faults_.Clear();
    handler->CloseFile();
  }
}

TEST_P(FaultyFilesTest, FlushAndTruncateFaults) {
  auto handler = Created();
  faults_.FailFlush(2);
  handler->Flush();
  EXPECT_EQ(RaisedCode([&] { handler->Flush(); }), KURA_WRITEERR);
  handler->Flush();
  faults_.FailTruncate(1);
  EXPECT_EQ(RaisedCode([&] { handler->SetFileSize(10); }), KURA_WRITEERR);
  EXPECT_EQ(handler->GetFileSize(), 100);
  handler->Seek(0, 20);
  handler->Write(nullptr, 0);  // the second truncation works
  EXPECT_EQ(handler->GetFileSize(), 20);
  EXPECT_EQ(faults_.Truncates(), 2);
}

}  // namespace
}  // namespace kura
