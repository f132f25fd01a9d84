// Starts that cannot go on name the path and the cause: in the Japanese box
// and in the one English line of standard error.

#include "app/shell/startup_failure.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "app/shell/default_folders.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Sets an environment variable (or unsets it, for nullopt) for one scope.
class ScopedStartupVariable {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. An
  // empty string sets the variable to empty; only nullopt removes it. The name is kept as a bare
  // pointer, so it must outlive the scope.
  ScopedStartupVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // A variable that was unset before is removed again, not left empty.
  ~ScopedStartupVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(StartupFailureTest, EachCauseIsSaidInJapanese) {
  // ENOTDIR and EEXIST share one sentence, since both mean that a file stands where the folder
  // belongs.
  const std::pair<int, const char*> causes[] = {
      {ENOTDIR, "はフォルダーではなくファイルです"}, {EEXIST, "はフォルダーではなくファイルです"},
      {EACCES, "に書き込む権限がありません"},        {EROFS, "は読み取り専用の場所にあります"},
      {ENOENT, "がありません"},                      {ENOSPC, "のディスクに空きがありません"}};
  for (const auto& [error, cause] : causes) EXPECT_EQ(FolderFailureCause(error), cause) << error;
}

TEST(StartupFailureTest, FileWhereTheDataFolderBelongsIsNamedInTheBoxAndOnStderr) {
  platform::testing::TempFolder temp;
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2026, 12, 14, 9, 0, 0, 0});
  // The data home itself is a file: the program folder cannot be made in it.
  std::ofstream(temp.path() + "share") << "not a folder";
  try {
    // The folder wanted is "share/kura-accounting/", but the one at fault is "share", its parent.
    // The failure must carry the file as its path and name both in the English line.
    PrepareDefaultFolders(temp.path() + "share/kura-accounting/");
    FAIL() << "no failure";
  } catch (const EStartupFailure& failure) {
    EXPECT_EQ(failure.Path(), temp.path() + "share");
    EXPECT_EQ(failure.Cause(), "はフォルダーではなくファイルです");
    EXPECT_EQ(std::string(failure.what()), "kura-accounting: cannot use the folder " + temp.path() +
                                               "share/kura-accounting/: " + temp.path() +
                                               "share is a file, not a folder");
    // Takes the place of the real box, so the report returns without waiting for a person and its
    // request can be read back.
    platform::testing::ScriptedMessageBoxes boxes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReportStartupFailure(failure, true), 1);
    // what() already starts with "kura-accounting:", so standard error must show it unchanged,
    // plus the line end.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(failure.what()) + "\n");
    ASSERT_EQ(boxes.texts().size(), 1u);
    const std::string text = boxes.texts()[0];
    // The path in 「」, the cause and the closing 。 must follow each other without a gap.
    EXPECT_NE(text.find("「" + temp.path() + "share」はフォルダーではなくファイルです。"), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot use the folder"), std::string::npos) << "no English in the text: " << text;
    EXPECT_EQ(boxes.boxes()[0].Details.ToUtf8(), failure.what());
    EXPECT_EQ(boxes.boxes()[0].Type, platform::TMsgDlgType::mtError);
  }
}

TEST(StartupFailureTest, WithoutAScreenOnlyTheLineIsWritten) {
  // Set up although no box is expected: its empty list is the proof that show_box = false shows
  // none.
  platform::testing::ScriptedMessageBoxes boxes;
  ::testing::internal::CaptureStderr();
  // A plain runtime_error has no program prefix, so here the report must add it.
  EXPECT_EQ(ReportStartupFailure(std::runtime_error("cannot lock /x: busy"), false), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kura-accounting: cannot lock /x: busy\n");
  EXPECT_TRUE(boxes.texts().empty());
}

TEST(StartupFailureTest, HomeUnsetAndTemporaryFolderMissingAreNamed) {
  {
    // Both variables are removed, as the person running the tests may have either set. They come
    // back at the end of this block, before the temporary-folder cases.
    ScopedStartupVariable xdg("XDG_DATA_HOME", std::nullopt);
    ScopedStartupVariable home("HOME", std::nullopt);
    try {
      DefaultProgramFolder();
      FAIL() << "no failure";
    } catch (const EStartupFailure& failure) {
      EXPECT_NE(failure.Cause().find("HOME"), std::string::npos);
      EXPECT_NE(std::string(failure.what()).find("HOME"), std::string::npos);
    }
  }
  platform::testing::TempFolder temp;
  std::ofstream(temp.path() + "file") << "x";
  // The first folder is never created, so stat fails with ENOENT; the second is a regular file,
  // which gives ENOTDIR. Each cause is 一時フォルダー followed by the general sentence for that error.
  const std::pair<std::string, const char*> folders[] = {
      {temp.path() + "missing", "一時フォルダーがありません"},
      {temp.path() + "file", "一時フォルダーはフォルダーではなくファイルです"}};
  for (const auto& [folder, cause] : folders) {
    ScopedStartupVariable tmpdir("TMPDIR", folder);
    try {
      CheckTemporaryFolder();
      // Unlike FAIL, this does not return, so the second folder is still tried when the first
      // raises nothing.
      ADD_FAILURE() << "no failure for " << folder;
    } catch (const EStartupFailure& failure) {
      EXPECT_EQ(failure.Path(), folder);
      EXPECT_EQ(failure.Cause(), cause);
      EXPECT_NE(std::string(failure.what()).find(folder), std::string::npos);
    }
  }
  // The counterpart: a folder that exists and can be written must pass without a throw.
  ScopedStartupVariable tmpdir("TMPDIR", temp.path());
  EXPECT_NO_THROW(CheckTemporaryFolder());
}

TEST(StartupFailureTest, ADisplayIsADisplayVariableOrAChosenPlatform) {
  struct Case {
    std::optional<std::string> display, wayland, platform;
    bool has;
  };
  // The second row has DISPLAY set but empty, which must count as no display. The last three rows
  // each set one variable alone, so each must be enough by itself.
  const Case cases[] = {{std::nullopt, std::nullopt, std::nullopt, false},
                        {std::string(""), std::nullopt, std::nullopt, false},
                        {std::string(":0"), std::nullopt, std::nullopt, true},
                        {std::nullopt, std::string("wayland-0"), std::nullopt, true},
                        {std::nullopt, std::nullopt, std::string("offscreen"), true}};
  for (const Case& c : cases) {
    // All three are set or removed for each row, so the tester's own session cannot decide the
    // result. The scopes end with each pass, which restores the environment before the next row.
    ScopedStartupVariable display("DISPLAY", c.display);
    ScopedStartupVariable wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedStartupVariable platform("QT_QPA_PLATFORM", c.platform);
    EXPECT_EQ(HasDisplayToOpen(), c.has);
  }
}

}  // namespace
}  // namespace app
