/*
 * Lets the user mark, in columns B00 to B20 of the chart table, which accounts belong to which
 * department. FormActivate reads the display selection and the column titles and then opens the
 * table; the cell rule, the double-click and the bulk settings work on that open table until
 * FormClose writes the selection back and closes it. Edits are posted before the table is closed
 * or walked through. The CSV handlers close the table for the file work and reopen it afterwards,
 * and changes are announced to the screen through OnChanged.
 */
#include "app/masters/register/display_matrix_model.h"

#include <cstdio>

#include "app/core/text_helpers.h"
#include "app/masters/charts/picker_model.h"
#include "app/masters/register/account_columns_csv.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

Cp932String MatrixUtf8(const char* text) { return Cp932String::FromUtf8(text); }

std::string MarkColumn(int k) { return std::string("B") + (k < 10 ? "0" : "") + std::to_string(k); }

// A null field matches no value, not even 0, so an account with an empty FlgA is not taken for a
// posting row.
bool MatrixFlagIs(platform::TField* field, int value) { return !field->IsNull() && field->AsInteger() == value; }

// A posting row may carry the department-0 mark only when it can be used
// in apportioned vouchers or is a fund account.
bool TakesDepartmentZeroMark(kura::TKuraTable& table) {
  platform::TField* a00 = table.FieldByName("A00");
  return (!a00->IsNull() && a00->AsInteger() != 0) || MatrixFlagIs(table.FieldByName("FlgG"), 1);
}

// An unset mark is stored as null, not as 0.
void SetMark(platform::TField* field, bool on) {
  if (on)
    field->SetAsInteger(1);
  else
    field->Clear();
}

}  // namespace

// source_ is given the address of table_, so table_ must stay declared before it. Aborting in
// BeforeInsert cancels an insert, which is why only the edit state is checked for elsewhere.
DisplayMatrixModel::DisplayMatrixModel(TProgram& program) : program_(program), source_(&table_) {
  // The chart screen makes accounts; the matrix only marks them.
  table_.BeforeInsert = [](platform::TDataSet&) { platform::Abort(); };
}

// Close may post a pending edit and throw; an exception leaving a destructor would end the
// program.
DisplayMatrixModel::~DisplayMatrixModel() {
  try {
    Close();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

void DisplayMatrixModel::Changed() {
  if (OnChanged) OnChanged();
}

void DisplayMatrixModel::Open() {
  PointTable(table_, "AAA", "kamoku");
  table_.SetIndexFieldNames("code");
  table_.Open();
}

void DisplayMatrixModel::Close() {
  if (!table_.Active()) return;
  if (table_.State() == platform::dsEdit) table_.Post();
  table_.Close();
}

void DisplayMatrixModel::FormActivate() {
  if (activated_) return;
  activated_ = true;
  // The Regist table is shared with the rest of the program, so it is closed again only if it was
  // opened here.
  kura::TKuraTable& regist = *program_.DM().RegTB;
  const bool was_open = regist.Active();
  if (!was_open) regist.Open();
  if (regist.FindKey({platform::TVariant(kDisplaySelectionRegistId)})) {
    platform::TField* p1 = regist.FieldByName("P1");
    display_selection_ = MatrixFlagIs(p1, 1) ? 1 : 0;
  }
  if (!was_open) regist.Close();

  for (int k = 0; k <= 20; ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d", k);
    titles_[k] = Cp932String(number);
  }
  kura::TKuraTable& bumon = *program_.DM().BumonTB;
  // Titles are assigned by row position, not by code, so a filter hiding a row would shift the
  // later names to the wrong columns.
  bumon.SetFiltered(false);
  bumon.Open();
  int k = 0;
  for (bumon.First(); !bumon.Eof() && k <= 20; bumon.Next(), ++k) {
    const Cp932String name = RemoveSpaces(bumon.FieldByName("Bumonmei")->AsString());
    // A single space stands for "no name" and is what the search below skips.
    titles_[k] = name.empty() ? Cp932String(" ") : name;
  }
  bumon.Close();
  titles_[0] = MatrixUtf8("自動按分科目");
  last_named_ = 0;
  // Searching downward tolerates gaps: with 5 named and 4 blank the result is 5. Column 0 has a
  // fixed title, so the search ends there at the latest.
  for (int column = 20; column >= 0; --column) {
    if (titles_[column].bytes() != " ") {
      last_named_ = column;
      break;
    }
  }
  dept_label_ = titles_[0];
  Open();
  Changed();
}

void DisplayMatrixModel::FormClose() {
  if (!activated_) return;
  WriteRegistRow(program_.DM(), kDisplaySelectionRegistId, [&](kura::TKuraTable& regist) {
    regist.FieldByName("P1")->SetAsInteger(display_selection_);
  });
  Close();
  activated_ = false;
}

bool DisplayMatrixModel::CellWritable(int k) {
  if (k < 0 || k > 20 || !table_.Active() || table_.IsEmpty()) return false;
  if (!MatrixFlagIs(table_.FieldByName("FlgA"), 0)) return false;
  return k != 0 || TakesDepartmentZeroMark(table_);
}

void DisplayMatrixModel::ColumnEnter(int k) {
  if (k < 0 || k > 20) return;
  dept_label_ = titles_[k];
  Changed();
}

// CellWritable is deliberately not consulted: the toggle works on total rows and refused cells
// too. A mark that is null or not 1 is switched on.
void DisplayMatrixModel::GridDblClick(int k) {
  if (k < 0 || k > 20 || !table_.Active() || table_.IsEmpty()) return;
  if (table_.State() != platform::dsEdit) table_.Edit();
  platform::TField* mark = table_.FieldByName(MarkColumn(k));
  SetMark(mark, !MatrixFlagIs(mark, 1));
  table_.Post();
  Changed();
}

void DisplayMatrixModel::Button1Click() {
  if (!table_.Active()) return;
  if (platform::MessageDlg(MatrixUtf8("一括設定を実行してもよいですか。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYesNoCancel) != platform::mrYes)
    return;
  if (table_.State() == platform::dsEdit) table_.Post();
  table_.DisableControls();
  try {
    for (table_.First(); !table_.Eof(); table_.Next()) {
      // Worked out once per row. Rows that are not posting rows lose their marks in both modes.
      const bool posting = MatrixFlagIs(table_.FieldByName("FlgA"), 0);
      const bool zero_mark = posting && TakesDepartmentZeroMark(table_);
      table_.Edit();
      for (int k = 0; k <= last_named_; ++k)
        SetMark(table_.FieldByName(MarkColumn(k)), BulkMode == 0 && posting && (k != 0 || zero_mark));
      table_.Post();
    }
  } catch (...) {
    // Each DisableControls needs its EnableControls, or the grid would stay frozen after a failed
    // post.
    table_.EnableControls();
    throw;
  }
  table_.EnableControls();
  table_.First();
  Changed();
}

// Unlike the full setting, this writes one column on every row, totals included, without looking
// at FlgA or the column's title.
void DisplayMatrixModel::Button2Click(int k) {
  if (k < 0 || k > 20 || !table_.Active()) return;
  if (platform::MessageDlg(MatrixUtf8("列の一括設定を実行してもよいですか。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYesNoCancel) != platform::mrYes)
    return;
  if (table_.State() == platform::dsEdit) table_.Post();
  table_.DisableControls();
  try {
    for (table_.First(); !table_.Eof(); table_.Next()) {
      table_.Edit();
      SetMark(table_.FieldByName(MarkColumn(k)), BulkMode == 0);
      table_.Post();
    }
  } catch (...) {
    table_.EnableControls();
    throw;
  }
  table_.EnableControls();
  table_.First();
  Changed();
}

void DisplayMatrixModel::Button3Click() {
  // Closing through Close also posts a mark still being edited.
  ExportAccountColumnsFromGrid(TAccountColumns::DisplayMarks, ChooseCsvFile, [this] { Close(); }, [this] {
    Open();
    Changed();
  });
}

void DisplayMatrixModel::Button4Click() {
  ImportAccountColumnsIntoGrid(*program_.DM().KuraDatabase1, TAccountColumns::DisplayMarks, ChooseCsvFile,
                               [this] { Close(); }, [this] {
                                 Open();
                                 Changed();
                               });
}

}  // namespace app
