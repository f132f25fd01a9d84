/*
 * Carries the journal book dialog from opening to preview. FormShow fills the department, dates
 * and page break from the stored tables; Button1Click stores the period, reads its lines, keeps
 * those of the chosen department in rows_ and has WriteTable copy them into WTBL8 before OnPreview
 * is called. Days and Total add up rows_, so they follow the last execution and not a date or
 * department changed since.
 */
#include "app/journal/print/journal_book_model.h"

#include <exception>
#include <optional>
#include <string>

#include "app/core/failure_message.h"
#include "app/program/department_names.h"
#include "app/program/department_refusal.h"
#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

Cp932String BookText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

}  // namespace

JournalBookModel::JournalBookModel(TProgram& program) : program_(program) {
  query_.SetSessionName("BBB");
  PointTable(table_, "WWW", "WTBL8");
}

JournalBookModel::~JournalBookModel() {
  query_.Close();
  table_.Close();
}

void JournalBookModel::FormShow() {
  TDM& dm = program_.DM();
  dept_items_ = ReadDepartmentNames(*dm.BumonTB);
  if (program_.Department().DeptIdText.empty()) program_.ChooseDepartment(1, RemoveSpaces(dept_items_[1]));
  const std::string& id = program_.Department().DeptIdText.bytes();
  // Only a text of one to three digits becomes an index, which also keeps std::stoi from throwing:
  // "12" gives 12, while an empty text, "2a" or "1234" gives 1.
  dept_index_ = !id.empty() && id.size() < 4 && std::all_of(id.begin(), id.end(), [](char c) {
    return c >= '0' && c <= '9';
  }) ? std::stoi(id) : 1;
  dm.head->Open();
  From = SpinBoxDate(*dm.head->FieldByName(Cp932Name("自期日")));
  To = SpinBoxDate(*dm.head->FieldByName(Cp932Name("至期日")));
  dm.head->Close();
  kura::TKuraTable& reg = *dm.RegTB;
  reg.Open();
  // Without a row 1, or with an empty P3, PageBreak keeps the value it had, at first 1. A stored 0
  // stays 0 and any other number becomes 1.
  if (reg.Locate("ID", platform::TVariant(1), 0) && !reg.FieldByName("P3")->IsNull())
    PageBreak = reg.FieldByName("P3")->AsInteger() == 0 ? 0 : 1;
  reg.Close();
}

void JournalBookModel::FormClose() {
  WriteRegistRow(program_.DM(), 1, [&](kura::TKuraTable& reg) {
    reg.FieldByName("P3")->SetAsInteger(PageBreak);
  });
  query_.Close();
  table_.Close();
}

void JournalBookModel::ComboBox1Change(int index) {
  if (index < 0 || index >= kDeptCount) return;
  // The refusal comes before anything is stored, so a refused choice leaves dept_index_ and the
  // program's department as they were.
  if (RefuseDepartmentChoice(program_, index)) return;
  dept_index_ = index;
  program_.ChooseDepartment(index, RemoveSpaces(dept_items_[index]));
  if (index == 0) platform::ShowModalScreen("Theigou4", nullptr);
}

bool JournalBookModel::check_Date() {
  if (SpinBoxDay(From) && SpinBoxDay(To)) return true;
  platform::MessageDlg(BookText("日付が正しくありません。"), platform::TMsgDlgType::mtWarning, platform::mbOK);
  return false;
}

bool JournalBookModel::Button1Click() {
  if (!check_Date()) return false;
  TDM& dm = program_.DM();
  try {
    // check_Date has passed, so both days hold a value and can be dereferenced. The lines are
    // later read with the period returned here, not with From and To.
    const TStoredPeriod period = StoreWorkPeriod(*dm.head, *SpinBoxDay(From), *SpinBoxDay(To));
    dm.head->Open();
    dm.head->First();
    dm.head->Edit();
    dm.head->FieldByName(Cp932Name("施設名"))->SetAsString(RemoveSpaces(program_.Department().DeptName));
    dm.head->Post();
    dm.head->Close();
    // Index 0 stands for a selection of departments rather than one, so there is no single chart,
    // set of sub-account names or work journal to load for it.
    if (dept_index_ != 0) {
      dm.LoadDeptChart(dept_index_);
      dm.LoadDeptSubAccountNames(dept_index_);
      dm.BuildWorkJournal(dept_index_);
    }
    // The heading's date formats need the display copy open.
    dm.DispHead->Open();
    program_.SetHeadDateFormats(0);
    dm.DispHead->Close();
    const std::vector<TPrintLine> lines =
        ReadPrintLines(program_, query_, dept_index_, true, period.start, period.end, 0, 0, false);
    const TDeptZeroSelection selection = ReadDeptZeroSelection(program_);
    rows_.clear();
    for (const TPrintLine& line : lines) {
      const int dept = line.FlgT.value_or(-1);
      // A line without FlgT counts as department -1, which equals no department index. With
      // department 2 chosen, a line of department 1 is skipped; with index 0 the stored selection
      // decides instead.
      if (dept_index_ == 0 ? !selection.Takes(dept) : dept != dept_index_) continue;
      TPrintLine row = line;
      // The changes go to a copy: every row loses its department name and is marked as a transfer
      // voucher, whatever its accounts are.
      row.Bumonmei = Cp932String();
      row.FlgC = kTransferVoucher;
      rows_.push_back(row);
    }
    WriteTable();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  // Reached only after WTBL8 is written and closed. The call stands outside the try block, so an
  // exception from the preview goes to the caller instead of becoming a message here.
  if (OnPreview) OnPreview();
  return true;
}

void JournalBookModel::WriteTable() {
  // The table is closed before it is remade, since an earlier execution may have failed halfway
  // and left it open.
  table_.Close();
  RemakeTable("WWW", JournalBookLayout());
  table_.Open();
  for (const TPrintLine& row : rows_) {
    table_.Append();
    auto f = [this](const char* name) -> platform::TField& { return *table_.FieldByName(name); };
    // Missing values are not written at all, so a missing number is not stored as 0. The date,
    // texts and amounts below follow the same rule, with 0 and the empty text counting as missing.
    auto set_int = [&f](const char* name, const std::optional<int>& value) {
      if (value) f(name).SetAsInteger(*value);
    };
    set_int("SNo", row.SNo);
    set_int("Sub_No", row.Sub_No);
    if (row.hizuke != 0) f("hizuke").SetAsDateTime(row.hizuke);
    for (auto [name, text] : {std::pair("Lcode", &row.Lcode), std::pair("Rcode", &row.Rcode),
                              std::pair("LHcode", &row.LHcode), std::pair("RHcode", &row.RHcode),
                              std::pair("Lkamoku", &row.Lkamoku), std::pair("Rkamoku", &row.Rkamoku),
                              std::pair("LHkamoku", &row.LHkamoku), std::pair("RHkamoku", &row.RHkamoku),
                              std::pair("tekiyou1", &row.tekiyou1), std::pair("tekiyou2", &row.tekiyou2),
                              std::pair("LflgS", &row.LflgS), std::pair("RflgS", &row.RflgS)})
      if (!text->empty()) f(name).SetAsString(*text);
    if (row.Lkingaku) f("Lkingaku").SetAsFloat(static_cast<double>(*row.Lkingaku));
    if (row.Rkingaku) f("Rkingaku").SetAsFloat(static_cast<double>(*row.Rkingaku));
    set_int("FlgT", row.FlgT);
    set_int("FlgU", row.FlgU);
    set_int("FlgV", row.FlgV);
    set_int("FlgW", row.FlgW);
    set_int("FlgC", row.FlgC);
    table_.Post();
  }
  table_.Close();
}

// Each row is compared with the last day only, so rows_ must be in date order; a date that came
// back later would get a second entry. Rows of 1,200 and 300 on April 5 and 5,000 on April 9 give
// two days, 1,500 and 5,000. A missing amount adds 0.
std::vector<TJournalDay> JournalBookModel::Days() const {
  std::vector<TJournalDay> days;
  for (const TPrintLine& row : rows_) {
    if (days.empty() || days.back().Date != row.hizuke) days.push_back({row.hizuke, 0, 0});
    days.back().Debit += row.Lkingaku.value_or(0);
    days.back().Credit += row.Rkingaku.value_or(0);
  }
  return days;
}

// Sums the day totals, so days of 1,500, 5,000 and 800 give 7,300. Date stays 0, and without rows
// both sums are 0.
TJournalDay JournalBookModel::Total() const {
  TJournalDay total;
  for (const TJournalDay& day : Days()) {
    total.Debit += day.Debit;
    total.Credit += day.Credit;
  }
  return total;
}

}  // namespace app
