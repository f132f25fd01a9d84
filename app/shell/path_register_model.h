#pragma once
// The fiscal-year register (TPathRec, "データパス名の記録"): the program
// folder's list of known data folders (`PathRec`), shown in a grid where
// the user adds, edits and deletes rows, and the switch to the selected
// folder with the same checks as the data-path screen. Only an accepted
// folder reaches `HeadM.PathName1` and the program's data path.

#include <memory>
#include <string>

#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraTable;
}

namespace app {

class TProgram;
using platform::Cp932String;

class PathRegisterModel {
 public:
  explicit PathRegisterModel(TProgram& program);
  // Closes the table the way FormClose does, when the screen did not.
  ~PathRegisterModel();
  PathRegisterModel(const PathRegisterModel&) = delete;
  PathRegisterModel& operator=(const PathRegisterModel&) = delete;

  // "変更前のデータパス名": the data folder in use (UTF-8).
  const std::string& PreviousDataPath() const;
  // Creates `PathRec` when missing, opens it and moves to the row of the
  // data folder in use (the last row when none names it).
  void FormActivate();
  // The grid's dataset: `No`, `会計年度`, `データパス名`.
  kura::TKuraTable& PathRec() { return *path_rec_; }

  // "選　　択": true when the current row's folder was accepted and the
  // screen closes.
  bool SelectClick(QWidget* owner);
  // "追　　加": a new last row numbered one above the last (1 in an empty
  // register), for the user to fill in.
  void AddClick();
  // "削　　除": deletes the current row after the question.
  void DeleteClick(QWidget* owner);
  // Posts a pending edit and closes the table.
  void FormClose();

 private:
  void PostPending();
  // The refusals show their message and refresh the screen.
  void Refuse(const Cp932String& message);

  TProgram& program_;
  std::unique_ptr<kura::TKuraTable> path_rec_;
};

// Enters the data folder typed as `typed` in `PathRec` (made when missing),
// unless a row already names the same folder: numbered one above the last
// row, labelled and written as the new fiscal year enters its folder.
// Engine errors propagate.
void RecordDataFolder(const Cp932String& typed, const std::string& program_dir);

}  // namespace app
