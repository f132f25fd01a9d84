/*
 * Sets Qt up for Japanese in two independent steps, one for locale and message catalogues and one
 * for the application font, each telling by its result whether the installed files were enough.
 */
#include "platform/ui/qt_japanese.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool InstallJapaneseQtTranslations(QCoreApplication& application) {
  // Done before a catalogue is tried, so the locale is Japanese even when the result is false.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  bool loaded = false;
  // qtbase holds the dialogs and buttons of the widgets the program uses.
  for (const char* catalogue : {"qtbase_ja"}) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QString::fromLatin1(catalogue), folder) && QCoreApplication::installTranslator(translator)) {
      loaded = true;
    } else {
      // A translator that is of no use would otherwise stay with the application until it ends.
      delete translator;
    }
  }
  return loaded;
}

bool UseIpaScreenFont(QApplication& application) {
  static const char* const kIpaFontFiles[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                                              "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"};
  // One known family is enough to skip the files; otherwise both are tried, and the loop below
  // checks what really became available.
  if (!QFontDatabase::hasFamily(QStringLiteral("IPAPGothic")) &&
      !QFontDatabase::hasFamily(QStringLiteral("IPAGothic"))) {
    for (const char* file : kIpaFontFiles) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
  }
  for (const char* family : {"IPAPGothic", "IPAGothic"}) {
    if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
      QFont font(QString::fromLatin1(family));
      font.setPointSize(10);
      // The family is the program's choice: no substitute by the locale.
      font.setStyleStrategy(QFont::PreferMatch);
      application.setFont(font);
      return true;
    }
  }
  return false;
}

}  // namespace platform
