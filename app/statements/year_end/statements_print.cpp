/*
 * Turns the chosen print options into prepared report pages. PrepareStatementsPrint picks PrintA
 * for the plain statement or PrintBC for accounts with detail rows beneath them. Both load a
 * layout, open the model's queries, bind them to the report, apply the shared settings and install
 * row handlers before Prepare runs those handlers row by row. The handlers read the query's
 * current row through the model, so the queries stay open until Prepare returns and a local guard
 * closes them.
 */
#include "app/statements/year_end/statements_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/year_end/statement_notes.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;
using platform::TReport;
using platform::TReportText;

namespace {

// Grey behind a large account's row ($00E0E0E0); the personnel breakdown's
// light green ($F0FFF5: red 245, green 255, blue 240); white elsewhere.
constexpr std::uint32_t kLargeAccountShade = 0xE0E0E0;
// Written with red in the highest byte: 245, 255, 240 give F5, FF, F0, the reverse byte order of
// the $ value above.
constexpr std::uint32_t kPersonnelShade = 0xF5FFF0;
constexpr std::uint32_t kPlainShade = 0xFFFFFF;

// Formats one date of the first head row; kind is passed on to select the format. A missing row, a
// missing field or a null date gives an empty text.
Cp932String HeadDateText(TProgram& program, int kind, const char* utf8_field) {
  kura::TKuraTable& head = *program.DM().head;
  // The head table is shared, so it is closed again only when this function opened it.
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  Cp932String text;
  const platform::TField* date = head.IsEmpty() ? nullptr : head.FindField(Cp932Name(utf8_field));
  if (date != nullptr && !date->IsNull()) program.FormatPeriodDate(kind, text, date->AsDateTime());
  if (!was_open) head.Close();
  return text;
}

// Returns null both when the object is absent and when it is not a text, so callers must test the
// result.
TReportText* FindText(TReport& report, const char* name) {
  return dynamic_cast<TReportText*>(report.FindObject(name));
}

// Steps shared by the three prints: page break, page numbers from the start
// page, margin, title, row height of the shading, fonts, period, department
// name and shading.
void PrepareStatementReport(TReport& report, StatementsPrintModel& model, const std::string& title, int row_height,
                            int font_size) {
  TProgram& program = model.Program();
  const TStatementsPrintOptions& o = model.Options();
  // These option values are choice indexes in which 0 means yes: page break, page numbers,
  // department name and shading are each on at 0.
  if (report.FindBand("GroupHeader1")) report.SetStartNewPage("GroupHeader1", o.PageBreak == 0);
  report.SetVariable("StartPage", platform::TVariant(model.StartPageNumber()));
  report.SetVisible("memoPage", o.PageNumbers == 0);
  // The personnel breakdown keeps the left margin of its layout.
  if (o.Statement != kStatementPersonnel) report.SetLeftMargin("page1", model.LeftMarginMillimetres());
  report.TextByName("memoTitle").Text = Cp932String::FromUtf8(title);
  report.SetHeight("Shapecolor", row_height);
  for (const char* band : {"masterData1", "masterData2"}) {
    platform::TReportBand* rows = report.FindBand(band);
    if (rows == nullptr) continue;
    // A chosen font replaces name, size, bold and italic on each text of the band. Without one,
    // only the size changes and the layout's typeface stays. A layout lacking one of the two bands
    // is passed over.
    if (const std::optional<TStatementsFont>& font = model.FontChosen()) {
      for (const auto& object : rows->Objects) {
        auto* text = dynamic_cast<TReportText*>(object.get());
        if (text == nullptr) continue;
        text->Font.Name = font->Name;
        text->Font.Size = font->Size;
        text->Font.Bold = font->Bold;
        text->Font.Italic = font->Italic;
      }
    } else {
      rows->SetFontSize(font_size);
    }
  }
  program.SetHeadDateFormats(0);
  Cp932String period;
  // The balance sheet shows the closing date alone; the other statements show the first and last
  // day on two lines.
  if (o.Statement == kStatementBalanceSheet) {
    period = HeadDateText(program, 0, "至期日");
  } else {
    period = Cp932String(HeadDateText(program, 1, "自期日").bytes() + "\r\n" + HeadDateText(program, 2, "至期日").bytes());
  }
  report.TextByName("memokijitu").Text = period;
  report.SetVisible("MemoBumon", o.DeptNameShown == 0);
  report.SetVisible("ShapeColor", o.Shading == 0);
}

// The heights of print A's row objects: the reserve row twice the row
// height with the transfer in the upper half of the budget cell.
void PlaceRow(platform::TReportBand& band, const TStatementLine& line, int row_height, bool activity) {
  // With a row height of 50, a double row makes the band 100 high: Memok1 and, on the activity and
  // fund statements, Memokin4 stay at 50, while the other objects grow to 100. Sizes are set again
  // for every row because the same band objects serve them all, so a double row must not leave its
  // height to the next.
  const double height = line.double_height ? 2.0 * row_height : row_height;
  band.Height = height;
  for (const auto& object : band.Objects) {
    const std::string& name = object->Name;
    auto* text = dynamic_cast<TReportText*>(object.get());
    if (name == "Memok1" && line.double_height) {
      object->Size.Height = row_height;  // around kin4, as designed
    } else {
      object->Size.Height = height;
    }
    // Comes after the general height rule because it overrides it for Memokin4, which shows only
    // on a double row.
    if (activity && text != nullptr && name == "Memokin4") {
      object->Visible = line.double_height;
      object->Size.Height = row_height;
    }
    // Bottom alignment puts the budget amount in the lower half of a double row, clear of the
    // transfer above it.
    if (activity && text != nullptr && name == "Memokin1") text->VAlign = platform::TVAlignment::Bottom;
  }
}

// One shape serves all the rows, so the caller passes white for plain rows too; otherwise the
// colour of the last shaded row would remain. A layout without the shape is left alone.
void SetShade(TReport& report, std::uint32_t colour) {
  if (auto* shape = dynamic_cast<platform::TReportShape*>(report.FindObject("ShapeColor"))) {
    shape->Filled = true;
    shape->FillColor = colour;
  }
}

platform::TPreparedReport PrintA(StatementsPrintModel& model, int row_height, int font_size) {
  TProgram& program = model.Program();
  const TStatementsPrintOptions& o = model.Options();
  const int statement = o.Statement;
  // Starts from a copy of the current settings, so values not assigned here survive when the whole
  // struct is stored back. This happens before the layout is loaded, and only print A stores its
  // choices.
  TPrintSettings settings = program.Print();
  settings.PrintRowHeight = row_height;
  settings.PrintFontSize = font_size;
  settings.PrintOptions[PrintOption::SubLevels] = o.Range;
  settings.PrintOptions[PrintOption::StatementKind] = statement;
  settings.PrintOptions[PrintOption::PageBreak] = o.PageBreak;
  settings.PrintOptions[PrintOption::PageNumbers] = o.PageNumbers;
  settings.PrintOptions[PrintOption::AssetMethod] = o.AssetMethod;
  settings.PrintOptions[PrintOption::Shading] = o.Shading;
  settings.PrintOptions[PrintOption::DeptNameShown] = o.DeptNameShown;
  program.SetPrintOptions(settings);

  std::unique_ptr<TReport> report =
      platform::LoadReportLayout(FindReportLayout(StatementsLayout(TStatementsPrint::A, statement)));
  // No value leaves the layout's memo as it is; an empty text hides the summary band instead of
  // printing an empty box.
  if (std::optional<Cp932String> notes = PrintedNotes(program, statement)) {
    report->TextByName("memocyuki").Text = *notes;
    if (notes->empty()) report->SetVisible("ReportSummary1", false);
  }
  TDM& dm = program.DM();
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  // Runs on a normal return and on an exception alike. Being declared after the report, it is
  // destroyed first, so the queries close while the report still exists, but only after Prepare
  // has built the result. DispHead is closed only if it was opened here.
  struct CloseAfter {
    StatementsPrintModel& model;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      model.CloseQueries();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{model, dm, head_open};

  std::optional<StatementYen> total;
  if (statement == kStatementPersonnel) total = model.PersonnelTotal();
  kura::TKuraQuery& rows = model.OpenStatementRows();
  // Indexed by statement number, 0 to 3. These are the names the report finds its rows under and
  // differ from the screen's data sets, where Table1 is the personnel table.
  static const char* names[] = {"Table1", "Query1", "Query2", "Query3"};
  report->SetDataSet(names[statement], &rows);
  PrepareStatementReport(*report, model, StatementsPrintTitle(TStatementsPrint::A, statement,
                                                              program.VoucherModes().AdjustVoucherMode),
                         row_height, font_size);
  BindReportHeading(*report, dm);

  if (statement == kStatementPersonnel) {
    report->TextByName("MemoGokei").Text = total ? PersonnelTotalText(*total) : Cp932String();
  } else {
    // The section heading; the balance sheet's totals section (and a row
    // outside the sections) keeps its column headings without the box.
    platform::TReportBand& group = report->BandByName("GroupHeader1");
    // The layout's height is saved because the handler sets the band to 0 for an unboxed section;
    // a later boxed section needs the original value back.
    const double group_height = group.Height;
    group.OnBeforePrint = [&model, &report, statement, group_height](platform::TReportBand& band,
                                                                     const platform::TReportContext&) {
      const TStatementLine line = model.CurrentLine();
      const std::string heading = StatementSectionHeading(statement, line.section);
      report->TextByName("MemoGroupLabel").Text = Cp932String::FromUtf8(heading);
      const bool boxed = !(statement == kStatementBalanceSheet && (line.section == 5 || line.section == 0));
      report->SetVisible("MemoGroupLabel", boxed);
      band.Height = boxed ? group_height : 0;
    };
  }
  const bool activity = statement == kStatementActivity || statement == kStatementFund;
  // Captures locals by reference, which holds because the handler is run by the Prepare call at
  // the end of this function. It must not be called after that.
  report->BandByName("masterData1").OnBeforePrint = [&model, &report, &rows, row_height, activity, statement](
                                                        platform::TReportBand& band, const platform::TReportContext&) {
    const TStatementLine line = model.CurrentLine();
    const platform::TField* flag = rows.FindField("FlgA");
    // A missing or null FlgA counts as no level, so such a row is printed without shading.
    const std::optional<int> level =
        flag == nullptr || flag->IsNull() ? std::nullopt : std::optional<int>(flag->AsInteger());
    const bool large = level && *level == 3;
    SetShade(*report, large ? (statement == kStatementPersonnel ? kPersonnelShade : kLargeAccountShade) : kPlainShade);
    PlaceRow(band, line, row_height, activity);
    // The personnel layout takes its single parentheses flag on Memok2, whereas the other
    // statements map flags 0 to 2 to Memok1 to Memok3. Returning here keeps those objects and the
    // strike shapes untouched.
    if (statement == kStatementPersonnel) {
      report->SetVisible("Memok2", line.parentheses[0]);
      return;
    }
    for (int i = 0; i < 3; ++i) report->SetVisible("Memok" + std::to_string(i + 1), line.parentheses[i]);
    if (activity) {
      report->SetVisible("Shape3", line.strike_settled);
      report->SetVisible("Shape4", line.strike_difference);
    }
  };
  return report->Prepare();
}

// Prints account rows with a detail query beneath each one. B and C share this path and differ in
// data set names, memo fields and, for C, the hiding of repeated account names.
platform::TPreparedReport PrintBC(StatementsPrintModel& model, TStatementsPrint print, int row_height, int font_size) {
  TProgram& program = model.Program();
  const TStatementsPrintOptions& o = model.Options();
  const bool sheet = o.Statement == kStatementBalanceSheet;
  const bool b = print == TStatementsPrint::B;
  std::unique_ptr<TReport> report = platform::LoadReportLayout(FindReportLayout(StatementsLayout(print, o.Statement)));
  TDM& dm = program.DM();
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  struct CloseAfter {
    StatementsPrintModel& model;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      model.CloseQueries();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{model, dm, head_open};

  const char* master = b ? "Query5a" : "query1Ca";
  const char* detail = b ? "Query5b" : "Query1Cb";
  // The accounts are opened first because the detail belongs to the current account row. The
  // detail bound here is only the starting one; the masterData1 handler replaces it for each
  // account.
  kura::TKuraQuery& accounts = model.OpenAccounts(print);
  report->SetDataSet(master, &accounts);
  report->SetDataSet(detail, &model.MoveDetail(print));
  report->SetVisible("Child1", true);
  PrepareStatementReport(*report, model, StatementsPrintTitle(print, o.Statement, program.VoucherModes().AdjustVoucherMode),
                         row_height, font_size);
  BindReportHeading(*report, dm);

  // The amount memos' fields and the headings by layout and statement.
  struct Memos {
    // Three columns per print: f is the field on the account row, fb the field on the detail row,
    // h the heading. An empty fb leaves that detail cell blank.
    const char* f[3];
    const char* fb[3];
    const char* h[3];
  };
  static const Memos c_sheet{{"残高合計", "前残高", "差異"}, {"kin1", "", ""}, {"本　年　度", "前　年　度", "増　　　減"}};
  static const Memos c_activity{{"予算", "残高合計", "差異"}, {"", "kin1", ""}, {"予　　算", "決　　算", "差　　異"}};
  static const Memos b_sheet{
      {"残高合計", "前残高", "差異"}, {"残高合計", "前残高", "差異"}, {"本　年　度", "前　年　度", "増　　　減"}};
  static const Memos b_activity{{"予算", "残高合計", "差異"}, {"", "残高合計", ""}, {"予　　　算", "決　　　算", "差　　　異"}};
  // Any statement other than the balance sheet takes the activity set, so print C of the fund
  // statement uses c_activity: detail amounts appear in the middle column only.
  const Memos& memos = b ? (sheet ? b_sheet : b_activity) : (sheet ? c_sheet : c_activity);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    report->TextByName("memoF" + n).FieldName = Cp932Name(memos.f[i]);
    report->TextByName("MemoH" + n).Text = Cp932String::FromUtf8(memos.h[i]);
    if (!b && i == 2) continue;  // the count stands there
    TReportText& detail_memo = report->TextByName("memoF" + n + "b");
    // Switching the memo to plain text detaches it from any field the layout gave it, so the cell
    // prints blank.
    if (*memos.fb[i] == '\0') {
      detail_memo.Kind = platform::TReportTextKind::Text;
      detail_memo.Text = Cp932String();
    } else {
      detail_memo.FieldName = Cp932Name(memos.fb[i]);
    }
  }

  // The rows follow the row spacing, as print A's rows do.
  for (const char* band : {"masterData1", "masterData2"}) {
    platform::TReportBand& rows = report->BandByName(band);
    rows.Height = row_height;
    for (const auto& object : rows.Objects) object->Size.Height = row_height;
  }

  auto* name_memo = FindText(*report, "MemoName");
  // The rule runs more than once for a row (measured, then printed): the
  // name shows unless the row before held the same name.
  struct NameState {
    std::string code, name, previous;
  };
  // Shared ownership lets the handler change this state although it captures by value, and copies
  // of the handler keep using the same state.
  auto names = std::make_shared<NameState>();
  report->BandByName("masterData1").OnBeforePrint = [&model, &report, &accounts, print, detail, name_memo, names, b](
                                                        platform::TReportBand&, const platform::TReportContext&) {
    const platform::TField* level = accounts.FindField("FlgA");
    SetShade(*report, level != nullptr && !level->IsNull() && level->AsInteger() == 3 ? kLargeAccountShade : kPlainShade);
    // A fresh detail query has fields of its own: the report finds them anew.
    report->SetDataSet(detail, &model.MoveDetail(print));
    if (!b && name_memo != nullptr) {
      const std::string code = accounts.FieldByName("code")->AsString().bytes();
      // A changed code marks a new row, so a second run for the same row leaves the state alone.
      // For codes 100 and 101 named A, then 102 named B: 100 shows A (previous is empty), 101 has
      // previous A and is hidden, 102 has previous A and shows B. Neighbouring rows with equal
      // codes would count as one row.
      if (code != names->code) {
        names->previous = names->name;
        names->code = code;
        names->name = accounts.FieldByName(Cp932Name("科目名"))->AsString().bytes();
      }
      name_memo->Visible = names->name != names->previous;
    }
  };
  return report->Prepare();
}

}  // namespace

// B and C use one layout each whatever the statement; A chooses by statement number, and a number
// outside 0 to 3 falls back to the balance sheet.
std::string StatementsLayout(TStatementsPrint print, int statement) {
  switch (print) {
    case TStatementsPrint::B: return "statements/statement_subaccounts.json";
    case TStatementsPrint::C: return "statements/statement_descriptions.json";
    default: break;
  }
  static const char* layouts[] = {"statements/statement_bs.json", "statements/statement_pl.json",
                                  "statements/statement_cf.json", "statements/statement_personnel.json"};
  return layouts[statement >= 0 && statement <= 3 ? statement : 0];
}

// B and C give an empty result with no pages when the controls for the statement do not offer
// them; A is not checked.
platform::TPreparedReport PrepareStatementsPrint(StatementsPrintModel& model, TStatementsPrint print) {
  const int row_height = model.RowHeightUnits();
  const int font_size = model.FontSizePoints();
  if (print == TStatementsPrint::A) return PrintA(model, row_height, font_size);
  const TStatementsPrintControls controls = StatementsPrintControlsFor(model.Options().Statement);
  if ((print == TStatementsPrint::B && !controls.PrintB) || (print == TStatementsPrint::C && !controls.PrintC)) return {};
  return PrintBC(model, print, row_height, font_size);
}

// An empty result opens no preview, which covers a print the statement does not offer.
void PreviewStatements(StatementsPrintModel& model, TStatementsPrint print, QWidget* owner) {
  platform::TPreparedReport pages = PrepareStatementsPrint(model, print);
  if (pages.PageCount() == 0) return;
  platform::ShowReportPreview(pages, owner);
}

}  // namespace app
