/*
 * Exercises folder creation and copying on real files below a temporary folder, while scripted
 * objects answer the message boxes and record the progress gauge. Paths are written in UTF-8 and
 * turned into CP932 for the call; the helpers then check the disk by the UTF-8 names. Each case of
 * a table works in a root named after it, so what one case leaves behind cannot change the next.
 * Answers are scripted before the copy starts, because it asks while it runs.
 */
#include "app/core/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScriptedMessageBoxes;
using platform::testing::ScriptedProgressGauge;

Cp932String FolderSjis(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// Makes the missing parents first, so a test can name a nested file directly.
void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text, so a match with non-empty text also shows that
// the file exists.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entries of a folder, relative, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  // Directory iteration has no fixed order; sorting lets the result be compared with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

class FoldersTest : public platform::testing::TempFolderTest {};

// The return value and the folders on disk are checked apart: an existing path gives false yet
// must keep its entries.
TEST_F(FoldersTest, ForceFolderCreatesTheLevelsBeforeEachSeparator) {
  struct Case {
    const char* name;
    std::string path;  // below the test folder, UTF-8
    // Parents come before children, since each is made with create_directory, which makes one
    // level only.
    std::vector<std::string> existing;
    bool created;
    std::vector<std::string> entries;
  };
  // "a/b" yields only "a" because the part after the last separator is not created. "A/B/" over an
  // existing "a/b" yields nothing new, so a level is found whatever its case.
  const Case cases[] = {
      {"two new levels", "a/b/", {}, true, {"a", "a/b"}},
      {"backslashes", "a\\b\\", {}, true, {"a", "a/b"}},
      {"no final separator", "a/b", {}, true, {"a"}},
      {"one level exists", "a/b/", {"a"}, true, {"a", "a/b"}},
      // 表, ソ and 予 end in the byte of "\": never a separator.
      {"trail bytes 0x5C", "表ソ\\予算表\\", {}, true, {"表ソ", "表ソ/予算表"}},
      {"existing path", "a/b/", {"a", "a/b"}, false, {"a", "a/b"}},
      {"same path in other case", "A/B/", {"a", "a/b"}, false, {"a", "a/b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The root exists before the call, so a true result can only come from a level below it.
    const std::string root = File(std::string("force-") + c.name + "/");
    fs::create_directory(root);
    for (const std::string& folder : c.existing) fs::create_directory(root + folder);
    EXPECT_EQ(ForceFolder(FolderSjis(root + c.path)), c.created);
    EXPECT_EQ(Entries(root), c.entries);
  }
}

struct CopyCase {
  const char* name;
  // Runs after the source files are written and before the copy. Both paths end in "/", so a file
  // name can be added directly; an empty function changes nothing.
  std::function<void(const std::string& source, const std::string& copy)> prepare;
  // Given to the message boxes in this order, one for each question the case expects.
  std::vector<platform::TModalResult> answers;
  std::optional<int> cancel_after;
  bool copied;
  // Expected texts of files in the copy (relative to it).
  std::vector<std::pair<std::string, std::string>> files;
};

// Apart from the gauge case, a refused or failed entry makes the result false but does not stop
// the others; only Cancel ends the copy early.
TEST_F(FoldersTest, CopyFolderReportsTrueOnlyWhenEveryEntryWasCopied) {
  using platform::mrCancel;
  using platform::mrNo;
  using platform::mrYes;
  const std::vector<std::pair<std::string, std::string>> all = {
      {"BUMON.DAT", "new bumon"}, {"sub/kamoku.DAT", "new kamoku"}, {"予算表.txt", "new budget"}};
  // Entries are copied in sorted order, BUMON.DAT before sub and 予算表.txt, so Cancel at BUMON.DAT
  // comes before the others and only its old text is checked. With a folder in its place, Yes is
  // answered but the rename over the folder fails: the result is false and the other two files
  // still arrive.
  const CopyCase cases[] = {
      {"fresh destination", {}, {}, {}, true, all},
      {"replace answered Yes",
       [](const std::string&, const std::string& copy) { WriteText(copy + "BUMON.DAT", "old"); },
       {mrYes}, {}, true, all},
      {"replace answered No",
       [](const std::string&, const std::string& copy) { WriteText(copy + "BUMON.DAT", "old"); },
       {mrNo}, {}, false,
       {{"BUMON.DAT", "old"}, {"sub/kamoku.DAT", "new kamoku"}, {"予算表.txt", "new budget"}}},
      {"replace answered Cancel",
       [](const std::string&, const std::string& copy) { WriteText(copy + "BUMON.DAT", "old"); },
       {mrCancel}, {}, false, {{"BUMON.DAT", "old"}}},
      {"unreadable source entry",
       [](const std::string& source, const std::string&) {
         // The link leads nowhere, so it is no regular file: it is passed over without a question
         // and makes the result false.
         fs::create_symlink("nowhere", source + "broken.DAT");
       },
       {}, {}, false, all},
      {"folder in the way of a file",
       [](const std::string&, const std::string& copy) {
         fs::create_directories(copy + "BUMON.DAT/inner");
       },
       {mrYes}, {}, false, {{"sub/kamoku.DAT", "new kamoku"}, {"予算表.txt", "new budget"}}},
      {"cancelled at the gauge", {}, {}, 1, false, {}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = File(std::string("copy-") + c.name + "/");
    const std::string source = root + "data/";
    // The copy lands under the source's own name, "data", inside the destination.
    const std::string copy = root + "backup/store/data/";
    for (const auto& [name, text] : all) WriteText(source + name, text);
    if (c.prepare) c.prepare(source, copy);

    ScriptedMessageBoxes boxes;
    for (platform::TModalResult answer : c.answers) boxes.Answer(answer);
    ScriptedProgressGauge gauge;
    if (c.cancel_after) gauge.CancelAfter(*c.cancel_after);
    // The destination mixes both separators and lacks a final one. CopyFolder has to add it, or
    // "store" would not be created as a folder.
    EXPECT_EQ(CopyFolder(nullptr, FolderSjis(source), FolderSjis(root + "backup\\store")), c.copied);
    // An answer left over would mean that an expected question was never asked.
    EXPECT_EQ(boxes.unused_answers(), 0u);
    EXPECT_FALSE(gauge.visible());
    // Holds for the failing cases too, since the destination is made before the first entry is
    // copied.
    EXPECT_TRUE(fs::is_directory(root + "backup/store"));
    for (const auto& [name, text] : c.files) EXPECT_EQ(ReadText(copy + name), text) << name;
    // No partial copy is left beside any file.
    if (fs::exists(copy)) {
      for (const std::string& entry : Entries(copy)) EXPECT_EQ(entry.find(".copying"), std::string::npos);
    }
  }
}

// Of the two files only 予算表.DAT exists in the copy, so exactly one question appears, and it names
// the file without its folders.
TEST_F(FoldersTest, CopyFolderShowsProgressAndAsksWithFileNames) {
  WriteText(File("data/a.DAT"), "a");
  WriteText(File("data/予算表.DAT"), "b");
  WriteText(File("backup/data/予算表.DAT"), "old");
  ScriptedMessageBoxes boxes;
  boxes.Answer(platform::mrYes);
  ScriptedProgressGauge gauge;
  EXPECT_TRUE(CopyFolder(nullptr, FolderSjis(File("data")), FolderSjis(File("backup/"))));
  EXPECT_EQ(gauge.maximum(), 3);  // the folder and its two files
  EXPECT_EQ(gauge.position(), 3);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].Type, platform::TMsgDlgType::mtWarning);
  EXPECT_EQ(boxes.boxes()[0].Buttons, platform::mbYesNoCancel);
  EXPECT_EQ(boxes.texts()[0], "「予算表.DAT」は既にあります。置き換えますか？");
  EXPECT_EQ(ReadText(File("backup/data/予算表.DAT")), "b");
}

// Both calls return before any entry is copied: the first because "data/backup" lies inside
// "data", the second because a missing source gives an empty plan.
TEST_F(FoldersTest, CopyFolderRefusesADestinationInsideTheSourceOrAMissingSource) {
  WriteText(File("data/a.DAT"), "a");
  ScriptedMessageBoxes boxes;
  ScriptedProgressGauge gauge;
  EXPECT_FALSE(CopyFolder(nullptr, FolderSjis(File("data")), FolderSjis(File("data/backup/"))));
  EXPECT_FALSE(fs::exists(File("data/backup/data")));
  EXPECT_FALSE(CopyFolder(nullptr, FolderSjis(File("missing")), FolderSjis(File("backup/"))));
}

// Folders are given with and without a final separator, and both must work. The stale file is
// replaced without a question, unlike in CopyFolder.
TEST_F(FoldersTest, CopyFileToFolderReplacesAndMakesTheFolder) {
  WriteText(File("old/BUMON.DAT"), "bumon");
  WriteText(File("old/予算.DAT"), "budget");
  WriteText(File("new/2027/予算.DAT"), "stale");
  EXPECT_TRUE(CopyFileToFolder(FolderSjis(File("old")), FolderSjis(File("new/2027")), FolderSjis("予算.DAT")));
  EXPECT_TRUE(CopyFileToFolder(FolderSjis(File("old/")), FolderSjis(File("new/2028/")), FolderSjis("BUMON.DAT")));
  EXPECT_EQ(ReadText(File("new/2027/予算.DAT")), "budget");
  EXPECT_EQ(ReadText(File("new/2028/BUMON.DAT")), "bumon");
  EXPECT_FALSE(CopyFileToFolder(FolderSjis(File("old")), FolderSjis(File("new/2027")), FolderSjis("none.DAT")));
  // The exact list shows that neither the replacement nor the refused copy left another file
  // behind.
  EXPECT_EQ(Entries(File("new/2027")), std::vector<std::string>{"予算.DAT"});
}

}  // namespace
}  // namespace app
