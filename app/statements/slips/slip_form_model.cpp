/*
 * Supplies the printed slip forms with journal lines from denpyou1, the texts derived from them,
 * and the captions that change with the kind of slip. SlipFormModel::Open loads the chart,
 * sub-accounts and departments before it opens the query, because the query's calculated-field
 * handler looks them up for each row. The handler joins a row's two codes with their chart flags
 * in a TSlipLine and passes it to SlipLineFields, which chooses texts and amounts by form. The
 * caption functions use the same payment and income tests, and work on a caption object that the
 * caller keeps from line to line.
 */
#include "app/statements/slips/slip_form_model.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/core/flag_is.h"
#include "app/core/text_helpers.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/number_format.h"

namespace app {

namespace {

Cp932String SlipUtf8(const char* utf8) { return Cp932String::FromUtf8(utf8); }

std::string SlipCodeText(const platform::TField* field) {
  // A missing field and a null both become an empty code. Chart rows, sub-account keys and journal
  // codes all pass through here, so padding in one table cannot spoil an exact match with another.
  if (field == nullptr || field->IsNull()) return {};
  return TrimSpaces(field->AsString()).bytes();
}

std::optional<int> SlipFlagOf(const platform::TField* field) {
  // Null stays apart from 0, because 0 is a value that the slip rules look for in FlgC.
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return static_cast<int>(field->AsInteger());
}

std::optional<double> SlipAmountOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsFloat();
}

// In the code range, compared as text as the forms compare it.
bool SlipCodeInRange(const std::string& code, const TSlipRequest& request) {
  // Both ends are included. Since this is text order, with bounds 10000 and 11000 the code "10110"
  // is inside, "9" is outside, and "105" is inside because its third character is greater than
  // "0".
  return code >= TrimSpaces(request.Edit15).bytes() && code <= TrimSpaces(request.Edit16).bytes();
}

Cp932String SlipJoin(const Cp932String& a, const Cp932String& b) { return Cp932String(a.bytes() + b.bytes()); }

// FormatIndex counts from 0, so it is one less than the number in the form's name. Both lookups
// below search this table, and a form that is added to the enum needs a row here or SlipFormInfo
// throws.
const TSlipFormInfo kSlipForms[] = {
    {TSlipForm::Form1, 0, "TCyosyoRep", "調書", "statements/slip_1.json"},
    {TSlipForm::Form2, 1, "TCyosyoRep2", "調書2", "statements/slip_2.json"},
    {TSlipForm::Form3, 2, "TCyosyoRep3", "調書3", "statements/slip_3.json"},
    {TSlipForm::Form5, 4, "TCyosyoRep5", "調書5", "statements/slip_5.json"},
    {TSlipForm::Form11, 10, "TCyosyoRep1", "調書", "statements/slip_11.json"},
};

}  // namespace

const Cp932String& TSlipRequest::SealTitle(int n) const {
  // Boxes are numbered from 1: box 1 is Edit7 and box 8 is Edit14. The caller gets a reference
  // into the request, which must outlive it.
  const Cp932String* titles[] = {&Edit7, &Edit8, &Edit9, &Edit10, &Edit11, &Edit12, &Edit13, &Edit14};
  if (n < 1 || n > 8) throw std::out_of_range("seal box " + std::to_string(n));
  return *titles[n - 1];
}

const TSlipFormInfo& SlipFormInfo(TSlipForm form) {
  for (const TSlipFormInfo& info : kSlipForms)
    if (info.Form == form) return info;
  throw std::logic_error("unknown slip form");
}

// Indexes without a row in the table, such as 3, give an empty result rather than an exception, so
// callers can tell that a format has no form here.
std::optional<TSlipForm> SlipFormOfFormat(int index) {
  for (const TSlipFormInfo& info : kSlipForms)
    if (info.FormatIndex == index) return info.Form;
  return std::nullopt;
}

// The index stores positions, so it must be built after the sort. Where a code occurs twice, the
// stable sort keeps the loading order and emplace keeps the first entry, so Find returns the row
// that was loaded first. Code order also matters to GroupName and GroupNames, which take the
// nearest heading above a row.
TSlipFormChart::TSlipFormChart(std::vector<TSlipChartRow> rows) : rows_(std::move(rows)) {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const TSlipChartRow& a, const TSlipChartRow& b) { return a.code < b.code; });
  for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(rows_[i].code, i);
}

TSlipFormChart TSlipFormChart::Load() {
  kura::TKuraTable chart;
  PointTable(chart, "AAA", "kamoku");
  chart.SetReadOnly(true);
  chart.Open();
  std::vector<TSlipChartRow> rows;
  const std::string name = Cp932Name("科目名");
  for (chart.First(); !chart.Eof(); chart.Next()) {
    TSlipChartRow row;
    row.code = SlipCodeText(chart.FieldByName("code"));
    row.name = chart.FieldByName(name)->AsString();
    const platform::TField* level = chart.FieldByName("FlgA");
    // A null level becomes empty text, which matches neither "2" nor "3", so such a row is never
    // taken as a heading.
    row.FlgA = level->IsNull() ? std::string() : TrimSpaces(level->AsString()).bytes();
    row.FlgB = SlipFlagOf(chart.FieldByName("FlgB"));
    row.FlgC = SlipFlagOf(chart.FieldByName("FlgC"));
    row.FlgE = SlipFlagOf(chart.FieldByName("FlgE"));
    rows.push_back(std::move(row));
  }
  chart.Close();
  return TSlipFormChart(std::move(rows));
}

// The pointer leads into rows_ and is good as long as the chart lives; an unknown code gives null.
const TSlipChartRow* TSlipFormChart::Find(const std::string& code) const {
  const auto found = index_.find(code);
  return found == index_.end() ? nullptr : &rows_[found->second];
}

// Walks the sorted rows and remembers the latest heading until it meets the code. The heading is
// updated before the comparison, so a heading's own code returns its own name. Take rows 10100
// (level 2), 50000 (level 3) and 50010 (level 0): for 50010 the result is the name of 50000, but
// with level2_only it is still the name of 10100. A code that is not in the chart gives empty
// text, whatever was remembered.
Cp932String TSlipFormChart::GroupName(const std::string& code, bool level2_only) const {
  Cp932String remembered;
  for (const TSlipChartRow& row : rows_) {
    if (row.FlgA == "2" || (!level2_only && row.FlgA == "3")) remembered = row.name;
    if (row.code == code) return RemoveSpaces(remembered);
  }
  return Cp932String();
}

std::pair<Cp932String, Cp932String> TSlipFormChart::GroupNames(const std::string& debit, const std::string& credit) const {
  // An empty code counts as found (and leaves its name empty).
  std::optional<Cp932String> debit_name, credit_name;
  if (debit.empty()) debit_name = Cp932String();
  if (credit.empty()) credit_name = Cp932String();
  Cp932String remembered;
  for (const TSlipChartRow& row : rows_) {
    if (debit_name && credit_name) break;
    if (row.FlgA == "2") remembered = row.name;
    if (!debit_name && row.code == debit) debit_name = RemoveSpaces(remembered);
    if (!credit_name && row.code == credit) credit_name = RemoveSpaces(remembered);
  }
  return {debit_name.value_or(Cp932String()), credit_name.value_or(Cp932String())};
}

// Fills in what the chart knows about the two codes. For a code outside the chart the flags stay
// unset and the name empty. The slip number, sub-codes and amounts are left for the caller to add.
TSlipLine SlipLineOf(const std::string& Lcode, const std::string& Rcode, const TSlipFormChart& chart) {
  TSlipLine line;
  line.Lcode = Lcode;
  line.Rcode = Rcode;
  if (const TSlipChartRow* debit = chart.Find(Lcode)) {
    line.FlgBL = debit->FlgB;
    line.FlgCL = debit->FlgC;
    line.FlgEL = debit->FlgE;
    line.kamokumeiL = debit->name;
  }
  if (const TSlipChartRow* credit = chart.Find(Rcode)) {
    line.FlgBR = credit->FlgB;
    line.FlgCR = credit->FlgC;
    line.FlgER = credit->FlgE;
    line.kamokumeiR = credit->name;
  }
  return line;
}

// Both ends must be filled in. With just one of them the range is ignored and the account flags
// decide.
bool SlipCodeRangeInForce(const TSlipRequest& request) { return !request.Edit15.empty() && !request.Edit16.empty(); }

bool SlipPaymentTest(const TSlipLine& line, const TSlipRequest& request) {
  if (SlipCodeRangeInForce(request)) return SlipCodeInRange(line.Rcode, request);
  return FlagIs(line.FlgBL, 2) && FlagIs(line.FlgCL, 0) && FlagIs(line.FlgBR, 1) &&
         FlagIs(line.FlgCR, 0);
}

bool SlipIncomeTest(const TSlipLine& line, const TSlipRequest& request) {
  if (SlipCodeRangeInForce(request)) return SlipCodeInRange(line.Lcode, request);
  return FlagIs(line.FlgBL, 1) && FlagIs(line.FlgCL, 0) && FlagIs(line.FlgBR, 2) &&
         FlagIs(line.FlgCR, 1);
}

namespace {

Cp932String SlipSubAccountName(const TSlipSubAccounts& sub_accounts, const std::string& code, const std::string& sub) {
  const auto found = sub_accounts.find({code, sub});
  return found == sub_accounts.end() ? Cp932String() : found->second;
}

// Format 2's slip side: four rules, a later one overriding an earlier one.
std::optional<bool> SlipForm2CreditSide(const TSlipLine& line) {
  // For debit FlgB 1 and credit FlgB 2 with FlgC 1, the second rule says debit and the third then
  // says credit. For debit FlgB 2 with FlgC 0 and credit FlgB 1, the first says credit and the
  // last says debit. That last rule also wins when both sides meet a FlgB 2 rule. With no match
  // the result stays empty and the slip gets no account.
  std::optional<bool> credit;
  if (FlagIs(line.FlgBR, 1) && !FlagIs(line.FlgER, 1)) credit = true;
  if (FlagIs(line.FlgBL, 1) && !FlagIs(line.FlgEL, 1)) credit = false;
  if (FlagIs(line.FlgBR, 2) && FlagIs(line.FlgCR, 1)) credit = true;
  if (FlagIs(line.FlgBL, 2) && FlagIs(line.FlgCL, 0)) credit = false;
  return credit;
}

}  // namespace

TSlipLineFields SlipLineFields(TSlipForm form, const TSlipLine& line, const TSlipRequest& request,
                               const TSlipFormChart& chart, const TSlipSubAccounts& sub_accounts) {
  TSlipLineFields fields;
  // Form3 shows both sides next to each other, so it needs no slip side and leaves before the
  // tests.
  if (form == TSlipForm::Form3) {
    fields.PkamokumeiL = RemoveSpaces(line.kamokumeiL);
    fields.PkamokumeiR = RemoveSpaces(line.kamokumeiR);
    std::tie(fields.kamokukouL, fields.kamokukouR) = chart.GroupNames(line.Lcode, line.Rcode);
    return fields;
  }
  if (form == TSlipForm::Form2) {
    const std::optional<bool> credit = SlipForm2CreditSide(line);
    if (credit.has_value()) {
      if (*credit) {
        fields.kamokucode = Cp932String(line.Rcode);
        fields.kamokumei = RemoveSpaces(line.kamokumeiR);
        fields.Pkingaku2 = line.Rkingaku;
        // The sub-account name is set before the next line joins it to the account name.
        // kamokumei2 describes the side opposite to the slip's own account: the debit side here,
        // the credit side in the other branch.
        fields.hojokamokumeiL = SlipSubAccountName(sub_accounts, line.Lcode, line.LHcode);
        fields.kamokumei2 = SlipJoin(RemoveSpaces(line.kamokumeiL), RemoveSpaces(fields.hojokamokumeiL));
      } else {
        fields.kamokucode = Cp932String(line.Lcode);
        fields.kamokumei = RemoveSpaces(line.kamokumeiL);
        fields.Pkingaku2 = line.Lkingaku;
        fields.hojokamokumeiR = SlipSubAccountName(sub_accounts, line.Rcode, line.RHcode);
        fields.kamokumei2 = SlipJoin(RemoveSpaces(line.kamokumeiR), RemoveSpaces(fields.hojokamokumeiR));
      }
      // Has to follow the choice of side, as it reads the kamokucode set above. Level 3 headings
      // count here as well.
      fields.kamokukou = chart.GroupName(fields.kamokucode.bytes(), false);
    }
    return fields;
  }
  if (SlipPaymentTest(line, request)) {
    fields.kamokucode = Cp932String(line.Lcode);
    fields.kamokumei = RemoveSpaces(line.kamokumeiL);
  }
  // Runs after the payment step on purpose of order: when a code range covers both codes, the
  // credit account replaces the debit account written above.
  if (SlipIncomeTest(line, request)) {
    fields.kamokucode = Cp932String(line.Rcode);
    fields.kamokumei = RemoveSpaces(line.kamokumeiR);
  }
  if (form == TSlipForm::Form5) {
    if (!line.LHcode.empty()) fields.kamokumeiLH = SlipSubAccountName(sub_accounts, line.Lcode, line.LHcode);
    if (!line.RHcode.empty()) fields.kamokumeiRH = SlipSubAccountName(sub_accounts, line.Rcode, line.RHcode);
  }
  // The heading is taken from the credit code whichever test passed, even if neither did.
  if (form == TSlipForm::Form11) fields.kamokukou = chart.GroupName(line.Rcode, false);
  return fields;
}

Cp932String SlipIssueDateText(platform::TDateTime date) {
  int year = 0, month = 0, day = 0;
  platform::TryDecodeDate(date, year, month, day);
  // Three numbers of up to 11 characters, three characters of 3 bytes in UTF-8 and six spaces make
  // 48 bytes and the terminator, so 64 is enough.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d 年 %d 月 %d 日 ", year, month, day);
  return SlipUtf8(buffer);
}

// Without CheckBox1 the marks keep the values they came with. Otherwise a mark is true where the
// box has no title. With 6 boxes the last two marks are not touched, and more than 8 would make
// SealTitle throw.
void ApplySlipSealMarks(const TSlipRequest& request, int boxes, std::array<bool, 8>& marks) {
  if (!request.CheckBox1) return;
  for (int n = 1; n <= boxes; ++n) marks[n - 1] = request.SealTitle(n).empty();
}

// Gives the captions that hold before any line is applied. ApplySlipLineCaptions replaces just
// some of them: for Form5, QRLabel14 and QRLabel17 keep the texts set here.
TSlipCaptions SlipStartCaptions(TSlipForm form, const TSlipRequest& request) {
  TSlipCaptions captions;
  captions.QRLabel8 = SlipUtf8("収入年月日");
  captions.QRLabel9 = SlipUtf8("収入方法");
  captions.QRLabel14 = SlipUtf8(form == TSlipForm::Form5    ? "摘　要　１"
                                : form == TSlipForm::Form11 ? "摘　　要"
                                                            : "納 入 者");
  captions.QRLabel17 = SlipUtf8(form == TSlipForm::Form5 ? "備考（摘要２）" : "収入内容");
  captions.L1 = SlipUtf8("領　　　収　　　書");
  captions.L2 = request.Edit17;
  captions.Lhouhou = request.Edit4;
  return captions;
}

void ApplySlipLineCaptions(TSlipForm form, const TSlipLine& line, const TSlipLineFields& fields,
                           const TSlipRequest& request, TSlipCaptions& captions) {
  const bool form5 = form == TSlipForm::Form5;
  const bool form11 = form == TSlipForm::Form11;
  // The title goes back to this message for every line, since the captions object still carries
  // what the previous line left in it.
  captions.QRLabel1 = SlipUtf8("この仕訳は調書を出力できません。");
  captions.TitleRed = false;
  const bool payment = SlipPaymentTest(line, request);
  const bool income = SlipIncomeTest(line, request);
  if (payment) {
    captions.QRLabel1 = SlipUtf8("支　出　調　書");
    captions.TitleRed = false;
    captions.QRLabel8 = SlipUtf8("支出年月日");
    captions.QRLabel9 = SlipUtf8("支出方法");
    if (!form5) captions.QRLabel17 = SlipUtf8("支出内容");
    if (form == TSlipForm::Form1) captions.QRLabel14 = SlipUtf8("支払先");
    if (form11) captions.QRLabel14 = SlipUtf8("摘　　要");
    captions.L1 = SlipUtf8("領　　　収　　　書");
    captions.L2 = form5 ? SlipUtf8("上記の金額確かに領収しました。") : request.Edit17;
    // L3 and Ldono last beyond this line, which is why the income branch below has to reset them.
    if (!form11) {
      captions.L3 = SlipUtf8("裏面添付・振込依頼書綴・担当部保管");
      captions.Ldono = true;
    }
    // Format 5 names the sub-account after the account.
    if (request.Edit4.empty())
      captions.Lhouhou =
          SlipJoin(RemoveSpaces(line.kamokumeiR), form5 ? RemoveSpaces(fields.kamokumeiRH) : Cp932String());
    if (!form5) captions.QRLabel16 = !request.CheckBox2;
  }
  // Not an else: a line that passes both tests gets the income texts over the payment ones.
  // QRLabel16 is not set again here, so it keeps the value from the payment branch.
  if (income) {
    captions.QRLabel1 = SlipUtf8("収　入　調　書");
    captions.TitleRed = true;
    captions.QRLabel8 = SlipUtf8("収入年月日");
    captions.QRLabel9 = SlipUtf8("収入方法");
    if (!form5) captions.QRLabel17 = SlipUtf8("収入内容");
    if (form == TSlipForm::Form1) captions.QRLabel14 = SlipUtf8("納入者");
    if (form11) captions.QRLabel14 = SlipUtf8("摘　　要");
    captions.L1 = Cp932String();
    captions.L2 = SlipUtf8("上記のとおり収入しました。");
    if (!form11) {
      captions.L3 = Cp932String();
      captions.Ldono = false;
    }
    // Text in Edit4 was already placed in Lhouhou by SlipStartCaptions and stays. If it is empty,
    // the account on the other side of the slip's own is named, here the debit account.
    if (request.Edit4.empty())
      captions.Lhouhou =
          SlipJoin(RemoveSpaces(line.kamokumeiL), form5 ? RemoveSpaces(fields.kamokumeiLH) : Cp932String());
  }
  // The date and the seal marks also stay as the previous line left them.
  if (!payment && !income) return;  // only the title changes
  if (!form11) captions.QRLabel6 = SlipIssueDateText(request.DateTimePicker1);
  ApplySlipSealMarks(request, 8, captions.QRRectEx);
}

TSlipVoucherCaptions SlipStartVoucherCaptions(const TSlipRequest& request) {
  TSlipVoucherCaptions captions;
  captions.QRLabel14 = SlipUtf8(request.CheckBox3 ? "摘要１" : "納  入  者");
  captions.QRLabel17 = SlipUtf8(request.CheckBox3 ? "摘要２" : "収入内容");
  captions.QRLabel23 = SlipUtf8("日  付");
  return captions;
}

void ApplySlipVoucherCaptions(const TSlipLine& first, const TSlipRequest& request, TSlipVoucherCaptions& captions) {
  const bool covered = request.CheckBox3;
  // Under CheckBox3 the two description captions keep the neutral 摘要１ and 摘要２ from the start, and
  // the date caption tells income from payment instead. Footer is not touched in this helper,
  // while payment sets it.
  auto income = [&] {
    captions.QRLabel1 = SlipUtf8("収　入　調　書");
    if (!covered) {
      captions.QRLabel14 = SlipUtf8("納入者");
      captions.QRLabel17 = SlipUtf8("収入内容");
    } else {
      captions.QRLabel23 = SlipUtf8("収入年月日");
    }
  };
  auto payment = [&] {
    captions.QRLabel1 = SlipUtf8("支　出　調　書");
    if (!covered) {
      captions.QRLabel14 = SlipUtf8("支払先");
      captions.QRLabel17 = SlipUtf8("支出内容");
    } else {
      captions.QRLabel23 = SlipUtf8("支出年月日");
    }
    captions.Footer = true;
  };
  // The four rules run in order and a later match overwrites an earlier one. With FlgEL 1 and, on
  // the same side, FlgB 2 and FlgC 0, the first rule writes the income captions and clears Footer,
  // then the last writes the payment captions and sets it again.
  if (FlagIs(first.FlgEL, 1)) {
    income();
    captions.Footer = false;
  }
  if (FlagIs(first.FlgER, 1)) payment();
  if (FlagIs(first.FlgBR, 2) && FlagIs(first.FlgCR, 1)) income();
  if (FlagIs(first.FlgBL, 2) && FlagIs(first.FlgCL, 0)) payment();
  ApplySlipSealMarks(request, 6, captions.QRRectEx);
  captions.QRLabel8 = SlipIssueDateText(request.DateTimePicker1);
}

int SlipRangeBound(const Cp932String& text) {
  std::int64_t value = 0;
  // The limits are checked before the cast, because a larger value would not fit an int:
  // "3000000000" gives 0, as does text that is not a number.
  if (!platform::TryTextToInt64(text.bytes(), value) || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

SlipFormModel::SlipFormModel(TProgram& program, TSlipForm form, const TSlipRequest& request)
    : program_(program), form_(form), request_(request) {}

// The query's handler holds a pointer to this object, so the query is closed before the maps and
// the chart it reads are destroyed.
SlipFormModel::~SlipFormModel() { Close(); }

void SlipFormModel::Open() {
  // Makes a second Open possible: the old query, with its handler, is gone before the chart and
  // maps are replaced.
  Close();
  chart_ = std::make_unique<TSlipFormChart>(TSlipFormChart::Load());
  sub_accounts_.clear();
  // SlipLineFields looks up sub-accounts for these two forms alone; for the others the map stays
  // empty. If a key occurs twice, the later row wins, unlike in the chart.
  if (form_ == TSlipForm::Form2 || form_ == TSlipForm::Form5) {
    kura::TKuraTable subs;
    PointTable(subs, "AAA", "hojokamoku");
    subs.SetReadOnly(true);
    subs.Open();
    const std::string name = Cp932Name("補助科目名");
    for (subs.First(); !subs.Eof(); subs.Next())
      sub_accounts_[{SlipCodeText(subs.FieldByName("kamoku_CD")), SlipCodeText(subs.FieldByName("hojo_CD"))}] =
          subs.FieldByName(name)->AsString();
    subs.Close();
  }
  departments_.clear();
  {
    kura::TKuraTable departments;
    PointTable(departments, "AAA", "BUMON");
    departments.SetReadOnly(true);
    departments.Open();
    for (departments.First(); !departments.Eof(); departments.Next())
      departments_[departments.FieldByName("code")->AsInteger()] = departments.FieldByName("Bumonmei")->AsString();
    departments.Close();
  }
  // The sums belong to the journal as it was read before, so a new Open must fetch them again.
  voucher_totals_.clear();

  query1_ = std::make_unique<kura::TKuraQuery>();
  kura::TKuraQuery& query = *query1_;
  query.SetName("Query1");
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL("Select * From denpyou1 Where SNo>=:PM1 and SNo<=:PM2 Order By SNo,Sub_No");
  query.ParamByName("PM1").SetAsInteger(SlipRangeBound(request_.Edit2));
  query.ParamByName("PM2").SetAsInteger(SlipRangeBound(request_.Edit3));
  query.InitFieldDefs();
  // The table's own columns are created first from their definitions, so that CalcFields finds
  // them by name alongside the calculated fields added below. The names in those lists must match
  // the ones CalcFields writes to.
  for (int i = 0; i < query.FieldDefs().Count(); ++i) query.AddField(query.FieldDefs()[i].CreateField());
  auto add = [&query](const char* name, platform::TFieldType type, int size) {
    auto field = platform::CreateFieldOfType(type, size);
    field->SetFieldName(name);
    field->SetFieldKind(platform::fkCalculated);
    query.AddField(std::move(field));
  };
  for (const char* flag : {"FlgBL", "FlgBR", "FlgCL", "FlgCR", "FlgEL", "FlgER"}) add(flag, platform::ftInteger, 0);
  for (const char* text : {"kaikeimei", "kamokumeiL", "kamokumeiR", "hojokamokumeiL", "hojokamokumeiR", "kamokucode",
                           "kamokumei", "kamokumeiLH", "kamokumeiRH", "kamokukou", "kamokumei2", "PkamokumeiL",
                           "PkamokumeiR", "kamokukouL", "kamokukouR"})
    add(text, platform::ftString, 40);
  add("Pkingaku", platform::ftFloat, 0);
  add("Pkingaku2", platform::ftFloat, 0);
  // Set before Open so that the first row already has its calculated values.
  query.OnCalcFields = [this](platform::TDataSet& row) { CalcFields(row); };
  query.Open();
}

void SlipFormModel::Close() {
  if (query1_) query1_->Close();
  query1_.reset();
}

kura::TKuraQuery& SlipFormModel::Query1() {
  if (!query1_) throw std::logic_error("Query1 is not open");
  return *query1_;
}

// Builds the line again from the stored columns, not from the calculated ones. Query1 throws if
// nothing is open, and it comes first, so chart_ is known to be loaded when it is used.
TSlipLine SlipFormModel::CurrentLine() {
  kura::TKuraQuery& row = Query1();
  TSlipLine line = SlipLineOf(SlipCodeText(row.FieldByName("Lcode")), SlipCodeText(row.FieldByName("Rcode")), *chart_);
  line.SNo = row.FieldByName("SNo")->AsInteger();
  line.Sub_No = row.FieldByName("Sub_No")->AsInteger();
  line.LHcode = SlipCodeText(row.FieldByName("LHcode"));
  line.RHcode = SlipCodeText(row.FieldByName("RHcode"));
  line.Lkingaku = SlipAmountOf(row.FieldByName("Lkingaku"));
  line.Rkingaku = SlipAmountOf(row.FieldByName("Rkingaku"));
  return line;
}

// Needs an earlier Open, which loads chart_. Close does not drop the chart, so this still works
// afterwards.
TSlipLineFields SlipFormModel::FieldsOf(const TSlipLine& line) const {
  return SlipLineFields(form_, line, request_, *chart_, sub_accounts_);
}

// Sums the debit amounts of the whole slip number and remembers the result. A slip with 12 lines
// costs one query instead of 12. SQL returns null for a sum over no values, which counts as 0 and
// is remembered too.
double SlipFormModel::VoucherTotal(int sno) {
  const auto found = voucher_totals_.find(sno);
  if (found != voucher_totals_.end()) return found->second;
  kura::TKuraQuery sum;
  sum.SetSessionName("BBB");
  sum.SetDatabaseName("AAA");
  sum.SetSQL("Select Sum(Lkingaku) Total_Lkingaku From denpyou1 Where SNo=:PM1");
  sum.ParamByName("PM1").SetAsInteger(sno);
  sum.Open();
  const platform::TField* total = sum.FieldByName("Total_Lkingaku");
  const double value = total->IsNull() ? 0 : total->AsFloat();
  sum.Close();
  voucher_totals_[sno] = value;
  return value;
}

void SlipFormModel::CalcFields(platform::TDataSet& row) {
  // Uses the row passed in rather than CurrentLine, as it may run while Query1 is still being
  // opened.
  TSlipLine line = SlipLineOf(SlipCodeText(row.FieldByName("Lcode")), SlipCodeText(row.FieldByName("Rcode")), *chart_);
  line.SNo = row.FieldByName("SNo")->AsInteger();
  line.LHcode = SlipCodeText(row.FieldByName("LHcode"));
  line.RHcode = SlipCodeText(row.FieldByName("RHcode"));
  line.Lkingaku = SlipAmountOf(row.FieldByName("Lkingaku"));
  line.Rkingaku = SlipAmountOf(row.FieldByName("Rkingaku"));
  auto set_flag = [&row](const char* name, const std::optional<int>& value) {
    // A flag the chart does not supply is not written, so its field is not turned into a 0 that
    // would look like a real flag.
    if (value) row.FieldByName(name)->SetAsInteger(*value);
  };
  set_flag("FlgBL", line.FlgBL);
  set_flag("FlgBR", line.FlgBR);
  set_flag("FlgCL", line.FlgCL);
  set_flag("FlgCR", line.FlgCR);
  set_flag("FlgEL", line.FlgEL);
  set_flag("FlgER", line.FlgER);
  const platform::TField* department = row.FieldByName("FlgT");
  if (!department->IsNull()) {
    const auto found = departments_.find(department->AsInteger());
    if (found != departments_.end()) row.FieldByName("kaikeimei")->SetAsString(found->second);
  }
  row.FieldByName("kamokumeiL")->SetAsString(line.kamokumeiL);
  row.FieldByName("kamokumeiR")->SetAsString(line.kamokumeiR);
  const TSlipLineFields fields = SlipLineFields(form_, line, request_, *chart_, sub_accounts_);
  const std::pair<const char*, const Cp932String*> texts[] = {
      {"hojokamokumeiL", &fields.hojokamokumeiL}, {"hojokamokumeiR", &fields.hojokamokumeiR},
      {"kamokucode", &fields.kamokucode},         {"kamokumei", &fields.kamokumei},
      {"kamokumeiLH", &fields.kamokumeiLH},       {"kamokumeiRH", &fields.kamokumeiRH},
      {"kamokukou", &fields.kamokukou},           {"kamokumei2", &fields.kamokumei2},
      {"PkamokumeiL", &fields.PkamokumeiL},       {"PkamokumeiR", &fields.PkamokumeiR},
      {"kamokukouL", &fields.kamokukouL},         {"kamokukouR", &fields.kamokukouR}};
  // Empty texts are skipped, so the fields that the current form does not use are left alone.
  for (const auto& [name, value] : texts)
    if (!value->empty()) row.FieldByName(name)->SetAsString(*value);
  if (form_ == TSlipForm::Form2) {
    // Pkingaku is the total of the whole slip and repeats on each of its lines; Pkingaku2 is this
    // line's amount on the chosen side.
    row.FieldByName("Pkingaku")->SetAsFloat(VoucherTotal(line.SNo));
    if (fields.Pkingaku2) row.FieldByName("Pkingaku2")->SetAsFloat(*fields.Pkingaku2);
  }
}

Cp932String SlipFormModel::CorporationName() {
  kura::TKuraTable& head = *program_.DM().HeadM;
  // HeadM belongs to the shared data module, so it is closed again only if it was opened here. If
  // it was open, its cursor is left on the first record. An empty table, a missing column and a
  // null all give empty text.
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  const platform::TField* name = head.IsEmpty() ? nullptr : head.FindField(Cp932Name("法人名"));
  Cp932String text = name == nullptr || name->IsNull() ? Cp932String() : name->AsString();
  if (!was_open) head.Close();
  return text;
}

}  // namespace app
