// The list tab. Its filters are callbacks over the values they compare (the
// department as a number, the day as a date), never text pasted into an
// expression.

#include "app/journal/tools/voucher_list_model.h"

#include <cmath>
#include <string>

#include "app/controls/data_set_scan.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// Left joins keep a line whose account or sub-account has no match; its names are then null. The
// sub-account is matched on account and sub code together, since the sub code alone does not name
// one.
constexpr char kListStatement[] =
    "Select SNo,Sub_No, hizuke, Lcode, Rcode, Lkingaku,Rkingaku, tekiyou1, tekiyou2,  LK.科目名 Lkamokumei, "
    "RK.科目名 Rkamokumei, FlgT, LHcode,RHcode,LHK.補助科目名 LHkamokumei ,RHK.補助科目名 RHkamokumei, "
    "LflgS,RflgS From denpyou1 Left Join kamoku LK On Lcode=LK.code Left Join kamoku RK On Rcode=RK.code "
    "Left Join hojokamoku LHK On Lcode=LHK.kamoku_CD and LHcode=LHK.hojo_CD Left Join hojokamoku RHK On "
    "Rcode=RHK.kamoku_CD and RHcode=RHK.hojo_CD";
constexpr char kListByNumber[] = " Order By SNo,Sub_No ";
constexpr char kListByDate[] = " Order By hizuke,SNo,Sub_No ";

// A missing field and a null both give no value, so callers choose their own default.
std::optional<int> ListFieldNumber(platform::TField* field) {
  if (!field || field->IsNull()) return std::nullopt;
  return field->AsInteger();
}

// Drops the time of day, so that two moments of one day compare equal: 45413.75 and 45413.0 both
// give 45413.
long long ListDayOf(platform::TDateTime date) { return static_cast<long long>(std::floor(date)); }

// The entry tab's three fields as a date; none when they do not make one.
std::optional<platform::TDateTime> ListDateOfFields(const TEntryDateFields& fields) {
  const auto year = WholeNumberText(fields.Year), month = WholeNumberText(fields.Month),
             day = WholeNumberText(fields.Day);
  platform::TDateTime date = 0;
  // The upper bounds keep large numbers out of the casts to int. They stop month 13; a date such
  // as 2024/2/30 passes them and is left to TryEncodeDate.
  if (!year || !month || !day || *year > 9999 || *month > 12 || *day > 31 ||
      !platform::TryEncodeDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day), date))
    return std::nullopt;
  return date;
}

}  // namespace

VoucherListModel::VoucherListModel(TProgram& program, TEntryScreenState& state) : program_(program), state_(state) {
  query_.SetSessionName("BBB");
  query_.SetDatabaseName("AAA");
  SetStatement();
  // Runs at each open and sets the formats on the fields found then; a field that is missing or of
  // another type is passed over.
  query_.AfterOpen = [](platform::TDataSet& data_set) {
    if (auto* date = dynamic_cast<platform::TDateTimeField*>(data_set.FindField("hizuke")))
      date->DisplayFormat = Cp932String("yy/mm/dd");
    for (const char* name : {"Lkingaku", "Rkingaku"})
      if (auto* amount = dynamic_cast<platform::TNumericField*>(data_set.FindField(name)))
        amount->DisplayFormat = Cp932String("#,#");
  };
  query_.AfterScroll = [this](platform::TDataSet&) {
    if (!quiet_) CursorMoved();
  };
}

// The handler is detached before the close, so that closing cannot reach the hosting screen's
// callbacks. An exception leaving a destructor would end the program.
VoucherListModel::~VoucherListModel() {
  query_.AfterScroll = nullptr;
  try {
    query_.Close();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

int VoucherListModel::HeadPM1() const { return program_.Settings().HeadPM1; }

// The typed text goes before the stored number: "3" gives 3, while text that is no whole number
// falls back to VoucherDept.
int VoucherListModel::DeptFilter() const {
  return static_cast<int>(WholeNumberText(state_.VoucherDeptText).value_or(state_.VoucherDept));
}

// Without a chosen order the statement sorts by number. The select holds Japanese column names and
// is converted to CP932; the order clauses are plain ASCII and are appended as they are.
void VoucherListModel::SetStatement() {
  statement_order_ = order_ == TListOrder::Date ? TListOrder::Date : TListOrder::VoucherNo;
  query_.SetSQL(Cp932String::FromUtf8(kListStatement).bytes() +
                (statement_order_ == TListOrder::Date ? kListByDate : kListByNumber));
}

// An absent department or day does not restrict the list, and `nothing` rejects every line. A null
// FlgT or date fails a filter that asks for one. The values are captured by copy because the
// filter outlives this call, and quiet_ keeps cursor moves during the change from handing a
// voucher over.
void VoucherListModel::SetFilter(std::optional<int> dept, std::optional<platform::TDateTime> day, bool nothing) {
  const std::optional<long long> wanted_day = day ? std::optional<long long>(ListDayOf(*day)) : std::nullopt;
  quiet_ = true;
  query_.SetOnFilterRecord([dept, wanted_day, nothing](platform::TDataSet& data_set, bool& accept) {
    accept = !nothing;
    if (accept && dept) accept = ListFieldNumber(data_set.FindField("FlgT")) == dept;
    if (accept && wanted_day) {
      platform::TField* date = data_set.FindField("hizuke");
      accept = date && !date->IsNull() && ListDayOf(date->AsDateTime()) == *wanted_day;
    }
  });
  query_.SetFiltered(true);
  quiet_ = false;
}

void VoucherListModel::TabShow() {
  SetFilter(DeptFilter(), std::nullopt);
  // Emptied before the cursor is handed over below: CursorMoved does nothing on an empty list, and
  // the earlier voucher would otherwise stay set.
  program_.SetOpenVoucherNo(Cp932String());
  // A list closed meanwhile (the tools window closes it) shows the day again.
  if (order_ == TListOrder::None || !query_.Active())
    Button11Click();
  else
    CursorMoved();
}

// Resets the chosen order to None but leaves the statement alone, so the day's lines come in the
// order last chosen. With None set, the next TabShow comes through here again.
void VoucherListModel::Button11Click() {
  query_.Close();
  const TEntryDateFields fields = EntryDate ? EntryDate() : TEntryDateFields{};
  const std::optional<platform::TDateTime> day = ListDateOfFields(fields);
  // Fields that make no date show no line.
  SetFilter(HeadPM1() == 1 ? std::optional<int>(DeptFilter()) : std::nullopt, day, !day);
  quiet_ = true;
  query_.Open();
  quiet_ = false;
  order_ = TListOrder::None;
  CursorMoved();
}

// Stops on the first line for which `found` holds, which reads the current record. Without a hit
// the cursor is left at the end, and the caller has to place it.
bool VoucherListModel::MoveTo(const std::function<bool()>& found) {
  quiet_ = true;
  bool hit = false;
  for (query_.First(); !query_.Eof(); query_.Next())
    if (found()) {
      hit = true;
      break;
    }
  quiet_ = false;
  return hit;
}

// Places the cursor by three tries: the line it stood on, the first line of the entry tab's day,
// the last line. With 10001 filtered out and 20 April entered, it lands on 30003, dated that day.
void VoucherListModel::RadioGroup5Click(TListOrder order) {
  // Has to be read before the close, since a closed query has no current line.
  const std::optional<TListLine> kept = Current();
  query_.Close();
  order_ = order;
  SetStatement();
  SetFilter(HeadPM1() == 1 ? std::optional<int>(DeptFilter()) : std::nullopt, std::nullopt);
  quiet_ = true;
  query_.Open();
  quiet_ = false;
  auto number = [this](const char* name) { return ListFieldNumber(query_.FindField(name)).value_or(0); };
  bool placed = kept && MoveTo([&] { return number("SNo") == kept->SNo && number("Sub_No") == kept->Sub_No; });
  if (!placed) {
    const TEntryDateFields fields = EntryDate ? EntryDate() : TEntryDateFields{};
    // Reached only when the old line is not in the new list, so a bad date field goes unnoticed
    // while the cursor can stay on its line.
    for (const Cp932String* text : {&fields.Year, &fields.Month, &fields.Day}) {
      if (!WholeNumberText(*text)) {
        // The list stays open where it stands; the bad field is named.
        CursorMoved();
        platform::ShowMessage(Cp932String("'" + text->bytes() + "'" +
                                          Cp932String::FromUtf8(" は整数ではありません。").bytes()));
        return;
      }
    }
    const std::optional<platform::TDateTime> day = ListDateOfFields(fields);
    // Whole numbers that make no date, such as month 13, skip the search and lead to the last
    // line.
    placed = day && MoveTo([&] {
      platform::TField* date = query_.FindField("hizuke");
      return date && !date->IsNull() && ListDayOf(date->AsDateTime()) == ListDayOf(*day);
    });
    if (!placed) {
      quiet_ = true;
      query_.Last();
      quiet_ = false;
    }
  }
  // One hand-over for the final position, after all the quiet walks.
  CursorMoved();
}

// A closed or empty list, or a line without a number, leaves the open voucher and the box as they
// were. A null department is handed over as 0.
void VoucherListModel::CursorMoved() {
  if (!query_.Active() || query_.IsEmpty()) return;
  const std::optional<int> number = ListFieldNumber(query_.FindField("SNo"));
  if (!number) return;
  program_.SetOpenVoucherNo(Cp932String(std::to_string(*number)));
  if (DepartmentBox) DepartmentBox(ListFieldNumber(query_.FindField("FlgT")).value_or(0));
}

void VoucherListModel::DBGrid5CellClick() {
  if (!query_.Active() || query_.IsEmpty()) return;
  platform::TField* date = query_.FindField("hizuke");
  int year = 0, month = 0, day = 0;
  if (!date || date->IsNull() || !platform::TryDecodeDate(date->AsDateTime(), year, month, day)) return;
  if (ShowEntryDate) ShowEntryDate(year, month, day);
}

// Pending corrections are settled before the copy starts. Without a copy callback the result is
// false, though the settling has still run.
bool VoucherListModel::Button12Click() {
  if (SettleSearch) SettleSearch();
  return CopyExcel && CopyExcel();
}

void VoucherListModel::AfterPrint() { program_.DM().DispHead->Close(); }

// Walks the filtered query, so it lists what the grid shows and in that order; a closed list gives
// an empty vector.
std::vector<TListLine> VoucherListModel::Lines() {
  std::vector<TListLine> lines;
  if (!query_.Active()) return lines;
  TDataSetScan scan(query_);
  for (query_.First(); !query_.Eof(); query_.Next())
    lines.push_back({ListFieldNumber(query_.FindField("SNo")).value_or(0),
                     ListFieldNumber(query_.FindField("Sub_No")).value_or(0)});
  return lines;
}

// No value when the list is closed or empty; a null number reads as 0.
std::optional<TListLine> VoucherListModel::Current() {
  if (!query_.Active() || query_.IsEmpty()) return std::nullopt;
  return TListLine{ListFieldNumber(query_.FindField("SNo")).value_or(0),
                   ListFieldNumber(query_.FindField("Sub_No")).value_or(0)};
}

}  // namespace app
