/*
 * Exercises a data session through its public calls: settings, the private directory, passwords,
 * directories shared by reference count, and remote mode with no server answering. The tests build
 * their sessions on the stack, so no session state passes from one to the next. The exception is
 * the last test, which starts the engine, looks at its process-wide default session and has to
 * shut the engine down again. The tests of the default private directory redirect TMPDIR first,
 * because the session derives that directory from it.
 */
#include "engine/storage/session/data_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine/foundation/path_routines.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/session/engine_startup.h"
#include "platform/os/testing/temp_folder.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

// Points the system temporary folder at a test folder for one test.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& dir) {
    // The value is copied into a string at once, because the pointer from getenv may no longer
    // hold the old text after the setenv below.
    if (const char* old = std::getenv("TMPDIR")) saved_ = old, had_ = true;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTempDir() {
    // An unset variable and an empty one are different states, so the flag decides between
    // restoring the text and removing the variable.
    if (had_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// The values are widened to one integer type so that flags, enums and sizes fit a single table.
// The row's name is printed on a mismatch, since the line of the loop would not tell which setting
// differs.
TEST(DataSessionTest, Defaults) {
  TDataSession session(false);
  struct Case {
    const char* setting;
    std::int64_t actual;
    std::int64_t expected;
  } cases[] = {
      {"ProgressSteps", session.ProgressSteps(), 20},
      {"ForceBufferFlush", session.ForceBufferFlush(), false},
      {"StrictChangeDetection", session.StrictChangeDetection(), false},
      {"LockRetryCount", session.LockRetryCount(), 15},
      {"LockWaitTime", session.LockWaitTime(), 100},
      {"LockProtocol", session.LockProtocol(), lpPessimistic},
      {"SessionType", session.SessionType(), stLocal},
      {"RemoteType", session.RemoteType(), rtLAN},
      {"Connected", session.Connected(), false},
      {"LoggedIn", session.LoggedIn(), false},
      {"ServerEngineVersion", session.ServerEngineVersion(), 0},
      {"RemotePort", session.RemotePort(), 12005},
      {"RemoteTimeout", session.RemoteTimeout(), 300},
      {"data buffer size", session.DataBufferSize(), 16384},
      {"data buffer count", session.DataBufferCount(), 8192},
      {"index buffer size", session.IndexBufferSize(), 16384},
      {"BLOB buffer size", session.BlobBufferSize(), 32768},
      {"BLOB buffer count", session.BlobBufferCount(), 8192},
      {"passwords", static_cast<std::int64_t>(session.PasswordCount()), 0},
      {"directories", static_cast<std::int64_t>(session.DirectoryCount()), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.setting;
  EXPECT_FALSE(session.ServerSide());
  EXPECT_EQ(session.RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(session.RemoteHost(), "");

  // The startup directory is the process's working directory with the platform's delimiter at its
  // end, so names can be appended to it directly.
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(session.StartupDir(), std::string(cwd) + std::string(PathDelimiter()));
}

TEST(DataSessionTest, SettersStoreTheirValues) {
  TDataSession session(false);
  session.SetProgressSteps(3);
  session.SetForceBufferFlush(true);
  session.SetStrictChangeDetection(true);
  // Zero is a value of its own here: it is stored as given and does not fall back to the default
  // of 15.
  session.SetLockRetryCount(0);
  session.SetLockWaitTime(250);
  session.SetLockProtocol(lpOptimistic);
  // The LAN flag is read back as the remote type, so false turns the default rtLAN into
  // rtInternet.
  session.SetRemoteLAN(false);
  EXPECT_EQ(session.ProgressSteps(), 3);
  EXPECT_TRUE(session.ForceBufferFlush());
  EXPECT_TRUE(session.StrictChangeDetection());
  EXPECT_EQ(session.LockRetryCount(), 0);
  EXPECT_EQ(session.LockWaitTime(), 250);
  EXPECT_EQ(session.LockProtocol(), lpOptimistic);
  EXPECT_EQ(session.RemoteType(), rtInternet);
}

// The increment is 100 divided by the steps, rounded down: 3 steps give 33, and 101 steps give 0.
// Zero steps cannot be divided by and give 100, the same as one step.
TEST(DataSessionTest, ProgressIncrement) {
  TDataSession session(false);
  const struct {
    std::uint16_t steps;
    std::uint16_t increment;
  } cases[] = {{0, 100}, {1, 100}, {3, 33}, {20, 5}, {100, 1}, {101, 0}};
  for (const auto& c : cases) {
    session.SetProgressSteps(c.steps);
    EXPECT_EQ(session.GetProgressIncrement(), c.increment) << c.steps;
  }
}

// Blanks around the value are dropped and a delimiter is added only where none ends it. An empty
// value selects the startup directory.
TEST(DataSessionTest, PrivateDirectorySetting) {
  TDataSession session(false);
  struct Case {
    const char* value;
    std::string expected;
  } cases[] = {
      {"  /data/private ", "/data/private" + std::string(PathDelimiter())},
      {"/data/other/", "/data/other/"},
      {"", session.StartupDir()},
  };
  for (const auto& c : cases) {
    session.SetPrivateDir(c.value);
    EXPECT_EQ(session.GetPrivateDir(), c.expected) << c.value;
  }
}

class DataSessionFolderTest : public platform::testing::TempFolderTest {};

TEST_F(DataSessionFolderTest, DefaultPrivateDirectoryIsCreatedOwnerOnlyOnFirstUse) {
  // Declared before the session, so the redirection outlives it and is undone last.
  ScopedTempDir tmp(Folder());
  TDataSession session(false);
  const std::string expected = Folder() + "kura-" + std::to_string(geteuid()) + "/";
  struct stat st {};
  EXPECT_NE(stat(expected.c_str(), &st), 0) << "not created before it is used";

  EXPECT_EQ(session.GetPrivateDir(), expected);
  // lstat does not follow links, so a link to some directory would fail the check below.
  ASSERT_EQ(lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 keeps the set-id and sticky bits as well as the permissions, so the mode must
  // be exactly 0700 with none of them set.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(DataSessionFolderTest, LinkInPlaceOfThePrivateDirectoryIsRefused) {
  ScopedTempDir tmp(Folder());
  const std::string target = File("elsewhere");
  ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
  // The mode given to mkdir is reduced by the process's umask. chmod sets the full 0777, which the
  // check after the refusal relies on to show that nothing changed.
  ASSERT_EQ(chmod(target.c_str(), 0777), 0);
  // No delimiter at the end, unlike the expected path in the test above: symlink has to create
  // this very name.
  const std::string link = Folder() + "kura-" + std::to_string(geteuid());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  TDataSession session(false);
  EXPECT_EQ(RaisedCode([&] { session.GetPrivateDir(); }), KURA_OSEACCES);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u) << "the link's target is not touched";

  // A private directory the caller chose is used as given.
  session.SetPrivateDir(target);
  EXPECT_EQ(session.GetPrivateDir(), target + std::string(PathDelimiter()));
}

// Of the four additions two entries remain: the repeated "Secret" is stored once and the empty
// password not at all. Comparison is by exact case, for lookup and removal alike, so "SECRET"
// neither matches nor removes anything.
TEST(DataSessionTest, Passwords) {
  TDataSession session(false);
  session.AddPassword("Secret");
  session.AddPassword("Secret");
  session.AddPassword("secret");
  session.AddPassword("");
  EXPECT_EQ(session.PasswordCount(), 2u);
  EXPECT_TRUE(session.PasswordExists("Secret"));
  EXPECT_TRUE(session.PasswordExists("secret"));
  EXPECT_FALSE(session.PasswordExists("SECRET"));
  EXPECT_FALSE(session.PasswordExists(""));

  session.RemovePassword("SECRET");
  EXPECT_EQ(session.PasswordCount(), 2u) << "no equal entry, nothing removed";
  session.RemovePassword("Secret");
  EXPECT_FALSE(session.PasswordExists("Secret"));
  EXPECT_TRUE(session.PasswordExists("secret"));

  session.AddPassword("other");
  session.RemoveAllPasswords();
  EXPECT_EQ(session.PasswordCount(), 0u);
}

TEST(DataSessionTest, PasswordsOfCp932Text) {
  // A trail byte may equal an ASCII letter: 0x83 0x61 and 0x83 0x41 are two
  // different characters, not one character in two cases.
  TDataSession session(false);
  session.AddPassword("\x83\x61");
  EXPECT_FALSE(session.PasswordExists("\x83\x41"));
  EXPECT_TRUE(session.PasswordExists("\x83\x61"));
}

// The name "Memory", in whatever case, selects a database in memory. Two opens with the same empty
// path return one directory with a count of 2, which keeps the spelling of the first open.
TEST(DataSessionTest, MemoryDatabaseIsSharedByReferenceCount) {
  TDataSession session(false);
  TDataDirectory* first = session.OpenDataDirectory("Memory", "");
  TDataDirectory* second = session.OpenDataDirectory("memory", "");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ReferenceCount(), 2);
  EXPECT_TRUE(first->InMemory());
  EXPECT_EQ(first->Path(), "");
  EXPECT_EQ(first->Name(), "Memory");
  EXPECT_EQ(session.DirectoryCount(), 1u);

  // The path tells memory databases apart, so this open makes a second directory. Its path is
  // trimmed and ended with a delimiter like one on disk.
  TDataDirectory* with_path = session.OpenDataDirectory("MEMORY", " /mem/a ");
  EXPECT_NE(with_path, first);
  EXPECT_TRUE(with_path->InMemory());
  EXPECT_EQ(with_path->Path(), "/mem/a" + std::string(PathDelimiter()));
}

// Case, outer blanks, a delimiter at the end and the kind of slash make no difference to the path
// comparison, and the name plays no part. The three opens therefore share one directory with a
// count of 3.
TEST(DataSessionTest, DirectoriesAreFoundByPathAlone) {
  TDataSession session(false);
  TDataDirectory* books = session.OpenDataDirectory("Books", "/data/Year2024");
  TDataDirectory* same = session.OpenDataDirectory("Other", " /DATA/year2024/ ");
  TDataDirectory* backslashed = session.OpenDataDirectory("Third", "\\data\\YEAR2024");
  EXPECT_EQ(books, same);
  EXPECT_EQ(books, backslashed);
  EXPECT_EQ(books->ReferenceCount(), 3);
  EXPECT_EQ(books->Name(), "Books") << "the first name is kept";
  // The separator added is the platform's: names built on the path reach
  // messages as they are.
  EXPECT_EQ(books->Path(), "/data/Year2024" + std::string(PathDelimiter()));
  EXPECT_FALSE(books->InMemory());
  EXPECT_EQ(books->GetDatabaseName(), "/data/Year2024" + std::string(PathDelimiter()));

  // With a name other than the memory one, an empty path stands for the startup directory.
  TDataDirectory* startup = session.OpenDataDirectory("Plain", "");
  EXPECT_EQ(startup->Path(), session.StartupDir());
  EXPECT_NE(startup, books);
}

// Each open needs its own close: the count goes from 2 to 1 with the directory still listed, and
// the second close takes it off the session's list. A directory of another session, or none, is
// ignored without an error.
TEST(DataSessionTest, ClosingCountsDown) {
  TDataSession session(false);
  TDataSession other(false);
  TDataDirectory* dir = session.OpenDataDirectory("a", "/data/a");
  session.OpenDataDirectory("a", "/data/a");
  TDataDirectory* foreign = other.OpenDataDirectory("a", "/data/a");

  session.CloseDataDirectory(foreign);
  EXPECT_EQ(foreign->ReferenceCount(), 1) << "not this session's directory";
  session.CloseDataDirectory(nullptr);

  session.CloseDataDirectory(dir);
  EXPECT_EQ(dir->ReferenceCount(), 1);
  EXPECT_EQ(session.DirectoryCount(), 1u);
  session.CloseDataDirectory(dir);
  EXPECT_EQ(session.DirectoryCount(), 0u);
  session.CloseDataDirectory(dir);  // gone: a third close does nothing
  EXPECT_EQ(session.DirectoryCount(), 0u);
}

TEST(DataSessionTest, RemoteSessionWithoutServer) {
  TDataSession session(false);
  // Added while the session is still local, so it goes into the session's own list. The end of the
  // test looks for it there.
  session.AddPassword("keep");
  session.SetRemote(true);
  session.SetRemotePort(testing::ClosedPort());
  EXPECT_EQ(session.SessionType(), stRemote);

  try {
    session.AddPassword("TopSecret1");
    ADD_FAILURE() << "a remote password needs the server";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_REMOTECONNECT);
    // The password must not leak into the error's message, which may end up in logs or on a
    // screen.
    EXPECT_EQ(std::string(e.what()).find("TopSecret1"), std::string::npos);
    EXPECT_EQ(e.RemoteServer, "127.0.0.1");
  }
  EXPECT_EQ(RaisedCode([&] { session.OpenDataDirectory("db", ""); }), KURA_REMOTECONNECT);
  // The failed open leaves no half-made directory behind in the list.
  EXPECT_EQ(session.DirectoryCount(), 0u);

  // Without a request, remote directories are found by name.
  TDataDirectory* dir = session.OpenDataDirectory(" Books ", "", true);
  EXPECT_EQ(session.OpenDataDirectory("books", "", true), dir);
  EXPECT_EQ(dir->ReferenceCount(), 2);
  EXPECT_EQ(dir->Path(), "");
  EXPECT_EQ(dir->GetDatabaseName(), " Books ");
  session.CloseDataDirectory(dir);
  session.CloseDataDirectory(dir);
  EXPECT_EQ(session.DirectoryCount(), 0u);

  // Back in local mode the session's own list is as it was, and the password that failed to reach
  // the server was not stored in it.
  session.SetRemote(false);
  EXPECT_TRUE(session.PasswordExists("keep"));
  EXPECT_FALSE(session.PasswordExists("TopSecret1"));
}

TEST(DataSessionTest, EngineStartUpMakesOneLocalDefaultSession) {
  InitializeEngine();
  TDataSession* session = GetDefaultSession();
  ASSERT_NE(session, nullptr);
  InitializeEngine();
  EXPECT_EQ(GetDefaultSession(), session);
  EXPECT_FALSE(session->ServerSide());
  EXPECT_EQ(session->SessionType(), stLocal);
  ShutdownEngine();
  // The session was freed by the shut-down, so the old pointer must not be used any more; only the
  // refusal to hand one out is checked.
  EXPECT_EQ(RaisedCode([] { GetDefaultSession(); }), KURA_NOTINITIALIZED);
}

}  // namespace
}  // namespace kura
