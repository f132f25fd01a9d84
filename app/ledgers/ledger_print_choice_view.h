#pragma once
// The radio groups of the ledger prints' options forms (the general
// ledger's and the fund ledger's): a captioned box of choices that reports
// the index chosen, and the lower half both forms share; the two-digit
// number boxes of the totals prints' forms.

#include <functional>
#include <initializer_list>
#include <string>

class QDialog;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace app {

QGroupBox* LedgerPrintChoice(QWidget* parent, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int value, bool vertical,
                             const std::function<void(int)>& chosen);

// Adds to `layout` the choice on ledgers without lines (`RadioGroup3`, captioned
// `lines_caption`, returned so that the form can show it by mode), ページ番号
// (`RadioGroup1`), the two page checkboxes and 印　　刷 / キャンセル closing
// `dialog`. The choices are written straight into the print request's fields.
QGroupBox* AddLedgerPrintOptions(QDialog* dialog, QVBoxLayout* layout, const char* lines_caption, int& lines_option,
                                 int& page_numbers, bool& duplex, bool& no_break);

// A box of at most two characters; typing stores the text (ASCII digits, kept
// as they stand) in `value`.
QLineEdit* LedgerPrintNumberBox(QWidget* parent, const char* name, std::string& value);

}  // namespace app
