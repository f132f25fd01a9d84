// Parameter markers in SQL texts and parameter values in their buffer forms.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/data/data_messages.h"
#include "platform/data/params.h"
#include "platform/data/testing/sample_data_set.h"

namespace platform {
namespace {

// ParseSQL takes CP932 while the test's literals are UTF-8; parameter names come back as UTF-8 and
// are compared without conversion.
Cp932String ParamsSjis(std::string_view utf8) { return Cp932String::FromUtf8(utf8); }

TEST(ParamsTest, ParseSql) {
  struct Case {
    const char* sql;    // UTF-8
    const char* parsed; // UTF-8
    std::vector<std::string> names;
  };
  // Besides plain markers, the cases cover colons inside quotes, brackets and comments, the
  // doubled colon, a colon with no name after it and a quote left open. Text without markers has
  // to come back unchanged.
  const Case cases[] = {
      {"select * from t where code = :code", "select * from t where code = ?", {"code"}},
      {"insert into t values (:a,:b_2)", "insert into t values (?,?)", {"a", "b_2"}},
      {"where 科目名 = :科目名 and x=:x", "where 科目名 = ? and x=?", {"科目名", "x"}},
      {"where t = '12:30' and s = \"a:b\"", "where t = '12:30' and s = \"a:b\"", {}},
      {"where [x:y] = 1 /* :no */ and z=:yes", "where [x:y] = 1 /* :no */ and z=?", {"yes"}},
      {"select a::b, :\"two words\" from t", "select a:b, ? from t", {"two words"}},
      {"where n = 'it''s :not'", "where n = 'it''s :not'", {}},
      {"where a = : b", "where a = : b", {}},
      {"where a = :", "where a = :", {}},
      {"where x = 'open", "where x = 'open", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TParams params;
    EXPECT_EQ(params.ParseSQL(ParamsSjis(c.sql), true), ParamsSjis(c.parsed));
    std::vector<std::string> names;
    for (int i = 0; i < params.Count(); ++i) names.push_back(params[i].Name);
    // Compares the order as well as the names, since a parameter's index stands for the position
    // of its "?".
    EXPECT_EQ(names, c.names);
  }
}

// "表" is 0x95 0x5C in CP932: its second byte is a backslash; "ソ" is
// 0x83 0x5C. Neither may end a quoted run or start anything.
TEST(ParamsTest, ParseSqlReadsDoubleByteCharactersWhole) {
  TParams params;
  Cp932String sql = ParamsSjis("where a = '表ソ' and b = :表");
  EXPECT_EQ(params.ParseSQL(sql, true), ParamsSjis("where a = '表ソ' and b = ?"));
  ASSERT_EQ(params.Count(), 1);
  // 0x5C is not a name byte by itself, so the name is whole only if the scan takes both bytes as a
  // pair.
  EXPECT_EQ(params[0].Name, "表");
}

TEST(ParamsTest, ValuesAndTheirBuffers) {
  TParams params;
  params.ParseSQL(Cp932String("x = :s and y = :i and z = :d and w = :b and v = :m"), true);
  // The marker is written ":s", so this also shows that lookup ignores case.
  TParam& s = params.ParamByName("S");
  EXPECT_EQ(s.DataType, ftUnknown);
  EXPECT_FALSE(s.Bound);
  s.SetAsString(ParamsSjis("現金"));
  EXPECT_EQ(s.DataType, ftString);
  // Two double-byte characters make 4 bytes, and the closing NUL makes 5.
  ASSERT_EQ(s.GetDataSize(), 5);
  char text[5];
  s.GetData(text);
  EXPECT_EQ(std::string(text, 5), ParamsSjis("現金").bytes() + std::string(1, '\0'));

  TParam& i = params.ParamByName("i");
  i.SetAsInteger(-7);
  std::int32_t integer = 0;
  ASSERT_EQ(i.GetDataSize(), 4);
  i.GetData(&integer);
  EXPECT_EQ(integer, -7);

  TParam& d = params.ParamByName("d");
  d.SetAsDate(45383);  // 2024-04-01
  std::int32_t days = 0;
  d.GetData(&days);
  // The value counts from 30 December 1899 and the buffer from 1 January of year 1 as day 1, which
  // adds 693594: 45383 + 693594 = 738977.
  EXPECT_EQ(days, 738977);

  TParam& b = params.ParamByName("b");
  // Currency values are in ten-thousandths, so this is 12.3456; the buffer holds the same scaled
  // integer in 8 bytes.
  b.SetAsBCD(123456);
  std::int64_t currency = 0;
  ASSERT_EQ(b.GetDataSize(), 8);
  b.GetData(&currency);
  EXPECT_EQ(currency, 123456);

  TParam& m = params.ParamByName("m");
  m.SetAsMemo(Cp932String("long text"));
  // A memo reports no buffer size although it holds 9 bytes; its content is taken through AsBytes.
  EXPECT_EQ(m.GetDataSize(), 0);
  EXPECT_EQ(m.AsBytes().size(), 9u);

  s.Clear();
  EXPECT_TRUE(s.IsNull());
  // Clearing drops the value but not the type, so a null can still be passed as a string.
  EXPECT_EQ(s.DataType, ftString);
  EXPECT_EQ(s.GetDataSize(), 0);

  try {
    params.ParamByName("missing");
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), FormatMessage(SParameterNotFound, {"missing"}));
  }
}

TEST(ParamsTest, ReparsingKeepsTheValuesOfLikeNamedParameters) {
  TParams old_params;
  old_params.ParseSQL(Cp932String(":a :b"), true);
  old_params.ParamByName("a").SetAsInteger(1);
  TParams params;
  // The order differs and ":c" is new, so values can only arrive by name, not by position.
  params.ParseSQL(Cp932String(":b :a :c"), true);
  params.AssignValues(old_params);
  EXPECT_EQ(params.ParamByName("a").AsLargeInt(), 1);
  EXPECT_TRUE(params.ParamByName("a").Bound);
  // This one had no value in the old list, so it must stay open for a master's field to fill.
  EXPECT_FALSE(params.ParamByName("b").Bound);
  EXPECT_EQ(params.ParamByName("c").DataType, ftUnknown);
}

TEST(ParamsTest, AssignFieldTakesTypeAndValue) {
  auto data_set = testing::MakeSampleDataSet({{3, "abc", 12.5}});
  TParam param;
  param.AssignField(*data_set->FieldByName("amount"));
  EXPECT_EQ(param.DataType, ftCurrency);
  EXPECT_EQ(param.AsFloat(), 12.5);
  // The same parameter is used again to show that a field replaces the type already set, unlike
  // SetValue.
  param.AssignField(*data_set->FieldByName("name"));
  EXPECT_EQ(param.DataType, ftString);
  EXPECT_EQ(param.AsString(), Cp932String("abc"));
}

}  // namespace
}  // namespace platform
