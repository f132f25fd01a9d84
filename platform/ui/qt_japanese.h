#pragma once
// What makes Qt's own parts of the screens Japanese whatever the system's
// locale: Qt's translations (the print, page setup, file and folder dialogs
// and standard buttons), the Japanese locale for dates and numbers in those
// dialogs, and the IPA font the screens were laid out for.

class QApplication;
class QCoreApplication;

namespace platform {

// Loads Qt's Japanese translations (Debian's qt6-translations-l10n) into the
// application and makes Japanese the default locale. False when the
// translation files are not installed (Qt's dialogs then stay English).
bool InstallJapaneseQtTranslations(QCoreApplication& application);

// The screens' font: IPA P Gothic (IPA Gothic when only that is there),
// added from the font package's files when the font configuration does not
// know it. False when neither is installed.
bool UseIpaScreenFont(QApplication& application);

}  // namespace platform
