// The fixed captions of the print layouts are printed whole: each caption
// that does not wrap fits the width of its box in its own font. A caption wider than its box is cut at the box's edge on
// paper ("補助科" for 補助科目).

#include <memory>
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "app/controls/report_grid_print.h"
#include "app/controls/report_layouts_print.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_text_lines.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

const char* const kLayouts[] = {"ledgers/general_ledger.json", "journal/journal_book.json",
                                "ledgers/dept_breakdown.json", "statements/statement_bs.json",
                                "statements/statement_pl.json", "statements/statement_cf.json"};

TEST(ReportCaptionsTest, FixedCaptionsFitTheirBoxes) {
  platform::testing::TestQtApplication();
  RegisterReportGridObjects();
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(layout));
    for (const auto& page : report->Pages) {
      for (const auto& band : page->Bands) {
        for (const auto& object : band->Objects) {
          auto* text = dynamic_cast<platform::TReportText*>(object.get());
          if (text == nullptr || text->Kind != platform::TReportTextKind::Text || text->WordWrap || text->Vertical)
            continue;
          const QString caption = QString::fromStdString(text->Text.ToUtf8());
          if (caption.trimmed().isEmpty() || caption.contains('\n') || caption.contains('[')) continue;
          const double room = text->Size.Width;
          const platform::TReportTextLines lines = platform::BreakReportText(text->Font, caption, room);
          EXPECT_EQ(lines.Lines.size(), 1u) << text->Name << " \"" << caption.toStdString() << "\" is wider than "
                                            << room << " units";
        }
      }
    }
  }
}

}  // namespace
}  // namespace app
