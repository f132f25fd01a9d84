#pragma once
// Report layouts as files of our own: JSON, one file per layout in reports/,
// read at run time through Qt's reader.
//
//   { "name": "ledger", "font": {"name": "IPAGothic", "size": 9},
//     "pages": [ { "name": "page1", "paper": "A4", "orientation": "portrait",
//                  "margins": [10, 10, 10, 10],
//                  "bands": [ { "type": "masterData", "name": "masterData1",
//                               "dataset": "ledger", "height": 20,
//                               "objects": [ { "type": "field", "name": "memoF1",
//                                              "dataset": "ledger", "field": "amount",
//                                              "left": 0, "top": 0, "width": 100,
//                                              "height": 18, "format": "#,0;△#,#",
//                                              "align": "right" } ] } ] } ] }
//
// Lengths are report units (96 per inch) or texts in millimetres ("12.5mm");
// margins and paper sizes are millimetres. Band types: title, pageHeader,
// columnHeader, groupHeader (condition, startNewPage, repeatOnNewPage,
// resetPageNumbers), header (before the rows of the master band after it),
// masterData (dataset; "columns" and "columnWidth" print records side by
// side, as on label sheets; frameFirstRow), footer (after the rows of the
// master band before it), groupFooter (group), summary, pageFooter, child;
// any band may name a "child" and "stretch" to its wrapped texts. A page may
// hold several master bands, each with the group and data bands around it.
// Object types: text, field, expr (padding [l, t, r, b], wordWrap, stretch,
// continuedSuffix; a text's "[PAGE]", "[TOTALPAGES]", "[PAGE#]" and
// "[TOTALPAGES#]" print the page numbers), line, shape, picture, subreport
// (the page it runs inline), and the types the program registers
// (report_object_types.h). A text with "vertical" may be "sideways": its
// column runs along the box's width, each glyph turned, as a vertical font
// prints on a label read turned. A key the
// format does not know, a type it does not know or a band it cannot find is
// an error naming it; datasets and fields are checked when the report runs.

#include <memory>
#include <string>
#include <string_view>

#include "platform/report/report.h"

namespace platform {

// Loads the layout file (UTF-8 path); EReportError naming the file and what
// is wrong with it.
std::unique_ptr<TReport> LoadReportLayout(const std::string& path);

// Loads a layout from its JSON text; `source` names it in messages and
// `folder` is where its pictures are found.
std::unique_ptr<TReport> LoadReportLayoutText(std::string_view json, const std::string& source,
                                              const std::string& folder);

}  // namespace platform
