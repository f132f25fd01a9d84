/*
 * Applies the rules of a typed edit (plain text, numbers, codes, dates, times) to a host's text.
 * KeyDown and KeyPress decide which keys get through, Changed marks the link as modified, and
 * FocusOut has the link write the text to the field by way of UpdateData. Text coming from the
 * field passes FormatWithRange, which brings it to the type's shown form and holds it within the
 * two bounds, while PlainValueText turns the shown form back into the stored one. FocusIn sets up
 * the state these steps share: the text on entry, the first-key flag and the length limits.
 */
#include "app/controls/edit_behaviour.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controls/digit_mask.h"
#include "app/core/char_width.h"
#include "app/core/era_date.h"
#include "app/core/text_helpers.h"
#include "platform/data/data_set.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/data/number_format.h"
#include "platform/os/beep.h"

namespace app {
namespace {

// Numbers beyond this (or shown with an exponent) are refused: the value on
// entry comes back.
constexpr double kEditLargestNumber = 5e11;

Cp932String EditSjis(std::string_view utf8) { return Cp932String(platform::Utf8ToCp932(utf8)); }

// The characters of a CP932 text, each as its own text.
std::vector<std::string> EditCharactersOf(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = platform::IsCp932DoubleByteAt(text, i) ? 2 : 1;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

// Kept as whole characters, because a search by bytes could match the second half of one
// double-byte character together with the first half of the next.
const std::vector<std::string>& EditDateCharacters() {
  // The era marks of the date grammar, Reiwa's included.
  static const std::vector<std::string> characters = EditCharactersOf(
      platform::Utf8ToCp932(" -/0123456789,.MTSHRmtshrＭＴＳＨＲｍｔｓｈｒ明治大正昭和平成令和"));
  return characters;
}

// Text that is no number counts as 0. The StrinNo and time branches of NormalizeText rely on this
// to show an empty entry as nothing.
double EditNumberOf(const Cp932String& plain) {
  double value = 0;
  return platform::TryTextToFloat(plain.bytes(), value) ? value : 0;
}

bool EditMaskHas(const Cp932String& text, char c) { return text.bytes().find(c) != std::string::npos; }

// The last byte is a lead byte with no trail byte after it.
bool EditEndsWithLoneLeadByte(const std::string& text) {
  if (text.empty()) return false;
  const std::size_t last = text.size() - 1;
  // A byte in the lead range can also be the second half of the character before it, so it must
  // start a character to count as alone.
  return platform::IsCp932LeadByte(static_cast<unsigned char>(text[last])) &&
         platform::IsCp932CharBoundary(text, last);
}

// Drops bytes from the front: with a limit of 4, "12345" becomes "2345". A limit of 0 keeps
// everything.
std::string EditKeepRightmost(std::string text, int max_length) {
  if (max_length > 0 && text.size() > static_cast<std::size_t>(max_length)) {
    text.erase(0, text.size() - static_cast<std::size_t>(max_length));
  }
  return text;
}

std::string EditKeepLeftmost(std::string text, int max_length) {
  if (max_length > 0) return platform::Cp932Cut(text, static_cast<std::size_t>(max_length));
  return text;
}

// Suspends the bounds while a bound value is written: the write formats the
// text again, which must not clamp it a second time.
class EditBoundsSuspension {
 public:
  // Remembers the former value instead of assuming false, so that an inner suspension does not end
  // an outer one, and restores it when an exception passes too.
  explicit EditBoundsSuspension(bool& flag) : flag_(flag), previous_(std::exchange(flag, true)) {}
  ~EditBoundsSuspension() { flag_ = previous_; }
  EditBoundsSuspension(const EditBoundsSuspension&) = delete;
  EditBoundsSuspension& operator=(const EditBoundsSuspension&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

EditBehaviour::EditBehaviour(EditHost& host) : host_(host) {
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnUpdateData = [this] { UpdateData(); };
  SetOriginalStyle(true);
}

// The type sets the alignment and the mask, and the mask sets the maximum length, so a mask or
// length of the caller's own has to be set after the type.
void EditBehaviour::SetEditType(TEditType type) {
  edit_type_ = type;
  alignment_ = type == TEditType::Numin ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  switch (type) {
    case TEditType::Strin: SetUsingText({}); break;
    case TEditType::Numin: SetUsingText(Cp932String("###,###,###,###,##0.####")); break;
    case TEditType::NuminNo: SetUsingText(Cp932String("00000000")); break;
    case TEditType::Dayin: SetUsingText(Cp932String("yyyy/mm/dd")); break;
    case TEditType::DayinWa: SetUsingText(Cp932String("gg ee/mm/dd")); break;
    case TEditType::DayinBi: SetUsingText(EditSjis("gg ee\"年\" mm\"月\" dd\"日\"")); break;
    case TEditType::StrinNo:
    case TEditType::Codein: SetUsingText(Cp932String("000-000-000")); break;
    case TEditType::Timein:
    case TEditType::TimeinH: SetUsingText(Cp932String("00:00:00")); break;
  }
}

void EditBehaviour::SetUsingText(const Cp932String& text) {
  using_text_ = text;
  // The length follows the mask: "000-000-000" gives 11, "yyyy/mm/dd" gives 10 + 5 = 15, and the
  // empty mask of Strin gives 0, which is no limit.
  SetMaxLength(static_cast<int>(text.size()) + (IsDateType() ? 5 : 0));
}

void EditBehaviour::SetOriginalStyle(bool on) {
  original_style_ = on;
  if (!on) return;
  EnterKeyNextField = true;
  OverWrite = false;
  AutoSelect = true;
  AutoClear = false;
  AutoRelease = false;
  EnteringCursorTop = false;
  NextPrevKey = true;
  CheckBeep = true;
  alignment_ = edit_type_ == TEditType::Numin ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

// The text to store is taken from the host, first brought to its shown form, with all the refusals
// that brings, and then reduced to the plain value.
Cp932String EditBehaviour::ExitText() { return PlainValueText(NormalizeText(host_.HostText())); }

bool EditBehaviour::IsDateType() const {
  return edit_type_ == TEditType::Dayin || edit_type_ == TEditType::DayinWa || edit_type_ == TEditType::DayinBi;
}

bool EditBehaviour::IsTextCompared() const { return edit_type_ == TEditType::Strin || IsDateType(); }

Cp932String EditBehaviour::StripNumber(const Cp932String& text) const {
  std::string plain = NumericText(text).bytes();
  // In these types the hyphen is a separator of the mask: "012-345-000" becomes 012345000. Numin
  // leaves it in as the minus sign.
  if (edit_type_ == TEditType::NuminNo || edit_type_ == TEditType::StrinNo || edit_type_ == TEditType::Codein) {
    plain.erase(std::remove(plain.begin(), plain.end(), '-'), plain.end());
  }
  return Cp932String(std::move(plain));
}

// Brings a text to the form the edit shows. A number or time that is refused gives way to
// enter_text_, and an unreadable date becomes empty. FormatWithRange applies this to its own
// result again, so a formatted text has to survive another pass.
Cp932String EditBehaviour::NormalizeText(const Cp932String& text) {
  Cp932String t = text;
  if (exit_mode_ == TExitMode::Zenkaku) {
    t = ToFullWidth(t, kAllChars);
  } else if (exit_mode_ == TExitMode::Hankaku) {
    // Half-width kana exist as katakana only, so hiragana are converted first; otherwise they
    // would still be double-byte and be removed by the last step.
    t = RemoveDoubleByteChars(ToHalfWidth(HiraganaToKatakana(t), kAllChars));
  }
  t = TrimSpaces(t, "R");

  switch (edit_type_) {
    case TEditType::Strin: {
      // While a Strin has the focus its limit may live in byte_limit_ with max_length_ at 0;
      // before the first focus it is copied over here.
      if (max_length_ != 0 && byte_limit_ == 0) byte_limit_ = max_length_;
      if (byte_limit_ > 0 && t.size() >= static_cast<std::size_t>(byte_limit_)) {
        // Never split a double-byte character at the limit.
        t = Cp932String(platform::Cp932Cut(t.bytes(), static_cast<std::size_t>(byte_limit_)));
      }
      return t;
    }
    case TEditType::Numin:
    case TEditType::NuminNo: {
      const double value = EditNumberOf(StripNumber(t));
      std::string shown = platform::FormatFloat(using_text_.bytes(), value);
      // A mask without a 0 before the point formats one half as ".5", which becomes "0.5" here;
      // "-.5" becomes "-0.5".
      if (shown.starts_with('.')) shown.insert(0, "0");
      if (shown.starts_with("-.")) shown.insert(1, "0");
      // The limit itself still passes: 500000000000 is accepted, 500000000001 is not. The entry
      // text is in plain form, and the second pass in FormatWithRange gives it its separators
      // again.
      if (shown.find('E') != std::string::npos || std::fabs(value) > kEditLargestNumber) {
        Beep();
        return enter_text_;
      }
      return Cp932String(EditKeepRightmost(std::move(shown), max_length_));
    }
    case TEditType::Codein:
      return Cp932String(EditKeepRightmost(ApplyDigitMask(t, using_text_).bytes(), max_length_));
    case TEditType::Dayin:
    case TEditType::DayinWa:
    case TEditType::DayinBi: {
      try {
        const ParsedDate parsed = ParseDateEntry(t, edit_type_ == TEditType::Dayin, using_text_, CheckBeep);
        if (IsNoDate(parsed.Value)) return {};
        return FixFirstHeiseiYear(FormatDate(using_text_, parsed.Value), using_text_);
      } catch (const std::exception&) {
        return {};
      }
    }
    case TEditType::StrinNo: {
      std::string shown;
      if (EditNumberOf(StripNumber(t)) == 0) {
        // Zero is formatted with the mask and its digits are blanked, so that just blanks and
        // separators remain for the loop below to strip.
        shown = platform::FormatFloat(using_text_.bytes(), 0);
        std::replace(shown.begin(), shown.end(), '0', ' ');
      } else {
        shown = ApplyDigitMask(t, using_text_).bytes();
      }
      // A zero value thus shows nothing at all.
      while (!shown.empty() && (shown.back() == ' ' || shown.back() == '.' || shown.back() == '-')) {
        shown.pop_back();
      }
      return Cp932String(EditKeepLeftmost(std::move(shown), max_length_));
    }
    case TEditType::Timein:
    case TEditType::TimeinH: {
      if (edit_type_ == TEditType::Timein) {
        // A fixed date in front lets the date-time parser judge the time: "9:5" is tested as
        // "01/01/01 09:05:00". TimeinH skips this test, so hours no clock shows are not turned
        // back here.
        const std::string masked = "01/01/01 " + ApplyDigitMask(t, using_text_).bytes();
        platform::TDateTime value;
        if (!platform::TryTextToDateTime(masked, value)) {
          Beep();
          t = enter_text_;
        }
      }
      // A time of zero is shown as empty text, midnight included.
      if (EditNumberOf(StripNumber(t)) == 0) return {};
      return Cp932String(EditKeepLeftmost(ApplyDigitMask(t, using_text_).bytes(), max_length_));
    }
  }
  return t;
}

// Turns the shown form into the stored one: numbers and codes lose their separators and dates take
// the parser's plain text. Strin, StrinNo and both time types are stored as shown.
Cp932String EditBehaviour::PlainValueText(const Cp932String& display) {
  switch (edit_type_) {
    case TEditType::Numin:
    case TEditType::NuminNo:
    case TEditType::Codein: {
      const double value = EditNumberOf(StripNumber(display));
      // Goes through the mask once more, so that no more decimals are stored than are shown: with
      // four decimal places in the mask, 1.23456 is not kept in full.
      return StripNumber(Cp932String(platform::FormatFloat(using_text_.bytes(), value)));
    }
    case TEditType::Dayin:
    case TEditType::DayinWa:
    case TEditType::DayinBi: {
      try {
        const ParsedDate parsed = ParseDateEntry(display, edit_type_ == TEditType::Dayin, using_text_, false);
        return IsNoDate(parsed.Value) ? Cp932String() : parsed.Text;
      } catch (const std::exception&) {
        return {};
      }
    }
    default:
      return display;
  }
}

// Prepares a bound for CompareWithBound, which compares dates as plain text; the other types keep
// the bound as given. An empty result means no bound to FormatWithRange, so a date that cannot be
// read sets no limit.
Cp932String EditBehaviour::StoredBound(const Cp932String& bound) {
  if (bound.empty()) return {};
  const Cp932String shown = NormalizeText(bound);
  if (shown.empty()) return {};
  return IsDateType() ? PlainValueText(shown) : bound;
}

bool EditBehaviour::BoundsInOrder(const Cp932String& low, const Cp932String& high) const {
  // Dates are kept as "yyyy/mm/dd", whose byte order is the date order;
  // numbers compare as numbers, so that 9 stays below 10.
  if (IsTextCompared()) return low <= high;
  return EditNumberOf(NumericText(low)) <= EditNumberOf(NumericText(high));
}

int EditBehaviour::CompareWithBound(const Cp932String& display, const Cp932String& bound) {
  if (edit_type_ == TEditType::Strin) {
    // The shown text has been through NormalizeText, so the bound goes through it as well;
    // otherwise a width conversion or the byte limit would make equal texts differ.
    const Cp932String shown_bound = NormalizeText(bound);
    return display < shown_bound ? -1 : (shown_bound < display ? 1 : 0);
  }
  if (IsDateType()) {
    // By the date, not by the era display, whose order is not the dates'.
    const Cp932String value = PlainValueText(display);
    return value < bound ? -1 : (bound < value ? 1 : 0);
  }
  const double value = EditNumberOf(StripNumber(display));
  const double limit = EditNumberOf(NumericText(bound));
  return value < limit ? -1 : (limit < value ? 1 : 0);
}

// Puts the bound in place of a value outside the range and returns the text to go on with. An edit
// without a field changes the host directly. With a field, only a modified text is corrected, so
// that merely showing a stored value out of range neither alters it nor beeps. The result is read
// back from the field, which keeps its own text when the link is not editing.
Cp932String EditBehaviour::ClampTo(const Cp932String& display, const Cp932String& bound) {
  platform::TField* field = link_.Field();
  if (field == nullptr) {
    if (host_.HostText() != bound) {
      EditBoundsSuspension suspended(bounds_suspended_);
      host_.SetHostText(bound);
    }
    return bound;
  }
  if (!link_.Modified()) return display;
  const Cp932String field_text = field->Text();
  if (!field_text.empty() && PlainValueText(field_text) != bound) Beep();
  if (field_text != bound && link_.Editing()) {
    EditBoundsSuspension suspended(bounds_suspended_);
    field->SetText(bound);
  }
  return field->Text();
}

Cp932String EditBehaviour::FormatWithRange(const Cp932String& text) {
  Cp932String shown = NormalizeText(text);
  if (bounds_suspended_) return NormalizeText(shown);
  if (!exit_min_chk_.empty() && !exit_max_chk_.empty() && !BoundsInOrder(exit_min_chk_, exit_max_chk_)) {
    Beep();
    // The members themselves are swapped, so 100 and 1 become 1 and 100 for good and the beep is
    // not repeated on the next call.
    std::swap(exit_min_chk_, exit_max_chk_);
  }
  // An empty Strin sorts below any minimum and so goes to ClampTo as well.
  if (!exit_min_chk_.empty() && CompareWithBound(shown, exit_min_chk_) < 0) shown = ClampTo(shown, exit_min_chk_);
  if (!exit_max_chk_.empty() && CompareWithBound(shown, exit_max_chk_) > 0) shown = ClampTo(shown, exit_max_chk_);
  // ClampTo may return a bound in plain form, such as 1000, which gets its separators here.
  return NormalizeText(shown);
}

CaretShape EditBehaviour::UpdateCaret(bool block_allowed) const {
  const std::string text = host_.HostText().bytes();
  const std::size_t pos = static_cast<std::size_t>(std::max(0, host_.SelStart()));
  CaretShape shape;
  if (pos < text.size()) {
    shape.CharUnderCaret = Cp932String(text.substr(pos, platform::IsCp932DoubleByteAt(text, pos) ? 2 : 1));
  } else {
    // At the end of the text there is no character under the caret, so a single-byte one is given
    // for the host to go by.
    shape.CharUnderCaret = Cp932String("A");
  }
  shape.Block = edit_type_ == TEditType::Strin && OverWrite && block_allowed && pos < text.size() &&
                host_.SelLength() == 0;
  return shape;
}

void EditBehaviour::DataChange() {
  platform::TField* field = link_.Field();
  if (field == nullptr) {
    // Without a field there is nothing to fetch, so the host's own text is formatted and held
    // within the bounds.
    host_.SetHostText(FormatWithRange(host_.HostText()));
  } else if (focused_ && link_.CanModify()) {
    host_.SetHostText(FormatWithRange(field->Text()));
  } else {
    host_.SetHostText(FormatWithRange(field->DisplayText()));
  }
}

void EditBehaviour::UpdateData() {
  platform::TField* field = link_.Field();
  if (field == nullptr) return;
  field->SetText(ExitText());
  // Called for its side effect; the returned text is dropped. With a maximum of 100, an entry of
  // 250 is first stored and then replaced by 100 in ClampTo, provided the link is still modified
  // and editing.
  FormatWithRange(field->Text());
  // A field shorter than the text may have cut a double-byte character.
  const std::string stored = field->Text().bytes();
  // Two double-byte characters in a field of 3 bytes leave one and a half; the odd byte is dropped
  // and 2 bytes stay.
  if (EditEndsWithLoneLeadByte(stored)) field->SetText(Cp932String(stored.substr(0, stored.size() - 1)));
}

void EditBehaviour::FocusIn() {
  if (focused_) return;
  focused_ = true;
  // Comes after focused_ is set, so that DataChange picks the field's edit form, and before
  // enter_text_ is read from the host below.
  link_.Reset();
  // The Strin branch below sets max_length_ to 0, so the value is kept here for FocusOut to put
  // back.
  saved_max_length_ = max_length_;
  first_key_ = true;
  enter_text_ = ExitText();
  if (EnteringCursorTop) host_.SetSelStart(0);
  if (!original_style_) return;
  if (edit_type_ == TEditType::Strin) {
    OverWrite = false;
    // The key filter enforces the limit in bytes from here on.
    byte_limit_ = max_length_;
    platform::TField* field = link_.Field();
    // An edit with no length of its own takes the field's size: 10 bytes hold ten single-byte or
    // five double-byte characters.
    if (byte_limit_ == 0 && field != nullptr && field->DataType() == platform::ftString) byte_limit_ = field->Size();
    max_length_ = 0;
  } else {
    // Types with a fixed pattern start in overwrite mode, where a digit replaces the one under the
    // caret; Numin inserts.
    OverWrite = edit_type_ != TEditType::Numin;
  }
}

void EditBehaviour::FocusOut() {
  if (!focused_) return;
  // If this throws, the focus flag and the limits of the focused state stay as they are, and
  // editing can go on.
  link_.UpdateRecord();
  focused_ = false;
  max_length_ = saved_max_length_;
  // focused_ is already false and the length is back, so a bound edit now shows the field's
  // display form under its normal limit.
  DataChange();
}

bool EditBehaviour::StartEdit() {
  if (ReadOnly) return true;
  if (link_.Field() != nullptr && !link_.CanModify()) {
    platform::MessageBeep();
    return false;
  }
  link_.Edit();
  return true;
}

// The first key after entry replaces the whole value if the caret is at the start; Strin does so
// only with AutoClear. KeyPress works out the same condition in advance for its length check, so
// the two must change together.
void EditBehaviour::ClearOnFirstKey() {
  if (first_key_ && (edit_type_ != TEditType::Strin || AutoClear) && host_.SelStart() == 0) {
    host_.SetHostText({});
  }
}

bool EditBehaviour::Accepts(const Cp932String& character) const {
  const std::string& c = character.bytes();
  // Matches single-byte characters only, so full-width digits are refused by the number, code and
  // time types.
  auto one_of = [&c](std::string_view set) { return c.size() == 1 && set.find(c[0]) != std::string_view::npos; };
  auto in_mask = [&c, this] { return EditMaskHas(using_text_, c[0]); };
  switch (edit_type_) {
    case TEditType::Strin:
      return true;
    case TEditType::Numin:
      // A separator is accepted only if the mask contains it: the standard Numin mask lets in the
      // comma and the point but not the backslash.
      if (one_of(",.\\")) return in_mask();
      return one_of("-0123456789");
    case TEditType::NuminNo:
    case TEditType::StrinNo:
    case TEditType::Codein:
      if (one_of("-.")) return in_mask();
      return one_of("0123456789");
    case TEditType::Dayin:
    case TEditType::DayinWa:
    case TEditType::DayinBi: {
      const auto& allowed = EditDateCharacters();
      return std::find(allowed.begin(), allowed.end(), c) != allowed.end();
    }
    case TEditType::Timein:
    case TEditType::TimeinH:
      if (one_of(":")) return in_mask();
      return one_of("0123456789");
  }
  return false;
}

// True lets the host insert the character, false swallows it. The character and the resulting
// length are checked before StartEdit, so a key refused by either does not put the dataset into
// edit mode.
bool EditBehaviour::KeyPress(const Cp932String& character) {
  const std::string& c = character.bytes();
  if (c.empty()) return false;
  const auto code = static_cast<unsigned char>(c[0]);
  if (c.size() == 1 && code < 32) {
    switch (code) {
      case 8:   // Backspace
      case 24:  // Ctrl+X
        if (!StartEdit()) return false;
        first_key_ = false;
        return true;
      case 22:  // Ctrl+V
        if (!StartEdit()) return false;
        ClearOnFirstKey();
        first_key_ = false;
        return true;
      case 13:  // Enter: the focus moves on key down
        return false;
      case 27:  // Escape: the field's value comes back
        link_.Reset();
        return false;
      default:
        // Other control codes, Ctrl+C among them, pass to the host without starting an edit.
        return true;
    }
  }
  if (!Accepts(character)) {
    platform::MessageBeep();
    return false;
  }

  // The length the text would reach: a typed character replaces the
  // selection, or the character under the caret while overwriting; the
  // first key may clear everything.
  const std::string text = host_.HostText().bytes();
  const int sel_start = host_.SelStart();
  const int sel_length = host_.SelLength();
  const bool clears = first_key_ && (edit_type_ != TEditType::Strin || AutoClear) && sel_start == 0;
  // With 6 bytes of text and 2 selected, 4 are kept and a single-byte character makes 5. The min
  // stops the unsigned subtraction from wrapping if the selection is longer than the text.
  std::size_t kept = clears ? 0 : text.size() - std::min<std::size_t>(text.size(), sel_length);
  if (!clears && OverWrite && sel_length == 0 && static_cast<std::size_t>(sel_start) < text.size()) {
    // Overwriting can change the length: in 10 bytes, a double-byte character typed over a
    // single-byte one gives 10 - 1 + 2 = 11, which a limit of 10 refuses.
    kept -= platform::IsCp932DoubleByteAt(text, sel_start) ? 2 : 1;
  }
  const std::size_t length = kept + c.size();
  // Text stops silently at its byte limit, so that nothing typed is cut
  // off later; the other types stop at their length.
  if (edit_type_ == TEditType::Strin && byte_limit_ > 0 && length > static_cast<std::size_t>(byte_limit_)) return false;
  if (max_length_ > 0 && length > static_cast<std::size_t>(max_length_)) return false;

  if (!StartEdit()) return false;
  ClearOnFirstKey();
  first_key_ = false;
  // A selection is left for the host to replace; deleting here as well would take one character
  // too many.
  if (OverWrite && host_.SelLength() == 0) host_.DeleteAfterCaret();
  return true;
}

void EditBehaviour::MoveFocus(TFocusMove move, TEditKey key) {
  if (!host_.FocusJumpTarget(key)) host_.MoveFocus(move);
}

// True means the key is used up, false lets the host act on it too. A refused Delete therefore
// returns true, so that nothing is erased, and an allowed one returns false.
bool EditBehaviour::KeyDown(TEditKey key, bool shift) {
  if (!focused_) return true;
  switch (key) {
    case TEditKey::Enter:
      if (EnterKeyNextField) MoveFocus(TFocusMove::Next, key);
      return true;
    case TEditKey::Up:
      if (NextPrevKey) MoveFocus(TFocusMove::Previous, key);
      return true;
    case TEditKey::Down:
      if (NextPrevKey) MoveFocus(TFocusMove::Next, key);
      return true;
    case TEditKey::Home:
      // One Home moves the caret to the start through the host; another one there, with nothing
      // selected, empties the text.
      if (!shift && host_.SelStart() == 0 && host_.SelLength() == 0) {
        // StartEdit also answers true for a ReadOnly edit, so ReadOnly is tested separately before
        // the text is cleared.
        if (!ReadOnly && StartEdit()) host_.SetHostText({});
        first_key_ = false;
      }
      return false;
    case TEditKey::Left:
    case TEditKey::Right:
      // Moving the caret means the value is to be edited, so the next character must no longer
      // clear it.
      first_key_ = false;
      return false;
    case TEditKey::Insert:
      OverWrite = !OverWrite;
      first_key_ = false;
      return true;
    case TEditKey::Delete:
      if (!StartEdit()) return true;
      first_key_ = false;
      return false;
    case TEditKey::Other:
      return false;
  }
  return false;
}

void EditBehaviour::Changed(bool by_user) {
  link_.SetModified();
  if (!by_user || !AutoRelease || max_length_ == 0) return;
  const Cp932String text = host_.HostText();
  // The text has to be full with the caret behind it: with a length of 8 the eighth byte typed at
  // the end moves on, but one filled in mid-text does not. A length of 0, as FocusIn sets for a
  // Strin in the original style, never moves on.
  if (text.size() == static_cast<std::size_t>(max_length_) && host_.SelStart() == max_length_) {
    host_.MoveFocus(TFocusMove::Next);
  }
}

// Adds up small steps until a full notch of 120 is reached, so a fine wheel sending 40 moves the
// focus on its third event. The rest is then discarded, and even a delta of 240 moves by one
// control.
void EditBehaviour::MouseWheel(int delta) {
  wheel_delta_ += delta;
  if (wheel_delta_ <= -120) {
    wheel_delta_ = 0;
    host_.MoveFocus(TFocusMove::Next);
  } else if (wheel_delta_ >= 120) {
    wheel_delta_ = 0;
    host_.MoveFocus(TFocusMove::Previous);
  }
}

void EditBehaviour::Beep() const {
  if (CheckBeep) platform::MessageBeep();
}

}  // namespace app
