/*
 * Connects a loaded report to the heading data and to the program's date formatting. Once the
 * dataset and the formatter are set, a walk over pages, bands and objects gives the heading's date
 * texts the formats the data module holds at that moment. These are copied into the report, so
 * formats set later do not reach it.
 */
#include "app/program/head_report_print.h"

#include <cctype>
#include <memory>
#include <string>

#include "app/core/era_date.h"
#include "app/program/data_module.h"

namespace app {

namespace {

bool SameAsciiName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which the bytes of Japanese text can be where
    // char is signed; hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The format of a heading field by its name in a layout (UTF-8 or CP932);
// null for the other fields.
const platform::Cp932String* HeadingFormat(const THeadDateFormats& formats, const std::string& field) {
  // The result points into `formats` and is valid only as long as that object lives.
  const struct {
    const char* Name;
    const platform::Cp932String* Format;
  } dates[] = {{"会計期首", &formats.FiscalYear}, {"自期日", &formats.PeriodStart}, {"至期日", &formats.PeriodEnd}};
  for (const auto& date : dates) {
    if (field == date.Name || field == platform::Cp932String::FromUtf8(date.Name).bytes()) return date.Format;
  }
  return nullptr;
}

}  // namespace

void BindReportHeading(platform::TReport& report, TDM& dm) {
  report.SetDataSet(kHeadReportDataSet, dm.DispHead);
  report.DateFormatter = [](const platform::Cp932String& format, platform::TDateTime value) {
    return FormatDate(format, value);
  };
  for (const auto& page : report.Pages) {
    for (const auto& band : page->Bands) {
      for (const auto& object : band->Objects) {
        auto* text = dynamic_cast<platform::TReportText*>(object.get());
        if (text == nullptr || text->Kind != platform::TReportTextKind::Field) continue;
        if (!SameAsciiName(text->DataSetName, kHeadReportDataSet)) continue;
        // A format from the layout wins. One given here counts as well, so binding the same report
        // again keeps the formats of the first call.
        if (text->FormatKind != platform::TReportFormatKind::None) continue;
        if (const platform::Cp932String* format = HeadingFormat(dm.HeadDateFormats(), text->FieldName)) {
          text->FormatKind = platform::TReportFormatKind::Date;
          text->Format = *format;
        }
      }
    }
  }
}

}  // namespace app
