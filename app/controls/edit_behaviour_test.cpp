/*
 * Checks the typed edit's rules for key filtering, display forms, bounds, focus moves and field
 * updates without a real widget. A FakeEditHost holds the text, the selection and the
 * EditBehaviour under test; typing into it or calling an event runs the rules, and the tests then
 * read back its text, its recorded moves and the beep count. Setup order matters: the type comes
 * first because it replaces the display format, and the format in turn replaces the maximum
 * length. Dates and numbers are given bounds after the type, which decides how a bound is stored.
 * The later tests bind the same host to an in-memory dataset to follow a value into the field and
 * back.
 */
#include "app/controls/edit_behaviour.h"

#include <gtest/gtest.h>

#include <string>

#include "app/controls/testing/fake_edit_host.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/os/testing/fake_clock.h"

namespace app {
namespace {

using testing::FakeEditHost;

// Literals here are UTF-8 while the rules count CP932 bytes, so texts are converted both ways. The
// difference matters for limits: 漢 takes three bytes in UTF-8 but two in CP932.
Cp932String Sjis(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }
std::string Utf8(const Cp932String& text) { return text.ToUtf8(); }

// Googletest builds a new fixture for each test, but a table loop shares one beep counter across
// its cases. Loops that check beeps therefore reset the counter before the step they measure.
class EditBehaviourTest : public ::testing::Test {
 protected:
  // Fixes the local time, so a rule that consults the current date gives the same result on every
  // run.
  EditBehaviourTest() { clock_.clock().SetLocalNow({2024, 5, 20, 10, 30, 0, 0}); }
  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScopedBeepCounter beeps_;
};

// The maximum length is the format's length in CP932 bytes, plus 5 for the date types:
// "yyyy/mm/dd" gives 10 + 5 = 15. In the DayinBi format each quoted kanji counts four bytes, two
// for the character and two for its quotes, so 23 + 5 = 28.
TEST_F(EditBehaviourTest, EditTypeSetsAlignmentFormatAndLength) {
  struct Case {
    TEditType type;
    TAlignment alignment;
    const char* using_text;
    int max_length;
  };
  const Case cases[] = {
      {TEditType::Strin, TAlignment::taLeftJustify, "", 0},
      {TEditType::Numin, TAlignment::taRightJustify, "###,###,###,###,##0.####", 24},
      {TEditType::NuminNo, TAlignment::taLeftJustify, "00000000", 8},
      {TEditType::Dayin, TAlignment::taLeftJustify, "yyyy/mm/dd", 15},
      {TEditType::DayinWa, TAlignment::taLeftJustify, "gg ee/mm/dd", 16},
      {TEditType::DayinBi, TAlignment::taLeftJustify, "gg ee\"年\" mm\"月\" dd\"日\"", 28},
      {TEditType::StrinNo, TAlignment::taLeftJustify, "000-000-000", 11},
      {TEditType::Codein, TAlignment::taLeftJustify, "000-000-000", 11},
      {TEditType::Timein, TAlignment::taLeftJustify, "00:00:00", 8},
      {TEditType::TimeinH, TAlignment::taLeftJustify, "00:00:00", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.using_text);
    // A new host per case keeps the format, length and text of one type from leaking into the
    // next.
    FakeEditHost host;
    host.behaviour.SetEditType(c.type);
    EXPECT_EQ(host.behaviour.Alignment(), c.alignment);
    EXPECT_EQ(Utf8(host.behaviour.UsingText()), c.using_text);
    EXPECT_EQ(host.behaviour.MaxLength(), c.max_length);
  }
}

// Typed characters per type: taken, refused with the standard beep, or
// (text at its byte limit) refused without a sound.
TEST_F(EditBehaviourTest, KeyFilter) {
  struct Case {
    TEditType type;
    const char* using_text;  // nullptr: the type's own
    const char* typed;
    bool accepted;
    bool beeps;
  };
  // For the number and time types the format decides which separators are taken: "," and "." pass
  // under Numin's own format but are refused under "#0", which contains neither, and ":" is
  // refused under "0000". The era types take an era's initial in half or full width as well as its
  // first kanji, yet refuse 年, and Numin refuses a full-width digit.
  const Case cases[] = {
      {TEditType::Strin, nullptr, "a", true, false},
      {TEditType::Strin, nullptr, "漢", true, false},
      {TEditType::Numin, nullptr, "7", true, false},
      {TEditType::Numin, nullptr, "-", true, false},
      {TEditType::Numin, nullptr, ",", true, false},
      {TEditType::Numin, nullptr, ".", true, false},
      {TEditType::Numin, "#0", ",", false, true},
      {TEditType::Numin, "#0", ".", false, true},
      {TEditType::Numin, nullptr, "\\", false, true},
      {TEditType::Numin, "\\#,0", "\\", true, false},
      {TEditType::Numin, nullptr, "a", false, true},
      {TEditType::Numin, nullptr, "１", false, true},
      {TEditType::NuminNo, nullptr, "5", true, false},
      {TEditType::NuminNo, nullptr, "-", false, true},
      {TEditType::NuminNo, nullptr, ".", false, true},
      {TEditType::Codein, nullptr, "-", true, false},
      {TEditType::Codein, nullptr, "x", false, true},
      {TEditType::StrinNo, nullptr, "-", true, false},
      {TEditType::Dayin, nullptr, "/", true, false},
      {TEditType::Dayin, nullptr, " ", true, false},
      {TEditType::DayinWa, nullptr, "H", true, false},
      {TEditType::DayinWa, nullptr, "ｈ", true, false},
      {TEditType::DayinWa, nullptr, "平", true, false},
      {TEditType::DayinWa, nullptr, "R", true, false},
      {TEditType::DayinWa, nullptr, "ｒ", true, false},
      {TEditType::DayinWa, nullptr, "令", true, false},
      {TEditType::DayinBi, nullptr, "和", true, false},
      {TEditType::DayinWa, nullptr, "X", false, true},
      {TEditType::DayinWa, nullptr, "年", false, true},
      {TEditType::Timein, nullptr, ":", true, false},
      {TEditType::Timein, "0000", ":", false, true},
      {TEditType::TimeinH, nullptr, "a", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " under " + (c.using_text ? c.using_text : "own format"));
    FakeEditHost host;
    host.behaviour.SetEditType(c.type);
    // Has to follow SetEditType, which would overwrite this format with the type's own.
    if (c.using_text) host.behaviour.SetUsingText(Sjis(c.using_text));
    host.behaviour.FocusIn();
    beeps_.Reset();
    // Read after FocusIn, because entering may already rewrite the text into its display form; any
    // later difference then comes from the typed key.
    const std::string before = host.text;
    host.Type(c.typed);
    // Acceptance is judged by whether the text changed, so each accepted case needs a key that
    // leaves a text different from the one shown on entry.
    EXPECT_EQ(host.text != before, c.accepted);
    EXPECT_EQ(beeps_.count(), c.beeps ? 1 : 0);
  }
}

// Covers the limit as a byte count: a double-byte character is taken whole or refused whole, and
// reaching the limit is no error, so it makes no sound.
TEST_F(EditBehaviourTest, TextStopsSilentlyAtItsByteLimitWithoutSplittingACharacter) {
  FakeEditHost host;
  host.behaviour.SetMaxLength(10);
  host.behaviour.FocusIn();
  // While focused, the limit sits in ByteLimit and MaxLength reads 0; FocusOut puts the 10 back.
  // Code that reads MaxLength during editing would see "no limit".
  EXPECT_EQ(host.behaviour.ByteLimit(), 10);
  EXPECT_EQ(host.behaviour.MaxLength(), 0);  // the key filter holds the limit meanwhile
  host.Type("aＡＢＣＤＥ");                   // 1 + 5 x 2 bytes: the last one does not fit
  EXPECT_EQ(host.Utf8(), "aＡＢＣＤ");
  // Nine bytes are in use, so a single-byte character still fits where the double-byte one did
  // not. It brings the text to exactly 10 bytes, and the next key is refused.
  host.Type("b");
  EXPECT_EQ(host.Utf8(), "aＡＢＣＤb");
  host.Type("c");
  EXPECT_EQ(host.Utf8(), "aＡＢＣＤb");
  // Nothing typed in the middle pushes the end out either.
  host.sel_start = 1;
  host.Type("z");
  EXPECT_EQ(host.Utf8(), "aＡＢＣＤb");
  EXPECT_EQ(beeps_.count(), 0);
  host.behaviour.FocusOut();
  EXPECT_EQ(host.behaviour.MaxLength(), 10);
}

TEST_F(EditBehaviourTest, NormalizeText) {
  struct Case {
    TEditType type;
    const char* using_text;  // nullptr: the type's own
    int max_length;          // -1: the format's
    const char* text;
    const char* shown;
    int beeps;
  };
  // Too long a text is cut at different ends by type. Numin keeps the tail of the formatted text:
  // "123456" under "#,0" becomes "123,456", whose last four bytes are ",456". Strin keeps the
  // head, and Codein keeps the first nine digits. Hyphens in a code separate groups that are
  // padded one by one: "12-345" becomes 012, 345 and a missing group 000. An empty or zero StrinNo
  // stays empty, whereas an empty Codein shows all zeros.
  const Case cases[] = {
      {TEditType::Numin, nullptr, -1, "1234567.891", "1,234,567.891", 0},
      {TEditType::Numin, nullptr, -1, ".5", "0.5", 0},
      {TEditType::Numin, nullptr, -1, "-.5", "-0.5", 0},
      {TEditType::Numin, "#.##", -1, ".5", "0.5", 0},
      {TEditType::Numin, "#.##", -1, "-.5", "-0.5", 0},
      {TEditType::Numin, nullptr, -1, "1,2a3", "123", 0},
      {TEditType::Numin, nullptr, -1, "500000000000", "500,000,000,000", 0},
      // Above 5 x 10^11 the value held on entry ("77") comes back.
      {TEditType::Numin, nullptr, -1, "500000000001", "77", 1},
      {TEditType::Numin, "#0", 4, "123456", "3456", 0},
      {TEditType::Numin, "#,0", 4, "123456", ",456", 0},
      {TEditType::NuminNo, nullptr, -1, "1234", "00001234", 0},
      {TEditType::NuminNo, nullptr, -1, "", "00000000", 0},
      {TEditType::Codein, nullptr, -1, "12-345", "012-345-000", 0},
      {TEditType::Codein, nullptr, -1, "12345678901", "123-456-789", 0},
      {TEditType::Codein, nullptr, -1, "", "000-000-000", 0},
      {TEditType::StrinNo, nullptr, -1, "0", "", 0},
      {TEditType::StrinNo, nullptr, -1, "", "", 0},
      {TEditType::StrinNo, nullptr, -1, "12-3", "012-003-000", 0},
      {TEditType::Timein, nullptr, -1, "12:34:56", "12:34:56", 0},
      {TEditType::Timein, nullptr, -1, "9:5", "09:05:00", 0},
      // Not a time: the value on entry ("77") comes back, masked.
      {TEditType::Timein, nullptr, -1, "25:00:00", "77:00:00", 1},
      {TEditType::TimeinH, nullptr, -1, "36:00:00", "36:00:00", 0},
      {TEditType::TimeinH, nullptr, -1, "0", "", 0},
      {TEditType::Strin, nullptr, -1, "abc 　 ", "abc", 0},
      {TEditType::Strin, nullptr, -1, "  abc", "  abc", 0},
      // Byte limit 10: 11 bytes whose tenth is a lead byte keep 9.
      {TEditType::Strin, nullptr, 10, "aＡＢＣＤＥ", "aＡＢＣＤ", 0},
      {TEditType::Strin, nullptr, 10, "abcdefghijk", "abcdefghij", 0},
      {TEditType::Dayin, nullptr, -1, "2012/3/15", "2012/03/15", 0},
      {TEditType::Dayin, nullptr, -1, "", "", 0},
      {TEditType::Dayin, nullptr, -1, "2088/1/1", "", 1},
      {TEditType::DayinWa, nullptr, -1, "2012/3/15", "平成 24/03/15", 0},
      {TEditType::DayinWa, nullptr, -1, "H24.3.15", "平成 24/03/15", 0},
      {TEditType::DayinWa, nullptr, -1, "1989/1/7", "平成 01/01/07", 0},
      {TEditType::DayinWa, nullptr, -1, "R1/5/1", "令和 01/05/01", 0},
      {TEditType::DayinWa, nullptr, -1, "令和6年5月20日", "令和 06/05/20", 0},
      {TEditType::DayinBi, nullptr, -1, "ｒ2/1/2", "令和 02年 01月 02日", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeEditHost host;
    EditBehaviour& edit = host.behaviour;
    edit.SetEditType(c.type);
    if (c.using_text) edit.SetUsingText(Sjis(c.using_text));
    // Follows the format because SetUsingText sets the maximum length itself and would undo this
    // value.
    if (c.max_length >= 0) edit.SetMaxLength(c.max_length);
    // The value on entry is what a rejected number or time falls back to. It is set directly here,
    // so no focus event is needed to supply it.
    edit.SetEnterText(Cp932String("77"));
    beeps_.Reset();
    EXPECT_EQ(Utf8(edit.NormalizeText(Sjis(c.text))), c.shown);
    EXPECT_EQ(beeps_.count(), c.beeps);
  }
}

TEST_F(EditBehaviourTest, WidthConversionOnNormalizing) {
  struct Case {
    TExitMode mode;
    const char* text;
    const char* shown;
  };
  // Zenkaku joins a half-width kana and its voicing mark into one character, ｶﾞ to ガ, and widens
  // the space between words as well. Hankaku turns hiragana into half-width katakana and drops
  // characters with no half-width form, which is why 漢字 disappears. Trailing blanks go even when
  // no conversion is chosen.
  const Case cases[] = {
      {TExitMode::None, "ｱｲｳabc ", "ｱｲｳabc"},
      {TExitMode::Zenkaku, "ｶﾞｯｺｳ abc1", "ガッコウ　ａｂｃ１"},
      {TExitMode::Hankaku, "がっこう ＡＢＣ１漢字", "ｶﾞｯｺｳ ABC1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeEditHost host;
    host.behaviour.SetExitMode(c.mode);
    EXPECT_EQ(Utf8(host.behaviour.NormalizeText(Sjis(c.text))), c.shown);
  }
}

TEST_F(EditBehaviourTest, PlainValueText) {
  struct Case {
    TEditType type;
    const char* display;
    const char* value;
  };
  // Numbers lose their grouping commas but keep sign and decimal point, codes lose their hyphens,
  // and times keep their colons. Era dates turn into Western ones by adding the year before the
  // era began: Heisei 24 is 1988 + 24 = 2012, and Reiwa 1 is 2018 + 1 = 2019.
  const Case cases[] = {
      {TEditType::Numin, "1,234,567.891", "1234567.891"},
      {TEditType::Numin, "1,234.5", "1234.5"},
      {TEditType::Numin, "-1,234", "-1234"},
      {TEditType::NuminNo, "00001234", "00001234"},
      {TEditType::Codein, "123-045-000", "123045000"},
      {TEditType::Codein, "123-456-789", "123456789"},
      {TEditType::Strin, "abc", "abc"},
      {TEditType::Timein, "12:34:56", "12:34:56"},
      {TEditType::Dayin, "2012/03/15", "2012/03/15"},
      {TEditType::DayinWa, "平成 24/03/15", "2012/03/15"},
      {TEditType::DayinWa, "令和 01/05/01", "2019/05/01"},
      {TEditType::DayinBi, "令和 02年 01月 02日", "2020/01/02"},
      {TEditType::DayinWa, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    FakeEditHost host;
    host.behaviour.SetEditType(c.type);
    EXPECT_EQ(Utf8(host.behaviour.PlainValueText(Sjis(c.display))), c.value);
    // ExitText reads the value of whatever the control shows.
    host.text = Sjis(c.display).bytes();
    EXPECT_EQ(Utf8(host.behaviour.ExitText()), c.value);
  }
}

// A hyphen is a sign in Numin but a group separator in a masked code, so the same character is
// kept for one type and removed for the other.
TEST_F(EditBehaviourTest, StripNumberDropsHyphensOfMaskedTypes) {
  FakeEditHost host;
  host.behaviour.SetEditType(TEditType::Numin);
  EXPECT_EQ(host.behaviour.StripNumber(Cp932String("-1,234.5")).bytes(), "-1234.5");
  host.behaviour.SetEditType(TEditType::Codein);
  EXPECT_EQ(host.behaviour.StripNumber(Cp932String("123-456")).bytes(), "123456");
}

TEST_F(EditBehaviourTest, BoundsClampAndSwappedBoundsAreSwappedWithABeep) {
  struct Case {
    TEditType type;
    const char* min;
    const char* max;
    const char* text;
    const char* shown;
    int beeps;  // the swap beeps once
  };
  // Limits entered the wrong way round are exchanged before clamping: with minimum 100 and maximum
  // 10, the text 5 is held against 10 to 100 and becomes 10. The single beep belongs to the
  // exchange; clamping through FormatWithRange is silent in these cases. S63/12/31 is 1988/12/31,
  // one day below the bound 1989/1/1, so it moves up to that date in its era form.
  const Case cases[] = {
      {TEditType::Numin, "10", "100", "5", "10", 0},
      {TEditType::Numin, "10", "100", "500", "100", 0},
      {TEditType::Numin, "10", "100", "50", "50", 0},
      {TEditType::Numin, "100", "10", "5", "10", 1},
      {TEditType::Numin, "100", "10", "500", "100", 1},
      // 9 and 10 are in order as numbers, though not as texts.
      {TEditType::Numin, "9", "10", "11", "10", 0},
      {TEditType::Numin, "9", "10", "8", "9", 0},
      {TEditType::Strin, "b", "d", "a", "b", 0},
      {TEditType::Strin, "b", "d", "e", "d", 0},
      {TEditType::Strin, "d", "b", "c", "c", 1},
      {TEditType::Dayin, "2012/4/1", "2013/3/31", "2012/3/31", "2012/04/01", 0},
      {TEditType::Dayin, "2013/3/31", "2012/4/1", "2013/4/1", "2013/03/31", 1},
      // Era dates compare as dates: Showa 64 lies before Heisei 2 although
      // 昭 sorts after 平 as bytes.
      {TEditType::DayinWa, "1989/1/1", "2000/1/1", "S63/12/31", "平成 01/01/01", 0},
      {TEditType::DayinWa, "1926/12/25", "1989/1/7", "T15/12/24", "昭和 01/12/25", 0},
      {TEditType::DayinWa, "1926/12/25", "1989/1/7", "S50/1/1", "昭和 50/01/01", 0},
      {TEditType::Codein, "100000000", "200000000", "3", "100-000-000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " within " + c.min + " - " + c.max);
    FakeEditHost host;
    EditBehaviour& edit = host.behaviour;
    // The type must be known before the bounds are set, since a date bound is converted to its
    // stored text at that moment.
    edit.SetEditType(c.type);
    edit.SetExitMinChk(Sjis(c.min));
    edit.SetExitMaxChk(Sjis(c.max));
    // Leaves out whatever sounded while the bounds were being set, so the count covers
    // FormatWithRange alone.
    beeps_.Reset();
    EXPECT_EQ(Utf8(edit.FormatWithRange(Sjis(c.text))), c.shown);
    EXPECT_EQ(beeps_.count(), c.beeps);
  }
}

// A date bound typed in era form is stored as a Western date, Heisei 24 becoming 2012, so the
// stored text does not depend on the display format. A date that normalizes to nothing leaves that
// side unbounded.
TEST_F(EditBehaviourTest, BoundsKeepDatesAsDateTextsAndClearEmptyOnes) {
  FakeEditHost host;
  EditBehaviour& edit = host.behaviour;
  edit.SetEditType(TEditType::DayinWa);
  edit.SetExitMinChk(Sjis("H24.4.1"));
  EXPECT_EQ(edit.ExitMinChk().bytes(), "2012/04/01");
  edit.SetExitMaxChk(Sjis("2088/1/1"));  // no date: no bound
  EXPECT_TRUE(edit.ExitMaxChk().empty());
}

TEST_F(EditBehaviourTest, FocusKeys) {
  struct Case {
    const char* name;
    TEditKey key;
    bool enter_key_next_field;
    bool next_prev_key;
    bool jump_target;
    const char* move;  // "" none
  };
  // The switch for a key is tested before its jump target: with Enter switched off, an available
  // target is ignored. When the switch is on, a target takes precedence over the plain next or
  // previous move.
  const Case cases[] = {
      {"enter", TEditKey::Enter, true, true, false, "next"},
      {"enter off", TEditKey::Enter, false, true, false, ""},
      {"enter jumps", TEditKey::Enter, true, true, true, "jump"},
      {"enter off ignores the target", TEditKey::Enter, false, true, true, ""},
      {"up", TEditKey::Up, true, true, false, "previous"},
      {"down", TEditKey::Down, true, true, false, "next"},
      {"down jumps", TEditKey::Down, true, true, true, "jump"},
      {"up off", TEditKey::Up, true, false, false, ""},
      {"down off", TEditKey::Down, true, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEditHost host;
    host.behaviour.EnterKeyNextField = c.enter_key_next_field;
    host.behaviour.NextPrevKey = c.next_prev_key;
    if (c.jump_target) host.jump_keys.insert(c.key);
    // Needed for the moves below, because keys that arrive while the rules do not hold the focus
    // are dropped without effect.
    host.behaviour.FocusIn();
    // The key is reported as dropped even when its switch is off, so the widget does not act on it
    // either.
    EXPECT_TRUE(host.behaviour.KeyDown(c.key, false));  // dropped either way
    EXPECT_EQ(host.moves.empty() ? "" : host.moves.front(), std::string(c.move));
    EXPECT_LE(host.moves.size(), 1u);
  }
}

// The wheel works here without a prior FocusIn, unlike the keys. Partial turns add up: one full
// notch of -120 moves on at once, while two turns of 60 together make the 120 that moves back.
TEST_F(EditBehaviourTest, KeysAreDroppedWhileUnfocusedAndWheelMovesTheFocus) {
  FakeEditHost host;
  EXPECT_TRUE(host.behaviour.KeyDown(TEditKey::Enter, false));
  EXPECT_TRUE(host.moves.empty());
  host.behaviour.MouseWheel(-120);
  host.behaviour.MouseWheel(60);
  host.behaviour.MouseWheel(60);
  EXPECT_EQ(host.moves, (std::vector<std::string>{"next", "previous"}));
}

TEST_F(EditBehaviourTest, HomeAtTheStartClearsTheText) {
  struct Case {
    int caret;
    int selected;
    bool shift;
    const char* left;
  };
  // Clearing needs all three conditions: caret at 0, nothing selected and no shift. Each of the
  // last three cases breaks exactly one of them and must leave "1234" alone.
  const Case cases[] = {{0, 0, false, ""}, {2, 0, false, "1234"}, {0, 2, false, "1234"}, {0, 0, true, "1234"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.caret) + "/" + std::to_string(c.selected) + (c.shift ? " shift" : ""));
    FakeEditHost host;
    host.behaviour.FocusIn();
    // Text and selection are set after FocusIn, since entering can change both.
    host.text = "1234";
    host.sel_start = c.caret;
    host.sel_length = c.selected;
    // False means the widget still carries out Home itself; the clearing comes in addition to the
    // normal key.
    EXPECT_FALSE(host.behaviour.KeyDown(TEditKey::Home, c.shift));
    EXPECT_EQ(host.text, c.left);
  }
}

TEST_F(EditBehaviourTest, FirstKeyAtTheStartClearsNumbersAndOverwritesTheirDigits) {
  FakeEditHost host;
  EditBehaviour& edit = host.behaviour;
  edit.SetEditType(TEditType::Codein);
  host.text = "123-456-789";
  edit.FocusIn();
  // Entering a Codein control switches overwriting on; the test of EnterText shows that a Numin
  // control leaves it off.
  EXPECT_TRUE(edit.OverWrite);
  host.sel_start = 0;
  host.Type("9");
  EXPECT_EQ(host.text, "9");
  // Later keys overwrite the character under the caret.
  host.text = "123";
  host.sel_start = 1;
  // The 7 replaces the 2 at position 1 and the caret moves on to position 2. After Insert the 5 is
  // inserted there instead, giving "1753".
  host.Type("7");
  EXPECT_EQ(host.text, "173");
  // Insert switches overwriting off.
  EXPECT_TRUE(edit.KeyDown(TEditKey::Insert, false));
  EXPECT_FALSE(edit.OverWrite);
  host.Type("5");
  EXPECT_EQ(host.text, "1753");
}

// Without AutoClear the first key is inserted in front of "abc". With it the old text goes, but
// the second key at position 0 finds the first-key state used up and is inserted before the "x".
TEST_F(EditBehaviourTest, FirstKeyClearsTextOnlyWithAutoClear) {
  for (bool auto_clear : {false, true}) {
    FakeEditHost host;
    host.behaviour.AutoClear = auto_clear;
    host.text = "abc";
    host.behaviour.FocusIn();
    host.sel_start = 0;
    host.Type("x");
    EXPECT_EQ(host.text, auto_clear ? "x" : "xabc");
    // Only the first key does.
    host.sel_start = 0;
    host.Type("y");
    EXPECT_EQ(host.text, auto_clear ? "yx" : "yxabc");
  }
}

// The value noted on entry is the plain "1234", not the "1,234" that the control then shows. The
// caret starts at 4 so that its move to 0 is visible.
TEST_F(EditBehaviourTest, EnterTextIsTheValueOnEntryAndEnteringCursorTopPutsTheCaretFirst) {
  FakeEditHost host;
  EditBehaviour& edit = host.behaviour;
  edit.SetEditType(TEditType::Numin);
  edit.EnteringCursorTop = true;
  host.text = "1234";
  host.sel_start = 4;
  edit.FocusIn();
  EXPECT_EQ(host.text, "1,234");
  EXPECT_EQ(edit.EnterText().bytes(), "1234");
  EXPECT_EQ(host.sel_start, 0);
  EXPECT_FALSE(edit.OverWrite);
}

// Without a field the rules still clamp on leaving: 123456 exceeds 1000, so the control shows
// "1,000" while ExitText gives the plain "1000".
TEST_F(EditBehaviourTest, UnboundTextShowsItsDisplayFormAfterLeaving) {
  FakeEditHost host;
  EditBehaviour& edit = host.behaviour;
  edit.SetEditType(TEditType::Numin);
  edit.SetExitMaxChk(Cp932String("1000"));
  edit.FocusIn();
  host.Type("123456");
  edit.FocusOut();
  EXPECT_EQ(host.text, "1,000");
  EXPECT_EQ(edit.ExitText().bytes(), "1000");
}

// The mask 00000000 limits the text to eight bytes. Seven digits leave room for one more; the
// eighth fills the text with the caret at its end, and that moves the focus on.
TEST_F(EditBehaviourTest, AutoReleaseMovesOnWhenTheTextIsFull) {
  FakeEditHost host;
  EditBehaviour& edit = host.behaviour;
  edit.SetEditType(TEditType::NuminNo);
  edit.AutoRelease = true;
  edit.FocusIn();
  host.Type("1234567");
  EXPECT_TRUE(host.moves.empty());
  host.Type("8");
  EXPECT_EQ(host.moves, std::vector<std::string>{"next"});
  // Text the program puts in never moves the focus.
  host.moves.clear();
  host.SetHostText(Cp932String("87654321"));
  host.behaviour.Changed(false);
  EXPECT_TRUE(host.moves.empty());
}

TEST_F(EditBehaviourTest, CaretIsABlockOnlyWhileOverwritingText) {
  FakeEditHost host;
  EditBehaviour& edit = host.behaviour;
  // The text is three bytes long: "a" is byte 0 and 漢 takes bytes 1 and 2. Position 1 must
  // therefore yield the whole double-byte character, and position 3 is the end of the text.
  host.text = Sjis("a漢").bytes();
  host.sel_start = 1;
  edit.OverWrite = true;
  CaretShape shape = edit.UpdateCaret(true);
  EXPECT_TRUE(shape.Block);
  EXPECT_EQ(Utf8(shape.CharUnderCaret), "漢");
  EXPECT_FALSE(edit.UpdateCaret(false).Block);
  host.sel_start = 3;
  shape = edit.UpdateCaret(true);
  EXPECT_FALSE(shape.Block);
  EXPECT_EQ(Utf8(shape.CharUnderCaret), "A");
  edit.SetEditType(TEditType::Numin);
  host.sel_start = 0;
  // The caret is back on a character here, yet under Numin no block is shown.
  EXPECT_FALSE(edit.UpdateCaret(true).Block);
}

// ---- Bound to a field. ----

class BoundEditTest : public EditBehaviourTest {
 protected:
  // Each row's second and third values are the fields "name" and "amount". The dataset starts on
  // the first record, so a bound control shows "abc" or 1500.
  BoundEditTest()
      : data_set_(platform::testing::MakeSampleDataSet({{1, "abc", 1500}, {2, "xyz", 20}})),
        source_(data_set_.get()) {}
  // Binding shows the field's value at once, so tests that need another type or a bound set it
  // before calling this.
  void Bind(const char* field) {
    host_.behaviour.SetDataSource(&source_);
    host_.behaviour.SetDataField(field);
  }
  // Declaration order matters: source_ is built from data_set_, and members are destroyed in
  // reverse, so the host's link goes first, then the source, then the dataset.
  std::unique_ptr<platform::testing::TMemoryDataSet> data_set_;
  platform::TDataSource source_;
  FakeEditHost host_;
};

TEST_F(BoundEditTest, ShowsTheFieldAndWritesTheValueBackOnLeaving) {
  EditBehaviour& edit = host_.behaviour;
  edit.SetEditType(TEditType::Numin);
  Bind("amount");
  EXPECT_EQ(host_.text, "1,500");
  edit.FocusIn();
  // At position 0 the first key clears the number, so the typed digits replace 1,500 instead of
  // being added to it.
  host_.sel_start = 0;
  host_.Type("2345.5");
  // Typing alone puts the dataset into edit mode; the field receives the new value later, in
  // FocusOut.
  EXPECT_EQ(data_set_->State(), platform::dsEdit);
  edit.FocusOut();
  EXPECT_DOUBLE_EQ(data_set_->FieldByName("amount")->AsFloat(), 2345.5);
  EXPECT_EQ(host_.text, "2,346");  // the field's display text, as the field formats it
  data_set_->Post();
  data_set_->Next();
  // With the focus gone, the control follows the dataset to its next record.
  EXPECT_EQ(host_.text, "20");
}

TEST_F(BoundEditTest, EscapeBringsTheFieldsValueBack) {
  EditBehaviour& edit = host_.behaviour;
  Bind("name");
  edit.FocusIn();
  host_.sel_start = 3;
  host_.Type("def");
  EXPECT_EQ(host_.text, "abcdef");
  // False because the rules have dealt with Escape themselves and the widget has nothing to
  // insert. The field was not written while typing, so its old value is still there to show again.
  EXPECT_FALSE(edit.KeyPress(Cp932String("\x1b")));
  EXPECT_EQ(host_.text, "abc");
  edit.FocusOut();
  EXPECT_EQ(data_set_->FieldByName("name")->AsString().bytes(), "abc");
}

TEST_F(BoundEditTest, TextIsLimitedToTheFieldSize) {
  EditBehaviour& edit = host_.behaviour;
  Bind("name");  // 10 bytes
  edit.FocusIn();
  // No maximum length was set on the control, so the limit comes from the field. "abc" and three
  // double-byte characters make 9 bytes; a fourth would need 11 and is refused.
  EXPECT_EQ(edit.ByteLimit(), 10);
  host_.sel_start = 3;
  host_.Type("ああああ");
  EXPECT_EQ(host_.Utf8(), "abcあああ");
  edit.FocusOut();
  EXPECT_EQ(data_set_->FieldByName("name")->AsString(), Sjis("abcあああ"));
}

TEST_F(BoundEditTest, ValueOutsideTheBoundsIsClampedInTheFieldWithABeep) {
  EditBehaviour& edit = host_.behaviour;
  edit.SetEditType(TEditType::Numin);
  edit.SetExitMaxChk(Cp932String("2000"));
  Bind("amount");
  edit.FocusIn();
  host_.sel_start = 0;
  host_.Type("9999");
  // Discards earlier sounds, so the one beep counted below is the correction made on leaving.
  beeps_.Reset();
  edit.FocusOut();
  EXPECT_DOUBLE_EQ(data_set_->FieldByName("amount")->AsFloat(), 2000);
  EXPECT_EQ(host_.text, "2,000");
  EXPECT_EQ(beeps_.count(), 1);
}

TEST_F(BoundEditTest, FailedUpdateKeepsTheFocusAndPassesTheFailureOn) {
  EditBehaviour& edit = host_.behaviour;
  Bind("name");
  // Validation runs when the value is written to the field, so typing succeeds and the failure
  // first appears in FocusOut.
  data_set_->FieldByName("name")->OnValidate = [](platform::TField&) { platform::DatabaseError("refused"); };
  edit.FocusIn();
  host_.Type("q");
  // The exception has to reach the caller, which puts the focus back. The rules stay focused
  // meanwhile, and so the repeated FocusIn does not reload the field over the typed text.
  EXPECT_THROW(edit.FocusOut(), platform::EDatabaseError);
  EXPECT_TRUE(edit.Focused());
  EXPECT_EQ(host_.text, "qabc");
  // The focus put back keeps what the user typed.
  edit.FocusIn();
  EXPECT_EQ(host_.text, "qabc");
}

TEST_F(BoundEditTest, FieldThatCannotChangeRefusesKeysWithABeep) {
  EditBehaviour& edit = host_.behaviour;
  data_set_->FieldByName("name")->SetReadOnly(true);
  Bind("name");
  edit.FocusIn();
  beeps_.Reset();
  host_.Type("q");
  // Backspace changes the text as well, so it goes through the same check as a typed character.
  // Each of the two refused keys beeps once, and the dataset stays in browse mode.
  EXPECT_FALSE(edit.KeyPress(Cp932String("\x08")));
  EXPECT_EQ(host_.text, "abc");
  EXPECT_EQ(beeps_.count(), 2);
  EXPECT_EQ(data_set_->State(), platform::dsBrowse);
}

}  // namespace
}  // namespace app
