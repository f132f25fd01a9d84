// Qt's own texts in Japanese once the translations are loaded, and the IPA
// font chosen for the screens under any locale.

#include "platform/ui/qt_japanese.h"

#include <QApplication>
#include <QFontInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

TEST(JapaneseQtTest, QtDialogTextsAndStandardButtonsAreJapanese) {
  QApplication& application = testing::TestQtApplication();
  ASSERT_TRUE(InstallJapaneseQtTranslations(application)) << "qt6-translations-l10n is missing";
  EXPECT_EQ(QLocale().language(), QLocale::Japanese);
  // Texts of the file and print dialogs and of the standard buttons.
  const std::pair<const char*, const char*> texts[] = {
      {"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"}, {"QPrintDialog", "Print"},
      {"QPlatformTheme", "Cancel"}, {"QPageSetupWidget", "Paper"}};
  for (const auto& [context, text] : texts) {
    const QString translated = QCoreApplication::translate(context, text);
    EXPECT_NE(translated, QString::fromLatin1(text)) << context << " " << text;
    bool japanese = false;
    for (QChar c : translated) japanese = japanese || c.unicode() >= 0x3000;
    EXPECT_TRUE(japanese) << translated.toStdString();
  }
}

TEST(JapaneseQtTest, ScreensUseTheIpaFont) {
  QApplication& application = testing::TestQtApplication();
  ASSERT_TRUE(UseIpaScreenFont(application));
  EXPECT_TRUE(QFontInfo(application.font()).family().startsWith("IPA"))
      << QFontInfo(application.font()).family().toStdString();
}

}  // namespace
}  // namespace platform
