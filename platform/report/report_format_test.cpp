// How values print: number formats with △ for negatives and an empty zero,
// hide zeros, dates through the program's formatter; and the expressions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/field_names.h"
#include "platform/report/report_error.h"
#include "platform/data/testing/sample_data_set.h"
#include "platform/report/report.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/report_style.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

// One row of the number table: `value` printed by `format`, with `expected` in UTF-8 as the format
// is.
struct ReportFormatCase {
  const char* format;  // UTF-8; empty: no number format
  TVariant value;
  bool hide_zeros;
  const char* expected;
};

// The cast cuts toward zero, so pass amounts that become whole once multiplied by kCurrencyScale;
// otherwise the stored value is a fraction short.
TVariant ReportTestCurrency(double yen) {
  return TVariant(TVarCurrency{static_cast<std::int64_t>(yen * kCurrencyScale)});
}

// The rows pin down the edges. 999.5 rounds up and gains a separator ("1,000"). -0.4 under
// "#,#;△#,#" rounds to zero and prints nothing, not a lone △. A zero shows as "0" under "#,0" but
// as nothing under "#,#". A text that holds a number ("-2500") is formatted like one, null prints
// empty under any of these formats, and HideZeros leaves a text such as 現金 alone.
TEST(ReportFormatTest, NumberFormatsTable) {
  const ReportFormatCase cases[] = {
      {"#,0;△#,#", TVariant(1234567.0), false, "1,234,567"},
      {"#,0;△#,#", TVariant(-1234567.0), false, "△1,234,567"},
      {"#,0;△#,#", ReportTestCurrency(-5), false, "△5"},
      {"#,0;△#,#", TVariant(0.0), false, "0"},
      {"#,0;△#,#", TVariant(0.0), true, ""},
      {"#,0;△#,#", ReportTestCurrency(0), true, ""},
      {"#,0;△#,#", TVariant(999.5), false, "1,000"},
      {"#,#", TVariant(0.0), false, ""},
      {"#,#;△#,#", TVariant(-0.4), false, ""},
      {"#,#;△#,#", TVariant(-12.0), false, "△12"},
      {"###,###,###,###,##0.####", TVariant(1234.5), false, "1,234.5"},
      {"###,###,###,###,##0.####", TVariant(0.123456), false, "0.1235"},
      {"###,###,###,###,##0.####", TVariant(123456789012.0), false, "123,456,789,012"},
      {"###,###,###,###,##0.####", TVariant(-3.25), false, "-3.25"},
      {"###,###,###,###,##0.####", TVariant(0.0), false, "0"},
      {"#,0;△#,#", TVariant(Cp932String("-2500")), false, "△2,500"},
      {"", TVariant(42), false, "42"},
      {"", ReportTestCurrency(1500.5), false, "1500.5"},
      {"", TVariant(0), true, ""},
      {"", TVariant::Null(), false, ""},
      {"#,0", TVariant::Null(), false, ""},
      {"", TVariant(Cp932String::FromUtf8("現金")), true, "現金"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + c.expected);
    TReportText text;
    // With an empty format FormatKind keeps its default, so these rows show a value's plain form,
    // such as 1500.5 without a separator.
    if (*c.format) {
      text.FormatKind = TReportFormatKind::Number;
      text.Format = Cp932String::FromUtf8(c.format);
    }
    text.HideZeros = c.hide_zeros;
    // FormatValue returns CP932, so the result is turned back into UTF-8 before it is compared; △
    // has different bytes in the two.
    EXPECT_EQ(Cp932ToUtf8(text.FormatValue(c.value, nullptr).bytes()), c.expected);
  }
}

TEST(ReportFormatTest, DatesGoThroughTheProgramsFormatter) {
  TDateTime day = 0;
  ASSERT_TRUE(TryEncodeDate(2026, 4, 1, day));
  TReportText text;
  // Without a formatter or a date format: the short date.
  EXPECT_EQ(text.FormatValue(TVariant(TVarDateTime{day}), nullptr).bytes(), "2026/04/01");
  // The same value now reaches the formatter together with the format text: 2026 is year 8 when
  // 2019 counts as year 1.
  text.FormatKind = TReportFormatKind::Date;
  text.Format = Cp932String::FromUtf8("ggge年m月d日");
  EXPECT_EQ(Cp932ToUtf8(text.FormatValue(TVariant(TVarDateTime{day}), testing::FakeEraDate).bytes()),
            "令和8年4月1日");
  // Null prints as an empty text even though a date format and a formatter are both set.
  EXPECT_EQ(text.FormatValue(TVariant::Null(), testing::FakeEraDate).bytes(), "");
}

// `expected` is UTF-8 and compared after the result went through FormatValue, so a Boolean appears
// as "True" and a blank as "".
struct ReportExpressionCase {
  const char* expression;
  const char* expected;  // as printed without a format
};

// Notable results: -amount / 4 is 3000 / 4 = 750 because the amount is already negative, 10 / 0
// gives a blank instead of an error, and a doubled quote inside a quoted text stands for one
// quote.
TEST(ReportExpressionTest, OperatorsFunctionsAndVariables) {
  TVariant title(Cp932String::FromUtf8("試算表"));
  TVariant amount(TVarCurrency{-3000 * kCurrencyScale});
  TReportContext context;
  // The pointers lead to the locals above, which must outlive the expressions. Only "title" is
  // matched without regard to case, which the TITLE row relies on.
  context.FindVariable = [&](std::string_view name) -> const TVariant* {
    if (SameName(name, "title")) return &title;
    if (name == "amount") return &amount;
    return nullptr;
  };
  context.Page = 2;
  context.TotalPages = 5;
  const ReportExpressionCase cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"-amount / 4", "750"},
      {"10 / 0", ""},
      {"title + \"（\" + Page + \"/\" + TotalPages + \"）\"", "試算表（2/5）"},
      {"IIF(amount < 0, '△', '')", "△"},
      {"IIF(amount >= 0 or Page = 2, 'yes', 'no')", "yes"},
      {"not (Page <> 2) and TITLE = '試算表'", "True"},
      {"'it''s'", "it's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    TReportExpression expression(c.expression, "memo");
    // Bind comes before Evaluate because it looks up the names. FindDataSet stays unset, as no
    // expression here names a dataset.
    expression.Bind(context);
    TReportText text;
    EXPECT_EQ(Cp932ToUtf8(text.FormatValue(expression.Evaluate(context), nullptr).bytes()),
              c.expected);
  }
}

// SUM gives 5 + 7 - 2 = 10 and COUNT gives 3 for the three Accumulate calls, so 13 in all; after
// the reset both start again from 0.
TEST(ReportExpressionTest, SumAndCountAddTheRowsUntilReset) {
  TVariant value(5.0);
  TReportContext context;
  // Whatever name is asked for, the answer is the address of `value`. The loop changes the
  // variable in place, so one Bind serves all rows.
  context.FindVariable = [&](std::string_view) { return &value; };
  TReportExpression sum("SUM(v) + COUNT()", "total");
  sum.Bind(context);
  for (double v : {5.0, 7.0, -2.0}) {
    value = TVariant(v);
    sum.Accumulate(context);
  }
  EXPECT_EQ(sum.Evaluate(context).AsDouble(), 10 + 3);
  sum.ResetAggregates();
  EXPECT_EQ(sum.Evaluate(context).AsDouble(), 0);
}

// The constructor alone must throw; Bind is never reached. The texts cover a lacking operand, an
// unclosed parenthesis, an unknown function, a dot without a field, an open quote, two values
// without an operator and a stray character.
TEST(ReportExpressionTest, SyntaxErrorsNameTheObjectAndTheExpression) {
  for (const char* bad : {"1 +", "SUM(a", "MAX(a)", "a.", "'open", "1 2", "#"}) {
    SCOPED_TRACE(bad);
    try {
      TReportExpression expression(bad, "memoX");
      ADD_FAILURE() << "no error";
    } catch (const EReportError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr("memoX"));
      EXPECT_THAT(error.what(), ::testing::HasSubstr(bad));
    }
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A damaged table's text still prints, its bad bytes shown as U+FFFD, so
// that one damaged voucher never keeps a whole ledger from printing.
TEST(ReportFormatTest, DamagedBookTextPrintsWithReplacementCharacters) {
  // The report holds a single text bound to rows.name, and both outputs are tried on it: the page
  // as an image and the PDF, whose text is read back with pdftotext.
  TReport report;
  testing::AddFieldText(testing::AddMasterBand(report, "rows"), "nameText", "rows", "name");
  auto data = testing::MakeSampleDefs();
  data->Open();
  // A lead byte without its trail byte, as a damaged table could hold.
  data->AddRows({{TVariant(1), TVariant(Cp932String(std::string("ab\x82"))), TVariant(1.0)}});
  report.SetDataSet("rows", data.get());
  const TPreparedReport prepared = report.Prepare();
  ASSERT_EQ(prepared.Pages.size(), 1u);
  EXPECT_FALSE(RenderReportPage(prepared, 0, 72).isNull());
  testing::TempFolder folder;
  ExportReportPdf(prepared, folder.File("damaged.pdf"));
  const std::string text = testing::RunReportTool("pdftotext -enc UTF-8 " + folder.File("damaged.pdf") + " -");
  EXPECT_THAT(text, ::testing::HasSubstr("ab\xEF\xBF\xBD"));
}

// The yen sign of the Japanese fonts: a backslash before an amount only.
TEST(ReportFormatTest, ABackslashBeforeAnAmountIsDrawnAsTheYenSign) {
  // Spaces may stand between the backslash and the digits. In C:\data\1 the first backslash
  // precedes a letter and stays, while the second precedes a digit and changes.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"\\1,200", "\u00A51,200"},
      {"\\  300", "\u00A5  300"},
      {"\u91D1\u984D \\0-", "\u91D1\u984D \u00A50-"},
      {"C:\\data\\1", "C:\\data\u00A51"},
      {"\\", "\\"},
      {"\\ x", "\\ x"},
      {"\uFFE5100", "\uFFE5100"},  // the full-width sign stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReportDisplayText(Cp932String::FromUtf8(c.text)).toStdString(), c.shown) << c.text;
}

}  // namespace
}  // namespace platform
