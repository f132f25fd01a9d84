/*
 * Exercises CSV export and import against real tables and files in a temporary folder. The fixture
 * builds a table, a test writes a CSV file or exports one, and the result is checked as raw file
 * bytes or as the field texts read back from the table. Import is run with key counts 0 and 1, so
 * both the replace-everything path and the find, edit or append path are covered. Message boxes
 * are scripted, so a test can supply an answer or show that nothing was asked. Expected texts are
 * CP932 bytes, since that is how fields and files hold them.
 */
#include "app/core/table_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using ::testing::HasSubstr;
// A record's field texts (CP932), nullopt for NULL.
using Texts = std::vector<std::optional<std::string>>;

std::string CsvSjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class TableCsvTest : public platform::testing::TempFolderTest {
 protected:
  // The body runs before the base fixture's destructor, so the sessions are finalized while the
  // base part still exists.
  ~TableCsvTest() override { kura::FinalizeSessions(); }

  std::unique_ptr<kura::TKuraTable> Table(const std::string& name) {
    auto table = std::make_unique<kura::TKuraTable>();
    std::string folder = Folder();
    // The database name is the folder without its last character; pop_back needs a non-empty
    // string.
    folder.pop_back();
    table->SetDatabaseName(folder);
    table->SetTableName(name);
    return table;
  }

  // Code integer (primary index), Name string 20, Amount currency, Day date,
  // Rate float, Note string 40; the rows' texts assigned as they stand.
  std::unique_ptr<kura::TKuraTable> CreateRows(const std::string& name, const std::vector<Texts>& rows) {
    auto table = Table(name);
    table->FieldDefs().Add("Code", platform::ftInteger, 0, true);
    table->FieldDefs().Add("Name", platform::ftString, 20);
    table->FieldDefs().Add("Amount", platform::ftCurrency);
    table->FieldDefs().Add("Day", platform::ftDate);
    table->FieldDefs().Add("Rate", platform::ftFloat);
    table->FieldDefs().Add("Note", platform::ftString, 40);
    // Both outcomes of a keyed import rest on this index: FindKey looks a line's first value up in
    // it, and its uniqueness makes Post refuse a Code given twice.
    table->IndexDefs().Add("", "Code", platform::ixPrimary | platform::ixUnique);
    table->CreateTable();
    Fill(*table, rows);
    return table;
  }

  // A nullopt, or a row shorter than the field list, leaves the field unassigned after Append,
  // which is how the tests get NULLs. A row must not be longer than the table's field list.
  static void Fill(kura::TKuraTable& table, const std::vector<Texts>& rows) {
    table.Open();
    for (const Texts& row : rows) {
      table.Append();
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i]) table.Fields()[static_cast<int>(i)]->SetAsString(platform::Cp932String(*row[i]));
      }
      table.Post();
    }
    table.Close();
  }

  // Reads what the table currently shows, so an active filter hides rows here too. The open state
  // is noted before Open() and restored, but a table that was open is left at its end, not on its
  // former record.
  static std::vector<Texts> Rows(kura::TKuraTable& table) {
    const bool was_open = table.Active();
    table.Open();
    table.First();
    std::vector<Texts> rows;
    for (; !table.Eof(); table.Next()) {
      Texts row;
      for (int i = 0; i < table.FieldCount(); ++i) {
        const platform::TField& field = *table.Fields()[i];
        row.push_back(field.IsNull() ? std::nullopt : std::optional(field.AsString().bytes()));
      }
      rows.push_back(row);
    }
    if (!was_open) table.Close();
    return rows;
  }

  platform::Cp932String CsvName(const std::string& name) const {
    return platform::Cp932String::FromUtf8(File(name));
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The stream is a temporary that ends with the statement, so the text is flushed and the file
  // closed before an import reads it. Binary mode keeps "\r\n" as given.
  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }
};

// CreateRows sets no display labels, so the header shows the field names.
const std::string kCsvHeader = "\"Code\",\"Name\",\"Amount\",\"Day\",\"Rate\",\"Note\"\r\n";

TEST_F(TableCsvTest, EveryRowReadsBackEqual) {
  const std::vector<Texts> rows = {
      {"1", CsvSjis("say \"hi\", then"), "1500", "2024/04/01", "0.25", CsvSjis("a,b")},
      {"2", CsvSjis("  両端に blanks "), "-20", std::nullopt, std::nullopt, CsvSjis("①②　表ソ予")},
      {"3", CsvSjis(""), std::nullopt, "2024/12/31", "1.5", std::nullopt},
      {"4", std::nullopt, "0", std::nullopt, "-0.125", CsvSjis("line1\r\nline2")},
      {"5", CsvSjis("\"\""), "1234567", "1989/01/08", "100", CsvSjis(",")},
  };
  auto table = CreateRows("rows", rows);
  // The copy is compared with what the table gives back, not with the literals, so any change of
  // form on storing does not count as a difference.
  const std::vector<Texts> stored = Rows(*table);
  platform::testing::ScriptedMessageBoxes boxes;
  ExportTableCsvNoPrompt(*table, CsvName("rows.csv"));
  EXPECT_FALSE(table->Active());

  const std::string csv = ReadFile("rows.csv");
  EXPECT_THAT(csv, ::testing::StartsWith(kCsvHeader));
  // Inner quotes are doubled and the comma stays inside the quotes, while 1500 and 0.25 go out
  // bare as number fields.
  EXPECT_THAT(csv, HasSubstr("\r\n1,\"say \"\"hi\"\", then\",1500,\"2024/04/01\",0.25,\"a,b\"\r\n"));
  // The empty Name and the NULL Note are both written as a quoted empty value, so the file cannot
  // tell them apart; a NULL Amount is nothing between two commas.
  EXPECT_THAT(csv, HasSubstr("\r\n3,\"\",,\"2024/12/31\",1.5,\"\"\r\n"));
  // The last three characters each have 0x5C, the backslash, as their second byte, so code working
  // on single bytes could damage them.
  EXPECT_THAT(csv, HasSubstr(CsvSjis("\"①②　表ソ予\"")));

  auto copy = CreateRows("copy", {});
  ImportTableCsv(CsvName("rows.csv"), *copy, 0);
  EXPECT_FALSE(copy->Active());
  EXPECT_EQ(Rows(*copy), stored);

  // Again into the filled table, by key: every record edited, none added.
  ImportTableCsv(CsvName("rows.csv"), *copy, 1);
  EXPECT_EQ(Rows(*copy), stored);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(TableCsvTest, AnEmptyTableWritesTheHeaderOnly) {
  auto table = CreateRows("rows", {});
  ExportTableCsvNoPrompt(*table, CsvName("empty.csv"));
  EXPECT_EQ(ReadFile("empty.csv"), kCsvHeader);
}

// Export never calls First(): after Open and Next the current record is 2, so record 1 is absent.
// The NULL Day comes out quoted and the NULL Amount and Rate bare, giving 2,"b",,"",,"".
TEST_F(TableCsvTest, ExportStartsAtAnOpenDatasetsRecord) {
  auto table = CreateRows("rows", {{"1", "a"}, {"2", "b"}, {"3", "c"}});
  table->Open();
  table->Next();
  ExportTableCsvNoPrompt(*table, CsvName("rest.csv"));
  EXPECT_EQ(ReadFile("rest.csv"), kCsvHeader + "2,\"b\",,\"\",,\"\"\r\n3,\"c\",,\"\",,\"\"\r\n");
}

TEST_F(TableCsvTest, AnExistingFileIsReplacedOnlyOnYes) {
  struct Case {
    platform::TModalResult answer;
    bool written;
  };
  const Case cases[] = {{platform::mrYes, true}, {platform::mrNo, false}, {platform::mrCancel, false}};
  auto table = CreateRows("rows", {{"1", "a"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Written anew for each answer, because the Yes case replaces the contents that the No and
    // Cancel cases must find untouched.
    WriteFile("out.csv", "old");
    platform::testing::ScriptedMessageBoxes boxes;
    boxes.Answer(c.answer);
    ExportTableCsv(*table, CsvName("out.csv"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "同名のファイルがあります。上書をしてもよいですか？");
    EXPECT_EQ(boxes.boxes()[0].Type, platform::TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes.boxes()[0].Buttons, platform::mbYesNoCancel);
    EXPECT_EQ(ReadFile("out.csv") != "old", c.written);
  }
  // A new file asks nothing.
  platform::testing::ScriptedMessageBoxes boxes;
  ExportTableCsv(*table, CsvName("new.csv"));
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(ReadFile("new.csv"), kCsvHeader + "1,\"a\",,\"\",,\"\"\r\n");
}

TEST_F(TableCsvTest, ImportKeepsQuotedValuesWholeAndReadsNumbersWithSeparators) {
  auto text = Table("text");
  for (const char* name : {"F0", "F1", "F2", "F3"}) text->FieldDefs().Add(name, platform::ftString, 10);
  text->CreateTable();
  // The header is dropped without being compared, so "h" will do. Unquoted 1,234 splits into two
  // values, 1 and 234, and the blank inside 12 34 is kept because the field is text.
  WriteFile("text.csv", "h\r\na,\"b c\",1,234\r\n12 34\r\n");
  ImportTableCsv(CsvName("text.csv"), *text, 0);
  EXPECT_EQ(Rows(*text), (std::vector<Texts>{{"a", "b c", "1", "234"},
                                             {"12 34", std::nullopt, std::nullopt, std::nullopt}}));

  auto rows = CreateRows("rows", {});
  // Here the quotes keep 1,234 one value, which the currency field reads as 1234. The blanks
  // around 2.5 are accepted by the float field, and the Note stays "1,2" because text fields do
  // not drop separators.
  WriteFile("rows.csv", "h\r\n\"1,001\",\"x\",\"1,234\",\"2024/4/1\", 2.5 ,\"1,2\"\r\n");
  ImportTableCsv(CsvName("rows.csv"), *rows, 0);
  EXPECT_EQ(Rows(*rows), (std::vector<Texts>{{"1001", "x", "1234", "2024/04/01", "2.5", "1,2"}}));
}

TEST_F(TableCsvTest, ShortLinesLeaveTheOtherFields) {
  auto table = CreateRows("rows", {{"1", "one", "100", std::nullopt, std::nullopt, "keep"},
                                   {"2", "two", "200", std::nullopt, std::nullopt, "keep"}});
  // The last line splits into four values, the fourth empty because of the closing comma. That one
  // is not counted, so three are assigned: Amount is cleared and Day is not touched. Code 5 is not
  // found and is appended with its missing fields NULL.
  WriteFile("short.csv", "h\r\n1,\"uno\"\r\n5,\"cinco\",500\r\n2,\"dos\",,\r\n");
  ImportTableCsv(CsvName("short.csv"), *table, 1);
  EXPECT_EQ(Rows(*table),
            (std::vector<Texts>{{"1", "uno", "100", std::nullopt, std::nullopt, "keep"},
                                // An empty value clears its field.
                                {"2", "dos", std::nullopt, std::nullopt, std::nullopt, "keep"},
                                {"5", "cinco", "500", std::nullopt, std::nullopt, std::nullopt}}));
}

// Under the filter FindKey does not find Code 3, and the import then skips the line instead of
// appending a key that already exists. Without the filter, 2 and 3 are edited and 4 is appended.
TEST_F(TableCsvTest, KeyCountOneUpdatesAndAppendsUnlessFiltered) {
  struct Case {
    bool filtered;
    std::vector<Texts> rows;
  };
  const Case cases[] = {
      {false, {{"1", "a"}, {"2", "B"}, {"3", "C"}, {"4", "D"}}},
      // Code 3 lies outside the filter and 4 is new: neither changes.
      {true, {{"1", "a"}, {"2", "B"}, {"3", "c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filtered ? "filtered" : "unfiltered");
    const std::string name = c.filtered ? "filtered" : "unfiltered";
    auto table = CreateRows(name, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    table->SetFilterText(platform::Cp932String("Code < 3"));
    table->SetFiltered(c.filtered);
    WriteFile(name + ".csv", "h\r\n2,\"B\"\r\n3,\"C\"\r\n4,\"D\"\r\n");
    ImportTableCsv(CsvName(name + ".csv"), *table, 1);
    // Turned off before reading, otherwise Rows would not show Code 3 and its unchanged name could
    // not be checked.
    table->SetFiltered(false);
    std::vector<Texts> rows = Rows(*table);
    for (Texts& row : rows) row.resize(2);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(TableCsvTest, ABadFileChangesNothing) {
  struct Case {
    const char* name;
    std::string csv;
    const char* message;
  };
  const Case cases[] = {
      {"no number", "h\r\n7,\"x\"\r\nabc,\"y\"\r\n", "の 3 行目"},
      {"too long", "h\r\n7,\"x\"\r\n8,\"" + std::string(21, 'n') + "\"\r\n", "の 3 行目"},
      {"unclosed quote", "h\r\n7,\"x\r\n", "2行目: 引用符が閉じていません"},
      {"not CP932", "h\r\n7,\"\xFF\"\r\n", "2行目: CP932"},
  };
  int tables = 0;
  for (const Case& c : cases) {
    for (int keys : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " keys " + std::to_string(keys));
      auto table = CreateRows("bad" + std::to_string(++tables), {{"1", "kept"}});
      WriteFile("bad.csv", c.csv);
      try {
        ImportTableCsv(CsvName("bad.csv"), *table, keys);
        ADD_FAILURE() << "no error";
      } catch (const platform::EDatabaseError& error) {
        EXPECT_THAT(error.what(), HasSubstr("bad.csv"));
        EXPECT_THAT(error.what(), HasSubstr(c.message));
      }
      // A value refused in the trial pass raises before the import reaches its own Close, so the
      // table can still be open here.
      table->Close();
      std::vector<Texts> rows = Rows(*table);
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][1], "kept");
    }
  }
}

// Key count 0 replaces the rows all or nothing: a key given twice half-way
// leaves the table as it was, naming the line; a good file replaces it.
TEST_F(TableCsvTest, KeyCountZeroReplacesAllRowsOrNone) {
  auto table = CreateRows("whole", {{"1", "kept"}, {"2", "kept"}});
  WriteFile("twice.csv", "h\r\n7,\"x\"\r\n8,\"y\"\r\n7,\"z\"\r\n");
  try {
    ImportTableCsv(CsvName("twice.csv"), *table, 0);
    ADD_FAILURE() << "no error";
  } catch (const platform::EDatabaseError& error) {
    EXPECT_THAT(error.what(), HasSubstr("twice.csv"));
    EXPECT_THAT(error.what(), HasSubstr("の 4 行目"));
  }
  table->Close();
  std::vector<Texts> rows = Rows(*table);
  for (Texts& row : rows) row.resize(2);
  EXPECT_EQ(rows, (std::vector<Texts>{{"1", "kept"}, {"2", "kept"}}));

  WriteFile("good.csv", "h\r\n7,\"x\"\r\n8,\"y\"\r\n");
  // Uses the same table object after the failed import. Had that left its transaction open, this
  // import would take it for the caller's and not commit.
  ImportTableCsv(CsvName("good.csv"), *table, 0);
  rows = Rows(*table);
  for (Texts& row : rows) row.resize(2);
  EXPECT_EQ(rows, (std::vector<Texts>{{"7", "x"}, {"8", "y"}}));
}

// A comma at the end of a line gives no value: the field after it keeps
// what it held; an empty value the file does give clears its field.
TEST_F(TableCsvTest, ACommaAtTheEndOfALineClearsNoField) {
  // What counts is whether the line ends in a comma. 1,"uno", gives two values and Amount stays
  // 100, whereas 1,"uno","" gives three and clears it.
  struct Case {
    const char* name;
    const char* line;
    Texts row;
  } cases[] = {
      {"trailing comma", "1,\"uno\",\r\n", {"1", "uno", "100", "2024/04/01", std::nullopt, "keep"}},
      {"trailing comma after an amount", "1,\"uno\",300,\r\n", {"1", "uno", "300", "2024/04/01", std::nullopt, "keep"}},
      {"quoted empty value", "1,\"uno\",\"\"\r\n", {"1", "uno", std::nullopt, "2024/04/01", std::nullopt, "keep"}},
      {"empty value between commas", "1,\"uno\",,\"2024/05/01\"\r\n",
       {"1", "uno", std::nullopt, "2024/05/01", std::nullopt, "keep"}},
  };
  int tables = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = CreateRows("comma" + std::to_string(++tables), {{"1", "one", "100", "2024/04/01", std::nullopt, "keep"}});
    WriteFile("comma.csv", std::string("h\r\n") + c.line);
    ImportTableCsv(CsvName("comma.csv"), *table, 1);
    EXPECT_EQ(Rows(*table), (std::vector<Texts>{c.row}));
  }
}

// Key count 0 is the telling case: the import must return before the step that deletes the
// existing rows.
TEST_F(TableCsvTest, AMissingFileDoesNothing) {
  auto table = CreateRows("rows", {{"1", "kept"}});
  ImportTableCsv(CsvName("none.csv"), *table, 0);
  EXPECT_EQ(Rows(*table).size(), 1u);
}

TEST_F(TableCsvTest, AnAutoIncrementFirstFieldNumbersItself) {
  auto table = Table("auto");
  table->FieldDefs().Add("ID", platform::ftAutoInc);
  table->FieldDefs().Add("Name", platform::ftString, 10);
  table->CreateTable();
  // Values keep their positions, so 70 and 80 are passed over and "a" still goes to Name. The IDs
  // expected are 1 and 2, which also shows that the cancelled trial records use up no numbers.
  WriteFile("auto.csv", "\"ID\",\"Name\"\r\n70,\"a\"\r\n80,\"b\"\r\n");
  ImportTableCsv(CsvName("auto.csv"), *table, 0);
  EXPECT_EQ(Rows(*table), (std::vector<Texts>{{"1", "a"}, {"2", "b"}}));
}

}  // namespace
}  // namespace app
