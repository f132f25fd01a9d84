/*
 * Runs the voucher print dialog: it loads the period, department and options, builds the print
 * table WTBL8 and hands a preview request to its owner. FormShow fills the state the handlers then
 * change, and FormClose stores the period and options. Button1Click checks the input, stores the
 * period, rebuilds the department's work journal if one is chosen, reads the lines, lays them into
 * pages and writes the table before it calls OnPreview. The query and table members are shared
 * between steps, so each step closes them before pointing them elsewhere.
 */
#include "app/journal/print/voucher_print_model.h"

#include <cmath>
#include <exception>
#include <map>
#include <string>

#include "app/core/failure_message.h"
#include "app/program/department_names.h"
#include "app/program/department_refusal.h"
#include "app/core/text_helpers.h"
#include "app/journal/print/voucher_print_sql.h"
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

// The longest department name, in CP932 bytes, that is put on a print line.
constexpr std::size_t kBumonmeiBytes = 80;

Cp932String PrintText(const char* utf8) { return Cp932String::FromUtf8(utf8); }
Cp932String PrintFieldText(platform::TField& field) { return field.IsNull() ? Cp932String() : field.AsString(); }
std::optional<int> PrintFieldInt(platform::TField& field) {
  return field.IsNull() ? std::nullopt : std::optional<int>(field.AsInteger());
}
// The amount is read as a floating value and rounded to the nearest whole yen; a null stays apart
// from an amount of 0.
std::optional<Yen> PrintFieldYen(platform::TField& field) {
  return field.IsNull() ? std::nullopt : std::optional<Yen>(std::llround(field.AsFloat()));
}

// A whole number, or nothing for a blank or mistyped text.
std::optional<long long> PrintWholeNumber(const Cp932String& text) {
  const std::string bytes = TrimSpaces(text).bytes();
  // Nine digits give at most 999999999, which fits an int, so callers can narrow the result. A
  // sign or a decimal point also makes the text count as mistyped.
  if (bytes.empty() || bytes.size() > 9) return std::nullopt;
  for (char c : bytes)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(bytes);
}

}  // namespace

// Gives nothing for a day the calendar does not have, such as 30 February; callers use that to
// refuse the date or leave the stored period alone.
std::optional<platform::TDateTime> SpinBoxDay(const TSpinDate& date) {
  platform::TDateTime value = 0;
  if (!platform::TryEncodeDate(date.Year, date.Month, date.Day, value)) return std::nullopt;
  return value;
}

// A null field leaves the date at its defaults, and FormShow takes Year 0 to mean that no period
// is stored.
TSpinDate SpinBoxDate(platform::TField& field) {
  TSpinDate date;
  if (!field.IsNull()) platform::TryDecodeDate(field.AsDateTime(), date.Year, date.Month, date.Day);
  return date;
}

// Rows per page for FillVoucherPages. The 0 of layouts 2 and 6 is not an empty page: it asks for
// twenty slots with no filler rows. Layout 5 puts every line on a page of its own.
int VoucherLayoutSlots(int layout) {
  switch (layout) {
    case 2:
    case 6: return 0;
    case 5: return 1;
    default: return 7;
  }
}

VoucherPrintModel::VoucherPrintModel(TProgram& program) : program_(program) {
  query_.SetSessionName("BBB");
  PointTable(table_, "WWW", "WTBL8");
}

VoucherPrintModel::~VoucherPrintModel() {
  query_.Close();
  table_.Close();
}

void VoucherPrintModel::FormShow() {
  // Every opening of the dialog starts with the apportioned lines left out; ReadDeptZeroSelection
  // reads this mode again when the print is built.
  program_.SetIncludeApportionedVouchers(0);
  TDM& dm = program_.DM();
  dept_items_ = ReadDepartmentNames(*dm.BumonTB);
  const TDepartmentChoice& shared = program_.Department();
  // With no department chosen yet, department 1 becomes the shared choice. The index below is read
  // back from that shared text and falls to 1 if it is not a number.
  if (shared.DeptIdText.empty()) program_.ChooseDepartment(1, RemoveSpaces(dept_items_[1]));
  dept_index_ = static_cast<int>(PrintWholeNumber(program_.Department().DeptIdText).value_or(1));

  dm.head->Open();
  From = SpinBoxDate(*dm.head->FieldByName(Cp932Name("自期日")));
  To = SpinBoxDate(*dm.head->FieldByName(Cp932Name("至期日")));
  dm.head->Close();
  // A header without a period yet shows the fiscal year.
  const platform::TDateTime fiscal = program_.Settings().FiscalStart;
  if (From.Year == 0 && fiscal != 0) platform::TryDecodeDate(fiscal, From.Year, From.Month, From.Day);
  if (To.Year == 0 && From.Year != 0) {
    To = From;
    // The end is the day before the same date a year later: a start of 1 April 2024 gives 1 April
    // 2025, less one day, so 31 March 2025.
    ++To.Year;
    platform::TDateTime end = 0;
    if (SpinBoxDay(To)) {
      end = *SpinBoxDay(To) - 1;
      platform::TryDecodeDate(end, To.Year, To.Month, To.Day);
    }
  }
  LoadOptions();
  // Must follow LoadOptions, which would otherwise overwrite the single number with the stored
  // range. Order 1 selects by number, so the period does not limit the lines.
  if (SingleVoucherMode) {
    Options.Order = 1;
    Options.FromNo = Options.ToNo = SingleVoucherNo;
  }
}

// Reads the options from the row with ID 1. A missing row or a null number keeps the value already
// in Options, and numbers out of range are brought back to a valid choice, so a stored layout of 9
// becomes 6. The texts are taken as they stand and checked when the print is built.
void VoucherPrintModel::LoadOptions() {
  kura::TKuraTable& reg = *program_.DM().RegTB;
  reg.Open();
  if (reg.Locate("ID", platform::TVariant(1), 0)) {
    auto number = [&reg](const char* name, int fallback) {
      platform::TField& field = *reg.FieldByName(name);
      return field.IsNull() ? fallback : field.AsInteger();
    };
    Options.Layout = std::clamp(number("P1", Options.Layout), 0, 6);
    Options.Order = number("P2", Options.Order) == 1 ? 1 : 0;
    Options.Counterpart = number("P4", Options.Counterpart) == 0 ? 0 : 1;
    Options.Receipt = number("P9", Options.Receipt) == 0 ? 0 : 1;
    Options.KindDisplay = number("P10", Options.KindDisplay) == 1 ? 1 : 0;
    Options.FromNo = PrintFieldText(*reg.FieldByName("S1"));
    Options.ToNo = PrintFieldText(*reg.FieldByName("S2"));
    Options.FontSize = PrintFieldText(*reg.FieldByName("S3"));
  }
  reg.Close();
}

// Writes the same columns of row 1 that LoadOptions reads; the two must be kept in step when an
// option is added.
void VoucherPrintModel::StoreOptions() {
  WriteRegistRow(program_.DM(), 1, [&](kura::TKuraTable& reg) {
    reg.FieldByName("P1")->SetAsInteger(Options.Layout);
    reg.FieldByName("P2")->SetAsInteger(Options.Order);
    reg.FieldByName("P4")->SetAsInteger(Options.Counterpart);
    reg.FieldByName("P9")->SetAsInteger(Options.Receipt);
    reg.FieldByName("P10")->SetAsInteger(Options.KindDisplay);
    for (auto [name, text] : {std::pair("S1", &Options.FromNo), std::pair("S2", &Options.ToNo),
                              std::pair("S3", &Options.FontSize)}) {
      SetTextOrClear(*reg.FieldByName(name), *text);
    }
  });
}

void VoucherPrintModel::FormClose() {
  // An impossible date keeps the stored period as it was; the options are
  // stored all the same, so that nothing else chosen is lost.
  const auto start = SpinBoxDay(From);
  const auto end = SpinBoxDay(To);
  if (start && end) StoreWorkPeriod(*program_.DM().head, *start, *end);
  StoreOptions();
  query_.Close();
  table_.Close();
}

void VoucherPrintModel::ComboBox1Change(int index) {
  if (index < 0 || index >= kDeptCount) return;
  // A refused choice returns before anything changes, so the model and the shared department still
  // agree on the previous one.
  if (RefuseDepartmentChoice(program_, index)) return;
  dept_index_ = index;
  program_.ChooseDepartment(index, RemoveSpaces(dept_items_[index]));
  // Opens after the whole corporation has been recorded as the choice.
  if (index == 0) platform::ShowModalScreen("Theigou4", nullptr);
}

void VoucherPrintModel::RadioGroup1Click(int layout) { Options.Layout = std::clamp(layout, 0, 6); }
void VoucherPrintModel::RadioGroup2Click(int order) { Options.Order = order == 1 ? 1 : 0; }

// Reads the lines by date or by number and gives each its department name and kind. The period is
// used only when by_date is set, the numbers only when it is not. The caller must have built the
// work journal for a single department, because its lines are read from there.
std::vector<TPrintLine> ReadPrintLines(TProgram& program, kura::TKuraQuery& query_, int dept_index,
                                       bool by_date, platform::TDateTime start, platform::TDateTime end, int from_no,
                                       int to_no, bool kinds) {
  TDM& dm = program.DM();
  const bool whole = dept_index == 0;
  // Department names and the fund flags of the data folder's chart.
  std::map<int, Cp932String> names;
  // The filter is lifted so that names are found for departments it would hide.
  dm.BumonTB->SetFiltered(false);
  dm.BumonTB->Open();
  for (dm.BumonTB->First(); !dm.BumonTB->Eof(); dm.BumonTB->Next()) {
    const int code = dm.BumonTB->FieldByName("code")->AsInteger();
    names[code] = RemoveSpaces(PrintFieldText(*dm.BumonTB->FieldByName("Bumonmei")));
  }
  dm.BumonTB->Close();
  std::map<std::string, std::optional<int>> fund;
  query_.Close();
  query_.SetDatabaseName("AAA");
  query_.SetSQL(voucher_print_sql::kFundFlags);
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next())
    fund[query_.FieldByName("code")->AsString().bytes()] = PrintFieldInt(*query_.FieldByName("FlgG"));
  query_.Close();
  // Keeps three cases apart for VoucherKind: an account missing from the chart gives nothing and
  // takes no part, one without a flag gives 0, and otherwise the stored flag is used.
  auto fund_flag = [&fund](const Cp932String& code) -> std::optional<int> {
    auto found = fund.find(code.bytes());
    // An account found without a flag counts as not a fund account.
    if (found == fund.end()) return std::nullopt;
    return found->second.value_or(0);
  };

  query_.SetDatabaseName(whole ? "AAA" : "WWW");
  query_.SetSQL(Cp932String::FromUtf8(std::string(voucher_print_sql::kLines) +
                                      (by_date ? voucher_print_sql::kByDate : voucher_print_sql::kByNumber))
                    .bytes());
  if (by_date) {
    query_.ParamByName("PM1").SetAsDate(start);
    query_.ParamByName("PM2").SetAsDate(end);
  } else {
    query_.ParamByName("PM1").SetAsInteger(from_no);
    query_.ParamByName("PM2").SetAsInteger(to_no);
  }
  std::vector<TPrintLine> lines;
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next()) {
    auto f = [&query_](const char* name) -> platform::TField& { return *query_.FieldByName(name); };
    TPrintLine line;
    line.SNo = PrintFieldInt(f("SNo"));
    line.Sub_No = PrintFieldInt(f("Sub_No"));
    // Day 0 stands for no date, and WriteTable leaves the column blank for it.
    line.hizuke = f("hizuke").IsNull() ? 0 : f("hizuke").AsDateTime();
    line.Lcode = PrintFieldText(f("Lcode"));
    line.Rcode = PrintFieldText(f("Rcode"));
    line.LHcode = PrintFieldText(f("LHcode"));
    line.RHcode = PrintFieldText(f("RHcode"));
    line.Lkamoku = RemoveSpaces(PrintFieldText(f("Lkamoku")));
    line.Rkamoku = RemoveSpaces(PrintFieldText(f("Rkamoku")));
    line.LHkamoku = PrintFieldText(f("LHkamoku"));
    line.RHkamoku = PrintFieldText(f("RHkamoku"));
    line.Lkingaku = PrintFieldYen(f("Lkingaku"));
    line.Rkingaku = PrintFieldYen(f("Rkingaku"));
    line.tekiyou1 = PrintFieldText(f("tekiyou1"));
    line.tekiyou2 = PrintFieldText(f("tekiyou2"));
    line.LflgS = PrintFieldText(f("LflgS"));
    line.RflgS = PrintFieldText(f("RflgS"));
    line.FlgT = PrintFieldInt(f("FlgT"));
    line.FlgU = PrintFieldInt(f("FlgU"));
    line.FlgV = PrintFieldInt(f("FlgV"));
    line.FlgW = PrintFieldInt(f("FlgW"));
    // A line without a department looks up -1, which names the map entry for no real department
    // and so gives an empty name; 0 is the apportioned line and has a fixed label.
    const int dept = line.FlgT.value_or(-1);
    const Cp932String name = dept == 0 ? PrintText("自動按分") : names[dept];
    line.Bumonmei = Cp932String(platform::Cp932Cut(name.bytes(), kBumonmeiBytes));
    // An empty side is passed as nothing without a lookup, so the other account alone decides the
    // kind.
    line.FlgC = VoucherKind(line.Lcode.empty() ? std::nullopt : fund_flag(line.Lcode),
                            line.Rcode.empty() ? std::nullopt : fund_flag(line.Rcode), kinds);
    lines.push_back(line);
  }
  query_.Close();
  return lines;
}

// Entries without a department row, or with a null F1, stay 0 and are not taken. Codes outside 0
// to 21 have no entry in the array and are passed over.
TDeptZeroSelection ReadDeptZeroSelection(TProgram& program) {
  TDM& dm = program.DM();
  TDeptZeroSelection selection;
  dm.BumonTB->SetFiltered(false);
  dm.BumonTB->Open();
  for (dm.BumonTB->First(); !dm.BumonTB->Eof(); dm.BumonTB->Next()) {
    const int code = dm.BumonTB->FieldByName("code")->AsInteger();
    if (code >= 0 && code < static_cast<int>(selection.F1.size()))
      selection.F1[code] = PrintFieldInt(*dm.BumonTB->FieldByName("F1")).value_or(0);
  }
  dm.BumonTB->Close();
  selection.IncludeApportioned = program.VoucherModes().IncludeApportionedVouchers == 1;
  return selection;
}

// Returns true once the table is written, even with no preview handler set. A refused date or font
// size, or a failure while building, shows a message and returns false without a preview.
bool VoucherPrintModel::Button1Click() {
  // An impossible date stops before anything is built or stored.
  const auto start = SpinBoxDay(From);
  const auto end = SpinBoxDay(To);
  if (!start || !end) {
    platform::MessageDlg(PrintText("日付が正しくありません。"), platform::TMsgDlgType::mtWarning, platform::mbOK);
    return false;
  }
  // Left unset when the text is empty, so that the print keeps the font size of its layout file.
  std::optional<int> font_size;
  if (!Options.FontSize.empty()) {
    font_size = PrintWholeNumber(Options.FontSize);
    if (!font_size || *font_size == 0) {
      platform::MessageDlg(PrintText("フォントサイズが正しくありません。"), platform::TMsgDlgType::mtWarning,
                           platform::mbOK);
      return false;
    }
  }
  TDM& dm = program_.DM();
  try {
    const TStoredPeriod period = StoreWorkPeriod(*dm.head, *start, *end);
    // The whole corporation is read straight from AAA, so only a single department needs its
    // chart, sub-account names and journal prepared first.
    if (dept_index_ != 0) {
      dm.LoadDeptChart(dept_index_);
      dm.LoadDeptSubAccountNames(dept_index_);
      dm.BuildWorkJournal(dept_index_);
    }
    // The query uses the period returned by the store step, not the spin boxes' dates. A blank or
    // mistyped voucher number is passed as 0.
    const std::vector<TPrintLine> lines =
        ReadPrintLines(program_, query_, dept_index_, Options.Order == 0, period.start, period.end,
                       static_cast<int>(PrintWholeNumber(Options.FromNo).value_or(0)),
                       static_cast<int>(PrintWholeNumber(Options.ToNo).value_or(0)), Options.KindDisplay == 1);
    const TDeptZeroSelection selection = ReadDeptZeroSelection(program_);
    // The null selection for a single department means that no line is skipped.
    rows_ = FillVoucherPages(lines, VoucherLayoutSlots(Options.Layout), dept_index_ == 0 ? &selection : nullptr);
    // The slips of layout 5 hold one line each, so each keeps its own kind. In the other layouts
    // kinds are settled before the headings are copied, so leading fillers receive the final kind.
    if (Options.Layout != 5) HarmoniseKinds(rows_);
    HeadLeadingFillers(rows_);
    WriteTable();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  if (OnPreview) {
    TVoucherPreview preview;
    preview.Layout = Options.Layout;
    // Makes the print show the total label in place of a department name.
    preview.TotalName = dept_index_ == 0 && AccountName == 0;
    preview.FontSize = font_size;
    preview.Options = Options;
    OnPreview(preview);
  }
  return true;
}

// Remakes WTBL8 from rows_, so nothing of an earlier print remains. The table is closed before it
// is remade and again at the end; PrepareVoucherPrint reads it through queries of its own.
void VoucherPrintModel::WriteTable() {
  table_.Close();
  RemakeTable("WWW", VoucherPrintLayout());
  table_.Open();
  for (const TPrintLine& row : rows_) {
    table_.Append();
    auto f = [this](const char* name) -> platform::TField& { return *table_.FieldByName(name); };
    // An unset value is not written at all, which keeps a blank distinct from a stored 0.
    auto set_int = [&f](const char* name, const std::optional<int>& value) {
      if (value) f(name).SetAsInteger(*value);
    };
    f("SNo1").SetAsInteger(row.SNo1);
    f("SNo2").SetAsInteger(row.SNo2);
    set_int("SNo", row.SNo);
    if (!row.Filler || row.hizuke != 0) {
      if (row.hizuke != 0) f("hizuke").SetAsDateTime(row.hizuke);
    }
    // A filler gets just its page, slot and heading; accounts, amounts and texts stay blank, so
    // the slot prints empty.
    if (!row.Filler) {
      set_int("Sub_No", row.Sub_No);
      for (auto [name, text] : {std::pair("Lcode", &row.Lcode), std::pair("Rcode", &row.Rcode),
                                std::pair("LHcode", &row.LHcode), std::pair("RHcode", &row.RHcode),
                                std::pair("Lkamoku", &row.Lkamoku), std::pair("Rkamoku", &row.Rkamoku),
                                std::pair("LHkamoku", &row.LHkamoku), std::pair("RHkamoku", &row.RHkamoku),
                                std::pair("tekiyou1", &row.tekiyou1), std::pair("tekiyou2", &row.tekiyou2),
                                std::pair("Bumonmei", &row.Bumonmei), std::pair("LflgS", &row.LflgS),
                                std::pair("RflgS", &row.RflgS)})
        if (!text->empty()) f(name).SetAsString(*text);
      if (row.Lkingaku) f("Lkingaku").SetAsFloat(static_cast<double>(*row.Lkingaku));
      if (row.Rkingaku) f("Rkingaku").SetAsFloat(static_cast<double>(*row.Rkingaku));
      set_int("FlgT", row.FlgT);
      set_int("FlgU", row.FlgU);
      set_int("FlgV", row.FlgV);
      set_int("FlgW", row.FlgW);
    }
    // Written for fillers too, because a page takes its title from its first row, which may be a
    // filler headed by HeadLeadingFillers.
    set_int("FlgC", row.FlgC);
    table_.Post();
  }
  table_.Close();
}

}  // namespace app
