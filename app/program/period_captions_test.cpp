/*
 * Checks the captions by what they finally print. The first test makes the heading formats and
 * applies them to the period's dates; the second asks for a bound as text directly. Their tables
 * share several dates and expected captions, so a change to one way of making captions that is not
 * made to the other shows up here.
 */
#include "app/program/period_captions.h"

#include <gtest/gtest.h>

#include "app/core/era_date.h"

namespace app {
namespace {

using platform::Cp932String;

// A date that cannot be encoded is recorded as a failure, but the value is still returned and the
// test goes on.
platform::TDateTime CaptionDay(int year, int month, int day) {
  platform::TDateTime value = 0;
  EXPECT_TRUE(platform::TryEncodeDate(year, month, day, value));
  return value;
}

// The captions a heading prints: each date under its format.
TEST(PeriodCaptionsTest, TheHeadDatesPrintThePeriodInTheChosenYears) {
  struct Case {
    const char* What;
    int Mode;
    int DateDisplayMode;
    const char* ProductCode;
    platform::TDateTime Start, End;
    const char* StartFormat;  // empty: not checked
    const char* FiscalYear;
    const char* PeriodStart;
    const char* PeriodEnd;
  };
  // Each bound is padded by its own digits: 2017-03-31 gets a blank before the 3 and none before
  // the 31. The last row starts on 2019-05-01, the first day of Reiwa, whose year prints with two
  // digits as 01.
  const Case cases[] = {
      {"western, one-digit month and day", 0, 1, "vesQ7K3", CaptionDay(2016, 4, 1), CaptionDay(2017, 3, 31),
       "yyyy\"年\" m\"月\" d\"日から\"", "2016 年度", "2016年 4月 1日から", "2017年 3月31日まで"},
      {"western, two-digit month and day", 0, 1, "vesQ7K3", CaptionDay(2016, 10, 10), CaptionDay(2017, 3, 31),
       "yyyy\"年\"m\"月\"d\"日から\"", "2016 年度", "2016年10月10日から", "2017年 3月31日まで"},
      {"era", 0, 0, "vesQ7K3", CaptionDay(2016, 4, 1), CaptionDay(2017, 3, 31), "ggee\"年\" m\"月\" d\"日から\"", "平成28 年度",
       "平成28年 4月 1日から", "平成29年 3月31日まで"},
      {"the sibling product, western", 0, 1, "vesW8K3", CaptionDay(2016, 4, 1), CaptionDay(2017, 3, 31),
       "\"(自)\"yyyy\"年\" m\"月\" d\"日\"", "2016 年度", "(自)2016年 4月 1日", "(至)2017年 3月31日"},
      {"the sibling product, era", 0, 0, "vesW8K3", CaptionDay(2016, 10, 10), CaptionDay(2017, 3, 31), "", "平成28 年度",
       "(自)平成28年10月10日", "(至)平成29年 3月31日"},
      {"mode 1, western: a plain end date", 1, 1, "vesQ7K3", CaptionDay(2016, 4, 1), CaptionDay(2017, 3, 31), "", "2016 年度",
       "2016年 4月 1日から", "2017年3月31日"},
      {"mode 1, era", 1, 0, "vesQ7K3", CaptionDay(2016, 4, 1), CaptionDay(2017, 3, 31), "", "平成28 年度", "平成28年 4月 1日から",
       "平成29年3月31日"},
      {"Reiwa", 0, 0, "vesQ7K3", CaptionDay(2019, 5, 1), CaptionDay(2020, 3, 31), "", "令和01 年度", "令和01年 5月 1日から",
       "令和02年 3月31日まで"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const THeadDateFormats formats =
        MakeHeadDateFormats(c.Mode, c.DateDisplayMode, Cp932String(c.ProductCode), c.Start, c.End);
    // The raw format is compared only where a row gives one; the printed captions are compared for
    // all rows.
    if (*c.StartFormat) {
      EXPECT_EQ(formats.PeriodStart.ToUtf8(), c.StartFormat);
    }
    // The fiscal year is named after the period's start; the end, 2017-03-31, would print 2017
    // instead of 2016.
    EXPECT_EQ(FormatDate(formats.FiscalYear, c.Start).ToUtf8(), c.FiscalYear);
    // Each format meets the date it was made for, because its blanks were chosen from that date's
    // month and day.
    EXPECT_EQ(FormatDate(formats.PeriodStart, c.Start).ToUtf8(), c.PeriodStart);
    EXPECT_EQ(FormatDate(formats.PeriodEnd, c.End).ToUtf8(), c.PeriodEnd);
  }
}

// Covers the three kinds in both year styles, the sibling product's openings, and the arguments
// that must change nothing.
TEST(PeriodCaptionsTest, APeriodBoundReadsAsTheKindAndModeSay) {
  struct Case {
    int Kind;
    int DateDisplayMode;
    const char* ProductCode;
    platform::TDateTime Date;
    const char* Text;
  };
  // Kind 0 shows no blanks where kind 1 has them for the same day: 2016年4月1日 against 2016年 4月
  // 1日から. October 10th needs none in either. The last two rows go just past the accepted range,
  // with kind 3 and display mode 2.
  const Case cases[] = {
      {0, 1, "vesQ7K3", CaptionDay(2016, 4, 1), "2016年4月1日"},
      {1, 1, "vesQ7K3", CaptionDay(2016, 4, 1), "2016年 4月 1日から"},
      {2, 1, "vesQ7K3", CaptionDay(2017, 3, 31), "2017年 3月31日まで"},
      {0, 0, "vesQ7K3", CaptionDay(2016, 4, 1), "平成28年4月1日"},
      {1, 0, "vesQ7K3", CaptionDay(2016, 4, 1), "平成28年 4月 1日から"},
      {2, 0, "vesQ7K3", CaptionDay(2017, 3, 31), "平成29年 3月31日まで"},
      {1, 0, "vesQ7K3", CaptionDay(2019, 10, 10), "令和01年10月10日から"},
      {1, 1, "vesW8K3", CaptionDay(2016, 4, 1), "(自)2016年 4月 1日"},
      {2, 0, "vesW8K3", CaptionDay(2017, 3, 31), "(至)平成29年 3月31日"},
      // Another kind or mode leaves the text as it was.
      {3, 1, "vesQ7K3", CaptionDay(2016, 4, 1), "前の文"},
      {1, 2, "vesQ7K3", CaptionDay(2016, 4, 1), "前の文"},
  };
  for (const Case& c : cases) {
    // Starting from a known text tells "left as it was" apart from "emptied".
    Cp932String text = Cp932String::FromUtf8("前の文");
    FormatPeriodDate(c.Kind, text, c.Date, c.DateDisplayMode, Cp932String(c.ProductCode));
    EXPECT_EQ(text.ToUtf8(), c.Text) << "kind " << c.Kind << ", mode " << c.DateDisplayMode;
  }
}

}  // namespace
}  // namespace app
