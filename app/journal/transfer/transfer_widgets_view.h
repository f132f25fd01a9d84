#pragma once
// What the transfer screens' dialogs share: the CSV file dialogs, the date
// boxes, labelled widgets with the screens' object names and the caption
// "データパス名【…】".

#include <QDate>
#include <QString>

#include "app/journal/transfer/voucher_csv_model.h"
#include "platform/data/date_time.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace app {

// CSV files chosen starting in the data folder.
TTransferFileChooser TransferFileChooser(QWidget* owner, TProgram& program);

QDate TransferQDate(platform::TDateTime value);
platform::TDateTime TransferDate(const QDate& date);
QDateEdit* TransferDateEdit(QWidget* parent, const char* name, platform::TDateTime value);

QLabel* TransferLabel(QWidget* parent, const char* name, const char* utf8);
// A heading in large bold type.
QLabel* TransferHeading(QWidget* parent, const char* name, const char* utf8);
QPushButton* TransferButton(QWidget* parent, const char* name, const char* utf8);

QString DataPathCaption(const TProgram& program);

}  // namespace app
