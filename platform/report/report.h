#pragma once
// A band report: pages with their paper and margins, bands stacked down each
// page (title, page header, column header, group headers and footers, master
// data bands over datasets with their own data headers and footers, summary,
// page footer, child bands), and the printables on the bands. A page may hold
// several master bands, run one after the other; a page that a sub-report
// object names runs inside the band that holds the object instead of on its
// own. Everything is found by name (without regard
// to ASCII case) so that the program can set the run-time properties the
// print options change: visible, hide zeros, new page, font size, height,
// margin.
//
// Prepare() runs the report over its datasets into prepared pages, which the
// back ends draw (report_output.h) or export (report_xlsx.h); a long report
// is prepared into a page sink that keeps no page.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_set.h"
#include "platform/report/report_objects.h"

namespace platform {

enum class TReportBandKind {
  Title, PageHeader, ColumnHeader, GroupHeader, MasterData, GroupFooter, Summary, PageFooter, Child,
  // Before and after the rows of the master band they stand beside.
  DataHeader, DataFooter
};

class TReportBand {
 public:
  std::string Name;
  TReportBandKind Kind = TReportBandKind::MasterData;
  double Height = 0;  // report units
  bool Visible = true;
  // Group headers and child bands: start a new page before the band (not at
  // the top of the report's first rows). Master data: every row after the
  // first starts a new page.
  bool StartNewPage = false;
  // Group and data headers: printed again at the top of each page the group
  // (or the data) runs onto; their texts add their continued suffix there.
  bool RepeatOnNewPage = false;
  // Group headers: the page numbers ([PAGE], [TOTALPAGES]) count from 1
  // within each group.
  bool ResetPageNumbers = false;
  // The band grows to its tallest wrapped text (objects marked to stretch
  // grow on any band); a row that grew and no longer fits goes to the next
  // page whole.
  bool Stretch = false;
  // Master data: the first row under a heading (after any other band, or at
  // the top of a page) rules the top of its framed cells.
  bool FrameFirstRow = false;
  // Group headers: the group changes when this expression's value changes.
  std::string Condition;
  // Master data: the dataset's name.
  std::string DataSetName;
  // Group footers: the group header it closes (empty: paired by order,
  // innermost first).
  std::string GroupName;
  // Any band: the child band printed right after it.
  std::string ChildName;
  // Master data: records side by side in this many columns (label sheets),
  // each column `ColumnWidth` report units right of the one before.
  int Columns = 1;
  double ColumnWidth = 0;

  std::vector<std::shared_ptr<TReportPrintable>> Objects;

  // Called before the band prints for the current row (also when it is only
  // measured, so it must set the same for the same row): the program's own
  // per-row code sets colours, visibility and font sizes of the band's
  // objects, or moves a detail dataset to the master's row. What it sets is
  // kept with the row printed.
  std::function<void(TReportBand& band, const TReportContext& context)> OnBeforePrint;
  // Called after the band printed, with the page it printed on (Page is the
  // absolute page number): may change other bands for what follows, such as
  // a child band's new page or a header's visibility.
  std::function<void(TReportBand& band, const TReportContext& context)> OnAfterPrint;

  void AddObject(std::shared_ptr<TReportPrintable> object) { Objects.push_back(std::move(object)); }
  TReportPrintable* FindObject(std::string_view name) const;
  // Sets the font size of every text on the band.
  void SetFontSize(double points);
};

class TReportPage {
 public:
  std::string Name;
  double PaperWidth = 210, PaperHeight = 297;  // millimetres, portrait
  bool Landscape = false;
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;  // millimetres
  std::vector<std::unique_ptr<TReportBand>> Bands;

  // The paper as printed (turned for landscape), millimetres.
  double Width() const { return Landscape ? PaperHeight : PaperWidth; }
  double Height() const { return Landscape ? PaperWidth : PaperHeight; }
  TReportBand* FindBand(std::string_view name) const;
  TReportBand& AddBand(TReportBandKind kind, std::string name, double height);
};

// One object placed on a prepared page: drawn at the band's offsets.
struct TPreparedItem {
  std::shared_ptr<const TReportPrintable> Object;
  double OffsetX = 0, OffsetY = 0;  // report units from the paper's corner
  TReportBandKind BandKind = TReportBandKind::MasterData;
  int BandInstance = 0;  // counts the bands printed in the whole run
  // A heading printed again on a page its group runs onto.
  bool Repeated = false;
};

struct TPreparedPage {
  double Width = 210, Height = 297;  // millimetres
  std::vector<TPreparedItem> Items;
};

struct TPreparedReport {
  std::string Name;
  std::vector<TPreparedPage> Pages;
  int PageCount() const { return static_cast<int>(Pages.size()); }
};

// Receives each prepared page as soon as it is finished: a long report is
// drawn, written or spooled page by page instead of being kept whole. It may
// throw (a cancelled print) to end the run.
using TReportPageSink = std::function<void(TPreparedPage&& page)>;

class TReport {
 public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  std::string Name;
  // The layout file it was loaded from, for messages and pictures.
  std::string FileName;
  std::vector<std::unique_ptr<TReportPage>> Pages;
  // Turns dates into text for date formats (the program's era formatter);
  // without one dates print as "yyyy/mm/dd".
  TReportDateFormatter DateFormatter;

  TReportPage& AddPage(std::string name);

  // Datasets the bands and expressions name; the report opens a closed one.
  void SetDataSet(std::string_view name, TDataSet* data_set);
  TDataSet* FindDataSet(std::string_view name) const;
  // Values that expressions read by name.
  void SetVariable(std::string_view name, TVariant value);
  const TVariant* FindVariable(std::string_view name) const;

  // Lookups by name; null when nothing has the name.
  TReportPage* FindPage(std::string_view name) const;
  TReportBand* FindBand(std::string_view name) const;
  TReportPrintable* FindObject(std::string_view name) const;
  // The same, with EReportError naming the missing (or wrongly typed) name.
  TReportPage& PageByName(std::string_view name) const;
  TReportBand& BandByName(std::string_view name) const;
  TReportPrintable& ObjectByName(std::string_view name) const;
  TReportText& TextByName(std::string_view name) const;

  // The run-time properties by name, on whatever carries the name; each
  // raises EReportError naming a missing name. Visible: a band or an object.
  // Hide zeros: a text. New page: a band. Font size: a text, or every text
  // of a band. Height (report units): a band or an object. Margin: a page's
  // left margin in millimetres.
  void SetVisible(std::string_view name, bool visible);
  void SetHideZeros(std::string_view name, bool hide);
  void SetStartNewPage(std::string_view name, bool start_new_page);
  void SetFontSize(std::string_view name, double points);
  void SetHeight(std::string_view name, double units);
  void SetLeftMargin(std::string_view name, double mm);

  // Called after each page of the pass that only counts the pages (a report
  // that prints its total pages runs twice), so that a long print can show
  // that it is working; it may throw to stop the run.
  std::function<void(int pages)> OnPageCounted;

  // Runs the report over its datasets; EReportError naming a missing
  // dataset, field, variable or band.
  TPreparedReport Prepare();
  // The same, page by page into `sink`; returns the number of pages.
  int Prepare(const TReportPageSink& sink);

 private:
  std::vector<std::pair<std::string, TDataSet*>> data_sets_;
  std::vector<std::pair<std::string, std::unique_ptr<TVariant>>> variables_;
};

}  // namespace platform
