/*
 * Builds the printed report for one tab of the result screen and shows its preview.
 * PrepareStandardTax loads the tab's layout, fills the heading, then either binds one of the
 * model's open datasets or has FillSheet write the computation sheet, and finally renders the
 * pages. Nothing is recalculated: the sheet takes its amounts from the model's last Calc, and the
 * lists use the rows its queries currently select. The model must therefore have been shown before
 * printing.
 */
#include "app/statements/tax/standard_tax_print.h"

#include <cstdio>
#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/tax/standard_tax_model.h"
#include "app/statements/tax/tax_print_texts.h"
#include "platform/data/data_source.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

using platform::Cp932String;

Cp932String SheetUtf8(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// "%15.n円" and "%20.0n円".
Cp932String SheetYen(TaxYen value, int width) { return SheetUtf8(TaxNumberText(static_cast<double>(value), width, 0) + "円"); }

// Writes each amount into a named text object, so the names used here have to match those in the
// sheet layout.
void FillSheet(platform::TReport& report, const StandardTaxModel& model) {
  const TStandardTaxResult& r = model.Result();
  auto set = [&](const char* name, const Cp932String& text) { report.TextByName(name).Text = text; };
  auto item = [&](const char* label, const char* amount, const char* caption, TaxYen value) {
    set(label, SheetUtf8(caption));
    set(amount, SheetYen(value, 15));
  };
  item("L0", "L0b", "(0) 非課税売上", r.Items.Exempt);
  item("L1", "L1b", "(1) 課税売上", r.Items.Taxable);
  set("L1c", SheetUtf8("(1b)" + TaxNumberText(static_cast<double>(r.TaxableNet), 15, 0) + "円(税抜)"));
  item("L7", "L7b", "(2) 課税個別対応", r.Items.IndividualIncome);
  item("L3", "L3b", "(3) 使途特定収入", r.Items.SpecifiedUse);
  item("L4", "L4b", "(4) 使途不特定収入", r.Items.UnspecifiedUse);
  item("Lb1", "Lb1b", "(5) 課税仕入", r.Items.Purchases);
  item("Lb6", "Lb6b", "(6) 課税個別対応", r.Items.IndividualPurchases);

  const TaxYen specific = r.Items.IndividualIncome + r.Items.SpecifiedUse + r.Items.UnspecifiedUse;
  // Prints a ratio as a percentage followed by the fraction behind it: X of 0.0476 appears as
  // 4.76, then 20,000,000 over 420,000,000. The value comes ready from the result and no division
  // happens here, so empty books with a zero denominator are harmless.
  auto ratio = [&](int k, const char* caption, double value, TaxYen numerator, TaxYen denominator, const char* top,
                   const char* bottom) {
    // The number k selects a group of three objects: for 1 these are Le1 (caption), Le1b (figures)
    // and Le1c (the item numbers of the fraction).
    const std::string n = std::to_string(k);
    set(("Le" + n).c_str(), SheetUtf8(caption));
    set(("Le" + n + "b").c_str(),
        SheetUtf8(TaxNumberText(value * 100, 10, 2) + " = " + TaxNumberText(static_cast<double>(numerator), 15, 0) +
                  " / " + TaxNumberText(static_cast<double>(denominator), 15, 0) + " * 100"));
    char text[128];
    // Only ASCII goes into this text, so its bytes are already valid CP932 and need no conversion.
    std::snprintf(text, sizeof text, "%25s   %15s", top, bottom);
    set(("Le" + n + "c").c_str(), Cp932String(text));
  };
  ratio(1, "課税売上割合(X) ", r.X, r.TaxableNet, r.Items.Exempt + r.TaxableNet, "(1b)", "(0+1b)");
  ratio(2, "特定収入割合(Y) ", r.Y, specific, r.Items.Exempt + r.TaxableNet + specific, "(2+3+4)", "(0+1b+2+3+4)");
  ratio(3, "調整割合(Z) ", r.Z, r.Items.UnspecifiedUse, r.Items.Exempt + r.TaxableNet + r.Items.UnspecifiedUse, "(4)",
        "(0+1b+4)");

  // Follows the radio index while the amounts follow the stored result. They agree because
  // RadioGroup1Click runs Calc right after setting the index; setting it without Calc would print
  // captions of one method over amounts of the other.
  const bool b = model.RadioGroup1 == 1;
  set("houshiki", SheetUtf8(b ? "個別対応方式B" : "一括比例配分方式A"));
  const TStandardTaxLines& l = r.Lines;
  auto line = [&](const char* label, const char* amount, const Cp932String& caption, TaxYen value) {
    set(label, TaxPadRight(caption, 50));
    set(amount, SheetYen(value, 20));
  };
  line("LF10", "LF10c", SheetUtf8("課税標準額(1000未満切捨て)"), l.B);
  // Looking up a missing key yields an empty caption, and method A has no sub-line captions, so
  // those are read only in the method B branch below.
  std::map<std::string, Cp932String> captions;
  for (const auto& [name, caption] : StandardTaxModel::LineCaptions(b ? 1 : 0)) captions[name] = caption;
  line("LF11", "LF11c", captions["L1"], l.L1);
  line("LF12", "LF12c", captions["L2"], l.L2);
  line("LF13", "LF13c", captions["L3"], l.L3);
  line("LF14", "LF14c", captions["L4"], l.L4);
  line("LF15", "LF15c", captions["L5"], l.L5);
  if (b) {
    // Two full-width spaces indent the sub-line. The caption passes through UTF-8 because the
    // literal is UTF-8 and the two must be joined in one encoding.
    line("LF12b", "LF12bc", SheetUtf8("　　" + captions["L2b"].ToUtf8()), l.L2b);
    line("LF12a", "LF12ac", SheetUtf8("　　" + captions["L2a"].ToUtf8()), l.L2a);
    line("LF13b", "LF13bc", SheetUtf8("　　" + captions["L3b"].ToUtf8()), l.L3b);
    line("LF13a", "LF13ac", SheetUtf8("　　" + captions["L3a"].ToUtf8()), l.L3a);
  } else {
    // Both methods share one layout, so under method A the sub-line objects are blanked; otherwise
    // they would keep whatever text the layout gives them.
    for (const char* name : {"LF12b", "LF12bc", "LF12a", "LF12ac", "LF13b", "LF13bc", "LF13a", "LF13ac"})
      set(name, Cp932String());
  }
  line("LE21", "LE21c", captions["L6"], l.L6);
  line("LE22", "LE22c", captions["L7"], l.L7);
  line("Le23", "LE23c", captions["L8"], l.L8);
  // A period across a rate change: each rate's lines under the total.
  std::string segments;
  // The heading appears only when there are rate lines to follow; for a single rate the Segments
  // object is set to empty text.
  if (!model.SegmentLines.empty()) segments = "税率ごとの内訳\n";
  for (const Cp932String& text : model.SegmentLines) segments += text.ToUtf8() + "\n";
  set("Segments", SheetUtf8(segments));
}

}  // namespace

// The tab should be the one the model is on, since Query1 holds the rows of the account tab opened
// last.
platform::TPreparedReport PrepareStandardTax(StandardTaxModel& model, TProgram& program, int tab,
                                             const Cp932String& title) {
  // Indexed by tab. Income and spending accounts share a layout and differ only in the rows Query1
  // delivers and in the title.
  const char* layouts[] = {"statements/tax_accounts.json", "statements/tax_accounts.json", "statements/tax_sheet.json",
                           "statements/tax_entries1.json", "statements/tax_entries2.json"};
  // A tab outside 0 to 4 falls back to the computation sheet, which also keeps the array index in
  // range.
  const int index = tab < 0 || tab > 4 ? 2 : tab;
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(layouts[index]));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->TextByName("memoTitle").Text = title;
  report->TextByName("memoStart").Text = TaxPeriodText(program, 1);
  report->TextByName("memoEnd").Text = TaxPeriodText(program, 2);
  // Only the dataset this layout prints is bound; the sheet on tab 2 needs none, as its texts are
  // written directly.
  if (index <= 1) report->SetDataSet("Query1", model.Source("Query1").DataSet());
  if (index == 3) report->SetDataSet("Query2", model.Source("Query2").DataSet());
  if (index == 4) report->SetDataSet("Query3", model.Source("Query3").DataSet());
  if (index == 2) FillSheet(*report, model);
  // DispHead has to be open while the pages are prepared. It is closed again only if it was opened
  // here, so a caller that already had it open finds it unchanged.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report->Prepare();
  if (!head_open) dm.DispHead->Close();
  return pages;
}

void PreviewStandardTax(StandardTaxModel& model, TProgram& program, int tab, const Cp932String& title,
                        QWidget* owner) {
  platform::ShowReportPreview(PrepareStandardTax(model, program, tab, title), owner);
}

}  // namespace app
