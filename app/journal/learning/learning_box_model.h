#pragma once
// The description learning box `Ttekiyou` without widgets: the texts
// remembered for a pair of accounts (table `tekiyou` of the work folder),
// shown for the selected department or for all, chosen, inserted, deleted
// and searched. A chosen text moves to the top of the pair's list; of a text
// with "／" only the part up to the first "／" is remembered, while the
// caller gets the whole text (`PickText`).

#include <optional>
#include <string>
#include <vector>

#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

using platform::Cp932String;

inline constexpr char kLearningBoxName[] = "Ttekiyou";

// The bytes a text is edited through: half a character never stays.
inline constexpr std::size_t kLearnedTextEditBytes = 30;

// One row of `tekiyou`.
struct TLearnedText {
  Cp932String code1, code2;
  int RenNo = 0;
  Cp932String Text;  // 摘要名
  std::optional<int> BMNFlg;
  bool Stored = true;  // false for a row appended in the grid and not yet chosen
  friend bool operator==(const TLearnedText&, const TLearnedText&) = default;
};

// `text` cut after its first "／" (the slash kept), found on character
// boundaries only; unchanged without one.
Cp932String CutAtSlash(const Cp932String& text);

enum class TLearningFocus { Grid, Search };

class LearningBoxModel {
 public:
  explicit LearningBoxModel(TProgram& program);
  ~LearningBoxModel();
  LearningBoxModel(const LearningBoxModel&) = delete;
  LearningBoxModel& operator=(const LearningBoxModel&) = delete;

  // Opening: the scope from HeadM.PM15, the pair's rows, the first row.
  void FormShow();

  // ---- What the dialog shows. ----
  // The grid's rows: the pair's (of the department under per-department
  // scope), or the search result.
  std::vector<TLearnedText> GridRows() const;
  bool ShowingSearch() const { return searching_; }
  int Current() const { return current_; }
  bool PerDepartment() const { return per_department_; }
  TLearningFocus Focus() const { return focus_; }
  bool CloseRequested() const { return close_requested_; }
  static std::vector<std::string> HelpLines();  // UTF-8

  // ---- Handlers. ----
  void SetCurrent(int row);
  // The text typed into the current row (cut to 30 bytes on a character boundary).
  void SetCurrentText(const Cp932String& text);
  // A text typed into `row` and left otherwise than by Enter: the row is
  // written in its place, the text cut after its first "／" (a search
  // result writes back the table's row). A row the grid appended has no
  // account codes: refused with the record rule's message (false).
  bool StoreText(int row, const Cp932String& text);
  // Enter in the grid: the current row is chosen and the dialog closes.
  void DBGrid1Enter();
  // Esc in the grid.
  void DBGrid1Escape();
  // Down below the last row: the grid appends an empty row (not on a search
  // result).
  void AppendRow();
  // The cursor leaves the current row: an appended row not chosen is
  // written without account codes, which the record rule refuses.
  void LeaveRow();
  // 挿　　入
  void Button2Click();
  // 不要な摘要名の削除
  void Button1Click();
  // Enter in the search box.
  void Edit1Enter(const Cp932String& text);
  // Up on the first row of the grid; Down in the search box.
  void DBGrid1Up();
  void Edit1Down() { focus_ = TLearningFocus::Grid; }

 private:
  void ReadPair();
  // The record rule; false (with the message) for a row without codes.
  bool RuleAllows(const TLearnedText& row);
  // Writes the pair's rows back numbered 1..n in their order.
  void WritePair();
  std::vector<int> Visible() const;
  int DeptNumber() const;
  void MoveToFront(int index);

  TProgram& program_;
  kura::TKuraQuery query_;
  Cp932String code1_, code2_;
  bool per_department_ = false;
  bool searching_ = false;
  std::vector<TLearnedText> pair_;    // all departments, by RenNo
  std::vector<TLearnedText> found_;   // the search result
  int current_ = 0;
  TLearningFocus focus_ = TLearningFocus::Grid;
  bool close_requested_ = false;
};

}  // namespace app
