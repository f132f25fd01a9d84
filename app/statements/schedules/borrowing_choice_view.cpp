/*
 * Builds Qt widgets for a caller's form, with captions passed through `platform::CaptionText` and
 * object names set so that they can be found by name.
 */
#include "app/statements/schedules/borrowing_choice_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/qt_text.h"

namespace app {

QGroupBox* ScheduleChoiceGroup(QWidget* parent, const char* name, const char* title,
                               std::function<void(int)> chosen) {
  auto* group = new QGroupBox(platform::CaptionText(title), parent);
  group->setObjectName(name);
  auto* layout = new QHBoxLayout(group);
  const char* captions[] = {"する", "しない"};
  for (int index = 0; index < 2; ++index) {
    auto* button = new QRadioButton(platform::CaptionText(captions[index]), group);
    button->setObjectName(QString::fromLatin1(name) + QString::number(index));
    layout->addWidget(button);
    // Changing the choice makes both buttons emit `toggled`, one off and one on; passing on only
    // the latter calls `chosen` once. With `group` as context the connection ends with the group.
    QObject::connect(button, &QRadioButton::toggled, group, [chosen, index](bool on) {
      if (on) chosen(index);
    });
  }
  return group;
}

QPushButton* ScheduleButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(platform::CaptionText(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace app
