/*
 * Lets the user split income and expenditure accounts over departments in percentages, with A00
 * kept as the stored sum of A01 to A20. FormActivate loads the column titles and grey marks, then
 * opens the filtered chart. A stored cell or Enter goes through StoreSum, and Button1Click repeats
 * that for each level-0 row and answers whether the screen may close. One index, 0 to 20,
 * addresses titles_, grey_ and the fields A00 to A20 alike. The CSV handlers close the table and
 * reopen it through callbacks.
 */
#include "app/masters/register/allocation_model.h"

#include "app/core/posts_together.h"
#include "app/core/text_helpers.h"
#include "app/masters/register/account_columns_csv.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

Cp932String RatioUtf8(const char* text) { return Cp932String::FromUtf8(text); }

std::string RatioColumn(int k) { return std::string("A") + (k < 10 ? "0" : "") + std::to_string(k); }

bool RatioRowLevelIs(platform::TField* level, int value) { return !level->IsNull() && level->AsInteger() == value; }

// Empty cells add nothing, so an untouched row sums to 0. A00 is left out because it receives the
// result; grey columns count whether locked or not.
int RatioSum(kura::TKuraTable& table) {
  int sum = 0;
  for (int k = 1; k <= 20; ++k) {
    platform::TField* field = table.FieldByName(RatioColumn(k));
    if (!field->IsNull()) sum += field->AsInteger();
  }
  return sum;
}

}  // namespace

AllocationModel::AllocationModel(TProgram& program) : program_(program), source_(&table_) {
  // The chart screen makes accounts; this one only sets their percentages.
  table_.BeforeInsert = [](platform::TDataSet&) { platform::Abort(); };
}

AllocationModel::~AllocationModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

void AllocationModel::Changed() {
  if (OnChanged) OnChanged();
}

void AllocationModel::Open() {
  PointTable(table_, "AAA", "kamoku");
  table_.SetIndexFieldNames("code");
  table_.SetFilterText(Cp932String("FlgB=2"));
  table_.SetFiltered(true);
  table_.Open();
}

void AllocationModel::FormActivate() {
  // A repeated activation keeps the open table, its cursor and any edit in progress.
  if (table_.Active()) return;
  caption_ = Cp932String(RatioUtf8("データパス名【").bytes() + program_.Folders().DataPath + RatioUtf8("】").bytes());
  titles_.fill(Cp932String(" "));
  grey_.fill(true);
  kura::TKuraTable& bumon = *program_.DM().BumonTB;
  bumon.SetFiltered(false);
  bumon.Open();
  int k = 0;
  // k counts rows, not department codes, so the titles fit their columns only while the rows come
  // in number order from department 0. The bound keeps k inside the 21-element arrays; columns
  // without a row stay blank and grey.
  for (bumon.First(); !bumon.Eof() && k <= 20; bumon.Next(), ++k) {
    const Cp932String name = RemoveSpaces(bumon.FieldByName("Bumonmei")->AsString());
    titles_[k] = name.empty() ? Cp932String(" ") : name;
    platform::TField* kind = bumon.FieldByName("F1");
    grey_[k] = kind->IsNull() || kind->AsInteger() != 1;
  }
  bumon.Close();
  dept_label_ = titles_[1];
  Open();
  Changed();
}

bool AllocationModel::RowWritable() {
  if (!table_.Active() || table_.IsEmpty()) return false;
  platform::TField* level = table_.FieldByName("FlgA");
  return RatioRowLevelIs(level, 0) || RatioRowLevelIs(level, 10);
}

void AllocationModel::ColumnEnter(int k) {
  if (k < 0 || k > 20) return;
  dept_label_ = titles_[k];
  Changed();
}

void AllocationModel::ReadOnlyRowKey() {
  if (table_.Active()) table_.Next();
  Changed();
}

// The caller must have a current row. A row in edit state is posted even when its sum is
// unchanged, so that the typed percentages are saved with it. A null A00 does not count as 0, so
// an empty row gets a stored 0.
void AllocationModel::StoreSum() {
  const int sum = RatioSum(table_);
  platform::TField* total = table_.FieldByName("A00");
  const bool editing = table_.State() == platform::dsEdit || table_.State() == platform::dsInsert;
  // A row that holds its sum already is left as it is: the check on every
  // close would otherwise rewrite the whole chart, a forced flush a row.
  if (!editing && !total->IsNull() && total->AsInteger() == sum) return;
  if (!editing) table_.Edit();
  total->SetAsInteger(sum);
  table_.Post();
}

void AllocationModel::RatioStored() {
  if (!table_.Active() || table_.IsEmpty() || !RowWritable()) return;
  StoreSum();
  Changed();
}

int AllocationModel::GridEnter(int k) {
  if (!table_.Active() || table_.IsEmpty() || !RowWritable()) return k;
  // The sum is stored before the cursor can leave the row: column 5 leads to 6, column 20 to
  // column 0 of the next row.
  StoreSum();
  int next = k + 1;
  if (k >= 20) {
    table_.Next();
    next = 0;
  }
  Changed();
  return next;
}

bool AllocationModel::Button1Click() {
  // A closed table has nothing to check and must not hold up the close.
  if (!table_.Active()) return true;
  if (table_.State() == platform::dsEdit) table_.Post();
  table_.DisableControls();
  bool balanced = true;
  try {
    TPostsTogether posts(table_);
    for (table_.First(); !table_.Eof(); table_.Next()) {
      // Level-10 rows take percentages too, but this check passes over them.
      if (!RatioRowLevelIs(table_.FieldByName("FlgA"), 0)) continue;
      StoreSum();
      const int sum = table_.FieldByName("A00")->AsInteger();
      // 0 means the account is not allocated at all. With 30 + 30 the walk stops at 60 and the
      // cursor stays there for the user to correct.
      if (sum != 0 && sum != 100) {
        balanced = false;
        break;
      }
    }
    // The break leaves only the loop, so this also runs for an unbalanced chart; an exception
    // skips it.
    posts.Finish();
  } catch (...) {
    table_.EnableControls();
    throw;
  }
  table_.EnableControls();
  if (!balanced) {
    platform::ShowMessage(RatioUtf8("合計が１００％になりません。"));
  } else {
    table_.First();
  }
  Changed();
  return balanced;
}

bool AllocationModel::FormCloseQuery() { return Button1Click(); }

void AllocationModel::FormClose() {
  if (!table_.Active()) return;
  if (table_.State() == platform::dsEdit) table_.Post();
  table_.Close();
}

void AllocationModel::Button2Click() {
  if (!table_.Active() || table_.IsEmpty()) return;
  if (platform::MessageDlg(RatioUtf8("カーソル行の按分比で、自動設定します。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYesNoCancel) != platform::mrYes)
    return;
  if (table_.State() == platform::dsEdit) table_.Post();
  std::array<platform::TVariant, 21> ratios;
  // The values are taken before the walk leaves the source row. A00 is copied along with the
  // percentages, not added up again.
  for (int k = 0; k <= 20; ++k) ratios[k] = table_.FieldByName(RatioColumn(k))->Value();
  table_.DisableControls();
  try {
    for (table_.First(); !table_.Eof(); table_.Next()) {
      if (!RatioRowLevelIs(table_.FieldByName("FlgA"), 0)) continue;
      table_.Edit();
      for (int k = 0; k <= 20; ++k) table_.FieldByName(RatioColumn(k))->SetValue(ratios[k]);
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

void AllocationModel::Label3DblClick() {
  unlocked_ = true;
  Changed();
}

void AllocationModel::Button3Click() {
  ExportAccountColumnsFromGrid(TAccountColumns::AllocationRatios, ChooseCsvFile, [this] { FormClose(); }, [this] {
    Open();
    Changed();
  });
}

void AllocationModel::Button4Click() {
  ImportAccountColumnsIntoGrid(*program_.DM().KuraDatabase1, TAccountColumns::AllocationRatios, ChooseCsvFile,
                               [this] { FormClose(); }, [this] {
                                 Open();
                                 Changed();
                               });
}

}  // namespace app
