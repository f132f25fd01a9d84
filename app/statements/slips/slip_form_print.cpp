/*
 * Turns a slip request into finished report pages by laying the model's query and captions onto
 * the form's layout. Texts that hold for the whole print are set once. Those that depend on a line
 * or voucher are set by handlers on the report's bands, which run while the report is being
 * prepared. The handlers read the model's current row and update captions that live on from one
 * page or voucher to the next. They refer to both the model and the layout, so preparation has to
 * finish before the query is closed and either object goes away.
 */
#include "app/statements/slips/slip_form_print.h"

#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// Red sits in the highest of the three colour bytes.
constexpr std::uint32_t kSlipRed = 0xFF0000;

void SetSlipText(platform::TReport& report, const char* name, const Cp932String& text) {
  report.TextByName(name).Text = text;
}

// The seal titles over the first `boxes` boxes.
void SetSlipSealTitles(platform::TReport& report, const TSlipRequest& request, int boxes) {
  // Box names and SealTitle both count from 1.
  for (int n = 1; n <= boxes; ++n) SetSlipText(report, ("QRL" + std::to_string(n)).c_str(), request.SealTitle(n));
}

void ShowSlipMarks(platform::TReport& report, const std::array<bool, 8>& marks, int boxes) {
  // The objects count from 1 and the array from 0, so QRRectEx3 shows marks[2]. `boxes` must not
  // exceed the array's eight entries.
  for (int n = 1; n <= boxes; ++n) report.ObjectByName("QRRectEx" + std::to_string(n)).Visible = marks[n - 1];
}

// Which description goes into which slot (RadioGroup3).
void PlaceSlipDescriptions(platform::TReport& report, const TSlipRequest& request) {
  // Only the field names of the two text objects change places, the rows stay as they are. This
  // has to happen before the report is prepared.
  const bool swapped = request.RadioGroup3 == 1;
  report.TextByName("QRDBText19").FieldName = swapped ? "tekiyou2" : "tekiyou1";
  report.TextByName("QRDBText9").FieldName = swapped ? "tekiyou1" : "tekiyou2";
}

// Formats 1, 5 and 11: the captions of each page, kept from page to page.
void HookSlipPages(platform::TReport& report, SlipFormModel& model, std::shared_ptr<TSlipCaptions> captions) {
  // The handler outlives this function and the block that made the captions, so it holds them
  // through its own shared_ptr. The report and the model are held by reference and must outlast
  // the preparation.
  const TSlipForm form = model.Form();
  // Format 11 leaves L3, QRLabel6 and Ldono alone, and its addressee goes into QRLabel2.
  const bool receipt = form != TSlipForm::Form11;
  report.BandByName("QRBand1").OnBeforePrint = [&report, &model, captions, form, receipt](
                                                   platform::TReportBand&, const platform::TReportContext&) {
    const TSlipLine line = model.CurrentLine();
    // The captions are updated, not rebuilt: a line that passes neither test keeps those of the
    // page before apart from the title.
    ApplySlipLineCaptions(form, line, model.FieldsOf(line), model.Request(), *captions);
    platform::TReportText& title = report.TextByName("QRLabel1");
    title.Text = captions->QRLabel1;
    // The colour is set on every page, since the text object is reused and a payment page after an
    // income page would otherwise stay red.
    title.Font.Color = captions->TitleRed ? kSlipRed : 0;
    for (const auto& [name, text] :
         {std::pair{"QRLabel8", &captions->QRLabel8}, std::pair{"QRLabel9", &captions->QRLabel9},
          std::pair{"QRLabel14", &captions->QRLabel14}, std::pair{"QRLabel17", &captions->QRLabel17},
          std::pair{"L1", &captions->L1}, std::pair{"L2", &captions->L2}, std::pair{"Lhouhou", &captions->Lhouhou}})
      SetSlipText(report, name, *text);
    if (receipt) {
      SetSlipText(report, "L3", captions->L3);
      SetSlipText(report, "QRLabel6", captions->QRLabel6);
      report.ObjectByName("Ldono").Visible = captions->Ldono;
    }
    // QRShape9 is the rule belonging to the name line, so both follow one switch.
    report.ObjectByName("QRLabel16").Visible = captions->QRLabel16;
    report.ObjectByName("QRShape9").Visible = captions->QRLabel16;
    ShowSlipMarks(report, captions->QRRectEx, 8);
  };
}

}  // namespace

platform::TPreparedReport PrepareSlipForm(TProgram& program, TSlipForm form, const TSlipRequest& request) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(SlipFormInfo(form).Layout));
  SlipFormModel model(program, form, request);
  model.Open();
  report->SetDataSet("Query1", &model.Query1());
  BindReportHeading(*report, program.DM());
  if (form == TSlipForm::Form1 || form == TSlipForm::Form5 || form == TSlipForm::Form11) {
    PlaceSlipDescriptions(*report, request);
    SetSlipSealTitles(*report, request, 8);
    SetSlipText(*report, form == TSlipForm::Form11 ? "QRLabel2" : "Ldono", request.Edit6);
    auto captions = std::make_shared<TSlipCaptions>(SlipStartCaptions(form, request));
    if (form == TSlipForm::Form5) report->ObjectByName("QRShape11").Visible = request.CheckBox3;
    HookSlipPages(*report, model, captions);
  } else {
    const bool form2 = form == TSlipForm::Form2;
    if (form2) PlaceSlipDescriptions(*report, request);
    // Format 3 has six seal titles and format 2 has eight, but the diagonals of both are handled
    // for six boxes only.
    SetSlipSealTitles(*report, request, form2 ? 8 : 6);
    SetSlipText(*report, "Ldono", request.Edit6);
    SetSlipText(*report, "Ldono2", request.Edit6);
    SetSlipText(*report, "QRLabel3", model.CorporationName());
    if (form2) {
      // These four belong together and print only when CheckBox3 is on.
      for (const char* covered : {"QRLabel8", "QRLabelKihyou", "QRDBText4", "QRShape8"})
        report->ObjectByName(covered).Visible = request.CheckBox3;
      auto captions = std::make_shared<TSlipVoucherCaptions>(SlipStartVoucherCaptions(request));
      platform::TReport* layout = report.get();
      report->BandByName("QRGroup1").OnBeforePrint = [layout, &model, captions](platform::TReportBand&,
                                                                                const platform::TReportContext&) {
        // This band prints once per voucher, so the current row is the voucher's first line and
        // decides its captions.
        ApplySlipVoucherCaptions(model.CurrentLine(), model.Request(), *captions);
        for (const auto& [name, text] :
             {std::pair{"QRLabel1", &captions->QRLabel1}, std::pair{"QRLabel14", &captions->QRLabel14},
              std::pair{"QRLabel17", &captions->QRLabel17}, std::pair{"QRLabel23", &captions->QRLabel23},
              std::pair{"QRLabel8", &captions->QRLabel8}})
          layout->TextByName(name).Text = *text;
        layout->BandByName("QRGroupFooter1").Visible = captions->Footer;
        ShowSlipMarks(*layout, captions->QRRectEx, 6);
      };
      // The row's own captions are set as its band prints, so that each
      // voucher's rows keep the ones of their voucher.
      report->BandByName("QRBand1").OnBeforePrint = [layout, captions](platform::TReportBand&,
                                                                       const platform::TReportContext&) {
        layout->TextByName("QRLabel14").Text = captions->QRLabel14;
        layout->TextByName("QRLabel17").Text = captions->QRLabel17;
      };
    } else {
      // The handler works on its own copy of this array. `mutable` lets that copy keep its state
      // from voucher to voucher.
      std::array<bool, 8> marks{};
      platform::TReport* layout = report.get();
      report->BandByName("QRGroup1").OnBeforePrint = [layout, &model, marks](platform::TReportBand&,
                                                                             const platform::TReportContext&) mutable {
        ApplySlipSealMarks(model.Request(), 6, marks);
        ShowSlipMarks(*layout, marks, 6);
      };
    }
  }
  // All the handlers above run inside this call, so the query must still be open. Closing it comes
  // after.
  platform::TPreparedReport pages = report->Prepare();
  model.Close();
  return pages;
}

void PreviewSlipForm(TProgram& program, TSlipForm form, const TSlipRequest& request, QWidget* owner) {
  platform::ShowReportPreview(PrepareSlipForm(program, form, request), owner);
}

}  // namespace app
