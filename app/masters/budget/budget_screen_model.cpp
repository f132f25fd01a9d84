/*
 * Runs the budget screen's logic over one set of budget rows seen through several table views: one
 * feeds the grid, one covers both sides for the sums, and one stays on the fund chart. A change of
 * department or tab closes the views, points them at the new choice, opens them and recalculates;
 * a change of side repoints only the grid. Typed cells go through a quicker path that recomputes
 * one row and the footer and leaves the total rows to the next full recalculation. `views_open_`
 * guards the computations, so they do nothing until a department is chosen. `FormActivate` must
 * come first, and `FormClose` puts back the shared heading dates and stores the switches.
 */
#include "app/masters/budget/budget_screen_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/core/posts_together.h"
#include "app/masters/typed_amount.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/consolidation_list_model.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

Cp932String BudgetUtf8(const char* text) { return Cp932String::FromUtf8(text); }

// Only an absent amount gives an empty text; an amount that is present and 0 gives "0".
Cp932String FooterText(const TBudgetAmount& amount) {
  return amount ? Cp932String(std::to_string(*amount)) : Cp932String();
}

// Reads an amount column of the current record in whole yen.
TBudgetRow CurrentBudgetRow(kura::TKuraTable& view) {
  TBudgetRow row;
  // A null column becomes an empty optional and not 0, so the formulas and the later comparison
  // can tell "nothing entered" from zero.
  auto flag = [&view](const char* name) {
    platform::TField* field = view.FieldByName(name);
    return field->IsNull() ? TBudgetFlag() : TBudgetFlag(field->AsInteger());
  };
  row.FlgA = flag("FlgA");
  row.FlgC = flag("FlgC");
  row.FlgE = flag("FlgE");
  row.FlgG = flag("FlgG");
  // Columns are read in the order of `kBudgetColumnNames`, so an index into `amounts` is also the
  // index `WriteCurrentAmount` takes. Fractions are rounded to the nearest whole number, halves
  // away from zero: 1050.5 becomes 1051.
  for (int c = 0; c < kRollUpColumnCount; ++c) {
    platform::TField* field = view.FieldByName(Cp932Name(kBudgetColumnNames[c]));
    row.amounts[c] = field->IsNull() ? TBudgetAmount() : TBudgetAmount(std::llround(field->AsFloat()));
  }
  return row;
}

// The caller puts the view into edit mode first and posts afterwards, so several columns can go
// out in one post. An empty amount clears the field, the counterpart of how `CurrentBudgetRow`
// reads a null.
void WriteCurrentAmount(kura::TKuraTable& view, int column, const TBudgetAmount& amount) {
  platform::TField* field = view.FieldByName(Cp932Name(kBudgetColumnNames[column]));
  if (amount)
    field->SetAsFloat(static_cast<double>(*amount));
  else
    field->Clear();
}

}  // namespace

BudgetScreenModel::BudgetScreenModel(TProgram& program, TBudgetPrintRequest& request)
    : program_(program), request_(request), grid_source_(&grid_view_) {
  // The grid never adds rows: the charts decide which rows a budget has.
  grid_view_.BeforeInsert = [](platform::TDataSet&) { platform::Abort(); };
}

// Closing may post a half-edited row and so may throw; an exception leaving a destructor would end
// the program.
BudgetScreenModel::~BudgetScreenModel() {
  try {
    CloseViews();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

const char* BudgetScreenModel::TabCaption(int tab) {
  static const char* const captions[] = {"消費収支予算書", "資金収支予算書", "次年度消費収支予算", "次年度資金収支予算"};
  return tab >= 0 && tab < 4 ? captions[tab] : "";
}

// `GridTyped` looks columns up here by `FieldName`, never by title, and refuses those marked
// read-only. The two differ in places: on the next-year tabs the field `予算増減額２` is titled 予算増減額,
// and `当初予算` can be typed only on tabs 0 and 1.
std::vector<TBudgetGridColumn> BudgetScreenModel::Columns(int tab) {
  if (tab <= 1)
    return {{"code", "コード", 50, true},          {"科目名", "科目名", 180, true},
            {"当初予算", "当初予算", 96, false},   {"補正額１", "補正額１", 88, false},
            {"補正額２", "補正額２", 88, false},   {"補正額３", "補正額３", 88, false},
            {"補正額４", "補正額４", 88, false},   {"予算", "予    算", 96, true},
            {"前年度予算", "前年度予算", 96, false}, {"予算増減額", "予算増減額", 96, true},
            {"注記", "科目注記", 200, false}};
  return {{"code", "コード", 50, true},
          {"科目名", "科目名", 180, true},
          {"次年度予算", "次年度予算", 104, false},
          {"予算", "当年度予算", 104, true},
          {"予算増減額２", "予算増減額", 104, true},
          {"当初予算", "当初予算", 104, true},
          {"注記２", "科目注記", 200, false}};
}

// Anything that cannot be read counts as on: a number outside 1 to 4, a closed `MHead`, or a null
// field. Code that needs the real switches must therefore run while `MHead` is open.
bool BudgetScreenModel::Switch(int k) const {
  if (k < 1 || k > 4 || !program_.DM().MHead->Active()) return true;
  platform::TField* field = program_.DM().MHead->FieldByName("chk" + std::to_string(k));
  return field->IsNull() || field->AsBoolean();
}

// The new value stays in the pending edit of `MHead` until `FormClose` stores it. Nothing is
// recalculated here; the amounts follow at the next `Calc`.
void BudgetScreenModel::SetSwitch(int k, bool on) {
  kura::TKuraTable& head = *program_.DM().MHead;
  if (k < 1 || k > 4 || !head.Active()) return;
  if (head.State() != platform::dsEdit && head.State() != platform::dsInsert) head.Edit();
  head.FieldByName("chk" + std::to_string(k))->SetAsBoolean(on);
}

TCorrectionSwitches BudgetScreenModel::Switches() const { return {Switch(1), Switch(2), Switch(3), Switch(4)}; }

int BudgetScreenModel::Dept() const { return program_.Department().DeptIndex; }

bool BudgetScreenModel::DeptAllowed(int index) const { return depts_.Allowed(program_, index); }

void BudgetScreenModel::Changed() {
  if (OnChanged) OnChanged();
}

// Sets up once per showing. The screen is activated again when a modal print closes, and a second
// pass would replace the remembered period with whatever the print left in `DispHead`.
void BudgetScreenModel::FormActivate() {
  if (activated_) return;
  activated_ = true;
  TDM& dm = program_.DM();
  dm.DispHead->Open();
  platform::TField* start = dm.DispHead->FieldByName(Cp932Name("自期日"));
  platform::TField* end = dm.DispHead->FieldByName(Cp932Name("至期日"));
  // Emptiness is kept apart from the date because the default date value 0 cannot stand for "no
  // date".
  period_start_empty_ = start->IsNull();
  period_end_empty_ = end->IsNull();
  if (!period_start_empty_) period_start_ = start->AsDateTime();
  if (!period_end_empty_) period_end_ = end->AsDateTime();
  dm.DispHead->Close();

  dm.MHead->Open();
  dm.MHead->Edit();
  for (int k = 1; k <= 4; ++k) {
    platform::TField* field = dm.MHead->FieldByName("chk" + std::to_string(k));
    // Only a switch that was never set is turned on; a stored "off" is kept.
    if (field->IsNull()) field->SetAsBoolean(true);
  }

  depts_.Load(program_);
  // Read after `Load`, which may itself choose the program's department. A result of -1 means none
  // was chosen, and the views then stay closed.
  shown_dept_ = Dept();
  caption_ = Cp932String(BudgetUtf8("データパス名【").bytes() + program_.Folders().DataPath +
                         BudgetUtf8("】").bytes());
  if (Dept() >= 0) {
    PointViews();
    OpenViews();
    Calc();
  }
  Changed();
}

// Undoes the set-up in an order that matters: the period goes back first, then the last
// recalculation runs, and only then are the switches and views closed. Clearing `activated_` lets
// the next showing set up afresh.
void BudgetScreenModel::FormClose() {
  if (!activated_) return;
  TDM& dm = program_.DM();
  dm.DispHead->Open();
  dm.DispHead->Edit();
  platform::TField* start = dm.DispHead->FieldByName(Cp932Name("自期日"));
  platform::TField* end = dm.DispHead->FieldByName(Cp932Name("至期日"));
  if (period_start_empty_) start->Clear(); else start->SetAsDateTime(period_start_);
  if (period_end_empty_) end->Clear(); else end->SetAsDateTime(period_end_);
  dm.DispHead->Post();
  dm.DispHead->Close();
  // Must come before `MHead` closes: `Switches` would otherwise read all four corrections as on,
  // and the budgets would be stored with corrections the user had switched off.
  Calc();
  // The switches' row is stored only when a switch was set: an opening
  // and closing with nothing changed writes nothing to the books.
  if (dm.MHead->State() == platform::dsEdit || dm.MHead->State() == platform::dsInsert) dm.MHead->CheckBrowseMode();
  dm.MHead->Close();
  CloseViews();
  activated_ = false;
}

// Call with the views closed and with `tab_`, `side_` and the program's department already set,
// since all three are read here. Only the grid is narrowed to a side, so the sums taken from
// `calc_view_` cover both. `zero_view_` is on the fund chart whatever the tab.
void BudgetScreenModel::PointViews() {
  const int dept = Dept();
  PointBudgetView(grid_view_, Chart(), dept, side_);
  PointBudgetView(calc_view_, Chart(), dept);
  PointBudgetView(zero_view_, TBudgetChart::Fund, dept);
}

// Posts a pending edit before closing, so that leaving a tab or department keeps what was typed in
// the current row.
void BudgetScreenModel::CloseViews() {
  for (kura::TKuraTable* view : {&grid_view_, &calc_view_}) {
    if (view->State() == platform::dsEdit || view->State() == platform::dsInsert) view->Post();
    view->Close();
  }
  views_open_ = false;
}

void BudgetScreenModel::OpenViews() {
  grid_view_.Open();
  calc_view_.Open();
  views_open_ = true;
}

void BudgetScreenModel::PageControl1Change(int tab) {
  if (tab < 0 || tab > 3) return;
  CloseViews();
  // Set between closing and pointing: `Chart` derives the chart from it. Tabs 0 and 2 share the
  // activity chart, tabs 1 and 3 the fund chart.
  tab_ = tab;
  if (Dept() >= 0) {
    PointViews();
    OpenViews();
    Calc();
  }
  Changed();
}

void BudgetScreenModel::ComboBox1Change(int index) {
  if (index < 0 || index >= static_cast<int>(depts_.Names().size())) return;
  // The old department is recalculated while the views still point at it; after `ChooseDepartment`
  // they are moved to the new one.
  if (views_open_) Calc();
  if (!DeptAllowed(index)) {
    platform::ShowMessage(BudgetUtf8("権限がないので、選択できません。"));
    Changed();  // the list shows the previous department again
    return;
  }
  // Comes before `PointViews`, which takes the department from the program and not from `index`.
  program_.ChooseDepartment(index, depts_.Names()[index]);
  shown_dept_ = index;
  CloseViews();
  PointViews();
  OpenViews();
  Calc();
  dept_label_ = index == 0 ? BudgetUtf8("統括には入力できません。") : Cp932String();
  TDM& dm = program_.DM();
  dm.DispHead->Open();
  dm.DispHead->Edit();
  dm.DispHead->FieldByName(Cp932Name("施設名"))->SetAsString(program_.Department().DeptName);
  dm.DispHead->Post();
  dm.DispHead->Close();
  Changed();
}

// Without open views the choice is only remembered, and the next `PointViews` applies it. The
// footer keeps both sides' sums, as `calc_view_` is not repointed.
void BudgetScreenModel::RadioGroup4Click(int index) {
  if (index < 0 || index > 2) return;
  if (views_open_) Calc();
  side_ = index == 1 ? TBudgetSide::Income : index == 2 ? TBudgetSide::Expenditure : TBudgetSide::All;
  if (views_open_) {
    grid_view_.Close();
    PointBudgetView(grid_view_, Chart(), Dept(), side_);
    grid_view_.Open();
  }
  Changed();
}

const char* BudgetScreenModel::NoteField() const { return tab_ <= 1 ? "注記" : "注記２"; }

bool BudgetScreenModel::GridWritable(const std::string& field) {
  // Tested first, so a note can be typed on total rows and for department 0, where amounts are
  // refused.
  if (field == NoteField()) return true;
  if (Dept() == 0 || !grid_view_.Active() || grid_view_.IsEmpty()) return false;
  platform::TField* level = grid_view_.FieldByName("FlgA");
  // Only rows whose `FlgA` is 0 take amounts; a null flag refuses them as well.
  return !level->IsNull() && level->AsInteger() == 0;
}

void BudgetScreenModel::GridEnter() {
  if (!grid_view_.Active() || grid_view_.IsEmpty()) return;
  // Must precede `Next`, because the commit works on the grid's current record.
  GridCommitted();
  grid_view_.Next();
  Changed();
}

// Returns false only for a text that was refused. A cell that takes no typing drops the text and
// returns true. Each text is converted before `Edit`, so a refused one leaves the stored row as it
// was.
bool BudgetScreenModel::GridTyped(const std::string& field, const std::string& utf8) {
  const std::vector<TBudgetGridColumn> columns = Columns(tab_);
  const auto column = std::find_if(columns.begin(), columns.end(),
                                   [&field](const TBudgetGridColumn& c) { return c.FieldName == field; });
  if (column == columns.end() || column->ReadOnly || !GridWritable(field) || grid_view_.IsEmpty()) return true;
  platform::TField* target = grid_view_.FieldByName(Cp932Name(field.c_str()));
  if (field == NoteField()) {
    Cp932String note;
    try {
      note = Cp932String::FromUtf8(utf8);
    } catch (const platform::ECp932ConversionError&) {
      platform::ShowMessage(BudgetUtf8("注記に使えない文字があります。"));
      return false;
    }
    grid_view_.Edit();
    target->SetAsString(note);
  } else {
    const std::optional<TGridAmount> amount = ReadTypedAmount(utf8);
    if (!amount) return false;
    grid_view_.Edit();
    WriteTypedAmount(*target, *amount);
  }
  GridCommitted();
  return true;
}

void BudgetScreenModel::GridCommitted() {
  if (!grid_view_.Active() || grid_view_.IsEmpty()) return;
  if (grid_view_.State() == platform::dsEdit || grid_view_.State() == platform::dsInsert) grid_view_.Post();
  // Formulas start from the row as just posted. With 当初予算 1500 and 補正額１ -200, for instance, 予算
  // becomes 1300 when correction 1 is on.
  const TBudgetRow before = CurrentBudgetRow(grid_view_);
  TBudgetRow after = before;
  if (tab_ <= 1) {
    ApplyRowFormulas(after, Switches());
    // Puts the next-year difference back to its stored value, so a commit on tabs 0 and 1 leaves
    // that column alone.
    after.amounts[kNextBudgetChange] = before.amounts[kNextBudgetChange];
  } else {
    ApplyNextYearFormula(after);
  }
  // A second edit and post happens only if a formula changed something, and it writes just the
  // columns that differ.
  if (after.amounts != before.amounts) {
    grid_view_.Edit();
    for (int c = 0; c < kRollUpColumnCount; ++c)
      if (after.amounts[c] != before.amounts[c]) WriteCurrentAmount(grid_view_, c, after.amounts[c]);
    grid_view_.Post();
  }
  Calc_kei();
  Changed();
}

// Box 0 takes the debit side and box 1 the credit side, always on the active tab. With `also_zero`
// an absent sum shows as "0"; otherwise it stays blank.
void BudgetScreenModel::ShowFooter(const TSideSums& sums, bool also_zero) {
  auto text = [also_zero](const TBudgetAmount& amount) {
    return also_zero ? Cp932String(std::to_string(amount.value_or(0))) : FooterText(amount);
  };
  footers_[tab_] = {text(sums.debit), text(sums.credit)};
}

// The full recalculation. Pending edits are posted first so `calc_view_` works on what was typed,
// and the grid is closed while its rows are being rewritten.
void BudgetScreenModel::Calc() {
  if (!views_open_) return;
  for (kura::TKuraTable* view : {&grid_view_, &calc_view_})
    if (view->State() == platform::dsEdit || view->State() == platform::dsInsert) view->Post();
  grid_view_.Close();
  // All four tabs' footers are emptied, because amounts they were taken from may change here; only
  // the active tab's is filled again below.
  for (auto& footer : footers_) footer = {};
  {
    // Both charts' changes in one commit; rows already up to date are not
    // written, so the recalculation of every opening and closing forces the
    // disk only when something changed.
    TPostsTogether posts(*program_.DM().KuraDatabase1);
    const TLevelFiveTotals totals = CalcAndZeroSetBudgetView(calc_view_, Switches());
    ShowFooter(tab_ <= 1 ? totals.budget : totals.next_year, false);
    ZeroSetBudgetView(zero_view_);
    // Reached only when both passes succeeded; an exception from either skips it.
    posts.Finish();
  }
  grid_view_.Open();
  Changed();
}

// Sums the posting rows for the footer without bringing the total rows up to date, which keeps a
// commit cheap. A side without postings shows "0" here but is blank after `Calc`.
void BudgetScreenModel::Calc_kei() {
  if (!views_open_) return;
  const TPostingSums sums = SumBudgetView(calc_view_);
  ShowFooter(tab_ <= 1 ? sums.budget : sums.next_year, true);
}

void BudgetScreenModel::ZeroSet() {
  ZeroSetBudgetView(calc_view_);
  ZeroSetBudgetView(zero_view_);
}

// Fills department 0 from the others according to their kinds. Total rows are not brought up to
// date here, so `Button3Click` follows it with `Calc`.
void BudgetScreenModel::Calc_Data0() {
  ConsolidateBudget(consolidation_, TBudgetChart::Fund, program_.Department().DeptKinds);
  if (grid_view_.Active()) grid_view_.Refresh();
}

void BudgetScreenModel::Calc_Data0PL() {
  ConsolidateBudget(consolidation_, TBudgetChart::Activity, program_.Department().DeptKinds);
  if (grid_view_.Active()) grid_view_.Refresh();
}

void BudgetScreenModel::Button3Click() {
  if (Dept() == 0) {
    // Shown before the consolidation because the list can change the department kinds, which are
    // read again once it closes.
    platform::ShowModalScreen(kConsolidationListScreen, Owner);
    if (Chart() == TBudgetChart::Activity)
      Calc_Data0PL();
    else
      Calc_Data0();
  }
  Calc();
}

void BudgetScreenModel::Button4Click() {
  if (!CopyVisible() || Dept() < 0) return;
  if (platform::MessageDlg(BudgetUtf8("消費収支の予算を資金収支に複写します。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYesNo) != platform::mrYes)
    return;
  // The copy writes the fund chart, the very one the grid shows on tabs 1 and 3, so the grid is
  // closed meanwhile.
  grid_view_.Close();
  CopyActivityBudgetToFund(copy_activity_, copy_fund_, Dept(), tab_ == 3, WithNotes);
  copy_activity_.Close();
  copy_fund_.Close();
  grid_view_.Open();
  Calc();
}

void BudgetScreenModel::Button1Click() {
  // Recalculates first so the print finds stored, current amounts. The request is filled before
  // the screen opens, since the screen is opened by name and receives no arguments.
  Calc();
  request_.StatementKind = tab_;
  request_.Dept = Dept();
  platform::ShowModalScreen(kBudgetStatementScreen, Owner);
}

void BudgetScreenModel::Button7Click() {
  if (!RevisedPrintVisible()) return;
  Calc();
  // The button is off while the print is open and comes back on both ways out; without the catch,
  // a failing print would leave it disabled.
  revised_print_enabled_ = false;
  Changed();
  request_.RevisedStatement = tab_;
  request_.Dept = Dept();
  try {
    platform::ShowModalScreen(kRevisedBudgetScreen, Owner);
  } catch (...) {
    revised_print_enabled_ = true;
    Changed();
    throw;
  }
  revised_print_enabled_ = true;
  Changed();
}

void BudgetScreenModel::Button6Click() {
  // Posts and recalculates before the grid is handed over; with no `ExportGrid` set, that is all
  // that happens.
  Calc();
  if (ExportGrid) ExportGrid();
}

}  // namespace app
