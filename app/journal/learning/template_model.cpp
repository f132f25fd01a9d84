/*
 * Keeps voucher templates in two tables, headers in DMemH and their lines in DMem, tied together
 * by the header's ID standing in SNo. FormActivate comes first: it creates the tables and reads
 * the list, on which the other methods work through heads_ and current_. RegisterClick copies the
 * entry screen's voucher buffer into the current template, and SelectClick copies it back. Both
 * report to the caller through TemplateResult of the program's pick. The methods share one query
 * object, so a method closes it before setting its own SQL.
 */
#include "app/journal/learning/template_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "app/core/failure_message.h"
#include "app/core/amount_text.h"
#include "app/controls/navigator_delete.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// The count of template numbers a department has for itself. Index 2 owns 20000 to 29999, and a
// number typed below 10000 is moved into that block, 5 becoming 20005; with base 0 it stays 5.
constexpr int kRange = 10000;

constexpr char kAllHeads[] = "Select ID, Name From DMemH Order By ID";
constexpr char kRangeHeads[] = "Select ID, Name From DMemH Where ID>=:Low and ID<:High Order By ID";
constexpr char kInsertHead[] = "Insert Into DMemH (ID, Name) Values (:ID, :Name)";
constexpr char kRenameHead[] = "Update DMemH Set Name=:Name Where ID=:ID";
constexpr char kFindHead[] = "Select ID From DMemH Where ID=:ID";
constexpr char kRenumberHead[] = "Update DMemH Set ID=:New Where ID=:Old";
// Goes with kRenumberHead: the lines find their header by number alone, so changing one without
// the other would part them.
constexpr char kRenumberLines[] = "Update DMem Set SNo=:New Where SNo=:Old";
// Twenty bytes of CP932 are ten full-width characters.
constexpr std::size_t kNameBytes = 20;
constexpr char kDeleteHead[] = "Delete From DMemH Where ID=:ID";
constexpr char kDeleteLines[] = "Delete From DMem where SNo= :PM1";
constexpr char kSelectLines[] = "Select * From DMem where SNo= :PM1  Order By SNo,Sub_No";
constexpr char kInsertLine[] =
    "Insert Into DMem (SNo, Sub_No, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
    "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW, Lkamoku, Rkamoku, LHkamoku, RHkamoku, Bumonmei) Values (:SNo, :Sub_No, "
    ":Lcode, :Rcode, :LHcode, :RHcode, :Lkingaku, :Rkingaku, :tekiyou1, :tekiyou2, :LflgS, :RflgS, :FlgT, :FlgU, "
    ":FlgV, :FlgW, :Lkamoku, :Rkamoku, :LHkamoku, :RHkamoku, :Bumonmei)";

Cp932String TemplateText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

Cp932String TemplateFieldText(platform::TField& field) { return field.IsNull() ? Cp932String() : field.AsString(); }

// Reads an optional minus and digits, nothing else: "-12" gives -12, while "-", "+5" and "1 2"
// give none. The limit of 15 bytes keeps the value well inside long long, so stoll cannot
// overflow.
std::optional<long long> TemplateWhole(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  if (bytes.empty() || bytes.size() > 15) return std::nullopt;
  std::size_t start = bytes[0] == '-' ? 1 : 0;
  if (start == bytes.size()) return std::nullopt;
  for (std::size_t i = start; i < bytes.size(); ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return std::nullopt;
  return std::stoll(bytes);
}

// An empty text is stored as NULL, and TemplateFieldText turns it back into an empty one. The type
// is stated by hand because a cleared parameter has no value to show it.
void TemplateSetText(platform::TParam& param, const Cp932String& text) {
  if (text.empty()) {
    param.DataType = platform::ftString;
    param.Clear();
  } else {
    param.SetAsString(text);
  }
}

// Amounts are read by AmountValue and stored as floating point, flags by TemplateWhole and stored
// as integers. Without a value the column becomes NULL, so that "none" and 0 stay apart.
void TemplateSetNumber(platform::TParam& param, const Cp932String& text, bool money) {
  const std::optional<long long> value = money ? std::optional<long long>(AmountValue(text)) : TemplateWhole(text);
  if (value) {
    if (money)
      param.SetAsFloat(static_cast<double>(*value));
    else
      param.SetAsInteger(static_cast<int>(*value));
  } else {
    param.DataType = money ? platform::ftFloat : platform::ftInteger;
    param.Clear();
  }
}

// NULL gives an empty text and not "0". An amount comes back rounded to a whole number without
// separators, 1500.0 as "1500".
Cp932String TemplateNumberText(platform::TField& field) {
  return field.IsNull() ? Cp932String() : Cp932String(std::to_string(std::llround(field.AsFloat())));
}

}  // namespace

TemplateModel::TemplateModel(TProgram& program, TEntryScreenState& state) : program_(program), state_(state) {
  query_.SetSessionName("BBB");
  query_.SetDatabaseName("WWW");
}

void TemplateModel::FormActivate(bool selection) {
  selection_ = selection;
  // The first template is made together with the table. A table that exists is left alone even
  // when empty, so a user who deleted that template does not get it back.
  if (!TableExists("WWW", "DMemH")) {
    CreateMissingTable("WWW", TemplateHeadsLayout());
    query_.Close();
    query_.SetSQL(kInsertHead);
    query_.ParamByName("ID").SetAsInteger(1);
    query_.ParamByName("Name").SetAsString(TemplateText("一時記憶"));
    query_.ExecSQL();
  }
  CreateMissingTable("WWW", TemplateLinesLayout());
  // Keeps the scope of the last use, and reads the list and sets the cursor on the way.
  RadioGroup1Click(per_department_ ? 1 : 0);
}

void TemplateModel::RadioGroup1Click(int index) {
  per_department_ = index == 1;
  // Under the scope of all departments the base is 0, so typed numbers are taken as they are.
  dept_base_ = per_department_ ? program_.Department().DeptIndex : 0;
  ReadHeads();
  // -1 stands for an empty list; the methods that work on the current template test for it.
  current_ = heads_.empty() ? -1 : 0;
}

void TemplateModel::ReadHeads() {
  heads_.clear();
  query_.Close();
  if (per_department_) {
    query_.SetSQL(kRangeHeads);
    query_.ParamByName("Low").SetAsInteger(dept_base_ * kRange);
    // The upper bound is excluded: index 2 reads from 20000 up to but not including 30000, which
    // is the next department's first number.
    query_.ParamByName("High").SetAsInteger((dept_base_ + 1) * kRange);
  } else {
    query_.SetSQL(kAllHeads);
  }
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next())
    heads_.push_back({query_.FieldByName("ID")->AsInteger(), TemplateFieldText(*query_.FieldByName("Name"))});
  query_.Close();
}

void TemplateModel::SetCurrent(int row) {
  // A row outside the list is ignored, so current_ stays a valid index or -1.
  if (row >= 0 && row < static_cast<int>(heads_.size())) current_ = row;
}

// Shows the message itself when the number is taken, so the callers just return false. It looks in
// the table and not in heads_, which may hold one department's templates.
bool TemplateModel::NumberFree(int id) {
  query_.Close();
  query_.SetSQL(kFindHead);
  query_.ParamByName("ID").SetAsInteger(id);
  query_.Open();
  const bool taken = !query_.Eof();
  query_.Close();
  if (taken) platform::ShowMessage(TemplateText(("登録ｺｰﾄﾞ" + std::to_string(id) + "は既に使われています。").c_str()));
  return !taken;
}

bool TemplateModel::AppendHead(int id, const Cp932String& name) {
  // The number is settled before the check, so that the message names the number that would be
  // stored.
  if (id < kRange) id += dept_base_ * kRange;
  if (!NumberFree(id)) return false;
  try {
    query_.Close();
    query_.SetSQL(kInsertHead);
    query_.ParamByName("ID").SetAsInteger(id);
    TemplateSetText(query_.ParamByName("Name"), name);
    query_.ExecSQL();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  ReadHeads();
  // The list is sorted by ID, so the new template can stand anywhere in it and is looked up by
  // number. One numbered outside the shown department is not in it; the cursor then goes to the
  // first row.
  current_ = -1;
  for (int i = 0; i < static_cast<int>(heads_.size()); ++i)
    if (heads_[i].ID == id) current_ = i;
  if (current_ < 0 && !heads_.empty()) current_ = 0;
  return true;
}

// Moves a template to another number, its lines included. True also when the number typed is the
// one it has.
bool TemplateModel::SetHeadID(int row, const Cp932String& typed) {
  if (row < 0 || row >= static_cast<int>(heads_.size())) return false;
  const TAmountReading read = ReadAmount(typed);
  // The upper limit comes before the cast below, which would otherwise lose part of a larger
  // number.
  if (!read.Ok() || !read.Value || *read.Value < 1 || *read.Value > std::numeric_limits<int>::max()) {
    platform::ShowMessage(TemplateText("登録ｺｰﾄﾞは1以上の数字で入力してください。"));
    return false;
  }
  int id = static_cast<int>(*read.Value);
  if (id < kRange) id += dept_base_ * kRange;
  const int old = heads_[row].ID;
  // Has to come before NumberFree, which would find the template's own number taken.
  if (id == old) return true;
  if (!NumberFree(id)) return false;
  // Both statements take the same pair of numbers; the lines follow their header to the new one.
  for (const char* sql : {kRenumberHead, kRenumberLines}) {
    query_.Close();
    query_.SetSQL(sql);
    query_.ParamByName("New").SetAsInteger(id);
    query_.ParamByName("Old").SetAsInteger(old);
    query_.ExecSQL();
  }
  ReadHeads();
  // The cursor stays on the template, which may now lie elsewhere in the
  // list or outside the shown department.
  current_ = std::min(row, static_cast<int>(heads_.size()) - 1);
  for (int i = 0; i < static_cast<int>(heads_.size()); ++i)
    if (heads_[i].ID == id) current_ = i;
  return true;
}

bool TemplateModel::RenameHead(int row, const Cp932String& name) {
  if (row < 0 || row >= static_cast<int>(heads_.size())) return false;
  // Checked in bytes before anything is written, so a name too long leaves both the table and the
  // list unchanged.
  if (name.size() > kNameBytes) {
    platform::ShowMessage(TemplateText("名称は半角20文字（全角10文字）以内で入力してください。"));
    return false;
  }
  query_.Close();
  query_.SetSQL(kRenameHead);
  TemplateSetText(query_.ParamByName("Name"), name);
  query_.ParamByName("ID").SetAsInteger(heads_[row].ID);
  query_.ExecSQL();
  // A name does not affect the order by ID, so the list is mended in place without reading it
  // again.
  heads_[row].Name = name;
  current_ = row;
  return true;
}

void TemplateModel::DeleteHead() {
  // The cursor is tested first, so an empty list raises no question.
  if (current_ < 0 || !AskRecordDelete()) return;
  const int id = CurrentID();
  // The lines go first, so that no line outlives its header.
  query_.Close();
  query_.SetSQL(kDeleteLines);
  query_.ParamByName("PM1").SetAsInteger(id);
  query_.ExecSQL();
  query_.SetSQL(kDeleteHead);
  query_.ParamByName("ID").SetAsInteger(id);
  query_.ExecSQL();
  ReadHeads();
  // The cursor stays at its position, now the next template. After deleting the last of three,
  // index 2 becomes 1; after the sole one it becomes -1.
  current_ = std::min(current_, static_cast<int>(heads_.size()) - 1);
}

// Replaces the current template's lines with the voucher on the screen. The amounts are checked
// before the old lines are deleted, so a refused voucher leaves the template as it was.
void TemplateModel::RegisterClick() {
  if (current_ < 0) return;
  // An amount that does not read would come back from the template as none.
  if (auto refused = UnreadableAmountMessage(state_.VoucherBuffer, "雛型登録は出来ません。")) {
    platform::MessageDlg(*refused, platform::TMsgDlgType::mtError, platform::mbOK);
    return;
  }
  const int id = CurrentID();
  query_.Close();
  query_.SetSQL(kDeleteLines);
  query_.ParamByName("PM1").SetAsInteger(id);
  query_.ExecSQL();
  query_.SetSQL(kInsertLine);
  for (int i = 0; i < kVoucherLineCount; ++i) {
    const TDenpyou3& line = state_.VoucherBuffer[i];
    if (line.Lkingaku.empty() && line.Rkingaku.empty()) continue;
    query_.ParamByName("SNo").SetAsInteger(id);
    query_.ParamByName("Sub_No").SetAsInteger(i + 1);
    // Both sides are text columns and go through TemplateSetText, so empty ones become NULL. One
    // statement serves each line, so each parameter is set anew to keep the line before from
    // showing through.
    for (auto [name, text] : {std::pair("Lcode", &line.Lcode), std::pair("Rcode", &line.Rcode),
                              std::pair("LHcode", &line.LHcode), std::pair("RHcode", &line.RHcode),
                              std::pair("tekiyou1", &line.tekiyou1), std::pair("tekiyou2", &line.tekiyou2),
                              std::pair("Lkamoku", &line.Lkamoku), std::pair("Rkamoku", &line.Rkamoku),
                              std::pair("LHkamoku", &line.LHkamoku), std::pair("RHkamoku", &line.RHkamoku),
                              std::pair("Bumonmei", &line.Bumonmei)})
      TemplateSetText(query_.ParamByName(name), *text);
    TemplateSetNumber(query_.ParamByName("Lkingaku"), line.Lkingaku, true);
    TemplateSetNumber(query_.ParamByName("Rkingaku"), line.Rkingaku, true);
    TemplateSetNumber(query_.ParamByName("LflgS"), line.LflgS, false);
    TemplateSetNumber(query_.ParamByName("RflgS"), line.RflgS, false);
    TemplateSetNumber(query_.ParamByName("FlgT"), line.flgT, false);
    query_.ParamByName("FlgU").SetAsInteger(line.flgU);
    query_.ParamByName("FlgV").SetAsInteger(line.flgV);
    query_.ParamByName("FlgW").SetAsInteger(line.flgW);
    query_.ExecSQL();
  }
  SetResult(1);
}

void TemplateModel::SelectClick() {
  std::vector<TDenpyou3> lines;
  query_.Close();
  query_.SetSQL(kSelectLines);
  query_.ParamByName("PM1").SetAsInteger(CurrentID());
  query_.Open();
  // Stops at the size of the voucher buffer, however many lines the table holds. The lines are
  // packed from the top, so Sub_No 1 and 3 fill the first two places.
  for (query_.First(); !query_.Eof() && static_cast<int>(lines.size()) < kVoucherLineCount; query_.Next()) {
    auto f = [this](const char* name) -> platform::TField& { return *query_.FieldByName(name); };
    TDenpyou3 line;
    line.Lcode = TemplateFieldText(f("Lcode"));
    line.Rcode = TemplateFieldText(f("Rcode"));
    line.LHcode = TemplateFieldText(f("LHcode"));
    line.RHcode = TemplateFieldText(f("RHcode"));
    // With zero_amounts_ the accounts, texts and flags are taken over while the amounts stay
    // empty, to be typed anew.
    if (!zero_amounts_) {
      line.Lkingaku = TemplateNumberText(f("Lkingaku"));
      line.Rkingaku = TemplateNumberText(f("Rkingaku"));
    }
    line.Lkamoku = TemplateFieldText(f("Lkamoku"));
    line.Rkamoku = TemplateFieldText(f("Rkamoku"));
    line.LHkamoku = TemplateFieldText(f("LHkamoku"));
    line.RHkamoku = TemplateFieldText(f("RHkamoku"));
    line.tekiyou1 = TemplateFieldText(f("tekiyou1"));
    line.tekiyou2 = TemplateFieldText(f("tekiyou2"));
    line.Bumonmei = TemplateFieldText(f("Bumonmei"));
    line.LflgS = TemplateNumberText(f("LflgS"));
    line.RflgS = TemplateNumberText(f("RflgS"));
    line.flgT = TemplateNumberText(f("FlgT"));
    // These three flags are numbers in the buffer and cannot be empty, so NULL becomes 0.
    line.flgU = f("FlgU").IsNull() ? 0 : f("FlgU").AsInteger();
    line.flgV = f("FlgV").IsNull() ? 0 : f("FlgV").AsInteger();
    line.flgW = f("FlgW").IsNull() ? 0 : f("FlgW").AsInteger();
    lines.push_back(line);
  }
  query_.Close();
  // Goes through the whole buffer and not just the lines read, so what stood below the template's
  // last line is cleared.
  for (int i = 0; i < kVoucherLineCount; ++i) {
    TDenpyou3& target = state_.VoucherBuffer[i];
    // The number, position and date stay the new voucher's.
    const TDenpyou3 kept = target;
    target = i < static_cast<int>(lines.size()) ? lines[i] : TDenpyou3();
    target.SNo = kept.SNo;
    target.Sub_No = kept.Sub_No;
    target.hizuke = kept.hizuke;
  }
  SetResult(1);
}

void TemplateModel::CancelClick() { SetResult(0); }

// 1 tells the caller that a template was stored or taken, 0 that the dialog was cancelled. The
// pick is read, changed and set back, so its other fields keep their values.
void TemplateModel::SetResult(int result) {
  TAccountPick pick = program_.Pick();
  pick.TemplateResult = result;
  program_.SetPick(pick);
}

}  // namespace app
