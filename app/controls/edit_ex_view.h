#pragma once
// TEditEx, the amount edit of the totals: a display alignment and optional
// thousands separators that are rebuilt after every typed character, with
// the caret kept behind the same digit. Enter goes on to the form.

#include <QLineEdit>

#include "app/controls/edit_types.h"
#include "platform/os/cp932.h"

namespace app {

class TEditEx : public QLineEdit {
 public:
  explicit TEditEx(QWidget* parent = nullptr);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool Thousands() const { return thousands_; }
  // Switching it on regroups the text; switching it off leaves the shown
  // separators until the text is written again.
  void SetThousands(bool on);
  // The text, without separators while Thousands is on.
  platform::Cp932String Text() const;
  // Shows the text, grouped while Thousands is on.
  void SetText(const platform::Cp932String& text);
  // Rebuilds the separators of the shown text; the selection keeps its
  // distance from the end.
  void Regroup();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool thousands_ = false;
  bool shown_once_ = false;
};

}  // namespace app
