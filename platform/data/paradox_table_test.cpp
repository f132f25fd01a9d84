/*
 * Checks the table reader against files made in a temporary folder. One table with a full row and
 * a nearly blank row covers the six known type letters and nulls, and a missing and a damaged file
 * cover the error path.
 */
#include "platform/data/paradox_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/data/testing/paradox_writer.h"
#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

using testing::TParadoxCell;
using testing::WriteParadoxTable;

class ParadoxTableTest : public platform::testing::TempFolderTest {};

TEST_F(ParadoxTableTest, ReadsEveryTypeByPositionWithTextsAsRawBytes) {
  const std::string path = Folder() + "t.DB";
  // "科目" in CP932, a text no library conversion may touch.
  const std::string name = "\x89\xc8\x96\xda";
  // The second row fills only the code, to show how blanks come back. 70000 does not fit in 16
  // bits, so it would expose a long read as a short.
  WriteParadoxTable(path, {{"code", 'A', 5}, {name, 'A', 40}, {"FlgA", 'S'}, {"SNo", 'I'}, {"kin", '$'},
                           {"hi", 'N'}, {"hizuke", 'D'}},
                    {{"10110", name, 3, 70000, 1234567.0, 12.5, "2015-04-01"}, {"20000", {}, {}, {}, {}, {}, {}}});
  const TParadoxTable table = TParadoxTable::Read(path);
  ASSERT_EQ(table.Fields().size(), 7u);
  EXPECT_EQ(table.Fields()[1].Name, name);
  std::string types;
  for (const TParadoxField& field : table.Fields()) types += field.Type;
  EXPECT_EQ(types, "AASI$ND");
  EXPECT_EQ(table.Fields()[0].Length, 5);
  ASSERT_EQ(table.Rows().size(), 2u);
  const TParadoxRow& row = table.Rows()[0];
  EXPECT_EQ(row[0].Text, "10110");
  EXPECT_EQ(row[1].Text, name);
  EXPECT_EQ(row[2].Integer, 3);
  EXPECT_EQ(row[3].Integer, 70000);
  EXPECT_DOUBLE_EQ(row[4].Number, 1234567.0);
  EXPECT_DOUBLE_EQ(row[5].Number, 12.5);
  TDateTime date = 0;
  // The expected date is built from year, month and day, so the comparison checks the reader's
  // change of epoch.
  ASSERT_TRUE(TryEncodeDate(2015, 4, 1, date));
  EXPECT_DOUBLE_EQ(row[6].Number, date);
  // The writing library stores a blank text, short and date as blank; its
  // blank long and floating values come back as numbers.
  for (std::size_t f : {1, 2, 6}) EXPECT_TRUE(table.Rows()[1][f].Null) << f;
}

TEST_F(ParadoxTableTest, AMissingOrDamagedFileIsAnErrorNamingIt) {
  const std::string missing = Folder() + "none.DB";
  const std::string damaged = Folder() + "bad.DB";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // Read opens it. This file passes the existence check and has to fail later than the missing
  // one.
  std::ofstream(damaged) << "not a table at all";
  for (const std::string& path : {missing, damaged}) {
    try {
      TParadoxTable::Read(path);
      ADD_FAILURE() << path;
    } catch (const EParadoxError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace platform
