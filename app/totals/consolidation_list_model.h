#pragma once
// Theigou: the consolidation list. The user marks in `BUMON` which
// departments the whole corporation sums (`F1` 1), which are subtotal
// columns (2, 3) and which columns the department report hides (`F3` 1),
// and names the consolidation. Closing it (there is no cancel) rebuilds the
// shared consolidation columns and stores the name as department 0's name,
// `DeptName` and the work header's facility name.

#include <string>

#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kConsolidationListScreen[] = "Theigou";

class ConsolidationListModel {
 public:
  explicit ConsolidationListModel(TProgram& program);
  ~ConsolidationListModel();
  ConsolidationListModel(const ConsolidationListModel&) = delete;
  ConsolidationListModel& operator=(const ConsolidationListModel&) = delete;

  // The form's caption (UTF-8) and the name box.
  std::string Caption;
  platform::Cp932String Edit1;

  // `BUMON` of the data folder ("AAA"), the grid's rows.
  kura::TKuraTable& BumonTB() { return bumon_; }

  // Marks department 0 as summed, then shows departments 1 to 20 with `F1`
  // limited to 0 to 3.
  void FormActivate();
  // The consolidation name as it stands into the name box.
  void FormShow();
  // The current department's name into the name box.
  void FixDBGrid1DblClick();
  // Enter moves to the next department; true when the key was taken.
  bool FixDBGrid1KeyPress(char key);
  // The list has 21 fixed rows: adding and deleting are refused silently.
  void BumonTBBeforeInsert(platform::TDataSet& data_set);
  void BumonTBBeforeDelete(platform::TDataSet& data_set);
  // Applies the list (see the file comment) and closes the table. Runs once
  // however the form closes; a second call does nothing.
  void FormClose();

 private:
  void StoreName();

  TProgram& program_;
  kura::TKuraTable bumon_;
  bool closed_ = false;
};

}  // namespace app
