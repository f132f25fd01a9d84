/*
 * Builds a row of tool buttons and turns each click into an operation on the dataset given by
 * SetDataSet. Every click goes through Press, which checks that the dataset is open and may be
 * changed, runs the operation under Guarded and then calls OnAction, so that the owner can read
 * its grid again. The dataset is only pointed to, not owned, and has to stay alive while it is
 * set.
 */
#include "app/statements/schedules/property_inventory_navigator_view.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/controls/navigator_delete.h"
#include "app/core/handler_guard.h"
#include "platform/data/data_set.h"

namespace app {

namespace {

struct TNavigatorLook {
  TNavigatorButton button;
  const char* name;
  const char* sign;
};
constexpr TNavigatorLook kLooks[] = {
    {TNavigatorButton::First, "nbFirst", "|◀"}, {TNavigatorButton::Prior, "nbPrior", "◀"},
    {TNavigatorButton::Next, "nbNext", "▶"},    {TNavigatorButton::Last, "nbLast", "▶|"},
    {TNavigatorButton::Insert, "nbInsert", "+"}, {TNavigatorButton::Delete, "nbDelete", "－"},
    {TNavigatorButton::Edit, "nbEdit", "▲"},    {TNavigatorButton::Post, "nbPost", "✓"},
    {TNavigatorButton::Cancel, "nbCancel", "✕"}};

// True while a record is being edited or inserted, the states in which Post and Cancel have
// something to act on.
bool Changing(const platform::TDataSet& data_set) {
  return data_set.State() == platform::dsEdit || data_set.State() == platform::dsInsert;
}

}  // namespace

TScheduleNavigator::TScheduleNavigator(std::initializer_list<TNavigatorButton> buttons, QWidget* parent,
                                       std::initializer_list<const char*> captions)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Captions are matched to buttons by position. When there are fewer captions than buttons, the
  // remaining buttons show their signs and take the narrow width.
  const char* const* caption = captions.begin();
  for (TNavigatorButton button : buttons) {
    for (const TNavigatorLook& look : kLooks) {
      if (look.button != button) continue;
      auto* tool = new QToolButton(this);
      tool->setObjectName(look.name);
      tool->setText(QString::fromUtf8(caption != captions.end() ? *caption : look.sign));
      tool->setMinimumWidth(caption != captions.end() ? 72 : 28);
      layout->addWidget(tool);
      connect(tool, &QToolButton::clicked, this, [this, button] { Press(button); });
    }
    if (caption != captions.end()) ++caption;
  }
  layout->addStretch();
}

void TScheduleNavigator::SetReadOnly(bool read_only) { read_only_ = read_only; }

// With no open dataset, or a change refused by read-only, it returns before OnAction. Cancel is
// not among the refused buttons.
void TScheduleNavigator::Press(TNavigatorButton button) {
  if (data_set_ == nullptr || !data_set_->Active()) return;
  const bool changes = button == TNavigatorButton::Insert || button == TNavigatorButton::Delete ||
                       button == TNavigatorButton::Edit || button == TNavigatorButton::Post;
  if (read_only_ && changes) return;
  Guarded([&] {
    switch (button) {
      case TNavigatorButton::First: data_set_->First(); break;
      case TNavigatorButton::Prior: data_set_->Prior(); break;
      case TNavigatorButton::Next: data_set_->Next(); break;
      case TNavigatorButton::Last: data_set_->Last(); break;
      // The new record is appended, not inserted before the current one.
      case TNavigatorButton::Insert: data_set_->Append(); break;
      case TNavigatorButton::Delete:
        // The emptiness test comes first, so the user is not asked about a record that does not
        // exist.
        if (!data_set_->IsEmpty() && AskRecordDelete()) data_set_->Delete();
        break;
      case TNavigatorButton::Edit: data_set_->Edit(); break;
      case TNavigatorButton::Post:
        if (Changing(*data_set_)) data_set_->Post();
        break;
      case TNavigatorButton::Cancel:
        if (Changing(*data_set_)) data_set_->Cancel();
        break;
    }
  });
  // Also reached when the user declines a deletion or Post finds nothing to post.
  if (OnAction) OnAction();
}

}  // namespace app
