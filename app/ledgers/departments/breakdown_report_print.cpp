/*
 * Prints one run of the department breakdown from a finished plan. The constructor loads the
 * layout and sets what stays the same for each print; Prepare then calls BeforePrint, which fits
 * the layout to the paper, picks the run's columns, creates their cells and sets up the rows, and
 * only after that builds the pages. Preparing again repeats all this with the same columns. The
 * count of hidden columns passed over is shared by reference between the runs, so
 * PreviewBreakdownRuns makes them in ascending order.
 */
#include "app/ledgers/departments/breakdown_report_print.h"

#include <algorithm>

#include "app/controls/report_grid_print.h"
#include "app/controls/report_layouts_print.h"
#include "app/ledgers/departments/dept_columns_text.h"
#include "app/ledgers/departments/dept_totals_sql.h"
#include "app/masters/budget/statement_query.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/report_printer.h"

namespace app {

using platform::Cp932String;

namespace {

// The width of the name column to the left of the amount grids.
constexpr double kNameWidth = 200;
// Upper limit for the corner caption's font; a smaller account name font is followed as it is.
constexpr int kCornerFontSize = 7;
// Both colours have three equal bytes, so the order of red, green and blue does not matter.
constexpr std::uint32_t kShade = 0xD9D9D9;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Collects the flags of the current row into one value, so that the rules for names, captions and
// omitted rows work without the query. It has to be called again after each move to another row.
TBreakdownRowMarks MarksOf(platform::TDataSet& row) {
  TBreakdownRowMarks marks;
  marks.FlgA = StatementFlagOf(row, "FlgA");
  marks.FlgB = StatementFlagOf(row, "FlgB");
  marks.FlgC = StatementFlagOf(row, "FlgC");
  marks.FlgG = StatementFlagOf(row, "FlgG");
  marks.FlgH = StatementFlagOf(row, "FlgH");
  // A null total counts as 0. A total of 0 is not enough by itself: departments at 500 and -500
  // also add up to 0, so the loop looks at each column and stops at the first amount that is not
  // zero. Columns the row does not have are passed over.
  marks.AllZero = StatementAmountOf(row, "部門合計").value_or(0) == 0;
  for (int k = 1; k <= kBreakdownColumnCount && marks.AllZero; ++k) {
    const platform::TField* value = row.FindField(DeptAmountField("部門", k));
    if (value != nullptr && !value->IsNull() && value->AsFloat() != 0) marks.AllZero = false;
  }
  return marks;
}

double UsableWidth(const platform::TReportPage& page) {
  return platform::MmToReportUnits(page.Width() - page.LeftMargin - page.RightMargin);
}

}  // namespace

// Any paper size but 1 is treated as A4 and any orientation but 1 as upright. The result is in the
// same units as kNameWidth, to which it is added.
int BreakdownReport::GridWidth(int paper_size, int orientation) {
  if (paper_size == 1) return orientation == 1 ? 1264 : 800;
  return orientation == 1 ? 800 : 471;
}

// Copies the plan but keeps a reference to the caller's skip count, which must therefore outlive
// the report.
BreakdownReport::BreakdownReport(const TBreakdownPrintPlan& plan, int run, int& dept_column_skip)
    : plan_(plan), run_(run), dept_column_skip_(dept_column_skip), query1_(std::make_unique<kura::TKuraQuery>()) {
  // Comes before the layout is loaded, because the layout contains grid objects of these types.
  RegisterReportGridObjects();
  report_ = platform::LoadReportLayout(FindReportLayout("ledgers/dept_breakdown.json"));
  query1_->SetName("Query1");
  query1_->SetSessionName("BBB");
  query1_->SetDatabaseName("WWW");
  // Only sets the statement; the rows are set up by BeforePrint, once the filter is known.
  query1_->SetSQL(dept_totals_sql::kPrintRows);
  report_->TextByName("QRLabelhead").Text = plan.Title;
  report_->TextByName("QRkijitu1").Text = plan.Period1;
  report_->TextByName("QRkijitu2").Text = plan.Period2;
  report_->SetStartNewPage("QRGroup1", plan.Options.PageBreak == 0);
  report_->SetVisible("QRSysData1", plan.Options.PageNumbers == 0);
}

// Defined here because the header only declares TKuraQuery, and deleting it through unique_ptr
// needs the full type.
BreakdownReport::~BreakdownReport() = default;

platform::TPreparedReport BreakdownReport::Prepare() {
  BeforePrint();
  report_->SetDataSet("Query1", query1_.get());
  // Closes the query when Prepare ends, both after the pages are built and when building them
  // throws.
  struct CloseAfter {
    kura::TKuraQuery& query;
    ~CloseAfter() { query.Close(); }
  } close_after{*query1_};
  return report_->Prepare();
}

void BreakdownReport::BeforePrint() {
  const TBreakdownPrintOptions& options = plan_.Options;
  // The paper and the widths that follow it.
  platform::TReportPage& page = report_->PageByName("page1");
  // The size is that of the upright sheet in millimetres, and Landscape turns it: A3 stays 297 by
  // 420 here and comes out 420 wide. The paper is set before UsableWidth reads the page.
  page.PaperWidth = options.PaperSize == 1 ? 297 : 210;
  page.PaperHeight = options.PaperSize == 1 ? 420 : 297;
  page.Landscape = options.Orientation == 1;
  const double usable = UsableWidth(page);
  const double grid_width = GridWidth(options.PaperSize, options.Orientation);
  for (const char* name : {"QRLabelhead", "QRkijitu1", "QRkijitu2", "QRSysData1"})
    report_->ObjectByName(name).Size.Width = usable;
  // Moves the label so that its right edge meets that of the grid; on A4 landscape this is 200 +
  // 800 = 1000.
  report_->ObjectByName("QRLabel1").Size.Left = kNameWidth + grid_width - report_->ObjectByName("QRLabel1").Size.Width;
  report_->ObjectByName("QRShape1").Size.Width = kNameWidth + grid_width;

  // Heights and fonts.
  const double row = plan_.RowHeight;
  report_->SetHeight("QRBand2", row);
  platform::TReportPrintable& shape = report_->ObjectByName("ShapeColor");
  shape.Size.Width = kNameWidth + grid_width;
  // One unit higher than the band, like the name and amount grids, so that the fill covers the
  // full height of their cells.
  shape.Size.Height = row + 1;
  // Casts to references, so a layout whose object has another type throws here and does not go on
  // with a null pointer.
  auto& names = dynamic_cast<TQRGridEx&>(report_->ObjectByName("QRGridEx3"));
  auto& amounts = dynamic_cast<TQRGridEx&>(report_->ObjectByName("QRGridEx2"));
  auto& captions = dynamic_cast<TQRGridEx&>(report_->ObjectByName("QRGridEx1"));
  names.SetBounds(0, 0, kNameWidth, row + 1);
  // This text is the pattern that CreateCells copies for the amounts, so its font has to be set
  // before the cells are made.
  report_->TextByName("QRDBTextEx1").Font.Size = plan_.AmountFontSize;
  report_->TextByName("QRDBTextEx21").Font.Size = plan_.FontSize;
  report_->BandByName("ChildBand1").SetFontSize(plan_.FontSize);
  // The corner caption's blanks only fit the name column up to 7 points.
  report_->TextByName("QRLabel8").Font.Size = std::min(plan_.FontSize, kCornerFontSize);

  // A reprint from the preview places the same columns again.
  if (first_print_) saved_skip_ = dept_column_skip_;
  else dept_column_skip_ = saved_skip_;
  // May move the skip count on past hidden columns, and the next run starts from the value left
  // here. That is why the value on entry is saved above and put back for a reprint.
  slots_ = ChooseBreakdownSlots(run_, plan_.PerPage, plan_.Runs, dept_column_skip_, plan_.Hidden, plan_.Titles);
  CreateCells();
  for (TQRGridEx* grid : {&captions, &amounts}) {
    grid->SetColCount(plan_.PerPage);
    grid->SetAutoColWidth(true);
  }
  captions.SetBounds(kNameWidth, 0, grid_width, report_->BandByName("ChildBand1").Height);
  amounts.SetBounds(kNameWidth, 0, grid_width, row + 1);
  names.PlaceCellControls();
  first_print_ = false;

  // The rows: the level filter, the rows the statement leaves out, and the
  // printed names.
  const int statement = options.Statement;
  // The filter and the callbacks are changed on a closed query, since a reprint would otherwise
  // meet it in the state of the last print.
  query1_->Close();
  const std::string filter = BreakdownLevelFilter(statement, options.SubLevels);
  query1_->SetFilterText(Cp932String(filter));
  const int zero_accounts = options.ZeroAccounts;
  const int zero_level = plan_.ZeroAccountLevel;
  const std::string name_field = Cp932String::FromUtf8("科目名").bytes();
  // Adds the printed name as a calculated field and leaves out rows by the second callback. Both
  // callbacks hold copies of what they need, not references to locals, so they stay valid when
  // rows are read after BeforePrint has returned.
  PrepareStatementQuery(
      *query1_, {{"kamokumei", platform::ftString, 50}},
      [statement, name_field](platform::TDataSet& row) {
        row.FieldByName("kamokumei")
            ->SetAsString(BreakdownRowName(row.FieldByName(name_field)->AsString(), MarksOf(row), statement));
      },
      [statement, zero_accounts, zero_level](platform::TDataSet& row) {
        return BreakdownRowPrinted(MarksOf(row), statement, zero_accounts, zero_level);
      });

  // The band handlers below read the current row through this reference. Query and report belong
  // to the same object, and assigning the handlers again on a reprint replaces the earlier ones.
  kura::TKuraQuery& rows = *query1_;
  report_->BandByName("QRGroup1").OnBeforePrint = [&rows, this, statement](platform::TReportBand&,
                                                                            const platform::TReportContext&) {
    report_->TextByName("QRLabel11").Text = BreakdownSideCaption(MarksOf(rows), statement);
  };
  auto* fill = dynamic_cast<platform::TReportShape*>(&shape);
  const int shading = options.Shading;
  // Sets the colour for every row, white included: the same shape is used for all of them, so a
  // shaded row would otherwise pass its colour on to the next.
  report_->BandByName("QRBand2").OnBeforePrint = [&rows, fill, shading](platform::TReportBand&,
                                                                         const platform::TReportContext&) {
    if (fill != nullptr) fill->FillColor = BreakdownRowShaded(shading, StatementFlagOf(rows, "FlgA")) ? kShade : kWhite;
  };
  const Cp932String start = plan_.StartPage;
  report_->BandByName("QRBand5").OnBeforePrint = [this, start](platform::TReportBand&,
                                                                const platform::TReportContext& context) {
    report_->TextByName("QRSysData1").Text = BreakdownPageNumber(context.Page, start);
  };
}

void BreakdownReport::CreateCells() {
  platform::TReportBand& head = report_->BandByName("ChildBand1");
  platform::TReportBand& detail = report_->BandByName("QRBand2");
  // The cells of an earlier print go first.
  for (platform::TReportBand* band : {&head, &detail}) {
    auto& objects = band->Objects;
    // Compares the shared pointers themselves, so only cells made by this object go and the
    // layout's own objects stay. Without this step a reprint would stack a second set of cells on
    // the first.
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [this](const auto& object) {
                                   return std::find(created_.begin(), created_.end(), object) != created_.end();
                                 }),
                  objects.end());
  }
  created_.clear();
  const double width = UsableWidth(report_->PageByName("page1"));
  // Looks the grids up in the bands because the cells need a shared pointer to their grid, while
  // ObjectByName gives only a reference.
  std::shared_ptr<TQRGridEx> captions, amounts;
  for (const auto& object : head.Objects)
    if (object->Name == "QRGridEx1") captions = std::dynamic_pointer_cast<TQRGridEx>(object);
  for (const auto& object : detail.Objects)
    if (object->Name == "QRGridEx2") amounts = std::dynamic_pointer_cast<TQRGridEx>(object);
  const auto& model = dynamic_cast<TQRDBTextEx&>(report_->ObjectByName("QRDBTextEx1"));
  // Makes two cells for each slot, a caption in the head grid and an amount in the detail grid,
  // both in column j. Names count from 1 and columns from 0, so slot 0 gives QRLabelExC1 and
  // QRDBTextExC1 in column 0.
  for (std::size_t j = 0; j < slots_.size(); ++j) {
    const TBreakdownSlot& slot = slots_[j];
    auto caption = std::make_shared<TQRLabelEx>();
    caption->Name = "QRLabelExC" + std::to_string(j + 1);
    caption->Text = slot.Caption;
    caption->Font = model.Font;
    // Keeps the typeface of the amounts but takes the size of the account names.
    caption->Font.Size = plan_.FontSize;
    caption->HAlign = platform::THAlignment::Center;
    caption->VAlign = platform::TVAlignment::Center;
    PlaceOnBand(head, width, caption);
    caption->SetGrid(captions);
    caption->SetCol(static_cast<int>(j));
    caption->SetRow(0);
    created_.push_back(caption);

    std::shared_ptr<TQRCellText> amount;
    // A slot without a field gets an empty label, so its column is still filled by a cell but
    // reads nothing from the query.
    if (slot.Field.empty()) {
      amount = std::make_shared<TQRLabelEx>();
    } else {
      auto field = std::make_shared<TQRDBTextEx>(model);
      field->FieldName = slot.Field;
      field->DataSetName = "Query1";
      amount = field;
    }
    amount->Name = "QRDBTextExC" + std::to_string(j + 1);
    // The copy takes over the pattern's own Enabled state, so it is switched on explicitly.
    amount->Enabled = true;
    amount->Font = model.Font;
    amount->HAlign = platform::THAlignment::Right;
    amount->VAlign = platform::TVAlignment::Center;
    PlaceOnBand(detail, width, amount);
    amount->SetGrid(amounts);
    amount->SetMargin(model.Margin());
    amount->SetCol(static_cast<int>(j));
    amount->SetRow(0);
    // Remembered so that the next print can find and remove it.
    created_.push_back(amount);
  }
}

// Runs go in order, each with a new report, because each starts from the skip count the one before
// it left in the model. The count must stand at 0 before the first run, which the model's
// Button2Click sees to.
void PreviewBreakdownRuns(BreakdownPrintModel& model, const TBreakdownPrintPlan& plan, QWidget* owner) {
  for (int run = 0; run < plan.Runs; ++run) {
    BreakdownReport report(plan, run, model.DeptColumnSkip());
    platform::ShowReportPreview(report.Prepare(), owner);
  }
}

}  // namespace app
