/*
 * Checks how a typed folder text becomes a backup destination, then runs whole backups of a small
 * set of books inside a temporary test folder. The model tests share one pattern: build a model,
 * call FormShow so that source, folder and mode are loaded, change the settings, then call
 * RunClick, BrowseClick or FormClose. Results are read back from the disk, the header table and
 * the recorded message boxes. Clock, folder picker and box answers are scripted by the fixture, so
 * stamps and dialogs are predictable, and a substitute copier stands in where a failure or a call
 * count is wanted.
 */
#include "app/upkeep/backup_model.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/folders.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory2_model.h"
#include "app/tables/data_folder.h"
#include "app/tables/property_items.h"
#include "app/testing/books.h"
#include "app/upkeep/testing/upkeep_fixture.h"
#include "engine/components/kura_query.h"
#include "platform/os/testing/full_disk.h"

namespace app {
namespace {

namespace fs = std::filesystem;

Cp932String BackupText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

TEST(BackupDestinationTest, TheDestinationOfAFolderText) {
  // The 30 seconds must not show up in an expected stamp, which stops at the minute; month, day,
  // hour and minute are padded to two digits.
  const platform::LocalDateTime now{2025, 4, 1, 9, 5, 30, 0};
  struct TCase {
    const char* name;
    std::string folder;
    int mode;
    std::string expected;
  };
  // The separator is repaired before the empty check and the final separator: "//" loses one
  // character, already ends in a separator and stays "/". A stamped destination gets no separator
  // after its stamp.
  const std::vector<TCase> cases = {
      {"a final separator added", "/backup", kOverwriteBackup, "/backup/"},
      {"kept when there", "/backup/", kOverwriteBackup, "/backup/"},
      {"the first doubled separator made single", "/d//backup", kOverwriteBackup, "/d/backup/"},
      {"only the first", "/d//e//f", kOverwriteBackup, "/d/e//f/"},
      {"a doubled backslash", "d:\\\\backup", kOverwriteBackup, "d:\\backup/"},
      {"the root chosen with the browse button", "//", kOverwriteBackup, "/"},
      {"empty: the default folder", "", kOverwriteBackup, "/home/u/会計データBackup/"},
      {"a time stamp in time-series mode", "/backup", kTimeSeriesBackup, "/backup/2025年04月01日09時05分"},
      {"the default in time-series mode", "", kTimeSeriesBackup, "/home/u/会計データBackup/2025年04月01日09時05分"},
      // 表 ends in the byte of "\", which separates nothing there.
      {"a double-byte character ending in 0x5C", "/d/表", kOverwriteBackup, "/d/表/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BackupDestination(BackupText(c.folder), c.mode, now, BackupText("/home/u/会計データBackup/")).ToUtf8(), c.expected);
  }
}

class BackupModelTest : public upkeep_testing::UpkeepTest {
 protected:
  // The clock is set before a test builds its model, because the destination is computed from the
  // current time as soon as FormShow runs.
  BackupModelTest() {
    Write(testing::BookA());
    clock_.clock().SetLocalNow({2025, 4, 1, 9, 5, 0, 0});
  }
  std::string Default() const { return Folder() + "home/会計データBackup/"; }
  // With no copier given, the constructor falls back to CopyFolder and files are really copied.
  // Two models share no state except what FormClose stored in HeadM.
  BackupModel Model(TFolderCopier copy = {}) { return BackupModel(Program(), std::move(copy), BackupText(Default())); }
};

TEST_F(BackupModelTest, AFirstVisitProposesTheHomeFolderInTimeSeriesMode) {
  BackupModel model = Model();
  model.FormShow();
  EXPECT_EQ(model.Source().ToUtf8(), Folder() + "data");
  EXPECT_EQ(model.Folder().ToUtf8(), Default());
  EXPECT_EQ(model.SaveMode(), kTimeSeriesBackup);
  EXPECT_EQ(model.Destination().ToUtf8(), Default() + "2025年04月01日09時05分");
  model.SetSaveMode(kOverwriteBackup);
  // Leaving time-series mode recomputes the destination, so the stamp disappears without the
  // folder being set again.
  EXPECT_EQ(model.Destination().ToUtf8(), Default());
}

TEST_F(BackupModelTest, TheSettingsAreKeptOnEveryCloseAlsoAfterCancel) {
  {
    BackupModel model = Model();
    model.FormShow();
    model.SetFolder(BackupText(Folder() + "elsewhere"));
    model.SetSaveMode(kOverwriteBackup);
    // Closed without a RunClick, which is what Cancel amounts to. The block then ends, so the next
    // model can know these settings from HeadM alone.
    model.FormClose();
  }
  BackupModel next = Model();
  next.FormShow();
  EXPECT_EQ(next.Folder().ToUtf8(), Folder() + "elsewhere");
  EXPECT_EQ(next.SaveMode(), kOverwriteBackup);
  EXPECT_EQ(HeadMText("PathName2"), Folder() + "elsewhere");
}

TEST_F(BackupModelTest, ABackupIsADataFolderAndASecondOneInTheSameMinuteGetsItsOwn) {
  BackupModel model = Model();
  model.FormShow();
  model.SetFolder(BackupText(Folder() + "backup"));
  // The stamp as SetFolder computed it at 09:05; RunClick computes it anew at 09:07, so this
  // folder must never appear.
  const std::string first = Folder() + "backup/2025年04月01日09時05分/";
  // The screen was opened a while before the copy starts.
  clock_.clock().SetLocalNow({2025, 4, 1, 9, 7, 0, 0});
  const std::string stamped = Folder() + "backup/2025年04月01日09時07分";
  ASSERT_TRUE(model.RunClick(nullptr));
  EXPECT_EQ(boxes_.texts().back(),
            "データのバックアップは終わりました。\n保存先は　" + stamped + "/　のフォルダの中です。");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(upkeep_testing::FolderFingerprint(stamped + "/data/"), upkeep_testing::FolderFingerprint(DataDir()));
  EXPECT_NE(ClaimDataFolder(stamped + "/data/", Cp932String("vesQ7K3")), TFolderOwnership::NotDataFolder);

  // The clock stands still, so the stamped name is already taken. The search for a free name
  // starts again from the plain stamp on each run: the second run finds "(2)" free, the third
  // passes over it to "(3)".
  ASSERT_TRUE(model.RunClick(nullptr));
  EXPECT_TRUE(fs::is_directory(stamped + "(2)/data/"));
  ASSERT_TRUE(model.RunClick(nullptr));
  EXPECT_TRUE(fs::is_directory(stamped + "(3)/data/"));
}

// Runs `sql` (UTF-8) on the work folder.
void RunWorkSql(const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  // The statement is converted because the engine keeps Japanese field names in CP932, while this
  // source is UTF-8.
  query.SetSQL(Cp932String::FromUtf8(sql).bytes());
  query.ExecSQL();
}

// The item's two texts joined by "/", or "(none)" when no row has the code, so that a missing row
// and empty texts give different results.
std::string WorkItemRemark() {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(Cp932String::FromUtf8("Select 所属, 備考 From zaisan2B Where Code = '11100'").bytes());
  query.Open();
  const std::string remark = query.Eof() ? std::string("(none)")
                                         : query.FieldByName(Cp932String::FromUtf8("所属").bytes())->AsString().ToUtf8() + "/" +
                                               query.FieldByName(Cp932String::FromUtf8("備考").bytes())->AsString().ToUtf8();
  query.Close();
  return remark;
}

TEST_F(BackupModelTest, ThePropertyItemsTravelWithTheBackupAndComeBackToAWorkFolderWithout) {
  CreatePropertyInventory2Tables();
  RunWorkSql("INSERT INTO zaisan2B (Code, SubNo, 所属, 備考) VALUES ('11100', 1, '本館', '耐震改修済み')");
  BackupModel model = Model();
  model.FormShow();
  model.SetFolder(BackupText(Folder() + "backup"));
  // Overwrite mode puts the copy at a fixed path without a stamp. Nothing is there yet, so no
  // replace question is asked and no answer has to be prepared.
  model.SetSaveMode(kOverwriteBackup);
  ASSERT_TRUE(model.RunClick(nullptr));
  const std::string copy = Folder() + "backup/data/";
  EXPECT_TRUE(fs::is_regular_file(copy + "zaisan2B.DAT"));

  // A new machine: its work folder has no items; the backup opened as the
  // data folder brings them back, and never over items the work folder has.
  RunWorkSql("DROP TABLE zaisan2B");
  EXPECT_TRUE(RestorePropertyItems(BackupText(copy), BackupText(Program().Folders().WorkDir)));
  EXPECT_EQ(WorkItemRemark(), "本館/耐震改修済み");
  // The work folder's text now differs from the backup's, so a restore that wrote over it would be
  // noticed below.
  RunWorkSql("UPDATE zaisan2B SET 備考 = '新しい備考'");
  EXPECT_FALSE(RestorePropertyItems(BackupText(copy), BackupText(Program().Folders().WorkDir)));
  EXPECT_EQ(WorkItemRemark(), "本館/新しい備考");
}

TEST_F(BackupModelTest, AFailedCopyIsToldAndTheScreenStays) {
  // Fails without touching the disk. The error has to be set: with 0, RunClick would take the
  // failure for a declined replacement and return without a message.
  BackupModel model = Model([](QWidget*, const Cp932String&, const Cp932String&, int* os_error) {
    *os_error = EACCES;
    return false;
  });
  model.FormShow();
  model.SetFolder(BackupText(Folder() + "backup"));
  EXPECT_FALSE(model.RunClick(nullptr));
  EXPECT_EQ(boxes_.texts().back(), "データパス名が間違っていますので、バックアップコピーが出来ませんでした。");
}

// A disk that fills part-way through the copy: the cause told is the full
// disk, and neither mode leaves a folder that looks like a backup; a
// previous backup in overwrite mode stays whole.
TEST_F(BackupModelTest, ABackupToAFullDiskSaysSoAndLeavesNoPartialBackup) {
  // 4 << 20 is 4,194,304 bytes, which has to hold one complete backup before the space is taken
  // away.
  platform::testing::TFullDisk disk(Folder() + "full", 4 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here";
  const std::string backup = disk.Folder() + "backup";
  std::uintmax_t data_bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(DataDir())) data_bytes += entry.file_size();
  BackupModel model = Model();
  model.FormShow();
  model.SetFolder(BackupText(backup));
  model.SetSaveMode(kOverwriteBackup);
  // The first backup has enough room and becomes the previous one, whose fingerprint must survive
  // both failures.
  ASSERT_TRUE(model.RunClick(nullptr));
  const auto previous = upkeep_testing::FolderFingerprint(backup + "/data/");
  const std::string told = "バックアップコピーが出来ませんでした。コピーしかけたデータは残していません。\nフォルダ「" + backup +
                           "」のあるディスクに空きがないため、データを書き込めません。不要なファイルを削除してディスクに"
                           "空きを作ってから、もう一度実行してください。";
  for (const int mode : {kOverwriteBackup, kTimeSeriesBackup}) {
    SCOPED_TRACE(mode == kOverwriteBackup ? "overwrite" : "time series");
    // Room for about half of the data folder.
    disk.Fill(static_cast<std::int64_t>(data_bytes / 2));
    model.SetSaveMode(mode);
    // Only overwrite mode finds an existing copy and asks before replacing it. An answer queued
    // for the time-series pass would stay unused and fail the count at the end.
    if (mode == kOverwriteBackup) boxes_.Answer(platform::mrYes);
    EXPECT_FALSE(model.RunClick(nullptr));
    EXPECT_EQ(boxes_.texts().back(), told);
    disk.Empty();
    std::vector<std::string> left;
    // The listing includes names that start with a dot, so a staging folder left behind by either
    // mode would be caught too.
    for (const fs::directory_entry& entry : fs::directory_iterator(backup)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"data"}) << "only the previous backup";
    EXPECT_EQ(upkeep_testing::FolderFingerprint(backup + "/data/"), previous);
  }
  EXPECT_EQ(boxes_.unused_answers(), 0u);
}

TEST_F(BackupModelTest, AFolderOfFewerThanTwoCharactersIsRefusedBeforeAnyCopy) {
  int copies = 0;
  // Reports success, so a copy that was wrongly started would show in the count and in RunClick's
  // result.
  BackupModel model = Model([&copies](QWidget*, const Cp932String&, const Cp932String&, int*) {
    ++copies;
    return true;
  });
  model.FormShow();
  // The typed folder itself is measured, so "a" is refused although its stamped destination would
  // be long enough.
  for (const char* folder : {"a", "/"}) {
    SCOPED_TRACE(folder);
    model.SetFolder(BackupText(folder));
    EXPECT_FALSE(model.RunClick(nullptr));
    EXPECT_EQ(boxes_.texts().back(), "保存先のデータパス名が正しくないので、確かめてください。");
  }
  EXPECT_EQ(copies, 0);
}

TEST_F(BackupModelTest, TheBrowseButtonKeepsAFolderOfTheProgramFolderRelative) {
  BackupModel model = Model();
  model.FormShow();
  picker_.Choose(BackupText(ProgramDir() + "backup"));
  model.BrowseClick(nullptr);
  EXPECT_EQ(picker_.captions(), std::vector<std::string>{"フォルダ参照"});
  EXPECT_EQ(model.Folder().ToUtf8(), "backup/");
  // BrowseClick appends "/" to whatever was picked, so the root is kept as "//"; the destination
  // then drops the doubled separator.
  picker_.Choose(BackupText("/"));
  model.BrowseClick(nullptr);
  EXPECT_EQ(model.Folder().ToUtf8(), "//");
  model.SetSaveMode(kOverwriteBackup);
  EXPECT_EQ(model.Destination().ToUtf8(), "/");
  // No choice means the dialog was cancelled, and the folder must stay as it was.
  picker_.Choose(std::nullopt);
  model.BrowseClick(nullptr);
  EXPECT_EQ(model.Folder().ToUtf8(), "//");

  // A relative folder lies in the program folder.
  model.SetFolder(BackupText("backup/"));
  // The mode is still overwrite from above, so the copy lands directly in backup/data/ without a
  // stamped folder between.
  ASSERT_TRUE(model.RunClick(nullptr));
  EXPECT_TRUE(fs::is_directory(ProgramDir() + "backup/data/"));
}

}  // namespace
}  // namespace app
