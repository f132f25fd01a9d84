/*
 * Turns the lines of `zaisan` into report pages. PreparePropertyInventory loads the layout, binds
 * the heading, reshapes the page for the narrow form, attaches handlers for the detail band and
 * the page footer, and lets Prepare run them over the lines in code order. The handlers refer to
 * local objects of that function, so the pages have to be prepared before it returns.
 */
#include "app/statements/schedules/property_inventory_print.h"

#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory_fields.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;

namespace {

// The printed width between the margins, report units (96 per inch).
double ContentWidth(const platform::TReportPage& page) {
  // Page width and margins are millimetres: a 210 mm page with margins of 17.5 mm leaves 175 /
  // 25.4 × 96, about 661 units.
  return (page.Width() - page.LeftMargin - page.RightMargin) * 96.0 / 25.4;
}

// Without the note column: the amount takes the note's place in the middle
// of the page, and the headings move with it.
void UseNarrowForm(platform::TReport& report) {
  platform::TReportPage& page = report.PageByName("page1");
  page.LeftMargin = page.RightMargin = 17.5;
  platform::TReportText& note = report.TextByName("QRDBTextNote");
  // The note's text object is reused for the balance, which is why it gets a number format and
  // right alignment, while the real amount column is hidden below.
  note.FieldName = Cp932Name("残高");
  note.FormatKind = platform::TReportFormatKind::Number;
  note.Format = Cp932String("#,#");
  note.HAlign = platform::THAlignment::Right;
  note.Size.Left = 420;
  note.Size.Width = 100;
  for (const char* hidden : {"QRDBTextAmount", "QRShapeRule", "QRShapeHeadingRule", "QRLabelAmount"})
    report.ObjectByName(hidden).Visible = false;
  const std::pair<const char*, double> moved[] = {{"QRLabelTitle", 188}, {"QRLabelUnit", 454}, {"QRLabelHeading", 193},
                                                  {"QRDBTextDate", 169}, {"QRDBTextName", 40}};
  for (const auto& [name, left] : moved) report.ObjectByName(name).Size.Left = left;
}

}  // namespace

platform::TPreparedReport PreparePropertyInventory(TProgram& program, const TPropertyInventoryPrintRequest& request) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("statements/property_inventory1.json"));
  report->Name = Cp932String::FromUtf8("財産目録").bytes();
  TDM& dm = program.DM();
  // The heading dataset may already be open for the caller; it is opened, and later closed, only
  // when it was not.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  kura::TKuraTable lines;
  lines.SetName("Query1");
  PointTable(lines, "AAA", "zaisan");
  lines.SetIndexFieldNames("code");
  // Closes the tables on every way out, also when loading or preparing throws. Being declared
  // after `lines`, it is destroyed before it.
  struct CloseAfter {
    kura::TKuraTable& table;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      table.Close();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{lines, dm, head_open};
  program.SetHeadDateFormats(1);
  BindReportHeading(*report, dm);
  // Has to come before the width is measured, because the narrow form changes the margins.
  if (!request.Notes) UseNarrowForm(*report);
  const double width = ContentWidth(report->PageByName("page1"));
  report->ObjectByName("QRShapeRight").Size.Left = width;
  for (const char* across : {"QRShapeTop", "QRShapeClose", "QRLabelFrame"})
    report->ObjectByName(across).Size.Width = width;
  report->ObjectByName("QRLabelPage").Size.Width = width;
  lines.Open();
  report->SetDataSet("Query1", &lines);

  // Each line: printed or not by the line rule, as high as 行間, its texts
  // at the offset, the rule above only on 差引純資産.
  const int row_height = request.RowHeight;
  const int offset = PropertyInventoryTextOffset(row_height);
  platform::TReportBand& detail = report->BandByName("DetailBand1");
  const std::string closing_line = Cp932String::FromUtf8("差引純資産").bytes();
  const std::string note_field = Cp932Name("注記"), name_field = Cp932Name("科目名"), balance_field = Cp932Name("残高");
  // The locals are captured by reference, and the handler reads the current record of `lines`,
  // which moves on as the report steps through it.
  detail.OnBeforePrint = [&, row_height, offset](platform::TReportBand& band, const platform::TReportContext&) {
    const platform::TCurrency balance = schedule_fields::AmountOrZero(lines.FieldByName(balance_field));
    const bool noted = !schedule_fields::Trimmed(lines.FieldByName(note_field)).empty();
    const bool total9 = schedule_fields::Integer(lines.FieldByName("FlgA")) == 9;
    bool printed = true;
    // A zero line without a note is dropped unless its FlgA is 9. The second rule is stricter:
    // with ZeroAccounts on, a note or FlgA 9 does not help. A noted zero line thus prints only
    // with the option off; a balance other than zero prints in both cases.
    if (balance == 0 && !total9 && !noted) printed = false;
    else if (balance == 0 && request.ZeroAccounts) printed = false;
    // Height 0 closes the gap that a left-out line would leave.
    band.Height = printed ? row_height : 0;
    const bool top_rule = schedule_fields::Trimmed(lines.FieldByName(name_field)) == closing_line;
    for (const auto& object : band.Objects) {
      // The band's objects serve every line, so visibility is set anew each time and does not
      // carry over from the line before.
      object->Visible = printed;
      if (auto* text = dynamic_cast<platform::TReportText*>(object.get())) {
        text->Size.Top = offset;
        // The text keeps its bottom at the row's end: a height of 18 gives offset 2 and text
        // height 16.
        text->Size.Height = row_height - offset;
      } else {
        object->Size.Height = object->Name == "QRShapeTop" ? 0 : row_height;
      }
    }
    // Must follow the loop, which has just given every object the line's visibility. The same
    // holds for the columns hidden in the narrow form below.
    band.FindObject("QRShapeTop")->Visible = printed && top_rule;
    if (!request.Notes) {
      for (const char* hidden : {"QRDBTextAmount", "QRShapeRule"}) band.FindObject(hidden)->Visible = false;
    }
  };

  platform::TReportText& page_number = report->TextByName("QRLabelPage");
  page_number.Visible = request.PageNumbers;
  const int first_page = request.FirstPage;
  report->BandByName("PageFooter1").OnBeforePrint = [&page_number, first_page](platform::TReportBand&,
                                                                               const platform::TReportContext& context) {
    // Page 1 with a first page of 3 prints "- 3 -", page 2 "- 4 -".
    page_number.Text = Cp932String("- " + std::to_string(context.Page + first_page - 1) + " -");
  };
  return report->Prepare();
}

void PreviewPropertyInventory(TProgram& program, const TPropertyInventoryPrintRequest& request, QWidget* owner) {
  platform::ShowReportPreview(PreparePropertyInventory(program, request), owner);
}

}  // namespace app
