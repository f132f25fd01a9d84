/*
 * Turns the tax request into the texts, colours and visibility flags of the result screen, and
 * supplies the rows for its lists and prints. The constructor only prepares five queries; FormShow
 * opens them and runs Calc. The tax figures come from the request's segments through
 * ComputeStandard, never from the queries. Choosing another method therefore reruns Calc alone,
 * while changing the tab only reloads the account list query. The computed result stays in the
 * model, where the print code reads it without calculating again.
 */
#include "app/statements/tax/standard_tax_model.h"

#include <cstdio>

#include "app/program/program.h"
#include "app/statements/tax/tax_sql.h"
#include "app/statements/tax/tax_totals_model.h"
#include "engine/components/kura_query.h"
#include "platform/data/data_source.h"
#include "platform/data/number_format.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

Cp932String StandardText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// Takes a format with one or two floating-point conversions. A format with one leaves b unread,
// which C allows. Text beyond 127 bytes is cut.
Cp932String StandardPrintf(const char* utf8_format, double a, double b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, utf8_format, a, b);
  return Cp932String::FromUtf8(text);
}

// Shared select list of both totals queries; the constructor appends the FlgC condition that
// separates them.
constexpr char kSumColumns[] =
    "Select Sum(kin) as kin, Sum(kin0) as kin0, Sum(kin1) as kin1, Sum(kin2) as kin2, Sum(kin3) as kin3,"
    " Sum(kin4) as kin4, Sum(kin5) as kin5, Sum(kin6) as kin6, Sum(kin7) as kin7, Sum(kin11) as kin11,"
    " Sum(kin12) as kin12 From WTBL9a";

}  // namespace

// The pattern rounds away floating-point noise from the ratios: X of 0.0476 times 100 shows as
// 4.76.
Cp932String TaxFieldText(double value) {
  return Cp932String(platform::FormatFloat("###,###,###,###,##0.####", value));
}

// Each data source holds the address of a query in the same struct, so the queries are declared
// first: they are built before the sources and destroyed after them. Holding the struct on the
// heap keeps those addresses fixed.
struct StandardTaxModel::TDataSets {
  kura::TKuraQuery query1, sum, sum2, query2, query3;
  platform::TDataSource query1_source{&query1}, sum_source{&sum}, sum2_source{&sum2}, query2_source{&query2},
      query3_source{&query3};
};

// Keeps references to the program and the request without copying them, so both must outlive the
// model.
StandardTaxModel::StandardTaxModel(TProgram& program, const TStandardTaxRequest& request)
    : program_(program), request_(request), data_(std::make_unique<TDataSets>()) {
  for (kura::TKuraQuery* q : {&data_->query1, &data_->sum, &data_->sum2, &data_->query2, &data_->query3}) {
    q->SetSessionName("BBB");
    q->SetDatabaseName("WWW");
  }
  // The account list starts with the FlgC=1 rows; PageControl1Change replaces this statement when
  // tab 0 or 1 is chosen.
  data_->query1.SetSQL("Select * From WTBL9a where FlgC=1 Order By code");
  data_->sum.SetSQL(std::string(kSumColumns) + " where FlgC=1");
  data_->sum2.SetSQL(std::string(kSumColumns) + " where FlgC=0");
  data_->query2.SetSQL(tax_sql::kSidesByClass);
  data_->query3.SetSQL(tax_sql::kTaxableEntries);
}

// Defined here because the unique_ptr can only delete TDataSets where that type is complete.
StandardTaxModel::~StandardTaxModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing read-only queries on the way out must not throw.
  }
}

// Any name not listed, "Query1" among them, yields the account list.
platform::TDataSource& StandardTaxModel::Source(const std::string& name) {
  if (name == "Sum") return data_->sum_source;
  if (name == "Sum2") return data_->sum2_source;
  if (name == "Query2") return data_->query2_source;
  if (name == "Query3") return data_->query3_source;
  return data_->query1_source;
}

// The hints spell out the formulas with the program's single pair of rates, for example "( 5 + 6 )
// / 1.08 * 0.063 * [X]" in the 8 % period. Calc does not touch them, so they are set once per
// show.
void StandardTaxModel::FormShow() {
  for (kura::TKuraQuery* q : {&data_->query1, &data_->sum, &data_->sum2, &data_->query2, &data_->query3}) q->Open();
  Calc();
  const TTaxRates& r = program_.Tax().Rates;
  Hints["Label11"] = StandardPrintf("標準課税額 * %.3f", r.NationalTaxRate);
  Hints["Label12"] = StandardPrintf("( 5 + 6 ) / %.2f * %.3f * [X]", r.TaxFactor, r.NationalTaxRate);
  Hints["Label13"] = StandardPrintf("( 2 + 3 ) / %.2f * %.3f * [X]", r.TaxFactor, r.NationalTaxRate);
  Hints["Label14"] = StandardText("( ② - ③ ) * [Z]");
}

// The destructor calls this too, so it can run a second time after an explicit close.
void StandardTaxModel::FormClose() {
  for (kura::TKuraQuery* q : {&data_->query1, &data_->sum, &data_->sum2, &data_->query2, &data_->query3}) q->Close();
}

// Rebuilds every display value from the request and RadioGroup1, so it can be repeated at will.
// Index 0 means method A, any other index method B.
void StandardTaxModel::Calc() {
  const auto method = RadioGroup1 == 0 ? TDeductionMethod::Proportional : TDeductionMethod::Individual;
  result_ = ComputeStandard(request_.Segments, method, request_.Months);
  const TStandardTaxResult& r = result_;
  auto yen = [](TaxYen v) { return TaxFieldText(static_cast<double>(v)); };
  // The two methods fill different field names (F12 to F15, or E11 to E15 with sub-lines); without
  // clearing, the other method's amounts would linger after a switch.
  Fields.clear();
  Fields["aa0"] = yen(r.Items.Exempt);
  Fields["aa1"] = yen(r.Items.Taxable);
  Fields["aa1a"] = yen(r.TaxableNet);
  Fields["aa7"] = yen(r.Items.IndividualIncome);
  Fields["aa3"] = yen(r.Items.SpecifiedUse);
  Fields["aa4"] = yen(r.Items.UnspecifiedUse);
  Fields["bb1"] = yen(r.Items.Purchases);
  Fields["bb6"] = yen(r.Items.IndividualPurchases);
  // Items (2), (3) and (4) together are the numerator of Y and part of its denominator.
  const TaxYen specific = r.Items.IndividualIncome + r.Items.SpecifiedUse + r.Items.UnspecifiedUse;
  // Shows the computed ratio, not XApplied, so under the 95 % rule it still reads, say, 95
  // although the tax uses 1.
  Fields["E1"] = TaxFieldText(r.X * 100);
  Fields["E2"] = yen(r.TaxableNet);
  // Denominator of X. With 400,000,000 exempt and 20,000,000 taxable net it is 420,000,000, giving
  // X = 0.0476. E6 and E9 are the denominators of Y and Z in the same way.
  Fields["E3"] = yen(r.Items.Exempt + r.TaxableNet);
  Fields["E4"] = TaxFieldText(r.Y * 100);
  Fields["E5"] = yen(specific);
  Fields["E6"] = yen(r.Items.Exempt + r.TaxableNet + specific);
  Fields["E7"] = TaxFieldText(r.Z * 100);
  Fields["E8"] = yen(r.Items.UnspecifiedUse);
  Fields["E9"] = yen(r.Items.Exempt + r.TaxableNet + r.Items.UnspecifiedUse);
  // Yellow marks a ratio that affects the tax: X when full deduction does not apply, Y and Z when
  // Y is above 5 %.
  E1Color = r.FullDeduction ? TRatioTint::Silver : TRatioTint::Yellow;
  E4Color = E7Color = TRatioTint::Silver;
  if (r.SpecificIncomeAdjusts) E4Color = E7Color = TRatioTint::Yellow;

  const TStandardTaxLines& l = r.Lines;
  Fields["F10"] = yen(l.B);
  Fields["F11"] = yen(l.L1);
  Panel4Visible = method == TDeductionMethod::Proportional;
  Panel3Visible = !Panel4Visible;
  if (Panel4Visible) {
    Fields["F12"] = yen(l.L2);
    Fields["F13"] = yen(l.L3);
    Fields["F14"] = yen(l.L4);
    Fields["F15"] = yen(l.L5);
  } else {
    Fields["E11"] = yen(l.L1);
    Fields["E12"] = yen(l.L2);
    Fields["E12a"] = yen(l.L2a);
    Fields["E12b"] = yen(l.L2b);
    Fields["E13"] = yen(l.L3);
    Fields["E13a"] = yen(l.L3a);
    Fields["E13b"] = yen(l.L3b);
    Fields["E14"] = yen(l.L4);
    Fields["E15"] = yen(l.L5);
  }
  Fields["E21"] = yen(l.L6);
  Fields["E22"] = yen(l.L7);
  Fields["E23"] = yen(l.L8);

  SegmentLines.clear();
  // With a single segment its lines equal the totals, so a breakdown would only repeat them.
  if (r.Segments.size() > 1) {
    for (const TStandardSegmentResult& s : r.Segments) {
      char text[256];
      // The temporary strings behind c_str() live until the call ends. Their CP932 bytes can be
      // mixed into a UTF-8 format because digits, commas and signs are the same in both encodings.
      std::snprintf(text, sizeof text, "税率%.0f%%: 課税標準額 %s  ① %s  ⑤ %s  ⑥ %s  ⑦ %s  ⑧ %s",
                    s.Rates.TaxRate * 100, yen(s.Lines.B).bytes().c_str(), yen(s.Lines.L1).bytes().c_str(),
                    yen(s.Lines.L5).bytes().c_str(), yen(s.Lines.L6).bytes().c_str(), yen(s.Lines.L7).bytes().c_str(),
                    yen(s.Lines.L8).bytes().c_str());
      SegmentLines.push_back(Cp932String::FromUtf8(text));
    }
  }
}

void StandardTaxModel::RadioGroup1Click(int index) {
  RadioGroup1 = index;
  Calc();
}

// Tabs 0 and 1 share query1, which is closed before its statement changes and then reopened. The
// other tabs reopen it with the statement it already has.
void StandardTaxModel::PageControl1Change(int tab) {
  PageControl1 = tab;
  kura::TKuraQuery& query1 = data_->query1;
  query1.Close();
  Panel2Visible = true;
  if (tab == 0) query1.SetSQL(tax_sql::kIncomeAccounts);
  if (tab == 1) query1.SetSQL(tax_sql::kSpendingAccounts);
  if (tab == 2) Panel2Visible = false;
  query1.Open();
}

std::string StandardTaxModel::ExcelGrid() const {
  switch (PageControl1) {
    case 0: return "LibXGrid1";
    case 1: return "LibXGrid3";
    case 3: return "LibXGrid2";
    case 4: return "LibXGrid6";
    default: return "";
  }
}

// The default case serves tab 4 and any unknown index.
Cp932String StandardTaxModel::PrintTitle(int tab) {
  switch (tab) {
    case 0: case 1: return StandardText("消費税計算");
    case 2: return StandardText("消費税本則計算");
    case 3: return StandardText("仕訳明細書（１）");
    default: return StandardText("仕訳明細書（２）");
  }
}

// Print may be unset, and calling an empty std::function would throw. The account print reads the
// same dataset as the grid, so query1 is moved back to its first row afterwards.
void StandardTaxModel::Button2Click() {
  if (Print) Print(PageControl1, PrintTitle(PageControl1));
  if (PageControl1 <= 1) data_->query1.First();
}

void StandardTaxModel::Label17DblClick() {
  if (platform::MessageDlg(StandardText("インターネットへ接続　説明書を表示します。"), platform::TMsgDlgType::mtWarning,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  OpenTaxManual(program_, "Manual/syohizei.pdf");
}

// The keys are what the printed sheet looks captions up by, so renaming one here must be matched
// there. The sub-line keys exist only for method B.
std::vector<std::pair<std::string, Cp932String>> StandardTaxModel::LineCaptions(int method) {
  std::vector<std::pair<std::string, Cp932String>> captions;
  auto add = [&](const char* name, const char* utf8) { captions.emplace_back(name, StandardText(utf8)); };
  add("L1", "①課税売上に係る税額");
  if (method == 0) {
    add("L2", "②通常の控除仕入税額（一括比例）");
    add("L3", "③使途特定の特定収入に係る仕入税額（一括比例）");
  } else {
    add("L2", "②通常の控除仕入税額（個別対応）");
    add("L2b", "個別対応の部分");
    add("L2a", "課税割合での配分の部分");
    add("L3", "③使途特定の特定収入に係る仕入税額（個別対応）");
    add("L3b", "個別対応の部分");
    add("L3a", "課税割合での配分の部分");
  }
  add("L4", "④使途不特定の特定収入に係る仕入税額（調整割合）");
  add("L5", "⑤控除仕入税額　②-③-④");
  add("L6", "⑥　消費税額①-⑤　100未満切捨て");
  add("L7", "⑦　地方消費税　⑥");
  add("L8", "⑧　消費税合計額　　⑥+⑦");
  return captions;
}

}  // namespace app
