/*
 * Turns the slip table and the settings screen's values into prepared report pages for formats 4
 * and 6 to 10. The department of the table's last row first decides the addressee names. Then, for
 * each planned print, the table is filtered to one kind or left whole, a new layout is loaded, the
 * format's fill function writes its texts into named memos, and the pages are prepared while that
 * filter still holds. The dataset and the work header are shared with the caller, so scope objects
 * put the filter and the open state back, also when an exception passes through. The preview works
 * on the finished pages.
 */
#include "app/statements/slips/slip_layout_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// The literals here are UTF-8 while the texts handed to the report are Cp932String, so fixed
// Japanese wording goes through this conversion.
Cp932String LayoutUtf8(const char* utf8) { return Cp932String::FromUtf8(utf8); }

void SetLayoutText(platform::TReport& report, const std::string& name, const Cp932String& text) {
  report.TextByName(name).Text = text;
}

// The sum of `field` over the rows of one kind of the slip table.
double SlipKindTotal(const char* field, TSlipKind kind) {
  // The sum is a query of its own on the table, so the filter set on the settings screen's dataset
  // has no effect on it and the kind must be given again. A column name cannot be a query
  // parameter, which is why `field` is joined into the text; the callers pass the literals "kin"
  // or "Lkin".
  kura::TKuraQuery sum;
  sum.SetSessionName("BBB");
  sum.SetDatabaseName("WWW");
  sum.SetSQL(std::string("Select Sum(") + field + ") From Cyosyo Where kubun=:K");
  sum.ParamByName("K").SetAsInteger(static_cast<int>(kind));
  sum.Open();
  const platform::TField* total = sum.Fields()[0];
  // Sum over no rows is null in SQL, so a kind without rows gives 0.
  const double value = total->IsNull() ? 0 : total->AsFloat();
  sum.Close();
  return value;
}

// Restores the dataset's filter and position after a print.
class SlipFilterScope {
 public:
  // The filter text, the filter switch and the open state are taken here, so the scope has to be
  // made before the first change to the dataset.
  explicit SlipFilterScope(platform::TDataSet& rows)
      : rows_(rows), text_(rows.Filter()), filtered_(rows.Filtered()), was_open_(rows.Active()) {}
  ~SlipFilterScope() {
    // A destructor that lets an exception out ends the program, so a failed restore is swallowed.
    try {
      // The filter is switched off first so that the text is exchanged while no filter is in
      // force; the old switch follows last.
      rows_.SetFiltered(false);
      rows_.SetFilterText(text_);
      rows_.SetFiltered(filtered_);
      if (!was_open_) rows_.Close();
    } catch (...) {
    }
  }

 private:
  // Held by reference: the dataset must outlive the scope.
  platform::TDataSet& rows_;
  Cp932String text_;
  bool filtered_;
  bool was_open_;
};

// A missing field and a null value both give an empty text, so callers need no check of their own.
Cp932String SlipText(platform::TDataSet& rows, const char* field) {
  const platform::TField* value = rows.FindField(field);
  return value == nullptr || value->IsNull() ? Cp932String() : value->AsString();
}

// Writes seal titles 1 to `boxes` into consecutively numbered memos. With prefix "Memo",
// first_memo 18 and 5 boxes, title 1 goes to Memo18 and title 5 to Memo22.
void SetSealTitles(platform::TReport& report, const TSlipRequest& request, const char* prefix, int first_memo,
                   int boxes) {
  for (int n = 1; n <= boxes; ++n)
    SetLayoutText(report, prefix + std::to_string(first_memo + n - 1), request.SealTitle(n));
}

void FillFormat4(platform::TReport& report, const TSlipRequest& request, TSlipKind kind) {
  SetLayoutText(report, "memo5", request.Edit1);
  SetSealTitles(report, request, "Memo", 18, 5);
  // With the box ticked, line n shows exactly when title n is empty. Unticked, the lines keep the
  // visibility the layout was loaded with.
  if (request.CheckBox1)
    for (int n = 1; n <= 5; ++n) report.ObjectByName("Line" + std::to_string(n)).Visible = request.SealTitle(n).empty();
  if (kind == TSlipKind::Payment)
    for (const char* addressee : {"Memo8", "Memo15", "Memo40"}) SetLayoutText(report, addressee, request.Edit6);
}

// One function serves both layouts of format 6. Transfers leave early, because the account memos
// and the paging switch below are set for income and payment prints only.
void FillFormat6(platform::TReport& report, const TSlipRequest& request, TSlipKind kind,
                 const Cp932String& counter_account) {
  SetLayoutText(report, "memonendo", request.Edit1);
  SetLayoutText(report, "MemoDATE", SlipCreationDateText(request.DateTimePicker1));
  SetSealTitles(report, request, "Memo", 18, 5);
  SetLayoutText(report, "memobikou", request.Memo1);
  if (kind == TSlipKind::Transfer) {
    // A transfer row carries its amount on the left or the right side, so the left side alone is
    // summed. Rows of 20,000 left and 20,000 right make a total of 20,000, not 40,000.
    SetLayoutText(report, "Memokin", SlipTotalLineText(SlipKindTotal("Lkin", kind)));
    SetLayoutText(report, "Memo31", LayoutUtf8("振替調書"));
    SetLayoutText(report, "Memo10", LayoutUtf8("振替・精算欄"));
    SetLayoutText(report, "Memo14", LayoutUtf8("上記内容のとおり振替・精算いたしました。"));
    return;
  }
  const bool income = kind == TSlipKind::Income;
  SetLayoutText(report, "Memo5", LayoutUtf8(income ? "収入科目" : "支出科目"));
  SetLayoutText(report, "MemoKAMOKU", request.LastSlipAccount);
  SetLayoutText(report, "MemoKAMOKU2", counter_account);
  SetLayoutText(report, "Memokin", SlipTotalLineText(SlipKindTotal("kin", kind)));
  SetLayoutText(report, "Memo31", LayoutUtf8(income ? "収入調書" : "支出調書"));
  SetLayoutText(report, "Memo10", LayoutUtf8(income ? "収入欄" : "支出欄"));
  SetLayoutText(report, "Memo14",
                LayoutUtf8(income ? "上記内容のとおり収入いたしました。" : "上記内容のとおり支出いたしました。"));
  // Choice 0 starts a page for each row and hides the summary band; choice 1 lets the rows run on
  // and shows it.
  const bool one_per_page = request.RadioGroup2 == 0;
  report.SetStartNewPage("Masterdata1", one_per_page);
  report.SetVisible("ReportSummary1", !one_per_page);
}

// Knows only income and payment wording: a kind other than income gets the payment texts, so
// transfers must not be passed in.
void FillFormat7(platform::TReport& report, const TSlipRequest& request, TSlipKind kind,
                 const Cp932String& counter_account) {
  const bool income = kind == TSlipKind::Income;
  SetLayoutText(report, "memonendo", request.Edit1);
  SetLayoutText(report, "MemoDATE", SlipCreationDateText(request.DateTimePicker1));
  SetLayoutText(report, "MemoKAMOKU2", counter_account);
  SetLayoutText(report, "Memo5", LayoutUtf8(income ? "収入科目" : "支出科目"));
  SetSealTitles(report, request, "Memo", 18, 5);
  // The sixth seal title. Its memo lies outside the run Memo18 to Memo22, so it is set by itself.
  SetLayoutText(report, "Memo11", request.Edit12);
  SetLayoutText(report, "Memo31", LayoutUtf8(income ? "収入調書" : "支出調書"));
  // The kind's total line is written only for the multi-row choice.
  if (request.RadioGroup2 != 0) SetLayoutText(report, "Memokin", SlipTotalLineText(SlipKindTotal("kin", kind)));
}

void FillFormat8(platform::TReport& report, const TSlipRequest& request, const std::optional<TSlipAddressee>& names) {
  SetSealTitles(report, request, "memohan", 1, 5);
  SetLayoutText(report, "memohan6", request.Edit10);
  SetLayoutText(report, "memohan7", LayoutUtf8("回　　　　議"));
  SetLayoutText(report, "memonendo", request.Edit1);
  // Outside departments 1 to 4 the lines stay empty rather than showing
  // another print's names.
  SetLayoutText(
      report, "Memodono",
      names ? Cp932String(LayoutUtf8("　　").bytes() + names->Organisation.bytes() + LayoutUtf8("　　殿").bytes())
            : Cp932String());
  SetLayoutText(report, "Memoshimei",
                names ? Cp932String(LayoutUtf8("　　    氏名     ").bytes() + names->Person.bytes() +
                                    LayoutUtf8("　　印").bytes())
                      : Cp932String());
}

// Ten seal boxes: titles 1 to 5 in memohan1 to 5, titles 1 to 4 again in memohan6 to 9, and title
// 6 in memohan10.
void FillFormat9(platform::TReport& report, const TSlipRequest& request, const std::optional<TSlipAddressee>& names) {
  SetSealTitles(report, request, "memohan", 1, 5);
  for (int n = 1; n <= 4; ++n) SetLayoutText(report, "memohan" + std::to_string(5 + n), request.SealTitle(n));
  SetLayoutText(report, "memohan10", request.Edit12);
  SetLayoutText(report, "memonendo", request.Edit1);
  // This value stays only when no addressee was found; otherwise the found organisation replaces
  // it below.
  SetLayoutText(report, "Memodono3", Cp932String(LayoutUtf8("　").bytes() + request.Edit18.bytes()));
  if (!names) {
    for (const char* line : {"Memodono2", "Memodono", "Memoshimei"}) SetLayoutText(report, line, Cp932String());
    return;
  }
  const std::string& organisation = names->Organisation.bytes();
  SetLayoutText(report, "Memodono3", names->Organisation);
  SetLayoutText(
      report, "Memodono2",
      Cp932String(LayoutUtf8("　　　  　　　　　　　").bytes() + organisation + LayoutUtf8("　書記長").bytes()));
  SetLayoutText(report, "Memodono", Cp932String(LayoutUtf8("　　　　　　　").bytes() + organisation));
  SetLayoutText(
      report, "Memoshimei",
      Cp932String(LayoutUtf8("　　　　　　　").bytes() + names->Person.bytes() + LayoutUtf8("　　印").bytes()));
}

// Title 4 fills two boxes, memohan4 and memohan5; the last two boxes have fixed wording.
void FillFormat10(platform::TReport& report, const TSlipRequest& request) {
  SetSealTitles(report, request, "memohan", 1, 3);
  SetLayoutText(report, "memohan4", request.Edit10);
  SetLayoutText(report, "memohan5", request.Edit10);
  SetLayoutText(report, "memohan6", LayoutUtf8("回　　　　議"));
  SetLayoutText(report, "memohan7", LayoutUtf8("収入整理簿"));
  SetLayoutText(report, "memonendo", request.Edit1);
}

}  // namespace

// Returns the prints in the order SlipLayoutPrints plans them. The dataset may come in open or
// closed and leaves in the same state.
std::vector<TSlipLayoutPages> PrepareSlipLayouts(TProgram& program, const TSlipRequest& request,
                                                 platform::TDataSet& cyosyo) {
  std::vector<TSlipLayoutPages> printed;
  TDM& dm = program.DM();
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  struct CloseHead {
    // `open` is the header's state on entry. The header is closed again only if it was opened
    // here, on a normal return and on an exception alike.
    TDM& dm;
    bool open;
    ~CloseHead() {
      if (!open) dm.DispHead->Close();
    }
  } close_head{dm, head_open};
  // The department of the table's current row: after the build, its last.
  std::optional<int> department;
  {
    // This scope has its own block so that the filter is back before the loop takes its own
    // scopes. The filter must be off here, or Last() would find the last visible row instead of
    // the table's last. An empty table or a null department leaves `department` unset.
    SlipFilterScope scope(cyosyo);
    cyosyo.SetFiltered(false);
    if (!cyosyo.Active()) cyosyo.Open();
    cyosyo.Last();
    const platform::TField* bumon = cyosyo.FindField("bumon");
    if (!cyosyo.IsEmpty() && bumon != nullptr && !bumon->IsNull()) department = bumon->AsInteger();
  }
  const std::optional<TSlipAddressee> names = SlipAddresseeOf(request, department);
  for (const TSlipLayoutPrint& print : SlipLayoutPrints(request.RadioGroup1, request.RadioGroup2)) {
    // One scope for each print, so a `continue` below also restores the filter.
    SlipFilterScope scope(cyosyo);
    cyosyo.SetFiltered(false);
    if (print.Kind) {
      cyosyo.SetFilterText(SlipKindFilter(*print.Kind));
      cyosyo.SetFiltered(true);
    }
    if (!cyosyo.Active()) cyosyo.Open();
    cyosyo.First();
    if (print.Kind && cyosyo.IsEmpty()) continue;
    // Read after the filter and First(), so it is the counter account of this kind's first row.
    const Cp932String counter_account = SlipText(cyosyo, "kamokumei1");
    std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(print.Layout));
    BindReportHeading(*report, dm);
    report->SetDataSet("frxDBDataset1", &cyosyo);
    // The cases are item indexes counted from zero: 3 is format 4, 8 is format 9. Formats 4, 6 and
    // 7 dereference the kind, so their planned prints must carry one.
    switch (request.RadioGroup1) {
      case 3:
        FillFormat4(*report, request, *print.Kind);
        break;
      case 5:
        FillFormat6(*report, request, *print.Kind, counter_account);
        break;
      case 6:
        FillFormat7(*report, request, *print.Kind, counter_account);
        break;
      case 7:
        FillFormat8(*report, request, names);
        break;
      case 8:
        FillFormat9(*report, request, names);
        break;
      default:
        FillFormat10(*report, request);
        break;
    }
    // Preparing must come after the texts are set and before the scope ends, since the rows are
    // read through the filtered dataset.
    printed.push_back({print.Layout, print.Kind, report->Prepare()});
  }
  return printed;
}

void PreviewSlipLayouts(TProgram& program, const TSlipRequest& request, platform::TDataSet& cyosyo, QWidget* owner) {
  // All prints are prepared before the first preview opens, so the dataset is already restored by
  // then. The loop keeps the returned vector alive, which lets the pages be moved out of it.
  for (TSlipLayoutPages& print : PrepareSlipLayouts(program, request, cyosyo))
    platform::ShowReportPreview(std::move(print.Pages), owner);
}

}  // namespace app
