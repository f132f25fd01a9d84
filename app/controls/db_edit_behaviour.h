#pragma once
// The rules of a plain data-aware edit, free of any widget toolkit: it shows
// a field's text (the edit form while it has the focus and the field can
// change, the display form otherwise), puts the dataset into edit mode when
// the user types, and writes the text back when the focus leaves.

#include <string>

#include "app/controls/field_data_link.h"
#include "platform/os/cp932.h"

namespace platform {
class TDataSource;
}

namespace app {

using platform::Cp932String;

// The widget's text, as the rules read and set it.
class TextHost {
 public:
  virtual ~TextHost() = default;
  virtual Cp932String HostText() const = 0;
  // Setting the text already shown changes nothing.
  virtual void SetHostText(const Cp932String& text) = 0;
};

class DBEditBehaviour {
 public:
  explicit DBEditBehaviour(TextHost& host);
  DBEditBehaviour(const DBEditBehaviour&) = delete;
  DBEditBehaviour& operator=(const DBEditBehaviour&) = delete;

  platform::TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(platform::TDataSource* source) { link_.SetDataSource(source); }
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& name) { link_.SetFieldName(name); }
  TFieldDataLink& DataLink() { return link_; }
  bool ReadOnly = false;

  // The longest text in bytes the field holds (its size for a text field);
  // 0 for no limit.
  int MaxBytes() const;
  // Before the user changes the text: puts the dataset into edit mode.
  // False, with a beep, when the field cannot change.
  bool BeginEdit();
  // The text changed (typing, pasting or the program).
  void Changed() { link_.SetModified(); }
  // Escape: the field's value comes back.
  void Reset() { link_.Reset(); }
  void FocusIn();
  // Writes a changed text to the field; a failure propagates and the
  // control keeps the focus (the caller puts it back).
  void FocusOut();
  bool Focused() const { return focused_; }

 private:
  void DataChange();
  void UpdateData();

  TextHost& host_;
  TFieldDataLink link_;
  bool focused_ = false;
};

}  // namespace app
