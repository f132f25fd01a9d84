#pragma once
// The widgets the two statement print dialogs share: a captioned group of
// radio buttons bound to an option's choice index, a short box bound to an
// option's text, and a date field bound to a date.

#include <functional>
#include <initializer_list>

#include <QString>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace app {

// Radio buttons "caption" with `items` (UTF-8); a click stores the index in
// `value` and calls `changed`. The group box is named `name`.
QGroupBox* StatementOptionGroup(QWidget* parent, const char* name, const char* caption,
                                std::initializer_list<const char*> items, int& value,
                                const std::function<void()>& changed);
// Checks the button of `value` again (after the model changed it).
void ShowStatementOption(QGroupBox* group, int value);

// A box of at most `length` characters; typing stores the text in `value`.
QLineEdit* StatementOptionBox(QWidget* parent, const char* name, platform::Cp932String& value, int length);

// A date field; a change stores the date in `value`.
QDateEdit* StatementDateBox(QWidget* parent, const char* name, platform::TDateTime& value);
void ShowStatementDate(QDateEdit* box, platform::TDateTime value);

}  // namespace app
