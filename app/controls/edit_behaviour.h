#pragma once
// The rules of the typed edit TLibEdit, free of any widget toolkit: which
// keys it takes, how it turns a typed text into its display form and its
// plain value, how it clamps into bounds, and where keys send the focus. The
// widget forwards its events here and lets the rules act on it through
// EditHost; tests drive the rules through a fake host.
//
// Positions are byte offsets into the control's CP932 text.

#include <string>

#include "app/controls/edit_types.h"
#include "app/controls/field_data_link.h"
#include "platform/os/cp932.h"

namespace platform {
class TDataSource;
}

namespace app {

using platform::Cp932String;

// What the rules need of the widget they run in.
class EditHost {
 public:
  virtual ~EditHost() = default;
  virtual Cp932String HostText() const = 0;
  virtual void SetHostText(const Cp932String& text) = 0;
  // Start of the selection (the caret when nothing is selected) and its
  // length.
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  // Puts the caret at `pos`, nothing selected.
  virtual void SetSelStart(int pos) = 0;
  // Removes the character after the caret (what an overwriting key
  // replaces).
  virtual void DeleteAfterCaret() = 0;
  // Moves the focus to the form's next or previous control.
  virtual void MoveFocus(TFocusMove move) = 0;
  // Gives the focus to the jump target set for `key` (Enter, Up, Down) when
  // there is one that can take it; false when there is none.
  virtual bool FocusJumpTarget(TEditKey key) = 0;
};

// How the caret looks: a block as wide as the character under it while
// overwriting, else a thin line.
struct CaretShape {
  bool Block = false;
  Cp932String CharUnderCaret;  // "A" at the end of the text
};

class EditBehaviour {
 public:
  explicit EditBehaviour(EditHost& host);
  EditBehaviour(const EditBehaviour&) = delete;
  EditBehaviour& operator=(const EditBehaviour&) = delete;

  // ---- Properties with rules of their own. ----
  TEditType EditType() const { return edit_type_; }
  // Also sets Alignment and UsingText to the type's own.
  void SetEditType(TEditType type);
  TExitMode ExitMode() const { return exit_mode_; }
  void SetExitMode(TExitMode mode) { exit_mode_ = mode; }
  // The display format: number format, date format or digit mask. Sets
  // MaxLength to its length (plus 5 for the date types).
  const Cp932String& UsingText() const { return using_text_; }
  void SetUsingText(const Cp932String& text);
  // In bytes; 0 is no limit.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length) { max_length_ = length < 0 ? 0 : length; }
  // Bounds. A date bound is kept as its "yyyy/mm/dd" text; a bound whose
  // display form is empty is cleared. Numeric, code and time bounds are
  // plain numbers.
  const Cp932String& ExitMaxChk() const { return exit_max_chk_; }
  void SetExitMaxChk(const Cp932String& bound) { exit_max_chk_ = StoredBound(bound); }
  const Cp932String& ExitMinChk() const { return exit_min_chk_; }
  void SetExitMinChk(const Cp932String& bound) { exit_min_chk_ = StoredBound(bound); }
  // The value text when the control was entered.
  const Cp932String& EnterText() const { return enter_text_; }
  void SetEnterText(const Cp932String& text) { enter_text_ = text; }
  // The value text of the current text. A written value is only kept.
  Cp932String ExitText();
  void SetExitText(const Cp932String& text) { written_exit_text_ = text; }
  bool OriginalStyle() const { return original_style_; }
  // Switching it on applies the house style.
  void SetOriginalStyle(bool on);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment) { alignment_ = alignment; }

  // ---- Plain switches. ----
  bool EnterKeyNextField = true;   // Enter moves to the next control
  bool OverWrite = false;          // typed characters replace; Insert toggles
  bool AutoSelect = true;          // the whole text is selected on entry
  bool AutoClear = false;          // Strin: the first key at position 0 clears
  bool AutoRelease = false;        // a full text with the caret at its end moves on
  bool CheckBeep = true;           // beep when a value is corrected
  bool EnteringCursorTop = false;  // caret to position 0 on entry
  bool NextPrevKey = true;         // cursor down and up move the focus
  bool ReadOnly = false;
  TImeMode ImeMode = TImeMode::imClose;

  // ---- Binding. ----
  platform::TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(platform::TDataSource* source) { link_.SetDataSource(source); }
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& name) { link_.SetFieldName(name); }
  TFieldDataLink& DataLink() { return link_; }

  // ---- The rules. ----
  // Width conversion, trimming and the type's display form.
  Cp932String NormalizeText(const Cp932String& text);
  // The plain value of a display text: digits for numbers and codes,
  // "yyyy/mm/dd" for dates.
  Cp932String PlainValueText(const Cp932String& display);
  // NormalizeText, then the bounds, then NormalizeText of the result.
  Cp932String FormatWithRange(const Cp932String& text);
  // NumericText; for the masked number types without any "-".
  Cp932String StripNumber(const Cp932String& text) const;
  // The caret to show; `block_allowed` is false while a key is going down.
  CaretShape UpdateCaret(bool block_allowed) const;

  // ---- Events of the widget. ----
  // The control got the focus: shows the field's value, notes the value on
  // entry and takes the type's keyboard rules. Nothing happens when the
  // rules still hold the focus (the focus came back after a failed update),
  // so that the text the user typed stays.
  void FocusIn();
  // The control is losing the focus: writes a changed value to the field.
  // A failure propagates and the control keeps the focus (the caller puts
  // it back); otherwise the display form is shown.
  void FocusOut();
  // A key going down; true when the control drops it.
  bool KeyDown(TEditKey key, bool shift);
  // One typed character (or control code 8, 13, 22, 24, 27); true when the
  // widget goes on to insert or apply it.
  bool KeyPress(const Cp932String& character);
  // The text changed; `by_user` when typing or pasting changed it.
  void Changed(bool by_user);
  // A wheel turn of `delta` (120 a notch, positive away from the user).
  void MouseWheel(int delta);
  // Before the user changes the text other than by typing (a menu's cut or
  // paste, a drop): puts the dataset into edit mode. False, with a beep,
  // when a bound field cannot change.
  bool PrepareEdit() { return StartEdit(); }

  bool Focused() const { return focused_; }
  bool FirstKey() const { return first_key_; }
  int ByteLimit() const { return byte_limit_; }

 private:
  void DataChange();
  void UpdateData();
  Cp932String StoredBound(const Cp932String& bound);
  bool IsDateType() const;
  bool IsTextCompared() const;
  bool Accepts(const Cp932String& character) const;
  // The first key at position 0 clears the text (not for Strin unless
  // AutoClear).
  void ClearOnFirstKey();
  // Refuses editing of a bound field that cannot change, with a beep.
  bool StartEdit();
  void MoveFocus(TFocusMove move, TEditKey key);
  // Bounds: -1, 0 or 1 of the display text against a bound.
  int CompareWithBound(const Cp932String& display, const Cp932String& bound);
  bool BoundsInOrder(const Cp932String& low, const Cp932String& high) const;
  Cp932String ClampTo(const Cp932String& display, const Cp932String& bound);
  void Beep() const;

  EditHost& host_;
  TFieldDataLink link_;
  TEditType edit_type_ = TEditType::Strin;
  TExitMode exit_mode_ = TExitMode::None;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  Cp932String using_text_;
  Cp932String exit_max_chk_;
  Cp932String exit_min_chk_;
  Cp932String enter_text_;
  Cp932String written_exit_text_;
  int max_length_ = 0;
  int saved_max_length_ = 0;
  int byte_limit_ = 0;
  int wheel_delta_ = 0;
  bool original_style_ = true;
  bool focused_ = false;
  bool first_key_ = false;
  bool bounds_suspended_ = false;
};

}  // namespace app
