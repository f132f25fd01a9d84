/*
 * Sets up the books and tables that the upkeep tests start from, and reads back what a run left in
 * them. The constructor gives `HeadM` its one row, which HeadMText later reads; Register lists
 * `PathRec`. Each helper opens its own table and closes it again before returning, so none stays
 * open between calls. FolderFingerprint works on files alone: taken before and after a run, two
 * equal maps mean the same names and contents.
 */
#include "app/upkeep/testing/upkeep_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app::upkeep_testing {

namespace fs = std::filesystem;

std::map<std::string, std::size_t> FolderFingerprint(const std::string& folder) {
  std::map<std::string, std::size_t> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (!entry.is_regular_file()) {
      // Folders are entered too, with a slash and 0 ("data" becomes "data/"), so an empty folder
      // that appears or vanishes also changes the map.
      files[name + "/"] = 0;
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // std::hash promises equal results only within one run of the program, so fingerprints are for
    // comparing inside a test, not for storing.
    files[name] = std::hash<std::string>{}(bytes.str());
  }
  return files;
}

// `books_` is the last member declared, so the fake clock and the scripted services already stand
// when the program is built, and outlive it.
UpkeepTest::UpkeepTest() : books_(Folder()) {
  kura::TKuraTable head_m;
  PointTable(head_m, "HM", "HeadM");
  head_m.Open();
  head_m.Append();
  head_m.FieldByName("PathName1")->SetAsString(platform::Cp932String("data/"));
  head_m.Post();
  head_m.Close();
}

std::optional<std::string> UpkeepTest::HeadMText(const char* field) {
  kura::TKuraTable head_m;
  PointTable(head_m, "HM", "HeadM");
  head_m.Open();
  platform::TField* value = head_m.FieldByName(Cp932Name(field));
  std::optional<std::string> text;
  // The text is copied out before Close; a null field leaves nullopt, which tells it apart from an
  // empty text.
  if (!value->IsNull()) text = value->AsString().ToUtf8();
  head_m.Close();
  return text;
}

std::vector<std::string> UpkeepTest::Register() {
  std::vector<std::string> rows;
  kura::TKuraTable path_rec;
  PointTable(path_rec, "HM", "PathRec");
  path_rec.Open();
  for (path_rec.First(); !path_rec.Eof(); path_rec.Next()) {
    rows.push_back(std::to_string(path_rec.FieldByName("No")->AsInteger()) + "|" +
                   path_rec.FieldByName(Cp932Name("会計年度"))->AsString().ToUtf8() + "|" +
                   path_rec.FieldByName(Cp932Name("データパス名"))->AsString().ToUtf8());
  }
  path_rec.Close();
  return rows;
}

platform::TDateTime UpkeepTest::Date(int year, int month, int day) {
  platform::TDateTime value = 0;
  // An impossible date such as 30 February marks the test as failed but does not stop it.
  EXPECT_TRUE(platform::TryEncodeDate(year, month, day, value));
  return value;
}

}  // namespace app::upkeep_testing
