#pragma once
// The dataset navigator of the schedule screens: a row of buttons that move
// through, insert, delete, edit, post or cancel a record of a dataset, each
// named after its action; the grid over the dataset is read again after
// each action.

#include <functional>
#include <initializer_list>

#include <QWidget>

namespace platform {
class TDataSet;
}

namespace app {

enum class TNavigatorButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel };

class TScheduleNavigator : public QWidget {
 public:
  // `captions` (UTF-8, optional) label the buttons; without one each shows its sign.
  TScheduleNavigator(std::initializer_list<TNavigatorButton> buttons, QWidget* parent = nullptr,
                     std::initializer_list<const char*> captions = {});

  void SetDataSet(platform::TDataSet* data_set) { data_set_ = data_set; }
  // Insert, delete, edit and post are refused while on.
  void SetReadOnly(bool read_only);
  // Called after every action.
  std::function<void()> OnAction;

  void Press(TNavigatorButton button);

 private:
  platform::TDataSet* data_set_ = nullptr;
  bool read_only_ = false;
};

}  // namespace app
