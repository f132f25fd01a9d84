#include "platform/ui/qt_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(QtTextTest, Cp932TextCrossesBothWaysUnchanged) {
  // Katakana, a circled digit and an NEC/IBM extension that plain Shift_JIS
  // lacks, a trail byte equal to '\', and ASCII.
  for (const char* utf8 : {"ｶﾀｶﾅとカタカナ", "①②", "髙橋", "表示", "C:\\data\\", ""}) {
    const Cp932String cp932 = Cp932String::FromUtf8(utf8);
    const QString shown = ToQString(cp932);
    EXPECT_EQ(shown, QString::fromUtf8(utf8));
    EXPECT_EQ(FromQString(shown), cp932) << utf8;
  }
}

TEST(QtTextTest, TextCp932CannotHoldIsRefusedNotReplaced) {
  for (const char* utf8 : {"😀", "한국어", "€"}) {
    EXPECT_THROW(FromQString(QString::fromUtf8(utf8)), ECp932ConversionError) << utf8;
  }
  // A lone surrogate from a paste.
  EXPECT_THROW(FromQString(QString(QChar(0xD800))), ECp932ConversionError);
  EXPECT_THROW(FromQString(QString::fromUtf8("a") + QChar(0xDC00) + QString::fromUtf8("b")), ECp932ConversionError);
  // Bytes that are not CP932 reach a widget as U+FFFD, which cannot go back
  // into the books.
  const QString shown = ToQString(Cp932String(std::string("a\x81", 2)));
  EXPECT_EQ(shown, QString::fromUtf8("a\uFFFD"));
  EXPECT_THROW(FromQString(shown), ECp932ConversionError);
  EXPECT_THROW(CaptionText("😀"), ECp932ConversionError);
}

}  // namespace
}  // namespace platform
