// The claim of the running copy lies in one folder per user whatever TMPDIR
// says: a second copy started with another temporary folder is refused.

#include "platform/ui/single_instance_folder.h"

#include <unistd.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_single_instance.h"
#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

// Points TMPDIR at a folder of its own throughout, so a result that followed it would differ from
// both expected paths: first /tmp with no runtime folder set, then the runtime folder.
TEST(SingleInstanceFolderTest, IsTheRuntimeFolderOrTmpNeverTmpdir) {
  testing::TempFolder temp;
  const char* saved_tmpdir = std::getenv("TMPDIR");
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string uid = std::to_string(::geteuid());
  std::string folder;
  setenv("TMPDIR", temp.path().c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(SingleInstanceFolder(folder), 0);
  EXPECT_EQ(folder, "/tmp/kura-" + uid + "/");
  setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
  ASSERT_EQ(SingleInstanceFolder(folder), 0);
  // The path is joined without a separator, so temp.path() has to end in '/' already.
  EXPECT_EQ(folder, temp.path() + "kura-" + uid + "/");
  // The environment belongs to the whole process: later cases and the children they start would
  // inherit the changes. A variable that was unset is removed again, not left empty.
  if (saved_tmpdir) setenv("TMPDIR", saved_tmpdir, 1);
  else unsetenv("TMPDIR");
  if (saved_runtime) setenv("XDG_RUNTIME_DIR", saved_runtime, 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstanceFolderTest, SecondCopyWithAnotherTmpdirIsRefused) {
  testing::TestQtApplication();
  testing::TempFolder temp;
  // The process id keeps test programs running at the same time apart, as they share the user's
  // one folder.
  const std::string name = "kura-test-tmpdir-" + std::to_string(::getpid());
  int activations = 0;
  LocalSocketSingleInstance first;
  ASSERT_TRUE(first.Claim(name, [&activations] { ++activations; }));

  // The second copy (this program's SingleInstanceSecondCopy case) runs with
  // a temporary folder of its own.
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Without this variable the child's case skips itself, and a skipped case also exits with 0; the
  // activation count below tells the two apart.
  environment.insert("KURA_SINGLE_INSTANCE_SECOND_COPY", QString::fromStdString(name));
  environment.insert("TMPDIR", QString::fromStdString(temp.path()));
  environment.remove("GTEST_TOTAL_SHARDS");
  environment.remove("GTEST_SHARD_INDEX");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SingleInstanceSecondCopy.IsRefused"});
  QDeadlineTimer deadline(20000);
  // Events must run here because the first copy answers its socket from this thread. Both
  // conditions are awaited, since the child may end before the activation has been delivered.
  while (!(child.state() == QProcess::NotRunning && activations > 0) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(child.state(), QProcess::NotRunning);
  EXPECT_EQ(child.exitCode(), 0) << "a copy with another TMPDIR was not refused";
  EXPECT_EQ(activations, 1);
}

}  // namespace
}  // namespace platform
