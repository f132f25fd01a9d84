/*
 * Builds the small pieces the transfer dialogs are put together from: a file chooser, date
 * conversions and named widgets. The widget helpers give each widget an object name, which is how
 * findChild locates it, and hand it to the parent, which then owns and deletes it. The chooser
 * keeps a pointer to its owner and a reference to the program, so both must outlive it.
 */
#include "app/journal/transfer/transfer_widgets_view.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/program/program.h"
#include "platform/ui/qt_text.h"

namespace app {

TTransferFileChooser TransferFileChooser(QWidget* owner, TProgram& program) {
  // The data folder is read at each call, so a change of folder takes effect the next time a
  // dialog opens. An empty default name makes the dialog start in the folder itself.
  return [owner, &program](bool save, const Cp932String& default_name) -> std::optional<Cp932String> {
    const QString start = QString::fromStdString(program.Folders().DataPath) + platform::ToQString(default_name);
    const QString filter = "CSV (*.CSV *.csv)";
    const QString chosen = save ? QFileDialog::getSaveFileName(owner, QString(), start, filter)
                                : QFileDialog::getOpenFileName(owner, QString(), start, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return platform::FromQString(chosen);
  };
}

QDate TransferQDate(platform::TDateTime value) {
  int year = 0, month = 0, day = 0;
  // A value that does not decode to a date shows today instead of an invalid date.
  if (!platform::TryDecodeDate(value, year, month, day)) return QDate::currentDate();
  return QDate(year, month, day);
}

platform::TDateTime TransferDate(const QDate& date) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

QDateEdit* TransferDateEdit(QWidget* parent, const char* name, platform::TDateTime value) {
  auto* edit = new QDateEdit(TransferQDate(value), parent);
  edit->setObjectName(name);
  edit->setDisplayFormat("yyyy/MM/dd");
  edit->setCalendarPopup(true);
  return edit;
}

QLabel* TransferLabel(QWidget* parent, const char* name, const char* utf8) {
  auto* label = new QLabel(platform::CaptionText(utf8), parent);
  label->setObjectName(name);
  return label;
}

QLabel* TransferHeading(QWidget* parent, const char* name, const char* utf8) {
  QLabel* label = TransferLabel(parent, name, utf8);
  QFont font = label->font();
  font.setPointSize(15);
  font.setBold(true);
  label->setFont(font);
  return label;
}

QPushButton* TransferButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(platform::CaptionText(utf8), parent);
  button->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit box
  // could then press one of them.
  button->setAutoDefault(false);
  button->setMinimumHeight(30);
  return button;
}

QString DataPathCaption(const TProgram& program) {
  return platform::CaptionText("データパス名【") + QString::fromStdString(program.Folders().DataPath) +
         platform::CaptionText("】");
}

}  // namespace app
