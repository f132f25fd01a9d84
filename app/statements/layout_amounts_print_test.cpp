// Every print layout of the program with the widest amount the books hold
// (-14,411,518,807,585) in each of its amount boxes, written as a PDF and
// read back with pdftotext -bbox: each amount stands whole inside its box.
// A cut figure is still whole in the PDF's text, but its glyphs run past the
// box's edge, where the box clips them. With KURA_REPORT_OUTPUT_DIR set the
// PDFs are kept there.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/controls/report_grid_print.h"
#include "app/controls/report_layouts_print.h"
#include "app/core/amount_text.h"
#include "app/journal/print/voucher_marks_print.h"
#include "app/journal/print/voucher_sum_print.h"
#include "app/masters/budget/statement_objects_print.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;

// A text of the layout that prints an amount: a number format with
// thousands, or a box set to the right that the program fills (sums and
// figures it computes itself).
bool ShowsAmounts(const platform::TReportText& text) {
  if (text.Vertical || text.WordWrap || !text.Visible) return false;
  if (text.FormatKind == platform::TReportFormatKind::Number && text.Format.bytes().find(',') != std::string::npos)
    return true;
  return text.HAlign == platform::THAlignment::Right &&
         (text.Kind != platform::TReportTextKind::Text || text.Text.empty());
}

// The widest amount as the text prints it: through its own format, else as
// the reports show amounts ("#,0;△#,#").
Cp932String WidestAmountIn(const platform::TReportText& text) {
  platform::TReportText probe = text;
  probe.HideZeros = false;
  if (probe.FormatKind != platform::TReportFormatKind::Number || probe.Format.empty()) {
    probe.FormatKind = platform::TReportFormatKind::Number;
    probe.Format = Cp932String::FromUtf8("#,0;△#,#");
  }
  return probe.FormatValue(platform::TVariant(static_cast<double>(-kLargestAmount)), {});
}

struct TAmountBox {
  double left = 0, top = 0, right = 0, bottom = 0;  // PDF points
  std::string where;
  std::string text;  // UTF-8, blanks at either end left out
};

constexpr double kPointsPerUnit = 72.0 / platform::kReportUnitsPerInch;

// The amount boxes of a layout printed on pages of their own: a box shares a
// page only with boxes that do not stand beside it on the same line, so that
// pdftotext never reads two amounts as one word.
struct TAmountPages {
  platform::TPreparedReport report;
  std::vector<std::vector<TAmountBox>> boxes;  // per page
};

bool StandBeside(const TAmountBox& a, const TAmountBox& b) {
  const double gap = 30 * kPointsPerUnit;
  return a.top < b.bottom && b.top < a.bottom && a.left < b.right + gap && b.left < a.right + gap;
}

TAmountPages AmountPages(platform::TReport& layout, const std::string& layout_name) {
  TAmountPages pages;
  pages.report.Name = layout_name;
  for (const auto& page : layout.Pages) {
    const double ox = platform::MmToReportUnits(page->LeftMargin);
    const double oy = platform::MmToReportUnits(page->TopMargin);
    for (const auto& band : page->Bands) {
      const std::size_t first_page = pages.report.Pages.size();
      for (const auto& object : band->Objects) {
        const auto* text = dynamic_cast<const platform::TReportText*>(object.get());
        if (text == nullptr || !ShowsAmounts(*text)) continue;
        std::shared_ptr<platform::TReportPrintable> copy = text->Copy();
        auto& amount = dynamic_cast<platform::TReportText&>(*copy);
        amount.Kind = platform::TReportTextKind::Text;
        amount.Text = WidestAmountIn(*text);
        amount.Visible = amount.Enabled = true;
        TAmountBox box{(ox + text->Size.Left) * kPointsPerUnit, (oy + text->Size.Top) * kPointsPerUnit,
                       (ox + text->Size.Left + text->Size.Width) * kPointsPerUnit,
                       (oy + text->Size.Top + text->Size.Height) * kPointsPerUnit,
                       layout_name + " " + band->Name + "." + text->Name,
                       QString::fromStdString(amount.Text.ToUtf8()).trimmed().toStdString()};
        std::size_t at = first_page;
        while (at < pages.report.Pages.size() &&
               std::any_of(pages.boxes[at].begin(), pages.boxes[at].end(),
                           [&](const TAmountBox& other) { return StandBeside(box, other); }))
          ++at;
        if (at == pages.report.Pages.size()) {
          pages.report.Pages.push_back({page->Width(), page->Height(), {}});
          pages.boxes.emplace_back();
        }
        pages.report.Pages[at].Items.push_back({copy, ox, oy});
        pages.boxes[at].push_back(box);
      }
    }
  }
  return pages;
}

struct TPdfWord {
  double left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
};

// The words of each page as pdftotext -bbox reads them.
std::vector<std::vector<TPdfWord>> PdfWords(const std::string& pdf) {
  const QString html = QString::fromStdString(platform::testing::RunReportTool("pdftotext -bbox '" + pdf + "' -"));
  static const QRegularExpression word_pattern(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<std::vector<TPdfWord>> pages;
  for (const QString& page : html.split("<page ").mid(1)) {
    pages.emplace_back();
    for (auto match = word_pattern.globalMatch(page); match.hasNext();) {
      const QRegularExpressionMatch word = match.next();
      pages.back().push_back({word.captured(1).toDouble(), word.captured(2).toDouble(), word.captured(3).toDouble(),
                              word.captured(4).toDouble(), word.captured(5).toStdString()});
    }
  }
  return pages;
}

std::vector<std::filesystem::path> LayoutFiles() {
  const std::filesystem::path folder = std::filesystem::path(FindReportLayout("sample_ledger.json")).parent_path();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class LayoutAmountsPrintTest : public platform::testing::TempFolderTest {
 protected:
  LayoutAmountsPrintTest() {
    platform::testing::TestQtApplication();
    RegisterReportGridObjects();
    RegisterVoucherMarkObject();
    RegisterVoucherSumObject();
    RegisterStatementObjects();
  }
};

TEST_F(LayoutAmountsPrintTest, EveryLayoutPrintsTheWidestAmountWholeInsideItsBox) {
  // Within a tenth of a millimetre: the PDF's numbers are rounded.
  const double slack = 0.3;
  int layouts_with_amounts = 0;
  for (const std::filesystem::path& file : LayoutFiles()) {
    const std::string name = file.parent_path().filename().string() + "_" + file.stem().string();
    std::unique_ptr<platform::TReport> layout = platform::LoadReportLayout(file.string());
    TAmountPages pages = AmountPages(*layout, name);
    if (pages.report.Pages.empty()) continue;
    ++layouts_with_amounts;
    const std::string pdf = File("amounts_" + name + ".pdf");
    platform::ExportReportPdf(pages.report, pdf);
    platform::testing::KeepReportPdf(pages.report, "widest_amounts_" + name + ".pdf");
    const std::vector<std::vector<TPdfWord>> words = PdfWords(pdf);
    ASSERT_EQ(words.size(), pages.boxes.size()) << name;
    for (std::size_t page = 0; page < words.size(); ++page) {
      const std::vector<TAmountBox>& boxes = pages.boxes[page];
      std::vector<bool> found(boxes.size(), false);
      for (const TPdfWord& word : words[page]) {
        // The word's box: the one on its line it overlaps most.
        const TAmountBox* box = nullptr;
        double overlap = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
          const double middle = (word.top + word.bottom) / 2;
          const double common = std::min(word.right, boxes[b].right) - std::max(word.left, boxes[b].left);
          if (middle < boxes[b].top || middle > boxes[b].bottom || common <= overlap) continue;
          box = &boxes[b];
          overlap = common;
        }
        if (box == nullptr) {
          ADD_FAILURE() << name << " page " << page + 1 << ": " << word.text << " lies in no amount box";
          continue;
        }
        found[static_cast<std::size_t>(box - boxes.data())] = true;
        EXPECT_TRUE(word.left >= box->left - slack && word.right <= box->right + slack)
            << box->where << " draws " << word.text << " from " << word.left << " to " << word.right
            << " pt in a box from " << box->left << " to " << box->right << " pt";
        // A voucher's sum may print a yen sign of its own before the amount.
        const std::string yen = "¥";
        if (word.text != yen) {
          EXPECT_EQ(word.text.starts_with(yen) ? word.text.substr(yen.size()) : word.text, box->text) << box->where;
        }
      }
      for (std::size_t b = 0; b < found.size(); ++b)
        EXPECT_TRUE(found[b]) << boxes[b].where << " prints no " << boxes[b].text;
    }
  }
  EXPECT_GT(layouts_with_amounts, 40);
}

}  // namespace
}  // namespace app
