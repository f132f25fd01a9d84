#pragma once
// Building small reports and reading prepared pages and output files back in
// tests: a master band with data fields, the texts of a prepared page, and
// the output of the poppler and unzip tools.

#include <string>
#include <vector>

#include "platform/report/report.h"

namespace platform::testing {

// A master data band over the dataset `data_set` on a new page of `report`
// (A4, margins of 10 mm), named "masterData1", 20 units high.
TReportBand& AddMasterBand(TReport& report, const std::string& data_set);
// A data field text on the band, bound to `data_set`.`field`.
TReportText& AddFieldText(TReportBand& band, const std::string& name, const std::string& data_set,
                          const std::string& field, TPrintableSize size = {0, 0, 100, 20});

// The printed texts of page `index` (UTF-8), in the order they were placed.
std::vector<std::string> PreparedPageTexts(const TPreparedReport& report, int index);
// The printed texts of the objects named `name` on every page.
std::vector<std::string> PreparedTextsNamed(const TPreparedReport& report, const std::string& name);

// Runs a shell command and returns what it wrote to standard output; the
// exit status goes to `status` when given.
std::string RunReportTool(const std::string& command, int* status = nullptr);
// The text of a PDF file as pdftotext lays it out (-layout).
std::string PdfLayoutText(const std::string& pdf);
// The amounts (texts with thousands separators) of `report` whose glyphs in
// `pdf`, the PDF written from it, run past their box, each as "text from x to
// y pt in a box from a to b pt"; empty when every amount stands whole inside
// its box. A cut figure is whole in the PDF's text, but runs past its box,
// where the box clips it. Read with pdftotext -bbox.
std::vector<std::string> AmountsOutsideTheirBoxes(const TPreparedReport& report, const std::string& pdf);
// Writes `pages` as the PDF `file_name` into the folder KURA_REPORT_OUTPUT_DIR
// names, for a person to look at; does nothing when it is not set.
void KeepReportPdf(const TPreparedReport& pages, const std::string& file_name);

}  // namespace platform::testing
