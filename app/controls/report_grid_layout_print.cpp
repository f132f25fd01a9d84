// How layouts place the report grid components: the keys of "gridEx",
// "labelEx", "dbTextEx", "exprEx" and "rectEx", and the links by name from a
// cell text to the grid of its band.

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "app/controls/report_grid_print.h"
#include "platform/report/report_error.h"
#include "platform/report/report_object_types.h"
#include "platform/report/report_printer.h"

namespace app {

namespace {

using platform::TReportObjectReader;

// Page widths and margins are in millimetres, while grids are measured in report units, so the
// space between the side margins is converted once here.
double BandWidth(const platform::TReportPage& page) {
  return platform::MmToReportUnits(page.Width() - page.LeftMargin - page.RightMargin);
}

// Reads a number that must be whole and lie between `lowest` and 100000. Both checks come before
// the cast, which keeps the value within int, and the cast relies on Fail not returning.
int WholeNumber(const TReportObjectReader& reader, const char* key, int fallback, int lowest) {
  const double value = reader.Number(key, fallback);
  if (value != std::floor(value) || value < lowest || value > 100000)
    reader.Fail(std::string(key) + " は " + std::to_string(lowest) + " 以上の整数です");
  return static_cast<int>(value);
}

// Tries each entry with GridMeasure while the reader can still name the key at fault. Without
// this, a bad text would surface only when an edge is computed or the grid is drawn. The texts are
// returned as written, so "12.5" keeps its fraction.
std::vector<std::string> GridEntries(const TReportObjectReader& reader, const char* key) {
  std::vector<std::string> entries = reader.Texts(key);
  for (const std::string& entry : entries) {
    try {
      GridMeasure(entry);
    } catch (const std::invalid_argument&) {
      reader.Fail(std::string(key) + " の「" + entry + "」は数値ではありません");
    }
  }
  return entries;
}

std::shared_ptr<platform::TReportPrintable> ReadGrid(const TReportObjectReader& reader) {
  auto grid = std::make_shared<TQRGridEx>();
  grid->DataSet = reader.Text("dataset");
  // The defaults come before the counts, because entries added for a larger count take the default
  // size.
  grid->SetDefaultColWidth(WholeNumber(reader, "defaultColWidth", 30, 1));
  grid->SetDefaultRowHeight(WholeNumber(reader, "defaultRowHeight", 20, 1));
  if (auto widths = GridEntries(reader, "columnWidths"); !widths.empty()) grid->SetColumnWidths(std::move(widths));
  if (auto heights = GridEntries(reader, "rowHeights"); !heights.empty()) grid->SetRowHeights(std::move(heights));
  // The counts follow the lists and trim or extend them at the front: widths 25, 40 with a
  // colCount of 3 and a default of 30 become 30, 25, 40, and with a colCount of 1 only 40 remains.
  // The low limit lets zero and negative counts through, which the geometry treats as 1. A missing
  // key leaves the lists as they are.
  if (reader.Json().contains("colCount")) grid->SetColCount(WholeNumber(reader, "colCount", 2, -100000));
  if (reader.Json().contains("rowCount")) grid->SetRowCount(WholeNumber(reader, "rowCount", 3, -100000));
  reader.Pen("lineVert", grid->LineVert);
  reader.Pen("lineHorz", grid->LineHorz);
  reader.Pen("frameTop", grid->FrameTop);
  reader.Pen("frameLeft", grid->FrameLeft);
  reader.Pen("frameRight", grid->FrameRight);
  reader.Pen("frameBottom", grid->FrameBottom);
  grid->SetAutoRowHeight(reader.Flag("autoRowHeight", false));
  const bool auto_col_width = reader.Flag("autoColWidth", false);
  const bool fit_to_band = reader.Flag("fitToBand", false);
  // The size is read after this reader returns: the layout follows once the
  // band is complete.
  reader.AfterBand([grid, auto_col_width, fit_to_band](platform::TReportPage& page, platform::TReportBand& band) {
    // The parent must be set first, since SetFitToBand takes its size from it. The final Resize is
    // needed even when both flags are off: it fits the entries to the size that was read and moves
    // the linked texts into their cells.
    grid->SetParent(&band, BandWidth(page));
    grid->SetAutoColWidth(auto_col_width);
    if (fit_to_band) grid->SetFitToBand(true);
    grid->Resize();
  });
  return grid;
}

template <class Cell>
std::shared_ptr<platform::TReportPrintable> ReadCellText(const TReportObjectReader& reader,
                                                         platform::TReportTextKind kind) {
  auto cell = std::make_shared<Cell>();
  reader.ReadText(*cell, kind);
  // Without the key the cell keeps its default margins, whereas an explicit null is not an array
  // and fails.
  const QJsonValue margin = reader.Json().value("margin");
  if (!margin.isUndefined()) {
    const QJsonArray sides = margin.toArray();
    if (!margin.isArray() || sides.size() != 4) reader.Fail("margin は [左, 上, 右, 下] の整数です");
    TMargin value;
    // The layout lists left, top, right, bottom, but TMargin declares top, bottom, left, right.
    // The pointers map the one order to the other, so reordering them would swap margins silently.
    int* targets[] = {&value.Left, &value.Top, &value.Right, &value.Bottom};
    for (int i = 0; i < 4; ++i) {
      // The fallback 1e9 lies beyond the limit, so a side that is no number cannot pass as a 0.
      // Negative whole sides are allowed.
      const double side = sides[i].toDouble(1e9);
      if (!sides[i].isDouble() || side != std::floor(side) || std::abs(side) > 100000)
        reader.Fail("margin は [左, 上, 右, 下] の整数です");
      *targets[i] = static_cast<int>(side);
    }
    cell->SetMargin(value);
  }
  // The fallback -1 means no cell: alignments are then not stored and placing leaves the text at
  // the bounds it was read with.
  cell->SetCol(WholeNumber(reader, "col", -1, -1));
  cell->SetRow(WholeNumber(reader, "row", -1, -1));
  static const std::pair<const char*, THorzAlign> horz_names[] = {
      {"haNone", haNone}, {"haLeft", haLeft}, {"haCenter", haCenter}, {"haRight", haRight}};
  static const std::pair<const char*, TVertAlign> vert_names[] = {
      {"vaNone", vaNone}, {"vaTop", vaTop}, {"vaMiddle", vaMiddle}, {"vaBottom", vaBottom}};
  // The names are resolved now, so a wrong one fails through the reader, but they are applied only
  // after the band is read, when the grid can be looked up.
  THorzAlign horz = haNone;
  TVertAlign vert = vaNone;
  if (std::string name = reader.Text("alignHorz"); !name.empty()) {
    auto it = std::find_if(std::begin(horz_names), std::end(horz_names), [&](auto& e) { return name == e.first; });
    if (it == std::end(horz_names)) reader.Fail("alignHorz「" + name + "」はありません");
    horz = it->second;
  }
  if (std::string name = reader.Text("alignVert"); !name.empty()) {
    auto it = std::find_if(std::begin(vert_names), std::end(vert_names), [&](auto& e) { return name == e.first; });
    if (it == std::end(vert_names)) reader.Fail("alignVert「" + name + "」はありません");
    vert = it->second;
  }
  const std::string grid_name = reader.Text("grid");
  // A text may stand before its grid in the layout, so the lookup by name waits for the whole
  // band. A text that names no grid just gets its parent.
  reader.AfterBand([cell, grid_name, horz, vert](platform::TReportPage& page, platform::TReportBand& band) {
    cell->SetParent(&band);
    if (grid_name.empty()) return;
    std::shared_ptr<TQRGridEx> grid;
    for (const auto& object : band.Objects) {
      // The search does not stop at the first match, so with a repeated name the last object
      // decides. If that one is not a grid, the cast gives null and the error below follows.
      if (object->Name == grid_name) grid = std::dynamic_pointer_cast<TQRGridEx>(object);
    }
    if (!grid) throw platform::EReportError("部品「" + cell->Name + "」のグリッド「" + grid_name + "」がこのバンドにありません");
    // This callback can run before the grid's own. SetGrid ignores a grid whose parent differs
    // from the text's, so the link would be lost if the parent were not set here.
    if (!grid->Parent()) grid->SetParent(&band, BandWidth(page));
    // The link comes first because the alignments measure against the grid's cells; they may then
    // replace margins read above. The last call is needed for haNone and vaNone, which are already
    // the stored values, so their setters return without placing the text.
    cell->SetGrid(grid);
    cell->SetAlignHorz(horz);
    cell->SetAlignVert(vert);
    cell->PlaceInCell();
  });
  return cell;
}

std::shared_ptr<platform::TReportPrintable> ReadRect(const TReportObjectReader& reader) {
  auto rect = std::make_shared<TQRRectEx>();
  reader.Pen("pen", rect->Pen);
  static const std::pair<const char*, TSHQRLine> line_names[] = {
      {"qlLeft", qlLeft},   {"qlTop", qlTop}, {"qlRight", qlRight}, {"qlBottom", qlBottom},
      {"qlTopLeftBottomRight", qlTopLeftBottomRight}, {"qlBottomLeftTopRight", qlBottomLeftTopRight}};
  for (const std::string& name : reader.Texts("lines")) {
    auto it = std::find_if(std::begin(line_names), std::end(line_names), [&](auto& e) { return name == e.first; });
    if (it == std::end(line_names)) reader.Fail("lines の「" + name + "」はありません");
    // The lines form a set, so a name given twice sets the same bit and the order of names does
    // not affect the drawing.
    rect->SHQRLines.Include(it->second);
  }
  return rect;
}

}  // namespace

void RegisterReportGridObjects() {
  static std::once_flag registered;
  // Repeated or simultaneous calls register the types once; later callers wait until the first has
  // finished.
  std::call_once(registered, [] {
    using platform::TReportObjectType;
    using platform::TReportTextKind;
    platform::RegisterReportObjectType(
        "gridEx", TReportObjectType{{"dataset", "colCount", "rowCount", "lineVert", "lineHorz", "frameTop", "frameLeft",
                                     "frameRight", "frameBottom", "fitToBand", "columnWidths", "rowHeights",
                                     "autoColWidth", "autoRowHeight", "defaultColWidth", "defaultRowHeight"},
                                    false, ReadGrid});
    // The three text types share these keys, which are the ones ReadCellText reads itself; the
    // text's remaining keys are left to ReadText.
    const std::vector<std::string> cell_keys = {"grid", "margin", "col", "row", "alignHorz", "alignVert"};
    platform::RegisterReportObjectType(
        "labelEx", TReportObjectType{cell_keys, true, [](const TReportObjectReader& reader) {
                                       return ReadCellText<TQRLabelEx>(reader, TReportTextKind::Text);
                                     }});
    platform::RegisterReportObjectType(
        "dbTextEx", TReportObjectType{cell_keys, true, [](const TReportObjectReader& reader) {
                                        return ReadCellText<TQRDBTextEx>(reader, TReportTextKind::Field);
                                      }});
    platform::RegisterReportObjectType(
        "exprEx", TReportObjectType{cell_keys, true,
                                    [](const TReportObjectReader& reader) {
                                      return ReadCellText<TQRExprEx>(reader, TReportTextKind::Expression);
                                    }});
    platform::RegisterReportObjectType("rectEx",
                                       TReportObjectType{{"pen", "lines"}, false, ReadRect});
  });
}

}  // namespace app
