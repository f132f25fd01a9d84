// Two programs at once: two processes each add 1 to the same counter field
// of the same record many times under pessimistic locking, retrying when a
// lock is refused. No increment may be lost, no process may hang, and the
// table must verify afterwards.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"

namespace kura {
namespace {

using testing::Field;

constexpr int kIncrements = 5000;
constexpr int kProcesses = 2;
// Attempts of one increment before a process gives up (a hang).
constexpr int kMostAttempts = 100000;
constexpr auto kDeadline = std::chrono::minutes(3);

// Exit codes of an adding process.
constexpr int kDone = 0;
constexpr int kGaveUp = 3;
constexpr int kFailed = 4;

class EditingProcessesTest : public testing::EditingTableTest {
 protected:
  // Runs in the child: its own session and directory, as another program.
  static int AddOnes(const std::string& folder) {
    try {
      TDataSession session(false);
      session.SetLockProtocol(lpPessimistic);
      session.SetLockRetryCount(20);
      session.SetLockWaitTime(1);
      TDataDirectory* directory = session.OpenDataDirectory("books", folder);
      int result = kDone;
      {
        TDataCursor cursor(directory);
        cursor.SetTableName("counter");
        cursor.Open();
        std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
        for (int i = 0; i < kIncrements && result == kDone; ++i) {
          int attempts = 0;
          for (;;) {
            if (++attempts > kMostAttempts) {
              result = kGaveUp;
              break;
            }
            try {
              cursor.SetToBegin();
              if (cursor.GetNextRecord(record.data()) != 0) return kFailed;
              // Locks the record; refused (8708) when another program
              // changed it since it was read.
              cursor.GetCurRecord(record.data(), true);
              const std::int32_t count = *GetInt(cursor, record.data(), 2);
              PutInt(cursor, record, 2, count + 1);
              cursor.ModifyRecord(record.data(), {.ReleaseLock = true});
              break;
            } catch (const EKuraEngineError& e) {
              if (e.ErrorCode != KURA_RECLOCKFAILED && e.ErrorCode != KURA_LOCKTIMEOUT &&
                  e.ErrorCode != KURA_KEYORRECDELETED) {
                return kFailed;
              }
              if (cursor.LockedRecord() != 0) cursor.CancelRecord();
            }
          }
        }
      }
      session.CloseDataDirectory(directory);
      return result;
    } catch (...) {
      return kFailed;
    }
  }
};

TEST_F(EditingProcessesTest, TwoProcessesAddingToOneCounterLoseNoIncrement) {
  MakeTable("counter", {Field("Code", kFieldTypeInteger), Field("Count", kFieldTypeInteger)}, {});
  {
    auto cursor = OpenCursor("counter");
    std::vector<std::uint8_t> record = NewRecord(*cursor);
    PutInt(*cursor, record, 1, 1);
    PutInt(*cursor, record, 2, 0);
    cursor->AppendRecord(record.data(), true);
  }
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves without running the parent's clean-up.
    if (pid == 0) _exit(AddOnes(Folder()));
    children.push_back(pid);
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  for (const pid_t pid : children) {
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "a process hung";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kDone);
  }
  auto cursor = OpenCursor("counter");
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  cursor->SetToBegin();
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(GetInt(*cursor, record.data(), 2), kIncrements * kProcesses);
  EXPECT_EQ(cursor->Table()->GetPhysicalRecordCount(), 1u);
  ExpectTableSound(*cursor);
  cursor.reset();
  ExpectTableVerifies("counter");
}

}  // namespace
}  // namespace kura
