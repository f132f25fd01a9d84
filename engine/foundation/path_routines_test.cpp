/*
 * Runs the path routines over tables of names and expected results, giving the input with a
 * failure. Japanese names go through J first, so the routines see real CP932 bytes, including
 * characters whose second byte equals a backslash. The last test checks single byte positions in
 * such a name.
 */
#include "engine/foundation/path_routines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/cp932.h"

namespace kura {
namespace {

// Japanese literals in CP932; "予", "ソ" and "表" end in the byte 0x5C.
std::string J(const char* utf8) { return platform::Utf8ToCp932(utf8); }

TEST(PathRoutines, NamesTheDelimiters) {
#ifdef _WIN32
  EXPECT_EQ(PathDelimiter(), "\\");
#else
  // Names built for messages and logs show the separator Linux users know.
  EXPECT_EQ(PathDelimiter(), "/");
#endif
  EXPECT_EQ(AltPathDelimiter(), "/");
  EXPECT_EQ(DriveDelimiter(), ":");
  EXPECT_EQ(ExtensionDelimiter(), ".");
  EXPECT_EQ(NormalizePathDelimiters("a/b\\c/"), "a\\b\\c\\");
  // Only the "/" before the last character may change; the 0x5C bytes inside the characters must
  // come through as they were.
  EXPECT_EQ(NormalizePathDelimiters(J("予算\\ソフト/表")), J("予算\\ソフト\\表"));
}

TEST(PathRoutines, RemovesExtensions) {
  struct Case {
    std::string name;
    std::string extension;
    std::string expected;
  };
  // The cases cover a matching extension in either case, an empty one that cuts whatever is there,
  // and a different one that leaves the name whole.
  const Case cases[] = {
      {"C:\\DATA.DIR\\orders", ".DAT", "C:\\DATA.DIR\\orders"},  // the dot is in a folder
      {"/data.dir/orders", ".DAT", "/data.dir/orders"},
      {"orders.dat", ".DAT", "orders"},
      {"orders.dat", "", "orders"},
      {"orders.idx", ".DAT", "orders.idx"},
      {"orders", ".DAT", "orders"},
      {J("予算.DAT"), ".dat", J("予算")},
      {J("ソフト\\予算.DAT"), ".DAT", J("ソフト\\予算")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveFileExtension(c.name, c.extension), c.expected) << c.name;
  }
}

TEST(PathRoutines, ForcesExtensions) {
  struct Case {
    std::string name;
    std::string old_extension;
    std::string new_extension;
    std::string expected;
  };
  // "orders.IDX" does not end in the old extension, so the new one is added behind it. In
  // "dir.x\orders" the dot is the folder's, so the name counts as having no extension and matches
  // the empty old one.
  const Case cases[] = {
      {"orders.IDX", ".DAT", ".DAT", "orders.IDX.DAT"},
      {" orders ", ".DAT", ".DAT", "orders.DAT"},
      {"orders.dat", ".DAT", ".IDX", "orders.IDX"},
      {"orders", "", ".DAT", "orders.DAT"},
      {"dir.x\\orders", "", ".DAT", "dir.x\\orders.DAT"},
      {J("表.dat"), ".DAT", ".BLB", J("表.BLB")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForceFileExtension(c.name, c.old_extension, c.new_extension), c.expected) << c.name;
  }
}

TEST(PathRoutines, AddsAndRemovesDelimiters) {
  struct Case {
    // One input, then the expected result of each of the six routines, in the order in which the
    // loop calls them.
    std::string path;
    std::string include_trailing;
    std::string remove_trailing;
    std::string remove_leading;
    std::string remove_all_trailing;
    std::string remove_all_leading;
    std::string strip;
  };
  // The row with two trailing backslashes separates the routines: removing one leaves "data\",
  // removing all leaves "data", and including one adds nothing. The last row, 5C 97 5C 5C, must
  // lose only its final byte at the end, since the 5C before it is half of a character.
  const Case cases[] = {
      {"", "", "", "", "", "", ""},
      {" data ", "data" + std::string(PathDelimiter()), "data", "data", "data", "data", "data"},
      {"data\\\\", "data\\\\", "data\\", "data\\\\", "data", "data\\\\", "data"},
      {"\\\\data", "\\\\data" + std::string(PathDelimiter()), "\\\\data", "\\data", "\\\\data", "data", "data"},
      {"/tmp/data/", "/tmp/data/", "/tmp/data", "tmp/data/", "/tmp/data", "tmp/data/", "tmp/data"},
      // A folder name ending in ソ ends in the byte 0x5C, which is no delimiter.
      {J("予算\\ソ"), J("予算\\ソ") + std::string(PathDelimiter()), J("予算\\ソ"), J("予算\\ソ"), J("予算\\ソ"),
       J("予算\\ソ"), J("予算\\ソ")},
      {J("\\予\\"), J("\\予\\"), J("\\予"), J("予\\"), J("\\予"), J("予\\"), J("予")},
  };
  for (const Case& c : cases) {
    // Six checks share a row, so the trace tells which input a failure belongs to.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.include_trailing);
    EXPECT_EQ(RemoveTrailingPathDelimiter(c.path), c.remove_trailing);
    EXPECT_EQ(RemoveLeadingPathDelimiter(c.path), c.remove_leading);
    EXPECT_EQ(RemoveTrailingPathDelimiters(c.path), c.remove_all_trailing);
    EXPECT_EQ(RemoveLeadingPathDelimiters(c.path), c.remove_all_leading);
    EXPECT_EQ(StripPathDelimiters(c.path), c.strip);
  }
}

TEST(PathRoutines, TellsQualifiedNamesAndExtractsTableNames) {
  struct Case {
    std::string path;
    bool qualified;
    std::string table;  // with the extension ".DAT"
  };
  // An empty name counts as qualified although its table name is empty, and a colon alone
  // qualifies a name. "data/orders.IDX" keeps its extension because only ".DAT" is cut.
  const Case cases[] = {
      {"", true, ""},
      {"orders", false, "orders"},
      {"orders.DAT", false, "orders"},
      {"C:orders.dat", true, "orders"},
      {"C:\\data\\orders.DAT", true, "orders"},
      {"/srv/books/orders.DAT", true, "orders"},
      {"data/orders.IDX", true, "orders.IDX"},
      {J("表"), false, J("表")},  // a trail byte 0x5C does not qualify a name
      {J("ソフト.DAT"), false, J("ソフト")},
      {J("予算\\ソフト.DAT"), true, J("ソフト")},
      {J("D:\\予算\\ソ.dat"), true, J("ソ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsPathQualified(c.path), c.qualified);
    EXPECT_EQ(ExtractTableName(c.path, ".DAT"), c.table);
  }
}

TEST(PathRoutines, FindsDelimitersOnlyOnCharacterBoundaries) {
  std::string path = J("予算\\ソ");  // 97 5C 8E 5A 5C 83 5C
  // The positions below hold only for this byte layout, so a different length stops the test here.
  ASSERT_EQ(path.size(), 7u);
  // Positions 1 and 6 are trail bytes and 4 is the real separator. Position 7 is one past the end,
  // which must answer false.
  EXPECT_FALSE(IsPathDelimiterAt(path, 1));
  EXPECT_TRUE(IsPathDelimiterAt(path, 4));
  EXPECT_FALSE(IsPathDelimiterAt(path, 6));
  EXPECT_FALSE(IsPathDelimiterAt(path, 7));
}

}  // namespace
}  // namespace kura
