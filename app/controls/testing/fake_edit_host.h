#pragma once
// A widget stand-in for the typed edit's rules: it keeps a text and a caret,
// inserts what the rules let through, and records where the focus went.

#include <set>
#include <string>
#include <vector>

#include "app/controls/edit_behaviour.h"

namespace app::testing {

class FakeEditHost : public EditHost {
 public:
  FakeEditHost() : behaviour(*this) {}

  Cp932String HostText() const override { return Cp932String(text); }
  // Like a widget, setting the text it already shows changes nothing.
  void SetHostText(const Cp932String& value) override {
    if (value.bytes() == text) return;
    text = value.bytes();
    sel_start = 0;
    sel_length = 0;
    behaviour.Changed(false);
  }
  int SelStart() const override { return sel_start; }
  int SelLength() const override { return sel_length; }
  void SetSelStart(int pos) override {
    sel_start = pos;
    sel_length = 0;
  }
  void DeleteAfterCaret() override {
    if (static_cast<std::size_t>(sel_start) >= text.size()) return;
    text.erase(sel_start, platform::IsCp932DoubleByteAt(text, sel_start) ? 2 : 1);
  }
  void MoveFocus(TFocusMove move) override { moves.push_back(move == TFocusMove::Next ? "next" : "previous"); }
  bool FocusJumpTarget(TEditKey key) override {
    if (!jump_keys.contains(key)) return false;
    moves.push_back("jump");
    return true;
  }

  // Types the characters of a UTF-8 text one by one, as the widget does.
  void Type(const std::string& utf8) {
    const std::string bytes = platform::Utf8ToCp932(utf8);
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = platform::IsCp932DoubleByteAt(bytes, i) ? 2 : 1;
      const std::string character = bytes.substr(i, length);
      i += length;
      if (!behaviour.KeyPress(Cp932String(character))) continue;
      text.replace(sel_start, sel_length, character);
      sel_start += static_cast<int>(character.size());
      sel_length = 0;
      behaviour.Changed(true);
    }
  }
  std::string Utf8() const { return platform::Cp932ToUtf8(text); }

  std::string text;
  int sel_start = 0;
  int sel_length = 0;
  std::vector<std::string> moves;
  std::set<TEditKey> jump_keys;
  EditBehaviour behaviour;
};

}  // namespace app::testing
