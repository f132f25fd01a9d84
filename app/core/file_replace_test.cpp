#include "app/core/file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

std::string ReplacedBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class FileReplacementTest : public platform::testing::TempFolderTest {
 protected:
  FileReplacementTest() { std::ofstream(File("out.csv"), std::ios::binary) << "old"; }

  // The folder holds out.csv alone: no new file is left beside it.
  bool OnlyTheFile() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) names.push_back(entry.path().filename());
    return names == std::vector<std::string>{"out.csv"};
  }
};

// Written in many pieces, larger together than one write, the file becomes
// the whole new text only at the commit.
TEST_F(FileReplacementTest, PiecesBecomeTheFileOnlyWhenCommitted) {
  std::string expected;
  {
    TFileReplacement replacement(File("out.csv"));
    ASSERT_EQ(replacement.Error(), 0);
    for (int line = 0; line < 20000; ++line) {
      const std::string text = "\"" + std::to_string(line) + "\",\"x\"\r\n";
      replacement.Append(text);
      expected += text;
    }
    EXPECT_EQ(ReplacedBytes(File("out.csv")), "old");
    EXPECT_EQ(replacement.Commit(), 0);
  }
  EXPECT_EQ(ReplacedBytes(File("out.csv")), expected);
  EXPECT_TRUE(OnlyTheFile());
}

// Dropped without a commit, or unable to begin, the old file stays whole
// and nothing new is left.
TEST_F(FileReplacementTest, AnUncommittedOrImpossibleReplacementLeavesTheOldFile) {
  {
    TFileReplacement replacement(File("out.csv"));
    replacement.Append(std::string(100000, 'x'));
  }
  EXPECT_EQ(ReplacedBytes(File("out.csv")), "old");
  EXPECT_TRUE(OnlyTheFile());

  for (const std::string& path : {File("missing/out.csv"), std::string()}) {
    SCOPED_TRACE(path);
    TFileReplacement replacement(path);
    EXPECT_NE(replacement.Error(), 0);
    replacement.Append("new");
    EXPECT_NE(replacement.Commit(), 0);
  }
  EXPECT_EQ(ReplacedBytes(File("out.csv")), "old");
  EXPECT_TRUE(OnlyTheFile());
}

}  // namespace
}  // namespace app
