#include "platform/os/file_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "platform/os/cp932.h"
#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

class FilePathTest : public testing::TempFolderTest {
 protected:
  void Touch(const std::string& utf8_name) { std::ofstream(File(utf8_name)) << "x"; }
};

TEST_F(FilePathTest, FindsNamesAsWindowsDoes) {
  Touch("orders.dat");
  Touch("Mixed.IDX");
  Touch("Both.dat");
  Touch("BOTH.DAT");
  mkdir(File("Data").c_str(), 0777);
  Touch("Data/予算表.DAT");  // trail byte 0x5C in CP932
  const std::string folder = Folder();
  struct Case {
    std::string name;  // CP932, relative to the folder
    std::string expected;  // UTF-8
  } cases[] = {
      {"orders.dat", "orders.dat"},
      {"ORDERS.DAT", "orders.dat"},
      {"mixed.idx", "Mixed.IDX"},
      // An exact match wins over a case-insensitive one.
      {"BOTH.DAT", "BOTH.DAT"},
      {"both.dat", "BOTH.DAT"},  // first of the candidates in byte order
      {"DATA\\" + Utf8ToCp932("予算表.dat"), "Data/予算表.DAT"},
      {"data/" + Utf8ToCp932("予算表.DAT"), "Data/予算表.DAT"},
      // Trailing blanks and dots go, as on Windows; leading ones stay.
      {"ORDERS.DAT ", "orders.dat"},
      {"Data. \\orders.dat..", "Data/orders.dat"},
      {" orders.dat", " orders.dat"},
      // Parts that step back are walked, not looked for.
      {"Data\\..\\orders.dat", "Data/../orders.dat"},
      {"data\\..\\ORDERS.DAT", "Data/../orders.dat"},
      // Not there: kept as written, for creation.
      {"New.DAT", "New.DAT"},
      {"data\\New.DAT", "Data/New.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> path = ResolveFilePath(folder + c.name);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, folder + c.expected);
  }
}

TEST_F(FilePathTest, TrailBytesThatLookLikeLettersDoNotFold) {
  // "越" is 0x89 0x7A and "瓜" 0x89 0x5A: their trail bytes are 'z' and 'Z'.
  Touch("越.dat");
  std::optional<std::string> path = ResolveFilePath(Folder() + Utf8ToCp932("瓜.DAT"));
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, Folder() + "瓜.DAT");
  EXPECT_FALSE(SameNameIgnoringAsciiCase("越", "瓜"));
  EXPECT_TRUE(SameNameIgnoringAsciiCase("越.Dat", "越.dAT"));
}

TEST_F(FilePathTest, FolderPathKeepsTheLastPartAsWritten) {
  mkdir(File("Data").c_str(), 0777);
  Touch("Data/orders.dat");
  EXPECT_EQ(ResolveFolderPath(Folder() + "data\\ORDERS.DAT"), Folder() + "Data/ORDERS.DAT");
}

TEST_F(FilePathTest, RefusesNamesThatAreNotText) {
  for (std::string name : {std::string(), std::string("a\0b", 3), std::string("\x81\x20"),
                           std::string("\x85\x40")}) {
    errno = 0;
    EXPECT_FALSE(ResolveFilePath(name).has_value());
    EXPECT_EQ(errno, ENOENT);
  }
}

}  // namespace
}  // namespace platform
