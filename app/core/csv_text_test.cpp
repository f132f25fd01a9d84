#include "app/core/csv_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using ::testing::HasSubstr;
using Values = std::vector<std::string>;

std::vector<Values> AllValues(const std::vector<TCsvRecord>& records) {
  std::vector<Values> values;
  for (const TCsvRecord& record : records) values.push_back(record.Values);
  return values;
}

TEST(CsvTextTest, ReadsValuesAsWritten) {
  struct Case {
    const char* text;
    std::vector<Values> records;
  };
  const Case cases[] = {
      // Unquoted values run to the next comma; quoted ones to their quote.
      {"a,\"b c\",1,234", {{"a", "b c", "1", "234"}}},
      {"12 34", {{"12 34"}}},
      {"\"1,234\",x", {{"1,234", "x"}}},
      {"\"say \"\"hi\"\"\",\"\"", {{"say \"hi\"", ""}}},
      // Blanks around a quoted value are passed over, an unquoted value keeps its own.
      {" \"a\" , b ,c", {{"a", " b ", "c"}}},
      // Empty values, a trailing comma included.
      {"a,,b,", {{"a", "", "b", ""}}},
      {",", {{"", ""}}},
      // Line ends: CR LF, LF, CR; the final one starts no record; an empty line is one empty value.
      {"h\r\n1\n2\r3\r\n", {{"h"}, {"1"}, {"2"}, {"3"}}},
      {"h\r\n\r\nx", {{"h"}, {""}, {"x"}}},
      // A line break inside quotes is the value's own.
      {"\"l1\r\nl2\",x\r\ny", {{"l1\r\nl2", "x"}, {"y"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AllValues(ReadCsvRecords(c.text)), c.records);
  }
}

TEST(CsvTextTest, RecordsKnowTheirLines) {
  const std::vector<TCsvRecord> records = ReadCsvRecords("h\r\n\"a\nb\",1\r\nc\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Line, 1);
  EXPECT_EQ(records[1].Line, 2);
  EXPECT_EQ(records[2].Line, 4);
}

TEST(CsvTextTest, DoubleByteTextStaysByteForByte) {
  // ソ and 表 end in 0x5C, ー in 0x5B; ① is CP932's own.
  const std::string text = platform::Utf8ToCp932("\"ソ表ー①\",\"予\"\"算\"");
  EXPECT_EQ(AllValues(ReadCsvRecords(text)),
            (std::vector<Values>{{platform::Utf8ToCp932("ソ表ー①"), platform::Utf8ToCp932("予\"算")}}));
}

TEST(CsvTextTest, BadTextRaisesNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"h\r\n\"open,1\r\nmore", "2行目: 引用符が閉じていません"},
      {"h\r\n1,\"a\"b,2", "2行目: 閉じた引用符の後に文字があります"},
      {"h\r\nok\r\n\xFF\xFF", "3行目: CP932の文字でないバイトがあります"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadCsvRecords(c.text);
      ADD_FAILURE() << "no error";
    } catch (const ECsvError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(CsvTextTest, QuotedDoublesInnerQuotes) {
  EXPECT_EQ(CsvQuoted("a\"b,c"), "\"a\"\"b,c\"");
  EXPECT_EQ(CsvQuoted(""), "\"\"");
  const std::string value = "x\"\",\r\n y";
  EXPECT_EQ(ReadCsvRecords(CsvQuoted(value))[0].Values, Values{value});
}

}  // namespace
}  // namespace app
