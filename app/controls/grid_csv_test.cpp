/*
 * Checks the CSV form in memory and then on disk. The first test runs cells through trimming and
 * quoting and compares whole lines; the second writes, fails and writes again at one path, so its
 * steps depend on their order.
 */
#include "app/controls/grid_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

// Reads in binary mode so that the CR LF line ends are compared byte for byte.
std::string CsvFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(GridCsvTest, FieldsAreTrimmedQuotedAndTheirQuotesDoubled) {
  struct Case {
    const char* cell;
    const char* field;
  };
  const Case cases[] = {
      {"abc", "\"abc\""},          {" \t abc\r\n", "\"abc\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"", "\"\""},                {"\"", "\"\"\"\""},         {"a,b", "\"a,b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(QuoteCsvField(TrimCsvCell(Cp932String(c.cell))), c.field);
  }
  // Full-width blanks are text, not padding.
  const Cp932String wide = Cp932String::FromUtf8("　学校　");
  // A full-width blank is the bytes 0x81 0x40 in CP932, both above a plain blank, so trimming
  // stops at once.
  EXPECT_EQ(TrimCsvCell(wide), wide);
  EXPECT_EQ(CsvLineText({true, {Cp932String("a"), Cp932String("b")}}), ",\"a\",\"b\"");
  EXPECT_EQ(CsvLineText({false, {Cp932String("a")}}), "\"a\"");
}

class GridCsvFileTest : public platform::testing::TempFolderTest {};

TEST_F(GridCsvFileTest, FailedWriteLeavesThePreviousFileWhole) {
  const std::string path = File("out.csv");
  ASSERT_EQ(WriteCsvLines(path, {{false, {Cp932String("old")}}}), 0);
  EXPECT_EQ(CsvFileBytes(path), "\"old\"\r\n");
  // The new file beside it cannot be made: a folder holds its name.
  const std::string beside = path + "." + std::to_string(::getpid()) + ".tmp";
  // The name must match the one ReplaceFileContents gives its new file, process id included;
  // otherwise the write below would succeed.
  std::filesystem::create_directory(beside);
  EXPECT_NE(WriteCsvLines(path, {{false, {Cp932String("new")}}}), 0);
  EXPECT_EQ(CsvFileBytes(path), "\"old\"\r\n");
  std::filesystem::remove(beside);
  ASSERT_EQ(WriteCsvLines(path, {{false, {Cp932String("new")}}}), 0);
  EXPECT_EQ(CsvFileBytes(path), "\"new\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(beside));
  // Even with no lines to write, a missing folder and an empty path are reported as failures.
  EXPECT_NE(WriteCsvLines(File("missing/out.csv"), {}), 0);
  EXPECT_NE(WriteCsvLines("", {}), 0);
}

}  // namespace
}  // namespace app
