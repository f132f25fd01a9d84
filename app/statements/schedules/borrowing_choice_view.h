#pragma once
// The small pieces the schedule screens share: a "する"/"しない" radio group
// with none chosen at start and a button that does not take the Enter key.

#include <functional>

class QGroupBox;
class QPushButton;
class QWidget;

namespace app {

// The group `name` titled `title`: `chosen` gets 0 for "する", 1 for "しない".
QGroupBox* ScheduleChoiceGroup(QWidget* parent, const char* name, const char* title,
                               std::function<void(int)> chosen);
QPushButton* ScheduleButton(QWidget* parent, const char* name, const char* caption);

}  // namespace app
