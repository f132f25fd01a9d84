#include "platform/ui/qt_single_instance.h"

#include <unistd.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

constexpr char kSecondCopyVariable[] = "KURA_SINGLE_INSTANCE_SECOND_COPY";

std::string SingleInstanceTestName(const char* what) {
  return std::string("kura-test-") + what + "-" + std::to_string(::getpid());
}

// Runs this test program again as a second copy claiming `name`; the child
// passes (exit 0) only when its claim is refused.
QProcess* StartSecondCopy(const std::string& name) {
  auto* child = new QProcess;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kSecondCopyVariable, QString::fromStdString(name));
  // The child runs its one case whole, not the share of it a sharded run would give it.
  environment.remove("GTEST_TOTAL_SHARDS");
  environment.remove("GTEST_SHARD_INDEX");
  child->setProcessEnvironment(environment);
  child->setProcessChannelMode(QProcess::ForwardedChannels);
  child->start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=SingleInstanceSecondCopy.IsRefused"});
  return child;
}

// Lets the first copy serve its socket until `done` or 20 seconds.
template <class Done>
void ServeFirstCopyUntil(Done done) {
  QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// The body of the second copy; skipped in an ordinary run.
TEST(SingleInstanceSecondCopy, IsRefused) {
  const char* name = std::getenv(kSecondCopyVariable);
  if (name == nullptr) GTEST_SKIP() << "runs only as the second copy of SingleInstanceTest";
  testing::TestQtApplication();
  LocalSocketSingleInstance second;
  EXPECT_FALSE(second.Claim(name, [] {}));
}

TEST(SingleInstanceTest, SecondCopyInAChildProcessIsRefusedAndBringsTheFirstForward) {
  testing::TestQtApplication();
  const std::string name = SingleInstanceTestName("second");
  int activations = 0;
  LocalSocketSingleInstance first;
  ASSERT_TRUE(first.Claim(name, [&activations] { ++activations; }));

  std::unique_ptr<QProcess> child(StartSecondCopy(name));
  ServeFirstCopyUntil([&] { return child->state() == QProcess::NotRunning && activations > 0; });
  ASSERT_EQ(child->state(), QProcess::NotRunning);
  EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child->exitCode(), 0) << "the second copy's claim was not refused";
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceTest, TheNameIsFreeAgainWhenTheFirstCopyEnds) {
  testing::TestQtApplication();
  const std::string name = SingleInstanceTestName("again");
  {
    LocalSocketSingleInstance first;
    ASSERT_TRUE(first.Claim(name, {}));
  }
  // The socket file of the copy that ended is still there; the new owner
  // replaces it and is reachable.
  int activations = 0;
  LocalSocketSingleInstance next;
  ASSERT_TRUE(next.Claim(name, [&activations] { ++activations; }));
  std::unique_ptr<QProcess> child(StartSecondCopy(name));
  ServeFirstCopyUntil([&] { return child->state() == QProcess::NotRunning && activations > 0; });
  EXPECT_EQ(child->exitCode(), 0);
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceTest, NamesThatCouldLeaveThePrivateFolderAreRefused) {
  testing::TestQtApplication();
  for (const std::string& bad : {std::string(), std::string("../Riduz2016"), std::string("a/b"),
                                 std::string("Riduz 2016"), std::string("名前"), std::string(65, 'x')}) {
    LocalSocketSingleInstance instance;
    EXPECT_THROW(instance.Claim(bad, {}), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace platform
