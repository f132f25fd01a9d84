// The voucher search. The statement is built from fixed fragments, every
// typed value a parameter; the description is sought in the rows the
// statement returns, byte for byte at character boundaries, so that "%",
// "'" and '"' are sought as themselves.

#include "app/core/failure_message.h"
#include "app/program/department_refusal.h"
#include "app/journal/tools/voucher_search_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "app/core/amount_text.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace app {

namespace voucher_search_parts {

// The Where clause already holds the date range, so every condition added by Button15Click can
// begin with " And". The left joins keep a line whose account, sub-account or department is not in
// the charts; its names come back null and are read as empty text. Sub-accounts are joined on both
// codes, since the same hojo_CD can stand under several accounts.
constexpr char kSearchHead[] =
    "Select D.SNo, D.Sub_No, D.hizuke, D.Lcode, D.Rcode, D.LHcode, D.RHcode, D.Lkingaku, D.Rkingaku, "
    "D.tekiyou1, D.tekiyou2, D.LflgS, D.RflgS, D.FlgT, D.FlgU, D.FlgV, D.FlgW, "
    "K1.科目名 As Lkamokumei, K2.科目名 As Rkamokumei, "
    "H1.補助科目名 As LHkamokumei, H2.補助科目名 As RHkamokumei, "
    "B.code As BumonCD, B.Bumonmei, "
    "K1.FlgD As LflgD, K2.FlgD As RflgD, K1.FlgF As LflgF, K2.FlgF As RflgF "
    "From denpyou1 D "
    "Left Join kamoku K1 On K1.code = D.Lcode "
    "Left Join kamoku K2 On K2.code = D.Rcode "
    "Left Join hojokamoku H1 On H1.kamoku_CD = D.Lcode And H1.hojo_CD = D.LHcode "
    "Left Join hojokamoku H2 On H2.kamoku_CD = D.Rcode And H2.hojo_CD = D.RHcode "
    "Left Join BUMON B On B.code = D.FlgT "
    "Where D.hizuke >= :PM1 And D.hizuke <= :PM2";
// The leading space also ends the last parameter name of the statement, which the bind helper in
// Button15Click relies on.
constexpr char kSearchTail[] = " Order By D.SNo, D.Sub_No";

// ReadLine fetches its fields by name, so this statement has to select every column that ReadLine
// reads.
constexpr char kStoredLine[] =
    "Select SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
    "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW From denpyou1 Where SNo = :SNo And Sub_No = :Sub_No";
constexpr char kVoucherLines[] =
    "Select SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
    "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW From denpyou1 Where SNo = :SNo Order By Sub_No";
// Only the fields the grid edits are written back.
constexpr char kWriteBack[] =
    "Update denpyou1 Set FlgU = :FlgU, FlgV = :FlgV, Lkingaku = :Lkingaku, Rkingaku = :Rkingaku, "
    "LflgS = :LflgS, RflgS = :RflgS, Lcode = :Lcode, Rcode = :Rcode, LHcode = :LHcode, RHcode = :RHcode, "
    "tekiyou1 = :tekiyou1, tekiyou2 = :tekiyou2 Where SNo = :SNo And Sub_No = :Sub_No";

Cp932String J(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// "AAA" is where the vouchers in denpyou1 are read and written; "WWW" holds the result table
// wdenpyo and the charts used to look up typed codes.
void PrepareSearch(kura::TKuraQuery& q, const char* database) {
  q.SetSessionName("BBB");
  q.SetDatabaseName(database);
}

// Null and empty text read alike, so SameStoredLine does not take one for a change of the other.
Cp932String FieldText(platform::TField& f) { return f.IsNull() ? Cp932String() : TrimSpaces(f.AsString(), "R"); }
// Null stays apart from 0, so a flag that was never set is written back as no value and not as 0.
std::optional<int> FieldWhole(platform::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return f.AsInteger();
}
// The amount arrives as a floating value and is rounded to the nearest whole yen; a plain cast
// would turn 99.9999 into 99.
std::optional<Yen> FieldYen(platform::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return static_cast<Yen>(std::llround(f.AsFloat()));
}

// Used for the search, for the kept result and for the second reading in WriteBack, so the lines
// that are compared have gone through the same conversions. FlgT and FlgW read null as 0, while
// the other flags and the amounts keep it as no value.
VoucherLine ReadLine(kura::TKuraQuery& q) {
  VoucherLine l;
  l.SNo = q.FieldByName("SNo")->AsInteger();
  l.Sub_No = q.FieldByName("Sub_No")->AsInteger();
  l.hizuke = q.FieldByName("hizuke")->AsDateTime();
  l.Lcode = FieldText(*q.FieldByName("Lcode"));
  l.Rcode = FieldText(*q.FieldByName("Rcode"));
  l.LHcode = FieldText(*q.FieldByName("LHcode"));
  l.RHcode = FieldText(*q.FieldByName("RHcode"));
  l.Lkingaku = FieldYen(*q.FieldByName("Lkingaku"));
  l.Rkingaku = FieldYen(*q.FieldByName("Rkingaku"));
  l.tekiyou1 = FieldText(*q.FieldByName("tekiyou1"));
  l.tekiyou2 = FieldText(*q.FieldByName("tekiyou2"));
  l.LflgS = FieldWhole(*q.FieldByName("LflgS"));
  l.RflgS = FieldWhole(*q.FieldByName("RflgS"));
  l.FlgT = FieldWhole(*q.FieldByName("FlgT")).value_or(0);
  l.FlgU = FieldWhole(*q.FieldByName("FlgU"));
  l.FlgV = FieldWhole(*q.FieldByName("FlgV"));
  l.FlgW = FieldWhole(*q.FieldByName("FlgW")).value_or(0);
  return l;
}

void BindText(platform::TParam& p, const Cp932String& text) { p.SetAsString(text); }  // empty binds as no value
// A missing number is bound as empty text, which counts as no value in the same way as in
// BindText.
void BindWhole(platform::TParam& p, std::optional<long long> v) {
  if (v)
    p.SetAsLargeInt(*v);
  else
    p.SetAsString(Cp932String());
}

}  // namespace voucher_search_parts

using namespace voucher_search_parts;

// Drops half a double-byte character left at the end of a full-length description. This applies
// only when the text has exactly kDescriptionBytes bytes and its last byte both starts a character
// and is a lead byte, so that its second byte is missing. Shorter texts and complete last
// characters come back unchanged.
Cp932String CutSearchDescription(const Cp932String& text) {
  const std::string& b = text.bytes();
  if (b.size() == kDescriptionBytes && platform::IsCp932CharBoundary(b, kDescriptionBytes - 1) &&
      platform::IsCp932LeadByte(static_cast<unsigned char>(b[kDescriptionBytes - 1])))
    return Cp932String(b.substr(0, kDescriptionBytes - 1));
  return text;
}

// Moves on by whole characters, so a match cannot start at the second byte of one. In CP932 "表" is
// the bytes 95 5C and 5C alone is a backslash: a search for the backslash steps from 95 past both
// bytes and does not find it inside "表". An empty part is found in any text.
bool Cp932Contains(const std::string& text, const std::string& part) {
  if (part.empty()) return true;
  for (std::size_t i = 0; i + part.size() <= text.size(); i += platform::IsCp932DoubleByteAt(text, i) ? 2 : 1)
    if (text.compare(i, part.size(), part) == 0) return true;
  return false;
}

// Compares every stored column but none of the looked-up names. Edited and PostRow use it to see
// what the user changed, WriteBack to see whether the stored line changed since it was read. A new
// column in VoucherLine has to be added here, or changes to it go unnoticed.
bool SameStoredLine(const VoucherLine& a, const VoucherLine& b) {
  return a.SNo == b.SNo && a.Sub_No == b.Sub_No && a.hizuke == b.hizuke && a.Lcode == b.Lcode &&
         a.Rcode == b.Rcode && a.LHcode == b.LHcode && a.RHcode == b.RHcode && a.Lkingaku == b.Lkingaku &&
         a.Rkingaku == b.Rkingaku && a.tekiyou1 == b.tekiyou1 && a.tekiyou2 == b.tekiyou2 && a.LflgS == b.LflgS &&
         a.RflgS == b.RflgS && a.FlgT == b.FlgT && a.FlgU == b.FlgU && a.FlgV == b.FlgV && a.FlgW == b.FlgW;
}

// Each row has three states. rows_[i].loaded is the line as read from the books, rows_[i].line is
// what the grid shows and edits, and before_edit_[i].line is the row as last posted. SetCell
// changes line, PostRow carries it to before_edit_ and sets pending_, and WriteBack or Discard
// brings line and loaded together again.
VoucherSearchModel::VoucherSearchModel(TProgram& program, TEntryScreenState& state)
    : program_(program), state_(state) {}

// The first visit sets the dates from the start of the fiscal year to today and shows the kept
// result. Later visits leave the conditions as the user left them, but the department rule is
// applied each time.
void VoucherSearchModel::TabShow() {
  if (!visited_) {
    visited_ = true;
    conditions_.from = program_.Settings().FiscalStart;
    const platform::LocalDateTime today = platform::GetLocalTime();
    platform::TDateTime date = 0;
    if (platform::TryEncodeDate(today.Year, today.Month, today.Day, date)) conditions_.to = date;
    ReadLastResult();
  }
  // With department passwords the search keeps to the screen's department.
  if (program_.Settings().DeptPasswordMode == 1) conditions_.all_departments = false;
}

// The department is kept in the state handed to the constructor, not in the conditions, and
// Button15Click reads it from there. A department out of range, one refused as a subtotal or a
// screen held to its own department leaves it unchanged.
void VoucherSearchModel::ComboBox2Change(int dept) {
  if (program_.Settings().DeptPasswordMode == 1) return;
  if (dept < 0 || dept >= kDeptCount) return;
  if (RefuseSubtotalDepartment(program_, dept)) return;
  state_.VoucherDept = dept;
  state_.VoucherDeptText = Cp932String(std::to_string(dept));
}

// Pending corrections are settled before the condition changes. Class 1 limits the next search to
// lines with FlgU = 1, class 2 to those with FlgV = 1, and other values add no limit.
void VoucherSearchModel::RadioGroup6Click(int voucher_class) {
  Settle();
  conditions_.voucher_class = voucher_class;
}

void VoucherSearchModel::TabHide() { Settle(); }

// Runs the search in steps: settle pending corrections, check the amounts, build the statement,
// bind it, read and filter the rows, sort them, and fill the result table. Returns false for an
// unreadable amount, with the earlier rows still in place, and for a failure while reading or
// filling.
bool VoucherSearchModel::Button15Click() {
  Settle();
  const TSearchConditions& c = conditions_;
  std::optional<Yen> low, high;
  // A blank bound means no limit on that side. Text that is not blank but gives no amount stops
  // the search before any row is touched.
  if (!TrimSpaces(c.kinA).empty() && !(low = AmountValue(c.kinA))) {
    platform::ShowMessage(J("金額範囲は円単位の数字で入力してください。"));
    return false;
  }
  if (!TrimSpaces(c.kinB).empty() && !(high = AmountValue(c.kinB))) {
    platform::ShowMessage(J("金額範囲は円単位の数字で入力してください。"));
    return false;
  }
  const Cp932String lcode = TrimSpaces(c.Lcode), rcode = TrimSpaces(c.Rcode);
  const Cp932String lsub = TrimSpaces(c.LHcode), rsub = TrimSpaces(c.RHcode);
  std::string sql = Cp932String::FromUtf8(kSearchHead).bytes();
  // The same code on both sides asks for lines using it on either side; two different codes must
  // both match. 10110 in both fields finds each line that debits or credits 10110, while 50100 and
  // 10110 find only lines that debit 50100 and credit 10110.
  if (!lcode.empty() && !rcode.empty())
    sql += lcode == rcode ? " And (D.Lcode = :LC Or D.Rcode = :LC2)" : " And D.Lcode = :LC And D.Rcode = :RC";
  else if (!lcode.empty())
    sql += " And D.Lcode = :LC";
  else if (!rcode.empty())
    sql += " And D.Rcode = :RC";
  if (!lsub.empty() && !rsub.empty())
    sql += lsub == rsub ? " And (D.LHcode = :LS Or D.RHcode = :LS2)" : " And D.LHcode = :LS And D.RHcode = :RS";
  else if (!lsub.empty())
    sql += " And D.LHcode = :LS";
  else if (!rsub.empty())
    sql += " And D.RHcode = :RS";
  if (!c.all_departments) sql += " And D.FlgT = :FlgT";
  // With both bounds, one side alone must lie within the whole range. For 1000 to 2000, a line
  // with debit 500 and credit 3000 is left out, although its debit is below the upper bound and
  // its credit above the lower one.
  if (low && high)
    sql += " And ((D.Lkingaku >= :KA And D.Lkingaku <= :KB) Or (D.Rkingaku >= :KA2 And D.Rkingaku <= :KB2))";
  else if (low)
    sql += " And (D.Lkingaku >= :KA Or D.Rkingaku >= :KA2)";
  else if (high)
    sql += " And (D.Lkingaku <= :KB Or D.Rkingaku <= :KB2)";
  if (c.voucher_class == 1) sql += " And D.FlgU = 1";
  if (c.voucher_class == 2) sql += " And D.FlgV = 1";
  sql += kSearchTail;

  kura::TKuraQuery query;
  PrepareSearch(query, "AAA");
  query.SetSQL(sql);
  // Binds a parameter only if the statement contains it. The name must be followed by a space or a
  // closing bracket, so that LC is not taken as present because of LC2. A new fragment has to end
  // its parameter names in one of these two ways.
  auto bind = [&](const char* name, auto set) {
    if (sql.find(std::string(":") + name + " ") != std::string::npos ||
        sql.find(std::string(":") + name + ")") != std::string::npos)
      set(query.ParamByName(name));
  };
  query.ParamByName("PM1").SetAsDate(c.from);
  query.ParamByName("PM2").SetAsDate(c.to);
  bind("LC", [&](platform::TParam& p) { p.SetAsString(lcode); });
  bind("LC2", [&](platform::TParam& p) { p.SetAsString(lcode); });
  bind("RC", [&](platform::TParam& p) { p.SetAsString(rcode); });
  bind("LS", [&](platform::TParam& p) { p.SetAsString(lsub); });
  bind("LS2", [&](platform::TParam& p) { p.SetAsString(lsub); });
  bind("RS", [&](platform::TParam& p) { p.SetAsString(rsub); });
  bind("FlgT", [&](platform::TParam& p) { p.SetAsInteger(state_.VoucherDept); });
  // Dereferencing low is sound here because KA is in the statement only when low has a value; the
  // same holds for KA2, and for KB and KB2 with high.
  bind("KA", [&](platform::TParam& p) { p.SetAsLargeInt(*low); });
  bind("KA2", [&](platform::TParam& p) { p.SetAsLargeInt(*low); });
  bind("KB", [&](platform::TParam& p) { p.SetAsLargeInt(*high); });
  bind("KB2", [&](platform::TParam& p) { p.SetAsLargeInt(*high); });

  const std::string part = TrimSpaces(c.tekiyo).bytes();
  // loaded_ stays false until the whole search has succeeded. Rows left by a failed search can be
  // shown but not edited, and PostRow does not index before_edit_ while it is empty.
  rows_.clear();
  before_edit_.clear();
  loaded_ = false;
  try {
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      TSearchRow row;
      row.loaded = ReadLine(query);
      // The description is sought in the text as stored, before the cut below; a line stays if
      // either of its two descriptions contains the part.
      if (!part.empty() && !Cp932Contains(row.loaded.tekiyou1.bytes(), part) &&
          !Cp932Contains(row.loaded.tekiyou2.bytes(), part))
        continue;
      row.line = row.loaded;
      // Only the shown line is cut. row.loaded keeps the stored bytes, which WriteBack compares
      // with a fresh reading; a cut text there would look like another user's change.
      row.line.tekiyou1 = CutSearchDescription(row.line.tekiyou1);
      row.line.tekiyou2 = CutSearchDescription(row.line.tekiyou2);
      row.Lkamokumei = RemoveSpaces(FieldText(*query.FieldByName("Lkamokumei")));
      row.Rkamokumei = RemoveSpaces(FieldText(*query.FieldByName("Rkamokumei")));
      row.LHkamokumei = RemoveSpaces(FieldText(*query.FieldByName("LHkamokumei")));
      row.RHkamokumei = RemoveSpaces(FieldText(*query.FieldByName("RHkamokumei")));
      rows_.push_back(std::move(row));
    }
    query.Close();
    if (c.order == 1)
      std::stable_sort(rows_.begin(), rows_.end(), [](const TSearchRow& a, const TSearchRow& b) {
        return a.line.hizuke < b.line.hizuke;
      });
    FillResultTable();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    Totals();
    return false;
  }
  // From here on before_edit_ has one entry for each row at the same index, and loaded_ opens the
  // rows for editing.
  before_edit_ = rows_;
  loaded_ = true;
  Totals();
  return true;
}

// Shows the result kept in wdenpyo. loaded_ is not set, so these rows are for reading until a new
// search has run. The rows are collected in a local list first, and a failure halfway leaves the
// model's own rows as they were.
void VoucherSearchModel::ReadLastResult() {
  std::vector<TSearchRow> rows;
  try {
    kura::TKuraQuery last;
    PrepareSearch(last, "WWW");
    last.SetSQL("Select * From wdenpyo Order By SNo, Sub_No");
    last.Open();
    for (last.First(); !last.Eof(); last.Next()) {
      TSearchRow row;
      row.line = ReadLine(last);
      row.loaded = row.line;
      row.Lkamokumei = FieldText(*last.FieldByName("Lkamokumei"));
      row.Rkamokumei = FieldText(*last.FieldByName("Rkamokumei"));
      row.LHkamokumei = FieldText(*last.FieldByName("LHkamokumei"));
      row.RHkamokumei = FieldText(*last.FieldByName("RHkamokumei"));
      platform::TField& changed = *last.FieldByName("chkmdy");
      row.chkmdy = !changed.IsNull() && changed.AsBoolean();
      rows.push_back(std::move(row));
    }
    last.Close();
  } catch (const std::exception&) {
    return;  // no earlier result to show
  }
  rows_ = std::move(rows);
  before_edit_ = rows_;
  Totals();
}

// Replaces the whole content of wdenpyo with the current rows, so the table holds one result at a
// time. The shown line is stored, with its cut descriptions, not the loaded one.
void VoucherSearchModel::FillResultTable() {
  kura::TKuraQuery empty;
  PrepareSearch(empty, "WWW");
  empty.SetSQL("Delete From wdenpyo");
  empty.ExecSQL();
  kura::TKuraTable table;
  PointTable(table, "WWW", "wdenpyo");
  table.Open();
  // Empty text is stored as null, and FieldText turns it back into empty text when the result is
  // read again.
  auto text = [&](const char* name, const Cp932String& v) {
    if (v.empty())
      table.FieldByName(name)->Clear();
    else
      table.FieldByName(name)->SetAsString(v);
  };
  auto whole = [&](const char* name, std::optional<long long> v) {
    if (v)
      table.FieldByName(name)->SetAsLargeInt(*v);
    else
      table.FieldByName(name)->Clear();
  };
  for (const TSearchRow& r : rows_) {
    const VoucherLine& l = r.line;
    table.Append();
    table.FieldByName("SNo")->SetAsInteger(l.SNo);
    table.FieldByName("Sub_No")->SetAsInteger(l.Sub_No);
    table.FieldByName("hizuke")->SetAsDateTime(l.hizuke);
    text("Lcode", l.Lcode);
    text("Rcode", l.Rcode);
    text("LHcode", l.LHcode);
    text("RHcode", l.RHcode);
    whole("Lkingaku", l.Lkingaku);
    whole("Rkingaku", l.Rkingaku);
    text("tekiyou1", l.tekiyou1);
    text("tekiyou2", l.tekiyou2);
    whole("LflgS", l.LflgS);
    whole("RflgS", l.RflgS);
    whole("FlgT", l.FlgT);
    whole("FlgU", l.FlgU);
    whole("FlgV", l.FlgV);
    whole("FlgW", l.FlgW);
    text("Lkamokumei", r.Lkamokumei);
    text("Rkamokumei", r.Rkamokumei);
    text("LHkamokumei", r.LHkamokumei);
    text("RHkamokumei", r.RHkamokumei);
    table.FieldByName("chkmdy")->SetAsBoolean(r.chkmdy);
    table.Post();
  }
  table.Close();
}

// Adds up the rows as they stand in the grid, with a missing amount counting as 0. It is called
// again wherever the rows or their posted amounts change.
void VoucherSearchModel::Totals() {
  debit_total_ = credit_total_ = 0;
  for (const TSearchRow& r : rows_) {
    debit_total_ += r.line.Lkingaku.value_or(0);
    credit_total_ += r.line.Rkingaku.value_or(0);
  }
}

// A row is compound when its two amounts differ, and SetCell refuses to edit it. A missing amount
// differs from 0 and from any number: debit 1000 with no credit is compound, while two missing
// amounts are not.
bool VoucherSearchModel::CompoundRow(int row) const {
  // Judged on the row as posted: a debit amount being typed does not make a
  // single-line entry compound.
  if (row < 0 || row >= Count()) return false;
  const VoucherLine& l = row < static_cast<int>(before_edit_.size()) ? before_edit_[row].line : rows_[row].line;
  return l.Lkingaku != l.Rkingaku;
}

// Checks one typed cell and puts it into rows_ only; nothing counts as a correction until PostRow.
// A refused value shows a message and leaves the field as it was. Columns not listed in the
// switch, the credit amount among them, cannot be edited, and PostRow sets the credit from the
// debit.
bool VoucherSearchModel::SetCell(int row, TSearchColumn column, const Cp932String& typed) {
  if (!loaded_ || row < 0 || row >= Count() || CompoundRow(row)) return false;
  VoucherLine& l = rows_[row].line;
  const Cp932String text = TrimSpaces(typed);
  auto refuse = [](const char* utf8) {
    platform::ShowMessage(J(utf8));
    return false;
  };
  // A whole number in its range; empty clears the field.
  auto whole = [&](std::optional<int>& field, int lowest, int highest) {
    const TAmountReading read = ReadAmount(text);
    if (!read.Ok() || (read.Value && (*read.Value < lowest || *read.Value > highest))) return false;
    field = read.Value ? std::optional<int>(static_cast<int>(*read.Value)) : std::nullopt;
    return true;
  };
  // The limit is in CP932 bytes, so a double-byte character counts as two. Empty text is accepted
  // and clears the code.
  auto code = [&](Cp932String& field, std::size_t bytes) {
    if (text.bytes().size() > bytes) return false;
    field = text;
    return true;
  };
  constexpr char kFlags[] = "*1（決算整理伝票）と*2（未決済伝票）は0か1で入力してください。";
  constexpr char kTaxClass[] = "税区分は0から20までの数字で入力してください。";
  switch (column) {
    case TSearchColumn::FlgU: return whole(l.FlgU, 0, 1) || refuse(kFlags);
    case TSearchColumn::FlgV: return whole(l.FlgV, 0, 1) || refuse(kFlags);
    case TSearchColumn::LflgS: return whole(l.LflgS, 0, 20) || refuse(kTaxClass);
    case TSearchColumn::RflgS: return whole(l.RflgS, 0, 20) || refuse(kTaxClass);
    case TSearchColumn::Lkingaku: {
      // A MONEY field: negative amounts too.
      const TAmountReading read = ReadAmount(text);
      if (!read.Ok()) return refuse("金額は数字で入力してください。");
      l.Lkingaku = read.Value;
      return true;
    }
    case TSearchColumn::Lcode: return code(l.Lcode, 5) || refuse("科目コードは5文字以内で入力してください。");
    case TSearchColumn::Rcode: return code(l.Rcode, 5) || refuse("科目コードは5文字以内で入力してください。");
    case TSearchColumn::LHcode: return code(l.LHcode, 3) || refuse("補助科目コードは3文字以内で入力してください。");
    case TSearchColumn::RHcode: return code(l.RHcode, 3) || refuse("補助科目コードは3文字以内で入力してください。");
    // Descriptions take the text as typed, spaces included, and one that is too long is shortened
    // to kDescriptionBytes instead of being refused.
    case TSearchColumn::tekiyou1: l.tekiyou1 = Cp932String(platform::Cp932Cut(typed.bytes(), kDescriptionBytes)); return true;
    case TSearchColumn::tekiyou2: l.tekiyou2 = Cp932String(platform::Cp932Cut(typed.bytes(), kDescriptionBytes)); return true;
  }
  return false;
}

// No value means the chart lacks the code, while an account with a null name gives empty text.
std::optional<Cp932String> VoucherSearchModel::WorkAccountName(const Cp932String& code) {
  kura::TKuraQuery q;
  PrepareSearch(q, "WWW");
  q.SetSQL(Cp932String::FromUtf8("Select 科目名 From kamoku Where code = :code").bytes());
  q.ParamByName("code").SetAsString(code);
  q.Open();
  std::optional<Cp932String> name;
  if (!q.Eof()) name = RemoveSpaces(FieldText(*q.Fields()[0]));
  q.Close();
  return name;
}

// Needs both codes, because a sub-account code has a meaning only together with its account.
std::optional<Cp932String> VoucherSearchModel::WorkSubAccountName(const Cp932String& code, const Cp932String& sub) {
  kura::TKuraQuery q;
  PrepareSearch(q, "WWW");
  q.SetSQL(Cp932String::FromUtf8("Select 補助科目名 From hojokamoku Where kamoku_CD = :code And hojo_CD = :sub").bytes());
  q.ParamByName("code").SetAsString(code);
  q.ParamByName("sub").SetAsString(sub);
  q.Open();
  std::optional<Cp932String> name;
  if (!q.Eof()) name = RemoveSpaces(FieldText(*q.Fields()[0]));
  q.Close();
  return name;
}

// Tells whether some row holds typed cells that have not been posted yet. Posted corrections do
// not count here, since PostRow copies them into before_edit_; pending_ stands for those.
bool VoucherSearchModel::Edited() const {
  for (std::size_t i = 0; i < rows_.size() && i < before_edit_.size(); ++i)
    if (!SameStoredLine(rows_[i].line, before_edit_[i].line)) return true;
  return false;
}

// Accepts the typed cells of a row as a correction: refreshes names, evens out the amounts, marks
// the row and checks its voucher. False after a rule breach does not undo the posting; the row
// stays pending so that the user can mend it.
bool VoucherSearchModel::PostRow(int row) {
  if (!loaded_ || row < 0 || row >= Count()) return false;
  TSearchRow& r = rows_[row];
  // This is a reference into before_edit_, which is overwritten further down. Every comparison
  // with the old values has to come before that assignment.
  const TSearchRow& before = before_edit_[row];
  if (SameStoredLine(r.line, before.line)) return true;  // nothing changed
  // A changed code shows its name; a code the chart lacks shows none and
  // stays, for the rules below to tell.
  auto name_of = [](const Cp932String& code, auto lookup) {
    return code.empty() ? Cp932String() : lookup().value_or(Cp932String());
  };
  if (r.line.Lcode != before.line.Lcode)
    r.Lkamokumei = name_of(r.line.Lcode, [&] { return WorkAccountName(r.line.Lcode); });
  if (r.line.Rcode != before.line.Rcode)
    r.Rkamokumei = name_of(r.line.Rcode, [&] { return WorkAccountName(r.line.Rcode); });
  // The name depends on the pair of codes, so a changed account calls for a new lookup even when
  // the sub-account code is the same.
  if (r.line.LHcode != before.line.LHcode || r.line.Lcode != before.line.Lcode)
    r.LHkamokumei = name_of(r.line.LHcode, [&] { return WorkSubAccountName(r.line.Lcode, r.line.LHcode); });
  if (r.line.RHcode != before.line.RHcode || r.line.Rcode != before.line.Rcode)
    r.RHkamokumei = name_of(r.line.RHcode, [&] { return WorkSubAccountName(r.line.Rcode, r.line.RHcode); });
  // A single-line entry keeps both sides equal.
  r.line.Rkingaku = r.line.Lkingaku;
  r.chkmdy = true;
  r.changed = true;
  // The posted state moves up to the corrected row, so Edited no longer reports it and a second
  // PostRow without new typing returns at once.
  before_edit_[row] = r;
  pending_ = true;
  Totals();
  // The voucher's corrections as the write-back would check them.
  std::vector<std::size_t> voucher;
  // Takes all changed rows of the same voucher, the one just posted included, because a rule may
  // concern several lines. After corrections to 30002-1 and then 30002-2, both are checked
  // together.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].changed && rows_[i].line.SNo == r.line.SNo) voucher.push_back(i);
  std::string breaches;
  try {
    breaches = CorrectionBreaches(voucher);
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  if (breaches.empty()) return true;
  platform::MessageDlg(J(("変更したデータには次の誤りがあります。直してから変更確定してください。\n" + breaches).c_str()),
                       platform::TMsgDlgType::mtError, platform::mbOK);
  return false;
}

// Answering no keeps the corrections pending, unlike Settle, which then discards them.
void VoucherSearchModel::Button10Click() {
  if (!pending_) return;
  if (platform::MessageDlg(J("変更したデータを保存しますか。"), platform::TMsgDlgType::mtWarning,
                           platform::mbYesNo) != platform::mrYes)
    return;
  WriteBack();
}

// Saves without asking. The result is false when WriteBack met a rule breach or a failure and left
// the corrections pending, so a caller can tell whether it may go on.
bool VoucherSearchModel::WritePending() {
  if (pending_) WriteBack();
  return !pending_;
}

// The result table is refilled whatever the answer was, chkmdy marks included, and ReadLastResult
// finds it there on the first visit of a later model.
void VoucherSearchModel::Button3Click() {
  Button10Click();
  FillResultTable();
}

// Called before the search, a change of voucher class, leaving the tab and opening a voucher. Yes
// writes the corrections and no drops them; with nothing pending it returns without a question.
void VoucherSearchModel::Settle() {
  if (!pending_) return;
  if (platform::MessageDlg(J("変更したデータを保存しますか。"), platform::TMsgDlgType::mtWarning,
                           platform::mbYesNo) == platform::mrYes)
    WriteBack();
  else
    Discard();
}

void VoucherSearchModel::Discard() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].changed) continue;
    TSearchRow& r = rows_[i];
    // loaded holds the descriptions uncut, so the cut made by the search is repeated to show them
    // as before. The line is also copied to before_edit_ below; otherwise Edited would report the
    // restored row as changed.
    r.line = r.loaded;
    r.line.tekiyou1 = CutSearchDescription(r.line.tekiyou1);
    r.line.tekiyou2 = CutSearchDescription(r.line.tekiyou2);
    r.changed = false;
    r.chkmdy = false;
    r.faults.clear();
    before_edit_[i] = r;
  }
  pending_ = false;
  Totals();
  platform::ShowMessage(J("変更したデータは保存せずに取り消しました。"));
}

// Checks the given rows as if they were already saved and returns the breaches as text, empty when
// there are none. Old marks are cleared first, so a mended field loses its fault. A failed reading
// throws to the caller.
std::string VoucherSearchModel::CorrectionBreaches(const std::vector<std::size_t>& rows) {
  for (std::size_t i : rows) rows_[i].faults.clear();
  if (rows.empty()) return {};
  std::set<int> numbers;
  // A set keeps each voucher number once, so a voucher with several corrected lines is read once
  // and its lines are not doubled.
  for (std::size_t i : rows) numbers.insert(rows_[i].line.SNo);
  std::vector<VoucherLine> before;
  for (int number : numbers) {
    const std::vector<VoucherLine> lines = ReadJournalLines(
        "AAA", kVoucherLines, [number](kura::TKuraQuery& q) { q.ParamByName("SNo").SetAsInteger(number); });
    before.insert(before.end(), lines.begin(), lines.end());
  }
  // after starts as a copy of the stored lines and only the corrected ones are replaced, so both
  // lists have the same length and order. If only 30002-2 was corrected, 30002-1 takes part in the
  // check as stored. The Index of a breach points into after.
  std::vector<VoucherLine> after = before;
  for (std::size_t i : rows)
    for (VoucherLine& line : after)
      if (line.SNo == rows_[i].line.SNo && line.Sub_No == rows_[i].line.Sub_No) line = rows_[i].line;
  const std::vector<TJournalBreach> breaches = NewJournalBreaches(TJournalRules::Of("AAA"), before, after);
  // Each breach marks its field on the corrected row of its line.
  for (const TJournalBreach& b : breaches)
    for (std::size_t i : rows)
      if (rows_[i].line.SNo == after[b.Index].SNo && rows_[i].line.Sub_No == after[b.Index].Sub_No)
        rows_[i].faults.insert(b.Column);
  return JournalBreachText(breaches,
                           [&](std::size_t index, int column) { return JournalBreachPlace(after[index], column); });
}

// Saves all changed rows in one transaction: first reads each line again, then checks the rules,
// then writes. A breach or an exception rolls everything back and leaves the corrections pending;
// lines changed or deleted elsewhere are passed over and named at the end.
void VoucherSearchModel::WriteBack() {
  std::vector<std::string> skipped;
  std::vector<std::size_t> written;
  kura::TKuraDatabase& database = *program_.DM().KuraDatabase1;
  try {
    database.StartTransaction();
    kura::TKuraQuery read, write;
    PrepareSearch(read, "AAA");
    PrepareSearch(write, "AAA");
    read.SetSQL(kStoredLine);
    write.SetSQL(kWriteBack);
    // A line another user changed since the search is skipped.
    std::vector<std::size_t> writable;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      TSearchRow& r = rows_[i];
      if (!r.changed) continue;
      read.Close();
      read.ParamByName("SNo").SetAsInteger(r.line.SNo);
      read.ParamByName("Sub_No").SetAsInteger(r.line.Sub_No);
      read.Open();
      // The fresh reading is compared with loaded, not with line, since line carries the user's
      // own corrections. A line that has been deleted gives no row and counts as changed.
      const bool unchanged = !read.Eof() && SameStoredLine(ReadLine(read), r.loaded);
      read.Close();
      if (!unchanged) {
        skipped.push_back(std::to_string(r.line.SNo) + "-" + std::to_string(r.line.Sub_No));
        continue;
      }
      writable.push_back(i);
    }
    // The corrected vouchers are held to the books' rules as every writer's
    // are: nothing is written while a correction would break one.
    if (const std::string breaches = CorrectionBreaches(writable); !breaches.empty()) {
      // No update has run yet at this point; the rollback ends the transaction that the readings
      // were made in.
      database.Rollback();
      platform::MessageDlg(J(("変更したデータは、次の誤りがありますので保存しませんでした。\n" + breaches).c_str()),
                           platform::TMsgDlgType::mtError, platform::mbOK);
      return;  // the corrections stay pending, to be mended
    }
    for (std::size_t i : writable) {
      const VoucherLine& l = rows_[i].line;
      write.Close();
      BindWhole(write.ParamByName("FlgU"), l.FlgU);
      BindWhole(write.ParamByName("FlgV"), l.FlgV);
      BindWhole(write.ParamByName("Lkingaku"), l.Lkingaku);
      BindWhole(write.ParamByName("Rkingaku"), l.Rkingaku);
      BindWhole(write.ParamByName("LflgS"), l.LflgS);
      BindWhole(write.ParamByName("RflgS"), l.RflgS);
      BindText(write.ParamByName("Lcode"), l.Lcode);
      BindText(write.ParamByName("Rcode"), l.Rcode);
      BindText(write.ParamByName("LHcode"), l.LHcode);
      BindText(write.ParamByName("RHcode"), l.RHcode);
      BindText(write.ParamByName("tekiyou1"), l.tekiyou1);
      BindText(write.ParamByName("tekiyou2"), l.tekiyou2);
      // The two numbers only select the line. They are not among the columns the statement sets,
      // so a correction cannot move a line to another voucher.
      write.ParamByName("SNo").SetAsInteger(l.SNo);
      write.ParamByName("Sub_No").SetAsInteger(l.Sub_No);
      write.ExecSQL();
      written.push_back(i);
    }
    database.Commit();
  } catch (const std::exception& error) {
    // The failure may have come from StartTransaction itself, so a rollback is made only when a
    // transaction is open.
    if (database.InTransaction()) database.Rollback();
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return;  // nothing written: the corrections stay pending
  }
  // The rows are updated only after the commit. loaded takes over the saved line, so that the next
  // write-back compares with what is now in the books.
  for (std::size_t i : written) {
    rows_[i].loaded = rows_[i].line;
    rows_[i].changed = false;
    rows_[i].faults.clear();
  }
  pending_ = false;
  for (TSearchRow& r : rows_) r.changed = false;
  if (!skipped.empty()) {
    std::string list;
    // The lines are listed by voucher and line number with a separator between them, such as
    // 30002-1、30003-1.
    for (const std::string& s : skipped) list += (list.empty() ? "" : "、") + s;
    platform::ShowMessage(Cp932String::FromUtf8("次の行は検索の後に他で変更または削除されたため、保存しませんでした: " + list));
  }
}

// Hands the voucher number to the program and the line's department to the screen, if the screen
// has set DepartmentBox. It neither opens the entry tab nor settles corrections.
void VoucherSearchModel::CellClick(int row) {
  if (row < 0 || row >= Count()) return;
  program_.SetOpenVoucherNo(Cp932String(std::to_string(rows_[row].line.SNo)));
  if (DepartmentBox) DepartmentBox(rows_[row].line.FlgT);
}

// Corrections are settled first, and the number and department are set before the entry tab opens.
// The row index still holds after Settle, because neither saving nor discarding adds, removes or
// reorders rows.
void VoucherSearchModel::CellDoubleClick(int row) {
  if (row < 0 || row >= Count()) return;
  Settle();
  CellClick(row);
  if (OpenEntryTab) OpenEntryTab();
}

}  // namespace app
