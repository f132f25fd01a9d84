// The ruled grid components on the report layer: a layout places them, the
// cell texts land in their cells, the lines print at the expected pixels and
// disabled components print nothing.

#include "app/controls/report_grid_print.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "platform/data/testing/memory_data_set.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/report/testing/prepared_texts.h"

namespace app {
namespace {

using platform::TReportBand;
using platform::TReportBandKind;

// A pixel counts as ink when its grey value is 0 to 127, so the checks ask for dark or light and
// not for an exact colour.
bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Every test gets a fresh fixture, so the constructor runs before each one. The components must be
// registered before LoadRuledForm, because the layout reader has to know the names the form uses.
class ReportGridPrintTest : public ::testing::Test {
 protected:
  ReportGridPrintTest() {
    platform::testing::TestQtApplication();
    RegisterReportGridObjects();
  }

  std::unique_ptr<platform::TReport> LoadRuledForm() {
    return platform::LoadReportLayout(std::string(KURA_APP_SOURCE_DIR) + "/controls/testing/ruled_form.json");
  }

  // The first page of the report at 96 dpi: one pixel per layout pixel.
  QImage Render(platform::TReport& report) {
    // The field is defined before the set is opened, and the row goes in before Prepare reads the
    // data. Call this once per test: a second call would add "amount" again.
    rows_.FieldDefs().Add("amount", platform::ftCurrency);
    rows_.Open();
    rows_.AddRows({{platform::TVariant(1234.0)}});
    // The report is given only the address of the set. As a fixture member, the set outlives the
    // report that each test holds as a local.
    report.SetDataSet("rows", &rows_);
    platform::TPreparedReport prepared = report.Prepare();
    platform::testing::KeepReportPdf(prepared, "ruled_form.pdf");
    return platform::RenderReportPage(prepared, 0, 96);
  }

  platform::testing::TMemoryDataSet rows_;
};

TEST_F(ReportGridPrintTest, ALayoutPlacesTheGridAndItsCellTexts) {
  auto report = LoadRuledForm();
  auto* grid = dynamic_cast<TQRGridEx*>(report->FindObject("Grid1"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->ColumnWidths(), (std::vector<std::string>{"40", "60"}));
  EXPECT_EQ(grid->RowHeights(), (std::vector<std::string>{"20", "20", "20"}));
  EXPECT_EQ(grid->Parent(), report->FindBand("Title1"));

  struct Case {
    const char* name;
    double left, top, width, height;
  };
  // Expected bounds are the cell's corner plus the margins. With the grid at (20, 10), AmountText
  // in column 1, row 1 has left 20 + 40 + 3 = 63, top 10 + 20 + 2 = 32, width 60 - 3 - 3 = 54 and
  // height 20 - 2 - 2 = 16. SumText, one row lower with margins of 2, starts at 62, 52.
  const Case cases[] = {{"AmountText", 63, 32, 54, 16}, {"SumText", 62, 52, 56, 16}};
  for (const Case& c : cases) {
    auto* cell = dynamic_cast<TQRCellText*>(report->FindObject(c.name));
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(cell->Grid().get(), grid) << c.name;
    EXPECT_EQ(cell->Size.Left, c.left) << c.name;
    EXPECT_EQ(cell->Size.Top, c.top) << c.name;
    EXPECT_EQ(cell->Size.Width, c.width) << c.name;
    EXPECT_EQ(cell->Size.Height, c.height) << c.name;
  }
  // Centred in the 60-pixel cell from 60 to 120, whatever the font's width.
  auto* caption = dynamic_cast<TQRLabelEx*>(report->FindObject("CaptionLabel"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->AlignHorz(), haCenter);
  // The middle of the cell is 60 + 30 = 90; the tolerance of 1 leaves room for rounding in the
  // centring.
  EXPECT_NEAR(caption->Size.Left + caption->Size.Width / 2, 90, 1);
  EXPECT_EQ(caption->Margin().Left, caption->Margin().Right);

  // The cell texts lie over the grid's lines: after it on the band.
  const auto& objects = report->FindBand("Title1")->Objects;
  // A name that is not on the band gives objects.size(), which is less than no position, so a
  // missing grid fails both comparisons.
  auto position = [&](const char* name) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->Name == name) return i;
    }
    return objects.size();
  };
  EXPECT_LT(position("Grid1"), position("CaptionLabel"));
  EXPECT_LT(position("Grid1"), position("AmountText"));
}

TEST_F(ReportGridPrintTest, TheFrameAndInnerLinesPrintAtTheExpectedPixels) {
  auto report = LoadRuledForm();
  const QImage page = Render(*report);
  // The grid: (20, 10) to (120, 70); its edges and lines one pixel wide.
  struct Pixel {
    const char* what;
    int x, y;
    bool dark;
  };
  // Inner lines start at the cell edges: the column at 20 + 40 = 60, the rows at 10 + 20 = 30 and
  // 10 + 40 = 50. The bottom and right frames lie on the last pixel inside the grid, 10 + 60 - 1 =
  // 69 and 20 + 100 - 1 = 119. The light points on either side show that nothing is drawn beyond
  // them.
  const Pixel pixels[] = {
      {"top frame", 30, 10, true},       {"bottom frame", 30, 69, true},  {"left frame", 20, 45, true},
      {"right frame", 119, 25, true},    {"first inner row", 30, 30, true}, {"second inner row", 30, 50, true},
      {"inner column", 60, 15, true},    {"inside a cell", 30, 20, false}, {"below the bottom", 30, 71, false},
      {"right of the grid", 122, 25, false}, {"inner column below the grid", 60, 75, false},
      {"the box's top", 160, 40, true},  {"the box's bottom", 160, 59, true}, {"the box's right", 179, 50, true},
      {"inside the box", 160, 50, false}, {"the disabled cross", 160, 20, false},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(Dark(page, p.x, p.y), p.dark) << p.what << " at " << p.x << ", " << p.y;
}

TEST_F(ReportGridPrintTest, DisabledComponentsPrintNothingButTheLayoutViewStillPaints) {
  auto report = LoadRuledForm();
  auto* grid = dynamic_cast<TQRGridEx*>(report->FindObject("Grid1"));
  ASSERT_NE(grid, nullptr);
  grid->Enabled = false;
  report->FindObject("Box")->Enabled = false;
  for (const char* text : {"CaptionLabel", "AmountText", "SumText"}) report->FindObject(text)->Enabled = false;
  const QImage page = Render(*report);
  // The scanned area takes in the whole grid and the box, so one component left enabled would
  // show. ASSERT stops at the first dark pixel instead of reporting thousands.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) ASSERT_FALSE(Dark(page, x, y)) << x << ", " << y;
  }

  // The view has its origin at the grid's own corner, not the band's: the inner column is at 40
  // instead of 60, the first inner row at 20 instead of 30 and the bottom frame at 59 instead of
  // 69.
  QImage view(grid->Geometry().Width(), grid->Geometry().Height(), QImage::Format_RGB32);
  view.fill(Qt::white);
  QPainter painter(&view);
  grid->Paint(painter);
  // Painting has to be finished before the image's pixels are read.
  painter.end();
  EXPECT_TRUE(Dark(view, 10, 0)) << "top frame";
  EXPECT_TRUE(Dark(view, 10, 59)) << "bottom frame";
  EXPECT_TRUE(Dark(view, 40, 10)) << "inner column";
  EXPECT_TRUE(Dark(view, 10, 20)) << "inner row";
  EXPECT_FALSE(Dark(view, 10, 10));
}

TEST_F(ReportGridPrintTest, CellTextsFollowTheGridAndLeaveItWhenItGoes) {
  TReportBand band;
  band.Name = "Detail1";
  band.Height = 100;
  auto grid = std::make_shared<TQRGridEx>();
  auto cell = std::make_shared<TQRLabelEx>();
  PlaceOnBand(band, 700, cell);  // placed first: the grid would hide it
  PlaceOnBand(band, 700, grid);
  grid->SetBounds(100, 10, 60, 60);  // columns 30, 30; rows 20, 20, 20
  // These bounds match no cell, so a text that was left alone can be told from one that was
  // placed.
  cell->Size = {1, 1, 5, 5};
  // Both objects must already stand on the band here, since SetGrid ignores a grid whose band
  // differs from the text's.
  cell->SetGrid(grid);
  ASSERT_EQ(cell->Grid(), grid);

  cell->SetCol(5);
  cell->SetRow(0);
  grid->Resize();
  EXPECT_EQ(cell->Size.Left, 1) << "a column outside the grid leaves the text where it was";

  cell->SetCol(1);
  grid->Resize();
  // Grid left 100, first column 30, margin 2. The width below is the column's 30 less a margin of
  // 2 on both sides.
  EXPECT_EQ(cell->Size.Left, 100 + 30 + 2);
  EXPECT_EQ(cell->Size.Top, 10 + 2);
  EXPECT_EQ(cell->Size.Width, 26);
  EXPECT_EQ(band.Objects.back(), cell) << "in front of the grid's lines";

  // Writing Col or a margin alone does not move the text.
  cell->SetMargin(TMargin{5, 5, 5, 5});
  cell->SetCol(0);
  EXPECT_EQ(cell->Size.Left, 132);
  // The bounds are the same as before, so the move comes from the new layout alone: 100 + 0 + 5 =
  // 105.
  grid->SetBounds(100, 10, 60, 60);
  EXPECT_EQ(cell->Size.Left, 105);

  // A wider grid with automatic column widths slices the width anew.
  grid->SetBounds(100, 10, 100, 60);
  // The count is set first because switching the automatic widths on lays the grid out at once.
  // 100 over three columns gives 33 each, and the last takes the remaining 1.
  grid->SetColCount(3);
  grid->SetAutoColWidth(true);
  EXPECT_EQ(grid->ColumnWidths(), (std::vector<std::string>{"33", "33", "34"}));

  // The band fills the grid when asked.
  grid->SetFitToBand(true);
  EXPECT_EQ(grid->Size.Left, 0);
  // 700 is the band width handed to PlaceOnBand, and 100 is the height given to the band above.
  EXPECT_EQ(grid->Size.Width, 700);
  EXPECT_EQ(grid->Size.Height, 100);

  // A grid of another band is refused silently; the bound one stays.
  TReportBand other;
  auto stranger = std::make_shared<TQRGridEx>();
  PlaceOnBand(other, 700, stranger);
  cell->SetGrid(stranger);
  EXPECT_EQ(cell->Grid(), grid);

  // Deleting the grid clears Grid of every text bound to it.
  auto second = std::make_shared<TQRExprEx>();
  PlaceOnBand(band, 700, second);
  second->SetGrid(grid);
  // The texts hold the grid weakly; the band's list and the local pointer own it. Both must let go
  // before Grid() gives null, and the local one goes last because the search needs it.
  band.Objects.erase(std::find(band.Objects.begin(), band.Objects.end(), grid));
  grid.reset();
  EXPECT_EQ(cell->Grid(), nullptr);
  EXPECT_EQ(second->Grid(), nullptr);
  cell->SetAlignHorz(haCenter);
  EXPECT_EQ(cell->AlignHorz(), haNone) << "no grid: nothing is stored";
}

TEST_F(ReportGridPrintTest, ACellTextNamingAGridOfNoBandIsTheLayoutsError) {
  // The grid stands on the title band while the label naming it stands on the summary band, so the
  // name exists in the layout but not on the label's own band.
  const std::string json = R"({"name": "x", "pages": [{"name": "page1", "bands": [
      {"type": "title", "name": "Title1", "height": 40, "objects": [
        {"type": "gridEx", "name": "Grid1"}]},
      {"type": "summary", "name": "Summary1", "height": 40, "objects": [
        {"type": "labelEx", "name": "Label1", "text": "a", "grid": "Grid1", "col": 0, "row": 0}]}]}]})";
  // The exception is caught by hand because its text matters: it has to name the grid that was not
  // found.
  try {
    platform::LoadReportLayoutText(json, "x.json", ".");
    ADD_FAILURE() << "loaded";
  } catch (const platform::EReportError& error) {
    EXPECT_NE(std::string(error.what()).find("グリッド「Grid1」がこのバンドにありません"), std::string::npos)
        << error.what();
  }
  // The second width is not a number; here only the type of the error is checked.
  const std::string bad_width = R"({"name": "x", "pages": [{"name": "page1", "bands": [
      {"type": "title", "name": "Title1", "height": 40, "objects": [
        {"type": "gridEx", "name": "Grid1", "columnWidths": ["30", "wide"]}]}]}]})";
  EXPECT_THROW(platform::LoadReportLayoutText(bad_width, "x.json", "."), platform::EReportError);
}

}  // namespace
}  // namespace app
