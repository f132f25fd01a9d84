#pragma once
// TLibEdit, the typed single-line edit of the screens: a text, number, code,
// date or time field by its EditType, bound to a dataset field or unbound.
// The rules live in EditBehaviour; this widget forwards its keys, focus and
// wheel to them and lets them act on its text. It paints an inverted block
// over the character under the caret while overwriting text, keeps its
// text readable while disabled and asks the input method for closed or
// hiragana input.

#include <memory>

#include <QColor>
#include <QLineEdit>
#include <QPointer>

#include "app/controls/edit_behaviour.h"

namespace app {

class TLibEdit : public QLineEdit {
 public:
  explicit TLibEdit(QWidget* parent = nullptr);
  ~TLibEdit() override;

  EditBehaviour& Behaviour() { return *behaviour_; }

  TEditType EditType() const { return behaviour_->EditType(); }
  void SetEditType(TEditType type);
  TExitMode ExitMode() const { return behaviour_->ExitMode(); }
  void SetExitMode(TExitMode mode) { behaviour_->SetExitMode(mode); }
  const Cp932String& UsingText() const { return behaviour_->UsingText(); }
  void SetUsingText(const Cp932String& text);
  const Cp932String& ExitMaxChk() const { return behaviour_->ExitMaxChk(); }
  void SetExitMaxChk(const Cp932String& bound) { behaviour_->SetExitMaxChk(bound); }
  const Cp932String& ExitMinChk() const { return behaviour_->ExitMinChk(); }
  void SetExitMinChk(const Cp932String& bound) { behaviour_->SetExitMinChk(bound); }
  const Cp932String& EnterText() const { return behaviour_->EnterText(); }
  Cp932String ExitText() { return behaviour_->ExitText(); }
  bool OriginalStyle() const { return behaviour_->OriginalStyle(); }
  // Switching it on applies the house style (also the font, height and
  // colours).
  void SetOriginalStyle(bool on);
  TAlignment Alignment() const { return behaviour_->Alignment(); }
  void SetAlignment(TAlignment alignment);
  QColor EnterColor() const { return enter_color_; }
  void SetEnterColor(const QColor& color) { enter_color_ = color; }
  // The background while the control does not have the focus.
  void SetColor(const QColor& color);
  void SetImeMode(TImeMode mode);
  void SetReadOnly(bool read_only);

  // Jump targets for Enter, cursor up and cursor down; a target that is
  // gone or cannot take the focus counts as none.
  void SetTabStopEnter(QWidget* target) { tab_stop_enter_ = target; }
  void SetTabStopUp(QWidget* target) { tab_stop_up_ = target; }
  void SetTabStopDown(QWidget* target) { tab_stop_down_ = target; }

  platform::TDataSource* DataSource() const { return behaviour_->DataSource(); }
  void SetDataSource(platform::TDataSource* source) { behaviour_->SetDataSource(source); }
  const std::string& DataField() const { return behaviour_->DataField(); }
  void SetDataField(const std::string& name) { behaviour_->SetDataField(name); }

  // The text as the program keeps it.
  Cp932String Text() const;
  void SetText(const Cp932String& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Host;

  void TextChanged();
  void ApplyHouseStyle();
  void ApplyAlignment();
  void ApplyBackground();
  void ApplyInputMethod();
  void UpdateCaretShape(bool block_allowed);
  QWidget* JumpTarget(TEditKey key) const;
  // Runs a call of the rules; a failure goes to the application's handler.
  template <typename Call>
  bool Guarded(Call call);

  std::unique_ptr<Host> host_;
  std::unique_ptr<EditBehaviour> behaviour_;
  QColor enter_color_;
  QColor normal_color_;
  QPointer<QWidget> tab_stop_enter_;
  QPointer<QWidget> tab_stop_up_;
  QPointer<QWidget> tab_stop_down_;
  QString last_text_;       // the last text CP932 could hold
  bool setting_text_ = false;  // the rules are setting the text
  bool key_input_ = false;     // a key the rules let through is being applied
  bool block_caret_ = false;
};

}  // namespace app
