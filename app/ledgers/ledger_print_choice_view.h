#pragma once
// The radio groups of the ledger prints' options forms (the general
// ledger's and the fund ledger's): a captioned box of choices that reports
// the index chosen.

#include <functional>
#include <initializer_list>

class QGroupBox;
class QWidget;

namespace app {

QGroupBox* LedgerPrintChoice(QWidget* parent, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int value, bool vertical,
                             const std::function<void(int)>& chosen);

}  // namespace app
