#pragma once
// The kinds, modes and decisions the input controls share. Their names and
// numbers are those stored in form layouts.

namespace app {

// What a typed edit holds: text, numbers, codes, dates or times.
enum class TEditType {
  Strin = 0,    // text
  Numin = 1,    // number with grouping
  NuminNo = 2,  // unsigned number padded by a digit mask
  Dayin = 3,    // date, western entry
  DayinWa = 4,  // date, era entry
  DayinBi = 5,  // date, era entry in kanji form
  StrinNo = 6,  // number shown through a digit mask
  Codein = 7,   // code through a digit mask
  Timein = 8,   // time of day
  TimeinH = 9,  // hours count
};

// Width conversion applied when the text is normalised.
enum class TExitMode { None = 0, Zenkaku = 1, Hankaku = 2 };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Where a key sends the focus.
enum class TFocusMove { None, Next, Previous };

// The keys an edit reacts to on key down; every other key is Other.
enum class TEditKey { Enter, Up, Down, Home, Left, Right, Insert, Delete, Other };

// The input method a control asks for: closed (half-width letters and
// digits), open, hiragana, or whatever the user left it at.
enum class TImeMode { imClose, imOpen, imHira, imDontCare };

}  // namespace app
