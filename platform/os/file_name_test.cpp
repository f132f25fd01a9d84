/*
 * Checks each proposed name against its expected text, then creates a file of that name plus an
 * extension, so the file system has its say as well.
 */
#include "platform/os/file_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

// Every name proposed can be made as a file in a folder, with an extension.
TEST(FileNameFromTitleTest, ATitleBecomesANameAFileCanHave) {
  // The last title has 205 bytes and the 200-byte limit falls inside the three-byte "あ", so the
  // cut goes back to 199.
  const struct {
    const char* name;
    std::string title, expected;
  } cases[] = {
      {"a plain title", "消費収支計算書（本部）", "消費収支計算書（本部）"},
      {"an account's path of levels", "総勘定元帳【流動資産//現金預金/現金/】", "総勘定元帳【流動資産／／現金預金／現金／】"},
      {"what Windows refuses", "a\\b:c*d?e\"f<g>h|i", "a＼b：c＊d？e＂f＜g＞h｜i"},
      {"control characters", "a\tb\nc", "a_b_c"},
      {"blanks and dots around", " .資金収支元帳. ", "資金収支元帳"},
      {"nothing left", " ..", "帳票"},
      {"empty", "", "帳票"},
      {"a name too long is cut between characters", std::string(199, 'a') + "あい", std::string(199, 'a')},
  };
  testing::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = FileNameFromTitle(c.title, "帳票");
    EXPECT_EQ(name, c.expected);
    const std::string path = folder.File(name + ".pdf");
    // O_EXCL fails on an existing file, and two cases both yield the fallback, so each pass must
    // unlink its file before the next.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
  }
}

}  // namespace
}  // namespace platform
