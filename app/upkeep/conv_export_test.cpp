/*
 * Checks the conversion export at two levels: the description cleaning on single strings, and
 * whole export runs over a small set of books. The fixture writes the books, then adds work-folder
 * rows and raw-byte descriptions, so each export test starts from the same data in its own program
 * folder. Output is compared as raw CP932 bytes, either with golden files or with literal header
 * lines. The remaining checks cover unchanged stored rows, empty tables, a missing folder and the
 * product codes that leave files out.
 */
#include "app/upkeep/conv_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/tables/table_access.h"
#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as two bytes on every platform. A file that can't be opened reads as an
// empty string, which is why callers that need the file check that it exists.
std::string ConvFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Literals in this source are UTF-8, while the export works on CP932, so expected text goes
// through this before a comparison.
std::string ConvSjis(const std::string& utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

TEST(CleanConvDescriptionTest, BlanksCommasDotsAndTheFortiethByte) {
  // Prefixes that put the next character at byte 39 or byte 40, on either side of the 40-byte
  // limit.
  const std::string a38(38, 'a');
  const std::string a39(39, 'a');
  struct Case {
    const char* Name;
    std::string In;
    std::string Out;
  };
  // Traces for the limit: 39 letters plus 0x88 make 40 bytes, the last a lead byte with no
  // partner, so it is dropped and 39 remain. 38 letters plus 0xA5 and "b" grow to 41 bytes because
  // the dot becomes two; the cut drops "b" and keeps the whole dot. 39 letters plus 0xA5 would
  // split the new dot, so only the letters stay.
  const Case cases[] = {
      {"blank and comma go, the words join", ConvSjis("授業料 4月分,前期"), ConvSjis("授業料4月分前期")},
      {"the half-width dot becomes the full-width one", "A\xA5" "B", "A\x81\x45" "B"},
      {"a full-width blank stays", ConvSjis("授業料　前期"), ConvSjis("授業料　前期")},
      // 0xA5 and 0x2C... never trail bytes matter here: "･" as a trail byte
      // (0x81 0xA5 "▼"... 0x83 0xA5 "･"-free) is part of its character.
      {"a trail byte 0xA5 is not a dot", "\x83\xA5", "\x83\xA5"},
      {"a trail byte after a lead byte stays with it", ConvSjis("表示") + " ,", ConvSjis("表示")},
      {"40 bytes ending in a lone lead byte keep 39", a39 + "\x88", a39},
      {"40 bytes ending in a whole character stay", a38 + ConvSjis("亜"), a38 + ConvSjis("亜")},
      {"40 single bytes stay", a39 + "b", a39 + "b"},
      {"a dot that makes the text longer is cut on a boundary", a38 + "\xA5" "b", a38 + "\x81\x45"},
      {"a double-byte character over the end goes whole", a39 + "\xA5", a39},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    // Adds the case name to a failure, since all cases share one expectation.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CleanConvDescription(Cp932String(c.In)).bytes(), c.Out);
  }
}

// A small book: one department, four accounts, one sub-account, one fund
// line, three vouchers; the work folder's lists and templates beside it.
testing::TBook ConvBook() {
  testing::TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}};
  book.accounts = {{"11110", "現金", 1, 1, 1},
                   {"11210", "普通預金", 1, 1, 1},
                   {"51110", "授業料", 2, 2, 2},
                   {"61110", "消耗品費", 2, 2, 1}};
  // This sub-account belongs to 11210, the debit account of the first voucher, which refers to it
  // through LHcode.
  book.sub_accounts = {{"11210", "001", "みずほ銀行"}};
  book.fund_lines = {{10, "51110", "授業料収入", 1, 1, 2}};
  book.openings = {{"11110", 500000}};
  book.budgets = {{"51110", 3000000}};
  testing::TBookLine tuition;
  tuition.SNo = 1;
  tuition.date = "2024-04-10";
  tuition.Lcode = "11210";
  tuition.Rcode = "51110";
  tuition.LHcode = "001";
  tuition.Lkingaku = tuition.Rkingaku = 3000000;
  // Contains both a half-width blank and a comma, so the cleaned text in the file differs from the
  // stored one; the golden test depends on that difference.
  tuition.tekiyou1 = "授業料 4月分,前期";
  // Starts as a copy, so every field not set below keeps the first voucher's value.
  testing::TBookLine supplies = tuition;
  supplies.SNo = 2;
  supplies.date = "2024-05-15";
  supplies.Lcode = "61110";
  supplies.Rcode = "11110";
  // Must be cleared: the copied "001" is a sub-account of 11210, not of 61110.
  supplies.LHcode = "";
  supplies.Lkingaku = supplies.Rkingaku = 54000;
  // Holds double quotes, the character the CSV writer puts around fields.
  supplies.tekiyou1 = "コピー用紙、\"A4\"";
  testing::TBookLine quoted = supplies;
  quoted.SNo = 3;
  quoted.Lkingaku = quoted.Rkingaku = 11000;
  // Empty only in the book; the fixture overwrites both descriptions of voucher 3 with raw bytes.
  quoted.tekiyou1 = "";
  quoted.FlgU = 1;
  book.lines = {tuition, supplies, quoted};
  return book;
}

class ConvExportTest : public testing::TotalsFolderTest {
 protected:
  ConvExportTest() {
    // Comes first because SetDescriptions looks up voucher 3, which has to be stored by then.
    Write(ConvBook());
    // Descriptions only bytes can say: a half-width dot and a 40th byte
    // that starts a double-byte character.
    SetDescriptions("AAA", "denpyou1", 3, std::string("A4\xA5") + ConvSjis("用紙"), std::string(39, 'x') + "\x88");
    testing::RunSql("WWW", "INSERT INTO TEKIYOU (code1, code2, RenNo, 摘要名, BMNFlg) VALUES ('61110', '11110', 1, 'コピー用紙', 0)");
    testing::RunSql("WWW", "INSERT INTO WKTBL0 (renNo, code1, F) VALUES (1, '11110', 0)");
    testing::RunSql("WWW", "INSERT INTO WKTBL0 (renNo, code1, F) VALUES (2, '61110', 1)");
    // GID is part of this table's key but not of its exported columns, so the export must sort by
    // a column that never reaches the file. DMem below has the same shape.
    testing::RunSql("WWW", "INSERT INTO DMemH (GID, ID, Name) VALUES (1, 1, '毎月の電気代')");
    testing::RunSql("WWW",
                    "INSERT INTO DMem (GID, SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
                    "FlgT, Lkamoku, Rkamoku, Bumonmei) VALUES (1, 1, 1, '2024-05-31', '61110', '11210', 12345, 12345, "
                    "'電気料金 5月分', '', 1, '消耗品費', '普通預金', '本部')");
  }

  // Ends in '/', as ExportConversionFiles requires, because it appends "Conv/" directly.
  std::string ProgramDir() const { return Folder() + "program/"; }
  std::string ConvFile(const std::string& table) const { return ProgramDir() + "Conv/Conv" + table + ".CSV"; }

  // Sets the bytes through the field instead of SQL text, so a half-width dot or a lone lead byte
  // needs no valid UTF-8 form. The row is found by voucher number and Sub_No 1.
  static void SetDescriptions(const char* database, const char* table, int sno, const std::string& first,
                              const std::string& second) {
    kura::TKuraTable component;
    PointTable(component, database, table);
    component.Open();
    // ASSERT_TRUE is possible because the function returns void. It leaves only this function, so
    // a missing row is never edited but the fixture's constructor goes on.
    ASSERT_TRUE(component.FindKey({platform::TVariant(sno), platform::TVariant(1)}));
    component.Edit();
    component.FieldByName("tekiyou1")->SetAsString(Cp932String(first));
    component.FieldByName("tekiyou2")->SetAsString(Cp932String(second));
    component.Post();
    component.Close();
  }

  static std::string StoredDescription(int sno) {
    kura::TKuraTable component;
    PointTable(component, "AAA", "denpyou1");
    component.Open();
    // A function that returns a value can't use ASSERT_TRUE, so a missing row is reported and the
    // read continues.
    EXPECT_TRUE(component.FindKey({platform::TVariant(sno), platform::TVariant(1)}));
    std::string text = component.FieldByName("tekiyou1")->AsString().bytes();
    component.Close();
    return text;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(ConvExportTest, TheThirteenFilesMatchTheirGoldenBytes) {
  // An earlier run's file is replaced without a question (an unscripted
  // question would fail the test).
  fs::create_directories(ProgramDir() + "Conv");
  { std::ofstream(ConvFile("BUMON"), std::ios::binary) << "stale"; }
  // Read before the export, to compare with the same row afterwards.
  const std::string stored = StoredDescription(1);

  // This code isn't one of the two that skip the fund charts, so all thirteen files are due.
  ExportConversionFiles(ProgramDir(), Cp932String("vesQ7K3"));

  EXPECT_TRUE(boxes_.texts().empty());
  const std::string golden = std::string(KURA_APP_SOURCE_DIR) + "/upkeep/testing/conv/";
  // Only the presence of the variable counts; even an empty value or "0" rewrites the golden
  // files.
  const bool update = std::getenv("KURA_UPDATE_GOLDEN") != nullptr;
  for (const TConvFile& file : kConvFiles) {
    SCOPED_TRACE(file.Table);
    const std::string name = std::string("Conv") + file.Table + ".CSV";
    ASSERT_TRUE(fs::exists(ConvFile(file.Table)));
    // Copies before comparing, so an update run compares each file with its own copy and passes.
    if (update) fs::copy_file(ConvFile(file.Table), golden + name, fs::copy_options::overwrite_existing);
    // Compares inside EXPECT_TRUE so that a mismatch prints the file name and not two blocks of
    // CP932 bytes.
    EXPECT_TRUE(ConvFileBytes(ConvFile(file.Table)) == ConvFileBytes(golden + name))
        << name << " differs from its golden file (KURA_UPDATE_GOLDEN=1 rewrites them)";
  }
  EXPECT_EQ(StoredDescription(1), stored) << "the stored voucher keeps its blanks and commas";
  EXPECT_EQ(fs::directory_iterator(ProgramDir() + "Conv") == fs::directory_iterator(), false);
}

TEST_F(ConvExportTest, EmptyTablesGiveHeaderOnlyFilesAndAMissingFolderIsMade) {
  testing::RunSql("WWW", "DELETE FROM DMem");
  testing::RunSql("AAA", "DELETE FROM hojokamoku");
  // Confirms the starting state; otherwise the test wouldn't show that the export makes the
  // folder.
  ASSERT_FALSE(fs::exists(ProgramDir() + "Conv"));
  ExportConversionFiles(ProgramDir(), Cp932String("vesQ7K3"));
  // The header lists the exported columns only: GID, which the sort adds to the stage, is absent.
  // The description cleaning also runs for this table and has to cope with zero rows.
  EXPECT_EQ(ConvFileBytes(ConvFile("DMem")),
            ConvSjis("\"SNo\",\"Sub_No\",\"hizuke\",\"Lcode\",\"Rcode\",\"LHcode\",\"RHcode\",\"Lkingaku\",\"Rkingaku\","
                 "\"tekiyou1\",\"tekiyou2\",\"LflgS\",\"RflgS\",\"FlgT\",\"FlgU\",\"FlgV\",\"FlgW\",\"Lkamoku\","
                 "\"Rkamoku\",\"LHkamoku\",\"RHkamoku\",\"Bumonmei\"\r\n"));
  EXPECT_EQ(ConvFileBytes(ConvFile("hojokamoku")), ConvSjis("\"kamoku_CD\",\"hojo_CD\",\"補助科目名\"\r\n"));
  // The fixture puts no row into this table, so it needs no DELETE.
  EXPECT_EQ(ConvFileBytes(ConvFile("WKTBL1")), "\"code1\",\"renNo\",\"code2\",\"F\"\r\n");
}

TEST_F(ConvExportTest, SiblingProductsWithoutFundStatementsLeaveOutTheFundCharts) {
  for (const char* code : {"vesN8K3", "vesM7K2"}) {
    SCOPED_TRACE(code);
    // Each code starts without a folder, so the files checked for below can only come from this
    // pass.
    fs::remove_all(ProgramDir() + "Conv");
    ExportConversionFiles(ProgramDir(), Cp932String(code));
    EXPECT_FALSE(fs::exists(ConvFile("kamoku2")));
    EXPECT_FALSE(fs::exists(ConvFile("Mkamoku2")));
    EXPECT_TRUE(fs::exists(ConvFile("Mkamoku")));
    // DMem is the last entry of the list, so its file shows that the export skips the fund charts
    // and carries on instead of stopping there.
    EXPECT_TRUE(fs::exists(ConvFile("DMem")));
  }
}

}  // namespace
}  // namespace app
