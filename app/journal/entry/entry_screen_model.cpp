/*
 * Keeps the state behind a voucher entry screen and moves vouchers between the journal and that
 * screen. ReadVoucherList turns the journal into a sorted list of voucher numbers with a cursor on
 * it; navigation moves the cursor, sets the entry mode and calls LoadVoucher. That fills the line
 * buffer in the shared screen state, either with blank lines under a new number or with the lines
 * of the voucher at the cursor, and copies the buffer into the grid's work table. Mode, current
 * voucher number and department live in the program object, so mode and cursor must be set before
 * a load. FormCreate has to run before the first FormShow, whose set-up makes the work table.
 */
#include "app/journal/entry/entry_screen_model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/program/department_names.h"
#include "app/program/department_refusal.h"
#include "app/core/amount_text.h"
#include "app/core/failure_message.h"
#include "app/core/text_helpers.h"
#include "app/core/typed_number.h"
#include "app/journal/entry/entry_sql.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/stored_field.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// Exclusive bound used by FormShow: voucher 990001 opens under department 0, while 990000 still
// opens under the shared department.
constexpr int kDeptZeroVouchers = 990000;
// Counted in CP932 bytes, not characters, so ten double-byte characters already fill it.
constexpr std::size_t kBumonmeiBytes = 20;

Cp932String EntryText(const char* utf8) { return Cp932String::FromUtf8(utf8); }
Cp932String Sql(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// A whole number of digits as typed, or nothing (an empty or mistyped field).
std::optional<long long> WholeNumber(const Cp932String& text) { return ReadWholeNumber(text, 9); }

Cp932String EntryFieldText(platform::TField& field) { return field.IsNull() ? Cp932String() : field.AsString(); }
int EntryFieldInt(platform::TField& field) { return field.IsNull() ? 0 : field.AsInteger(); }
// A null amount stays an empty text, so a blank cell can be told from a typed zero. Other values
// are rounded to whole units, halves away from zero: 1234.5 gives 1235.
Cp932String AmountText(platform::TField& field) {
  return field.IsNull() ? Cp932String() : AmountPlainText(std::llround(field.AsFloat()));
}

// Decides whether ReadVoucherList may take the voucher number straight from the record's bytes. A
// kind not listed here goes through the slower field read.
bool IsStoredInteger(kura::TStoredKind kind) {
  using K = kura::TStoredKind;
  return kind == K::kSmallInt || kind == K::kWord || kind == K::kInteger || kind == K::kLargeInt ||
         kind == K::kAutoInc;
}

// Text that is not a whole number, the empty text included, is stored as null and not as 0,
// because 0 is a value of its own, for instance as a department.
void SetIntegerText(platform::TField& field, const Cp932String& text) {
  if (auto value = WholeNumber(text))
    field.SetAsInteger(static_cast<int>(*value));
  else
    field.Clear();
}

}  // namespace

// Adding 0.5 before truncating rounds to the nearest panel. A height of 768 gives 429 / 43 = 9.98,
// so 10 panels; 1080 gives 17.23, so 17. Small heights give zero or less, which FormShow raises to
// 1.
int EntryPanelCount(int screen_height) {
  return static_cast<int>(std::trunc((screen_height - 339) / 43.0 + 0.5));
}

// The listed codes must match in full, case included; only the last test accepts a prefix. An
// empty result means there is no manual, and Label4DblClick then does nothing.
std::string EntryManualDocument(const Cp932String& product_code) {
  const std::string& code = product_code.bytes();
  if (code == "vesQ7K3") return "vesQ_shiwake.pdf";
  if (code == "vesM7K2") return "vesM_shiwakeK2.pdf";
  if (code == "vesN8K3") return "vesN_shiwake.pdf";
  if (code == "vesW8K3") return "vesW_shiwakeK3.pdf";
  if (code.rfind("vesT", 0) == 0) return "vesT_shiwakeK5.pdf";
  return {};
}

// Ties each query to its database: AAA for the journal side, WWW for the work tables. Statements
// are only assigned here and no table is opened or made, so constructing the model does not depend
// on the work table being there. The model keeps references, so program and state must outlive it.
EntryScreenModel::EntryScreenModel(TProgram& program, TEntryScreenState& state)
    : program_(program), state_(state) {
  for (kura::TKuraQuery* query : {&voucher_list_query_, &reader_, &delete_query_, &last_query_, &taken_query_}) {
    query->SetSessionName("BBB");
    query->SetDatabaseName("AAA");
  }
  for (kura::TKuraQuery* query : {&sub_names_, &make_query_}) {
    query->SetSessionName("BBB");
    query->SetDatabaseName("WWW");
  }
  reader_.SetSQL(Sql(entry_sql::kVoucherReader).bytes());
  sub_names_.SetSQL(Sql(entry_sql::kWorkSubAccountName).bytes());
  // The grid's work table, made again at every set-up.
  make_query_.SetSQL(CreateTableScript(VoucherEntryLayout()).bytes());
  PointTable(work_table_, "WWW", "wkdenpyo");
  PointTable(insert_table_, "AAA", "denpyou1");
  delete_query_.SetSQL(entry_sql::kDeleteVoucher);
  taken_query_.SetSQL(entry_sql::kVoucherTaken);
}

// An exception leaving a destructor would end the program, hence the catch around everything.
// FormClose still uses the program object, which therefore has to be alive at this point.
EntryScreenModel::~EntryScreenModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

int EntryScreenModel::EntryMode() const { return program_.VoucherModes().EntryMode; }
int EntryScreenModel::CurrentVoucherNo() const { return program_.Pick().CurrentVoucherNo; }
int EntryScreenModel::HeadPM1() const { return program_.Settings().HeadPM1; }

// Only mode 1 counts as new entry; any other value gets the correction label, the same split
// LoadVoucher makes.
std::string EntryScreenModel::ModeLabel() const { return EntryMode() == 1 ? "新規登録モード" : "訂正モード"; }

void EntryScreenModel::Changed() {
  if (OnChanged) OnChanged();
}

void EntryScreenModel::SetEntryMode(int mode) { program_.SetEntryMode(mode); }

// The whole pick is read, changed in one field and written back, so that its other fields keep
// their values.
void EntryScreenModel::SetCurrentVoucherNo(int number) {
  TAccountPick pick = program_.Pick();
  pick.CurrentVoucherNo = number;
  program_.SetPick(pick);
}

// The flag makes the next FormShow run its one-time set-up, which clears the flag again once it
// has succeeded.
void EntryScreenModel::FormCreate() {
  state_.EntrySetupFlag = 1;
  tab_ = TEntryTab::Entry;
}

// Returns false when the journal table cannot be opened. The set-up flag then stays at 1, so a
// later call tries the whole set-up again. The department is settled first, because the chart, the
// voucher list and the load all depend on it.
bool EntryScreenModel::FormShow(int screen_height) {
  TDM& dm = program_.DM();
  dept_box_enabled_ = program_.Settings().DeptPasswordMode != 1;
  screen_height_ = screen_height;
  panel_count_ = std::max(1, EntryPanelCount(screen_height));

  // The voucher print keeps its options in row 1; it must exist before the
  // print dialog opens.
  dm.RegTB->Open();
  if (!dm.RegTB->Locate("ID", platform::TVariant(1), 0)) {
    dm.RegTB->Append();
    dm.RegTB->FieldByName("ID")->SetAsInteger(1);
    dm.RegTB->Post();
  }
  dm.RegTB->Close();

  const TDepartmentChoice& shared = program_.Department();
  state_.VoucherDeptText = shared.DeptIdText;
  state_.VoucherDept = shared.DeptIndex;
  state_.VoucherDeptName = shared.DeptName;
  const std::optional<long long> opened = WholeNumber(program_.VoucherModes().OpenVoucherNo);
  // A voucher opened for correction from above the bound belongs to department 0, whatever
  // department the program has chosen. The state is changed before the list is read, since a list
  // by department filters on it.
  if (EntryMode() == 0 && opened && *opened > kDeptZeroVouchers) {
    state_.VoucherDeptText = Cp932String("0");
    state_.VoucherDept = 0;
    state_.VoucherDeptName = EntryText("自動按分");
  }
  if (EntryMode() == 1 && state_.VoucherDept >= 0) dm.LoadDeptChart(state_.VoucherDept);
  FillDepartmentItems();

  if (state_.EntrySetupFlag == 1) {
    RecreateWorkTable();
    // Opened and closed at once, only to find out whether the journal can be reached before the
    // screen relies on it.
    try {
      dm.denpyou1TB->Open();
      dm.denpyou1TB->Close();
    } catch (const std::exception& error) {
      ShowFailure(error, EntryText("問題が発生！！"), platform::TMsgDlgType::mtInformation);
      return false;
    }
    caption_ = Cp932String(EntryText("データパス名【").bytes() + program_.Folders().DataPath + EntryText("】").bytes());
    state_.EntrySetupFlag = 0;
  }
  list_by_dept_ = HeadPM1() == 1;
  // Year 0 is the mark for "no date yet": SetUpNewVoucher then takes today's date instead of
  // keeping the date of the voucher before.
  if (EntryMode() == 1) state_.VoucherYear = 0;
  // A new voucher reads the list itself when it takes its number.
  if (EntryMode() == 0) ReadVoucherList();
  ComboBox1Change(state_.VoucherDept);
  // The mode is asked again because the department change above may itself load a voucher, and
  // that load switches to new entry when there is nothing to correct. The requested voucher is
  // looked up only now, since the same change can move the cursor to the last one.
  if (EntryMode() == 0) {
    if (opened) LocateVoucher(static_cast<int>(*opened));
    LoadVoucher();
  }
  focus_ = TEntryFocus::Day;
  Changed();
  return true;
}

// Drops the work table and creates it anew, so its columns match the current layout. It is closed
// first because an open table cannot be dropped.
void EntryScreenModel::RecreateWorkTable() {
  work_table_.Close();
  try {
    work_table_.DeleteTable();
  } catch (const std::exception&) {
    // Not there yet: the statement below makes it.
  }
  make_query_.ExecSQL();
}

// Entry 0 gets a fixed label in place of the name read from the table. The list must therefore
// have at least one entry.
void EntryScreenModel::FillDepartmentItems() {
  dept_items_ = ReadDepartmentNames(*program_.DM().BumonTB);
  dept_items_[0] = EntryText("自動按分");
}

// Rebuilds the sorted list without repeats and puts the cursor back on the voucher it stood on, or
// on the last one if that number is gone. The old number has to be taken before the list is
// cleared. The caller sets list_by_dept_ and the department beforehand.
void EntryScreenModel::ReadVoucherList() {
  const int kept = CursorVoucher();
  voucher_list_.clear();
  voucher_list_query_.Close();
  // The number of every line of the journal (of the department's, when the
  // list is by department), taken as the table lies in its file: the sort
  // below orders them and keeps each once, and a year's lines are not
  // copied into a result table first.
  kura::TKuraTable journal;
  PointTable(journal, "AAA", "denpyou1");
  journal.Open();
  const platform::TField* sno = journal.FieldByName("SNo");
  const platform::TField* flg_t = journal.FieldByName("FlgT");
  // The number is read from the record's bytes where it is stored as an
  // integer: the field's read costs more than the rest of the scan.
  const kura::TStoredField sno_stored = journal.StoredFieldOf("SNo");
  const bool sno_from_bytes = IsStoredInteger(sno_stored.Kind);
  const bool by_dept = list_by_dept_;
  const int dept = state_.VoucherDept;
  journal.ScanRecordBytes([&](const std::uint8_t* record) {
    // With the list by department, a line with a null department belongs to none and is left out,
    // even for department 0.
    if (by_dept && (flg_t->IsNull() || flg_t->AsInteger() != dept)) return;
    std::int64_t stored = 0;
    if (sno_from_bytes) kura::StoredInteger(sno_stored, record, stored);
    const int number = sno_from_bytes ? static_cast<int>(stored) : sno->AsInteger();
    // The lines of one voucher come together; the sort below removes the rest.
    if (voucher_list_.empty() || voucher_list_.back() != number) voucher_list_.push_back(number);
  });
  journal.Close();
  std::sort(voucher_list_.begin(), voucher_list_.end());
  voucher_list_.erase(std::unique(voucher_list_.begin(), voucher_list_.end()), voucher_list_.end());
  // LocateVoucher leaves the cursor alone when it finds nothing, so -1 must be set first for the
  // test below to notice a missing voucher.
  cursor_ = -1;
  if (kept != 0) LocateVoucher(kept);
  if (cursor_ < 0) MoveToLast();
}

// Binary search, so the list must be sorted. In 3, 5, 9 the number 5 sets the cursor to 1; for 6
// the search stops at 9, which does not match, and the cursor stays where it was.
void EntryScreenModel::LocateVoucher(int number) {
  auto found = std::lower_bound(voucher_list_.begin(), voucher_list_.end(), number);
  if (found != voucher_list_.end() && *found == number) cursor_ = static_cast<int>(found - voucher_list_.begin());
}

// Every change of voucher ends here. The buffer is filled first, then copied to the work table,
// and last the lines, check marks and date texts are kept as loaded values. Those copies must come
// after the fill, or they would describe the voucher shown before.
void EntryScreenModel::LoadVoucher() {
  if (EntryMode() == 1)
    SetUpNewVoucher();
  else
    LoadCorrection();
  // The list a write brought up to date serves this load only.
  list_fresh_ = false;
  RefillWorkTable();
  if (tab_ == TEntryTab::Entry) focus_ = TEntryFocus::Day;
  loaded_lines_ = state_.VoucherBuffer;
  loaded_adjustment_ = adjustment_checked_;
  loaded_unsettled_ = unsettled_checked_;
  loaded_year_ = year_text_;
  loaded_month_ = month_text_;
  loaded_day_ = day_text_;
  Changed();
}

void EntryScreenModel::ShowDate(int year, int month, int day) {
  year_text_ = Cp932String(std::to_string(year));
  month_text_ = Cp932String(std::to_string(month));
  day_text_ = Cp932String(std::to_string(day));
}

// Prepares blank lines under the next number. The order matters: the list must be current and the
// cursor on its last voucher, because NextVoucherNo is given that voucher's number to work from.
void EntryScreenModel::SetUpNewVoucher() {
  sort_choice_visible_ = false;
  // A write has just brought the list up to date.
  if (!list_fresh_) ReadVoucherList();
  list_fresh_ = false;
  MoveToLast();
  const TVoucherNumber next = NextVoucherNo(state_.VoucherDept, HeadPM1(), CursorVoucher());
  if (!next.Ok()) platform::MessageDlg(next.Error, platform::TMsgDlgType::mtWarning, platform::mbOK);
  SetCurrentVoucherNo(next.Number);
  // Once a year is set, the date stays as it is, so several vouchers in a row can be entered under
  // one date.
  if (state_.VoucherYear == 0) {
    const platform::LocalDateTime today = platform::GetLocalTime();
    state_.VoucherYear = static_cast<unsigned short>(today.Year);
    state_.VoucherMonth = static_cast<unsigned short>(today.Month);
    state_.VoucherDay = static_cast<unsigned short>(today.Day);
    ShowDate(today.Year, today.Month, today.Day);
  }
  for (int i = 0; i < kVoucherLineCount; ++i) {
    TDenpyou3& line = state_.VoucherBuffer[i];
    // Resetting the line would wipe its date, so the date is saved before and put back after.
    const platform::TDateTime date = line.hizuke;
    line = TDenpyou3();
    line.SNo = next.Number;
    line.Sub_No = i + 1;
    line.hizuke = date;
  }
  adjustment_checked_ = unsettled_checked_ = false;
}

// Looks up one sub-account name in the work database. If either code is empty no query is run; an
// unknown pair gives an empty name, and if several rows match the first is taken.
Cp932String EntryScreenModel::WorkSubAccountName(const Cp932String& code, const Cp932String& sub) {
  if (code.empty() || sub.empty()) return {};
  sub_names_.Close();
  sub_names_.ParamByName("code").SetAsString(code);
  sub_names_.ParamByName("sub").SetAsString(sub);
  sub_names_.Open();
  Cp932String name;
  if (!sub_names_.Eof()) name = EntryFieldText(*sub_names_.FieldByName(Cp932Name("補助科目名")));
  sub_names_.Close();
  return name;
}

// Returns false when the voucher has no lines. At most kVoucherLineCount lines are taken, and they
// are numbered from 1 in the order read, whatever number the journal holds for them. Sub-account
// names are filled in afterwards, once the reader is closed.
bool EntryScreenModel::ReadVoucherLines(int number, std::vector<TDenpyou3>& lines) {
  lines.clear();
  reader_.Close();
  reader_.ParamByName("SNo").SetAsInteger(number);
  reader_.Open();
  for (reader_.First(); !reader_.Eof() && static_cast<int>(lines.size()) < kVoucherLineCount; reader_.Next()) {
    auto f = [this](const char* name) -> platform::TField& { return *reader_.FieldByName(name); };
    TDenpyou3 line;
    line.SNo = number;
    line.Sub_No = static_cast<int>(lines.size()) + 1;
    // A null date becomes 0, which LoadCorrection treats as no date.
    line.hizuke = f("hizuke").IsNull() ? 0 : f("hizuke").AsDateTime();
    line.Lcode = EntryFieldText(f("Lcode"));
    line.Rcode = EntryFieldText(f("Rcode"));
    line.LHcode = EntryFieldText(f("LHcode"));
    line.RHcode = EntryFieldText(f("RHcode"));
    line.Lkingaku = AmountText(f("Lkingaku"));
    line.Rkingaku = AmountText(f("Rkingaku"));
    line.tekiyou1 = EntryFieldText(f("tekiyou1"));
    line.tekiyou2 = EntryFieldText(f("tekiyou2"));
    // Spaces go before the cut, so that they do not use up the bytes allowed for the name.
    line.Bumonmei = Cp932String(platform::Cp932Cut(RemoveSpaces(EntryFieldText(f("Bumonmei"))).bytes(), kBumonmeiBytes));
    line.LflgS = EntryFieldText(f("LflgS"));
    line.RflgS = EntryFieldText(f("RflgS"));
    line.flgT = EntryFieldText(f("FlgT"));
    line.flgU = EntryFieldInt(f("FlgU"));
    line.flgV = EntryFieldInt(f("FlgV"));
    line.flgW = EntryFieldInt(f("FlgW"));
    line.LflgD = EntryFieldInt(f("LflgD"));
    line.RflgD = EntryFieldInt(f("RflgD"));
    line.LflgF = EntryFieldText(f("LflgF"));
    line.RflgF = EntryFieldText(f("RflgF"));
    line.Lkamoku = RemoveSpaces(EntryFieldText(f("Lkamokumei")));
    line.Rkamoku = RemoveSpaces(EntryFieldText(f("Rkamokumei")));
    lines.push_back(line);
  }
  reader_.Close();
  // The department's own sub-account names, not the master's: each pair
  // of codes is looked up once, however many lines carry it.
  std::map<std::pair<std::string, std::string>, Cp932String> names;
  const auto name_of = [&](const Cp932String& code, const Cp932String& sub) {
    // The insert succeeds only for a pair not met before, and only then is the query run. An empty
    // name is remembered too, so an unknown pair is not asked for again on the next line.
    auto [at, added] = names.try_emplace({code.bytes(), sub.bytes()});
    if (added) at->second = RemoveSpaces(WorkSubAccountName(code, sub));
    return at->second;
  };
  for (TDenpyou3& line : lines) {
    line.LHkamoku = name_of(line.Lcode, line.LHcode);
    line.RHkamoku = name_of(line.Rcode, line.RHcode);
  }
  return !lines.empty();
}

// Shows the voucher at the cursor, or falls back to a new one when there is none or it has no
// lines. After the fallback the method goes on with no lines read, so the loop below still gives
// the blank lines their department, which SetUpNewVoucher does not do.
void EntryScreenModel::LoadCorrection() {
  sort_choice_visible_ = true;
  const int number = CursorVoucher();
  SetCurrentVoucherNo(number);
  std::vector<TDenpyou3> lines;
  if (number == 0 || !ReadVoucherLines(number, lines)) {
    // Nothing to correct: the screen goes on as for a new voucher.
    SetEntryMode(1);
    SetUpNewVoucher();
  }
  // Read again and not taken from the number above, because the fallback has just assigned a new
  // one.
  const int voucher_no = CurrentVoucherNo();
  if (!lines.empty()) {
    // The voucher's department becomes the screen's, so that the blank
    // lines below carry it as well.
    const TDenpyou3& first = lines.front();
    state_.VoucherDeptText = first.flgT;
    state_.VoucherDept = static_cast<int>(WholeNumber(first.flgT).value_or(0));
    state_.VoucherDeptName = state_.VoucherDept == 0 ? EntryText("自動按分") : first.Bumonmei;
  }
  // Fills the whole buffer. With three lines read, entries 0 to 2 come from the journal and the
  // rest become blank lines numbered from 4 on, so nothing of the former voucher's accounts or
  // amounts remains.
  for (int i = 0; i < kVoucherLineCount; ++i) {
    TDenpyou3& line = state_.VoucherBuffer[i];
    if (i < static_cast<int>(lines.size())) {
      line = lines[i];
      continue;
    }
    const platform::TDateTime date = line.hizuke;
    line = TDenpyou3();
    line.SNo = voucher_no;
    line.Sub_No = i + 1;
    line.hizuke = date;
    line.Bumonmei = Cp932String(platform::Cp932Cut(state_.VoucherDeptName.bytes(), kBumonmeiBytes));
    line.flgT = state_.VoucherDeptText;
  }
  // Both marks hold for the voucher as a whole and are taken from its first line. Without lines,
  // the values set by the fallback stand.
  if (!lines.empty()) {
    adjustment_checked_ = lines.front().flgU == 1;
    unsettled_checked_ = lines.front().flgV == 1;
  }
  int year = 0, month = 0, day = 0;
  // The first line's date becomes the screen's. If it is 0 or cannot be decoded, the year, month
  // and day shown before are kept.
  if (state_.VoucherBuffer[0].hizuke != 0 && platform::TryDecodeDate(state_.VoucherBuffer[0].hizuke, year, month, day)) {
    state_.VoucherYear = static_cast<unsigned short>(year);
    state_.VoucherMonth = static_cast<unsigned short>(month);
    state_.VoucherDay = static_cast<unsigned short>(day);
    ShowDate(year, month, day);
  }
}

// Replaces the work table's content with the buffer, blank lines included, so the grid has a row
// for each buffer line.
void EntryScreenModel::RefillWorkTable() {
  // Opened exclusively, the table takes the emptying and the 20 lines as
  // one change, written once at the close, instead of a journaled write per
  // line; closed, it is there for anyone who reads it.
  work_table_.Close();
  work_table_.SetExclusive(true);
  TClosingTables closing{&work_table_};
  work_table_.Open();
  work_table_.EmptyTable();
  for (const TDenpyou3& line : state_.VoucherBuffer) {
    work_table_.Append();
    auto f = [this](const char* name) -> platform::TField& { return *work_table_.FieldByName(name); };
    f("SNo").SetAsInteger(line.SNo);
    f("Sub_No").SetAsFloat(line.Sub_No);
    // Empty texts are skipped, which leaves the field as the append made it instead of storing an
    // empty string.
    for (auto [name, text] : {std::pair("Lcode", &line.Lcode), std::pair("Rcode", &line.Rcode),
                              std::pair("LHcode", &line.LHcode), std::pair("RHcode", &line.RHcode),
                              std::pair("Lkamoku", &line.Lkamoku), std::pair("Rkamoku", &line.Rkamoku),
                              std::pair("LHkamoku", &line.LHkamoku), std::pair("RHkamoku", &line.RHkamoku),
                              std::pair("tekiyou1", &line.tekiyou1), std::pair("tekiyou2", &line.tekiyou2),
                              std::pair("Bumonmei", &line.Bumonmei)})
      if (!text->empty()) f(name).SetAsString(*text);
    // A text that holds no amount leaves the field unset, so blank cells do not turn into zeros.
    for (auto [name, text] : {std::pair("LKingaku", &line.Lkingaku), std::pair("RKingaku", &line.Rkingaku)})
      if (auto amount = AmountValue(*text)) f(name).SetAsFloat(static_cast<double>(*amount));
    for (auto [name, text] : {std::pair("LflgS", &line.LflgS), std::pair("RflgS", &line.RflgS),
                              std::pair("LflgF", &line.LflgF), std::pair("RflgF", &line.RflgF),
                              std::pair("flgT", &line.flgT)})
      SetIntegerText(f(name), *text);
    f("flgU").SetAsInteger(line.flgU);
    f("flgV").SetAsInteger(line.flgV);
    f("flgW").SetAsInteger(line.flgW);
    work_table_.Post();
  }
  work_table_.Close();
}

void EntryScreenModel::ReloadSubAccountNames() {
  if (state_.VoucherDept >= 0) program_.DM().LoadDeptSubAccountNames(state_.VoucherDept);
}

// Brings the account work table's FlgJ in line with the marks of the chosen department. Accounts
// without a row in the marks query are left untouched; a row whose mark is null clears the flag.
void EntryScreenModel::CopyDisplayMarks() {
  const int dept = state_.VoucherDept;
  if (dept < 0 || dept >= kDeptCount) return;
  // Each department has its own column with a two-digit number: 7 gives B07 and 12 gives B12. The
  // name is joined into the SQL text, so the range check above must come first.
  const std::string column = (dept < 10 ? "B0" : "B") + std::to_string(dept);
  kura::TKuraQuery marks;
  marks.SetSessionName("BBB");
  marks.SetDatabaseName("AAA");
  marks.SetSQL(std::string(entry_sql::kDisplayMarksHead) + column + entry_sql::kDisplayMarksTail);
  std::map<std::string, std::optional<int>> by_code;
  marks.Open();
  for (marks.First(); !marks.Eof(); marks.Next()) {
    platform::TField& mark = *marks.FieldByName("Mark");
    by_code[marks.FieldByName("code")->AsString().bytes()] =
        mark.IsNull() ? std::nullopt : std::optional<int>(mark.AsInteger());
  }
  marks.Close();
  kura::TKuraTable& work = *program_.DM().WkamokuTB;
  work.Open();
  const platform::TField& code = *work.FieldByName("code");
  platform::TField& flag = *work.FieldByName("FlgJ");
  // Only a mark that differs is written, and the writes share a few commits:
  // a commit per account made the screen's open wait on the disk.
  TBatchedWrites batch(*program_.DM().KuraDatabase2);
  for (work.First(); !work.Eof(); work.Next()) {
    auto found = by_code.find(code.AsString().bytes());
    if (found == by_code.end()) continue;
    const std::optional<int>& mark = found->second;
    // Skips accounts that already agree. Mark 1 against flag 1, or null against null, writes
    // nothing; mark 1 against a null flag, or a null mark against flag 1, goes on to the write.
    if (mark ? !flag.IsNull() && flag.AsInteger() == *mark : flag.IsNull()) continue;
    batch.Step();
    work.Edit();
    if (mark)
      flag.SetAsInteger(*mark);
    else
      flag.Clear();
    work.Post();
  }
  // Must follow the last post and come before the table is closed, as it ends the group of writes
  // begun above.
  batch.Finish();
  work.Close();
}

// An index out of range is ignored, and a refused department leaves the former choice in place.
// The state is updated before any reading, because list, names and load all take the department
// from it. When correcting with a list that is not by department, the voucher shown is not
// reloaded.
void EntryScreenModel::ComboBox1Change(int index) {
  if (index < 0 || index >= kDeptCount) return;
  if (RefuseSubtotalDepartment(program_, index)) {
    Changed();
    return;
  }
  state_.VoucherDept = index;
  state_.VoucherDeptText = Cp932String(std::to_string(index));
  state_.VoucherDeptName = index < static_cast<int>(dept_items_.size()) ? dept_items_[index] : Cp932String();
  program_.ChooseDepartment(index, state_.VoucherDeptName);
  if (HeadPM1() == 1 || EntryMode() == 1) {
    list_by_dept_ = HeadPM1() == 1;
    // In new-voucher mode the load reads the list for the number.
    if (EntryMode() == 0) {
      ReadVoucherList();
      MoveToLast();
    }
    ReloadSubAccountNames();
    LoadVoucher();
  }
  // Comes after the load on purpose: a loaded voucher can bring its own department, and the marks
  // must be that one's.
  CopyDisplayMarks();
  Changed();
}

// Moves the cursor within the list and shows that voucher for correction. An empty list has last =
// -1, and every button then leaves the cursor at -1, which makes the load fall back to a new
// voucher.
void EntryScreenModel::DBNavigator1Click(TNavigateButton button) {
  const int last = static_cast<int>(voucher_list_.size()) - 1;
  switch (button) {
    case TNavigateButton::First: cursor_ = last >= 0 ? 0 : -1; break;
    // Held at both ends: from 0 in a list of five, min(-1, 4) is -1 and max raises it to 0. In an
    // empty list the lower bound is -1 instead.
    case TNavigateButton::Prior: cursor_ = std::max(std::min(cursor_ - 1, last), last >= 0 ? 0 : -1); break;
    case TNavigateButton::Next: cursor_ = std::min(cursor_ + 1, last); break;
    case TNavigateButton::Last: cursor_ = last; break;
  }
  // In new-voucher mode every button shows the last voucher.
  if (EntryMode() == 1) MoveToLast();
  SetEntryMode(0);
  focus_ = TEntryFocus::Month;
  LoadVoucher();
}

// Stays on the first voucher when there is none before it, but loads it again. From new entry the
// cursor is already on the last voucher, so with 3, 5, 9 this shows 5, while PageDown shows 9.
void EntryScreenModel::PageUp() {
  if (cursor_ > 0) --cursor_;
  SetEntryMode(0);
  LoadVoucher();
}

void EntryScreenModel::PageDown() {
  if (cursor_ + 1 < static_cast<int>(voucher_list_.size())) ++cursor_;
  SetEntryMode(0);
  LoadVoucher();
}

void EntryScreenModel::Button1Click() {
  SetEntryMode(1);
  LoadVoucher();
}

// Adds up the buffer and not the work table. Blank or unreadable amounts count as 0.
Yen EntryScreenModel::DebitTotal() const {
  Yen total = 0;
  for (const TDenpyou3& line : state_.VoucherBuffer) total += AmountValue(line.Lkingaku).value_or(0);
  return total;
}

Yen EntryScreenModel::CreditTotal() const {
  Yen total = 0;
  for (const TDenpyou3& line : state_.VoucherBuffer) total += AmountValue(line.Rkingaku).value_or(0);
  return total;
}

// A number that is not in the list leaves the cursor alone, so the voucher it stands on is loaded
// instead. Empty text changes nothing, not even the mode.
void EntryScreenModel::Edit3Enter(const Cp932String& text) {
  if (text.empty()) return;
  if (auto number = WholeNumber(text)) LocateVoucher(static_cast<int>(*number));
  SetEntryMode(0);
  LoadVoucher();
}

// An empty or mistyped year is as wrong as one out of range: it gets the
// same message instead of a conversion failure, and the field is typed again.
bool EntryScreenModel::Edit4Exit(const Cp932String& text) {
  const std::optional<long long> year = WholeNumber(text);
  // 3000 is the last year accepted; 3001 is refused.
  if (!year || *year > 3000) {
    platform::MessageDlg(EntryText("このシステムでは入力できませんのでバージョンアップして下さい。"),
                         platform::TMsgDlgType::mtWarning, platform::mbOK);
    year_text_ = Cp932String();
    focus_ = TEntryFocus::Year;
    Changed();
    return false;
  }
  year_text_ = text;
  return true;
}

// Takes 1 to 12 only. Anything else, an empty field included, clears the text, puts the focus back
// on the month and returns false; the typed text is stored only when it passes.
bool EntryScreenModel::Edit5Exit(const Cp932String& text) {
  const std::optional<long long> month = WholeNumber(text);
  if (!month || *month < 1 || *month > 12) {
    platform::MessageDlg(EntryText("もう一度,入れ直してください。"), platform::TMsgDlgType::mtWarning, platform::mbOK);
    month_text_ = Cp932String();
    focus_ = TEntryFocus::Month;
    Changed();
    return false;
  }
  month_text_ = text;
  return true;
}

void EntryScreenModel::Edit6Exit() {
  written_visible_ = false;
  Changed();
}

// Leaving the entry tab switches to correction mode. Coming back restores the department, reads
// the list afresh and loads a voucher: the one asked for by OpenVoucherNo, or a new one if that is
// empty.
void EntryScreenModel::PageControl1Change(TEntryTab tab) {
  // A new voucher typed and not written is offered to be written first.
  if (tab_ == TEntryTab::Entry && tab != TEntryTab::Entry && ConfirmUnsaved()) BitBtn6Click();
  sort_choice_visible_ = false;
  tab_ = tab;
  if (tab != TEntryTab::Entry) {
    SetEntryMode(0);
    Changed();
    return;
  }
  // The program's shared choice is set back to this screen's department before the list and the
  // names are read for it.
  const int dept = state_.VoucherDept;
  if (dept >= 0 && dept < static_cast<int>(dept_items_.size())) {
    state_.VoucherDeptText = Cp932String(std::to_string(dept));
    state_.VoucherDeptName = dept_items_[dept];
    program_.ChooseDepartment(dept, state_.VoucherDeptName);
  }
  list_by_dept_ = HeadPM1() == 1;
  ReadVoucherList();
  const Cp932String& open = program_.VoucherModes().OpenVoucherNo;
  // The list must already be read here, since LocateVoucher searches it. If the number is not in
  // it, the cursor stays where ReadVoucherList left it.
  if (!open.empty()) {
    SetEntryMode(0);
    if (auto number = WholeNumber(open)) LocateVoucher(static_cast<int>(*number));
  } else {
    SetEntryMode(1);
  }
  ReloadSubAccountNames();
  LoadVoucher();
}

void EntryScreenModel::Label4DblClick() {
  const std::string document = EntryManualDocument(program_.Settings().ProductCode);
  if (document.empty()) return;
  std::string site = program_.Installation().HomePageAddress.bytes();
  // A slash is added only when the configured address lacks one, so both spellings lead to the
  // same document.
  if (!site.empty() && site.back() != '/') site += '/';
  TLibMail& mail = program_.DM().LibMail1;
  mail.HomePageAddress = Cp932String(site + document);
  // The component opens only an https address; anything else stays shut.
  mail.OpenHomePage();
}

// The destructor runs this again, so each step has to work on queries and tables that are already
// closed. The account work table belongs to the shared data module but is closed here as well.
void EntryScreenModel::FormClose() {
  voucher_list_query_.Close();
  reader_.Close();
  sub_names_.Close();
  work_table_.Close();
  insert_table_.Close();
  delete_query_.Close();
  last_query_.Close();
  taken_query_.Close();
  program_.DM().WkamokuTB->Close();
}

}  // namespace app
