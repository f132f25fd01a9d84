#pragma once
// The template dialog `TShiwakeMem3` without widgets: voucher templates
// (up to 20 lines under a number and a name, tables `DMemH` and `DMem` of
// the work folder) stored from the voucher screen's lines or copied into
// them. A template of department d is numbered d × 10000 to d × 10000 + 9999;
// a number typed below 10000 while one department is shown moves into its
// range.

#include <optional>
#include <vector>

#include "app/journal/entry/entry_screen_state.h"
#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kTemplateScreen[] = "TShiwakeMem3";

struct TTemplateHead {
  int ID = 0;
  Cp932String Name;
  friend bool operator==(const TTemplateHead&, const TTemplateHead&) = default;
};

class TemplateModel {
 public:
  TemplateModel(TProgram& program, TEntryScreenState& state);
  TemplateModel(const TemplateModel&) = delete;
  TemplateModel& operator=(const TemplateModel&) = delete;

  // Showing: the tables made when missing (the header with "一時記憶"),
  // the list read under the current choice. `selection` for a new voucher
  // (選　択), otherwise registration (登　録).
  void FormActivate(bool selection);
  // "選択": 0 全体 (every template), 1 部門別 (the chosen department's).
  void RadioGroup1Click(int index);
  // 0 金額も含む複写, 1 金額は0円にする.
  void RadioGroup2Click(int index) { zero_amounts_ = index == 1; }

  // ---- The list. ----
  const std::vector<TTemplateHead>& Heads() const { return heads_; }
  int Current() const { return current_; }
  void SetCurrent(int row);
  // A new header row: a number below 10000 moves into the department's
  // range. False (with the message) when the number is taken.
  bool AppendHead(int id, const Cp932String& name);
  // Typing in the list: the number of the header in `row` (a number below
  // 10000 moves into the department's range; the template's lines go with
  // it) or its name (20 bytes at most). False, with the message, when
  // refused; the list is read again after a new number.
  bool SetHeadID(int row, const Cp932String& typed);
  bool RenameHead(int row, const Cp932String& name);
  // The current header and its lines, after the navigator's question.
  void DeleteHead();

  // ---- The buttons. ----
  // 登　録: the used lines of the voucher stored under the current number.
  void RegisterClick();
  // 選　択: the current template's lines fill the voucher's 20 lines.
  void SelectClick();
  void CancelClick();
  void FormClose() { query_.Close(); }

  bool SelectionMode() const { return selection_; }
  int DeptBase() const { return dept_base_; }
  bool ZeroAmounts() const { return zero_amounts_; }
  int FilterIndex() const { return per_department_ ? 1 : 0; }

 private:
  void ReadHeads();
  // False, with the message, when a header already has the number.
  bool NumberFree(int id);
  void SetResult(int result);
  int CurrentID() const { return current_ >= 0 ? heads_[current_].ID : 0; }

  TProgram& program_;
  TEntryScreenState& state_;
  kura::TKuraQuery query_;
  std::vector<TTemplateHead> heads_;
  int current_ = -1;
  bool selection_ = false;
  bool per_department_ = false;
  int dept_base_ = 0;
  bool zero_amounts_ = false;
};

}  // namespace app
