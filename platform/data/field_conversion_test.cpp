// Field values as text and back, by kind: the stored text, the display text,
// and the range and type errors.
#include <gtest/gtest.h>

#include <optional>

#include "platform/data/data_messages.h"
#include "platform/data/date_time_field.h"
#include "platform/data/numeric_field.h"
#include "platform/data/testing/memory_data_set.h"

namespace platform {
namespace {

using testing::TMemoryDataSet;

// The literals are UTF-8 but fields hold CP932 bytes, so the size of a string field counts CP932
// bytes.
Cp932String Sjis(std::string_view utf8) { return Cp932String::FromUtf8(utf8); }

// One field of every kind, in insert state.
std::unique_ptr<TMemoryDataSet> AllKinds() {
  // The definitions are added before Open, and Insert follows because the tests write to the
  // fields, which start out blank.
  auto data_set = std::make_unique<TMemoryDataSet>();
  auto& defs = data_set->FieldDefs();
  defs.Add("s", ftString, 6);
  defs.Add("n16", ftSmallint);
  defs.Add("w", ftWord);
  defs.Add("i", ftInteger);
  defs.Add("l", ftLargeint);
  defs.Add("f", ftFloat);
  defs.Add("c", ftCurrency);
  // The 2 is the number of decimals kept: 12.345 is stored as 12.35.
  defs.Add("b", ftBCD, 2);
  defs.Add("bo", ftBoolean);
  defs.Add("d", ftDate);
  defs.Add("t", ftTime);
  defs.Add("dt", ftDateTime);
  defs.Add("by", ftBytes, 3);
  data_set->Open();
  data_set->Insert();
  return data_set;
}

// One write of input to field. A row expects either a stored text or an error; rows with an error
// leave stored and shown null.
struct TextCase {
  const char* field;
  const char* input;                   // UTF-8
  const char* stored;                  // AsString, UTF-8
  const char* shown;                   // DisplayText, UTF-8 (null: same as stored)
  std::optional<std::string> error;    // instead of stored
};

std::string RangeError(const char* value, const char* field, const char* min, const char* max) {
  return FormatMessage(SFieldRangeError, {value, field, min, max});
}

TEST(FieldConversionTest, TextIntoEveryKindAndBack) {
  // The string rows cut at 6 bytes without splitting a character: aあいう takes 7 bytes and becomes
  // aあい, which is 5. 2147483648 parses and then fails the range of i, while 9223372036854775808
  // does not fit 64 bits and so counts as an invalid integer. Halves round away from zero, as
  // -0.005 to -0.01. The 1899/12/29 row has a negative day number, yet its time must still read as
  // 6:00.
  const TextCase cases[] = {
      {"s", "abc", "abc", nullptr, {}},
      {"s", "abcdefgh", "abcdef", nullptr, {}},
      {"s", "あいうえ", "あいう", nullptr, {}},
      {"s", "aあいう", "aあい", nullptr, {}},
      {"n16", "-123", "-123", nullptr, {}},
      {"n16", "40000", nullptr, nullptr, RangeError("40000", "n16", "-32768", "32767")},
      {"n16", "12x", nullptr, nullptr, FormatMessage(SInvalidIntegerValue, {"12x", "n16"})},
      {"w", "65535", "65535", nullptr, {}},
      {"w", "-1", nullptr, nullptr, RangeError("-1", "w", "0", "65535")},
      {"i", "-2147483648", "-2147483648", nullptr, {}},
      {"i", "2147483648", nullptr, nullptr, RangeError("2147483648", "i", "-2147483648", "2147483647")},
      {"l", "9223372036854775807", "9223372036854775807", nullptr, {}},
      {"l", "9223372036854775808", nullptr, nullptr,
       FormatMessage(SInvalidIntegerValue, {"9223372036854775808", "l"})},
      {"f", "1.5", "1.5", nullptr, {}},
      {"f", "1e3", "1000", nullptr, {}},
      {"f", "abc", nullptr, nullptr, FormatMessage(SInvalidFloatValue, {"abc", "f"})},
      {"c", "1234.5", "1234.5", "1,235", {}},
      {"c", "-1234567", "-1234567", "-1,234,567", {}},
      {"b", "12.345", "12.35", nullptr, {}},
      {"b", "-0.005", "-0.01", nullptr, {}},
      {"b", "1.2.3", nullptr, nullptr, FormatMessage(SInvalidFloatValue, {"1.2.3", "b"})},
      {"bo", "True", "True", nullptr, {}},
      {"bo", "f", "False", nullptr, {}},
      {"bo", "yes", nullptr, nullptr, FormatMessage(SInvalidBoolValue, {"yes", "bo"})},
      {"d", "2024/4/1", "2024/04/01", nullptr, {}},
      {"d", "0001/01/01", "0001/01/01", nullptr, {}},
      {"d", "2024/02/30", nullptr, nullptr, FormatMessage(SInvalidDateTime, {"2024/02/30", "d"})},
      {"d", "", "", nullptr, {}},
      {"t", "9:05", "9:05:00", nullptr, {}},
      {"t", "25:00", nullptr, nullptr, FormatMessage(SInvalidDateTime, {"25:00", "t"})},
      {"dt", "2024/04/01 13:45:10", "2024/04/01 13:45:10", nullptr, {}},
      {"dt", "1899/12/29 06:00", "1899/12/29 6:00:00", nullptr, {}},
      {"dt", "2024/04/01", "2024/04/01", nullptr, {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
    // Each row gets a new dataset, so no value or error carries over to the next.
    auto data_set = AllKinds();
    TField* field = data_set->FieldByName(c.field);
    try {
      field->SetAsString(Sjis(c.input));
      // ASSERT macros return from the test function, so a missing error ends the whole table,
      // while a failed EXPECT lets the remaining rows run.
      ASSERT_FALSE(c.error) << "no error";
      EXPECT_EQ(field->AsString().ToUtf8(), c.stored);
      EXPECT_EQ(field->DisplayText().ToUtf8(), c.shown ? c.shown : c.stored);
      // What is shown for editing reads back to the same value.
      TVariant value = field->Value();
      // For c the edit text 1234.5 keeps the half that the shown 1,235 has lost, so writing it
      // back must not change the value.
      field->SetText(field->Text());
      EXPECT_EQ(field->Value(), value);
    } catch (const EDatabaseError& e) {
      ASSERT_TRUE(c.error) << e.what();
      EXPECT_EQ(e.what(), *c.error);
      // The field was blank after Insert, and a refused write must leave it so.
      EXPECT_TRUE(field->IsNull());
    }
  }
}

TEST(FieldConversionTest, DisplayFormats) {
  struct Case {
    const char* field;
    const char* format;  // UTF-8
    TVariant value;
    const char* shown;   // UTF-8
  };
  // Format sections are positive, negative and zero, split by semicolons. Without a third section
  // zero uses the first and shows 0; with one it shows ゼロ. In the b row the currency counts
  // ten-thousandths: -123456789 is -12345.6789, which is stored as -12345.68 and shown as
  // -12,345.7.
  const Case cases[] = {
      {"i", "#,0", TVariant(1234567), "1,234,567"},
      {"i", "#,0;△#,#", TVariant(-1234), "△1,234"},
      {"i", "#,0;△#,#", TVariant(0), "0"},
      {"i", "#,0;△#,#;ゼロ", TVariant(0), "ゼロ"},
      {"i", "0000", TVariant(42), "0042"},
      {"i", "#,0円", TVariant(5000), "5,000円"},
      {"c", "#,##0.00", TVariant(1234.5), "1,234.50"},
      {"f", "0.0", TVariant(2.25), "2.3"},
      {"f", "0.0", TVariant(-2.25), "-2.3"},
      {"f", "#.##", TVariant(0.5), ".5"},
      {"b", "#,0.0", TVariant(TVarCurrency{-123456789}), "-12,345.7"},
      {"d", "yyyy年m月d日", TVariant(Sjis("2024/04/01")), "2024年4月1日"},
      {"dt", "yy/mm/dd hh:nn", TVariant(Sjis("2024/04/01 09:05")), "24/04/01 09:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.format);
    auto data_set = AllKinds();
    TField* field = data_set->FieldByName(c.field);
    // DisplayFormat is declared by the numeric and the date classes, not by TField, so the field
    // is cast to each in turn.
    if (auto* number = dynamic_cast<TNumericField*>(field)) number->DisplayFormat = Sjis(c.format);
    if (auto* date = dynamic_cast<TDateTimeField*>(field)) date->DisplayFormat = Sjis(c.format);
    field->SetValue(c.value);
    EXPECT_EQ(field->DisplayText().ToUtf8(), c.shown);
  }
}

TEST(FieldConversionTest, EditTextUsesTheEditFormatOrThePlainNumber) {
  auto data_set = AllKinds();
  auto* field = dynamic_cast<TNumericField*>(data_set->FieldByName("i"));
  field->DisplayFormat = Cp932String("#,0");
  field->SetAsInteger(1234567);
  // DisplayFormat must not reach the edit text; only an EditFormat puts separators there.
  EXPECT_EQ(field->Text(), Cp932String("1234567"));
  field->EditFormat = Cp932String("0,000");
  EXPECT_EQ(field->Text(), Cp932String("1,234,567"));
}

TEST(FieldConversionTest, TypedAccess) {
  auto data_set = AllKinds();
  TField& s = *data_set->FieldByName("s");
  TField& i = *data_set->FieldByName("i");
  TField& d = *data_set->FieldByName("d");
  TField& b = *data_set->FieldByName("b");
  TField& bo = *data_set->FieldByName("bo");

  s.SetAsString(Cp932String("12"));
  EXPECT_EQ(s.AsInteger(), 12);
  s.SetAsFloat(0.25);
  EXPECT_EQ(s.AsString(), Cp932String("0.25"));
  // A string field accepts the text x; the error comes only when it is read as a number.
  s.SetAsString(Cp932String("x"));
  EXPECT_THROW(s.AsFloat(), EDatabaseError);

  i.SetValue(TVariant(Cp932String("15")));
  EXPECT_EQ(i.AsInteger(), 15);
  // A float written to an integer field is rounded, not cut: 2.6 becomes 3.
  i.SetValue(TVariant(2.6));
  EXPECT_EQ(i.AsInteger(), 3);
  // Currency counts ten-thousandths, so 25000 is 2.5.
  i.SetAsCurrency(25000);
  EXPECT_EQ(i.AsInteger(), 3);  // 2.5 rounds away from zero
  EXPECT_EQ(i.Value(), TVariant(std::int64_t{3}));

  d.SetAsString(Cp932String("2024/04/01"));
  // The day count of 1 April 2024 is 738977, and 738977 - 693594 = 45383.
  EXPECT_EQ(d.AsFloat(), 45383);
  try {
    // A date reads as a float but not as an integer, so the base class's error is expected here.
    d.AsInteger();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), FormatMessage(SFieldAccessError, {"d", "Integer"}));
  }

  b.SetAsFloat(12.345);
  // 12.345 is rounded to the field's two decimals, 12.35, which is 123500 ten-thousandths.
  EXPECT_EQ(b.AsCurrency(), 123500);
  EXPECT_EQ(b.Value(), TVariant(TVarCurrency{123500}));

  bo.SetAsBoolean(true);
  EXPECT_EQ(bo.AsInteger(), 1);

  try {
    i.SetValue(TVariant::ArrayOf({TVariant(1)}));
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), FormatMessage(SInvalidVarValue, {"i"}));
  }
}

TEST(FieldConversionTest, RangesAndSizes) {
  auto data_set = AllKinds();
  auto* i = dynamic_cast<TIntegerField*>(data_set->FieldByName("i"));
  // Both limits are inclusive: 10 is accepted and 11 refused.
  i->MinValue = 1;
  i->MaxValue = 10;
  i->SetAsInteger(10);
  try {
    i->SetAsInteger(11);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), RangeError("11", "i", "1", "10"));
  }
  // The refused 11 leaves the earlier 10 in place and does not blank the field.
  EXPECT_EQ(i->AsInteger(), 10);

  TField* by = data_set->FieldByName("by");
  by->SetAsBytes({1, 2});
  // Short input is filled up with zero bytes to the field's size of 3. Input that is too long
  // raises an error, unlike text in a string field, which is cut.
  EXPECT_EQ(by->AsBytes(), (TBytes{1, 2, 0}));
  EXPECT_THROW(by->SetAsBytes({1, 2, 3, 4}), EDatabaseError);
  EXPECT_EQ(by->AsBytes(), (TBytes{1, 2, 0}));

  TField* d = data_set->FieldByName("d");
  // Day count 0 is the day before 1 January of year 1, so this value lies just outside the lower
  // limit.
  EXPECT_THROW(d->SetAsDateTime(DayCountToDateTime(0)), EDatabaseError);
  // A value this large must be refused before it is narrowed to a 32-bit day count, a conversion
  // C++ leaves undefined.
  EXPECT_THROW(d->SetAsDateTime(1e300), EDatabaseError);
}

}  // namespace
}  // namespace platform
