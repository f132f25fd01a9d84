#include "platform/report/report_runner.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "platform/data/field_names.h"
#include "platform/report/report_error.h"

namespace platform {

namespace {

// Child chains and sub-reports deeper than this are a layout's loop.
constexpr int kReportMaxDepth = 32;
constexpr double kReportFitSlack = 1e-6;
// An object whose edge lies within this of the band's bottom follows the
// bottom when the row grows.
constexpr double kReportBottomSnap = 0.5;

inline constexpr std::string_view SReportSubReportTooDeep = "サブレポート「%s」の入れ子が深すぎます";

// What the page runs of one preparing share.
struct ReportRunState {
  TReportRunInfo run;
  // The page being filled; each finished page goes to the sink and is not
  // kept, so that a run of any length holds one page.
  TPreparedPage page;
  bool page_open = false;
  int pages = 0;
  // The pass that only counts pages for [TOTALPAGES] places nothing.
  bool counting = false;
  const TReportPageSink* sink = nullptr;
  const std::function<void(int)>* counted = nullptr;
  int band_instance = 0;
  // Page numbers restart with some groups: each restart opens a numbering
  // run of its own. Pages are counted per run in this pass; the counts of the
  // pass before print as [TOTALPAGES].
  int numbering = 0;
  int numbering_page = 0;
  bool restart_numbering_on_new_page = false;
  std::vector<int> numbering_pages;
  std::vector<int> known_numbering_pages;
  int inline_depth = 0;

  void StartPage(double width, double height) {
    FinishPage();
    page = TPreparedPage();
    page.Width = width;
    page.Height = height;
    page_open = true;
    ++pages;
  }
  void FinishPage() {
    if (!page_open) return;
    page_open = false;
    if (!counting) (*sink)(std::move(page));
    else if (*counted) (*counted)(pages);
    page = TPreparedPage();
  }

  int KnownPages(int run) const {
    return run < static_cast<int>(known_numbering_pages.size()) ? known_numbering_pages[run] : 0;
  }
  void PublishNumbers() {
    run.Context.GroupPage = numbering_page;
    run.Context.GroupTotalPages = KnownPages(numbering);
  }
  // The current page becomes page 1 of a new numbering run; a run that holds
  // only this page already is one (the report's first page).
  void RestartNumbering() {
    if (numbering_page == 1 && numbering_pages[numbering] == 1) return;
    if (numbering_pages[numbering] > 0) --numbering_pages[numbering];
    ++numbering;
    numbering_pages.push_back(1);
    numbering_page = 1;
    PublishNumbers();
  }
};

// Where the next band goes on the current page.
struct ReportPaging {
  double top = 0, limit = 0, y = 0;
  bool body_started = false;
  int column = 0;       // the next column of a band with columns
  double row_y = 0;     // the top of its current row
  const TReportBand* last_band = nullptr;  // the band placed last, for first-row frames
};

// A band's objects as they print for the current row, and its height.
struct ReportResolvedBand {
  std::vector<std::shared_ptr<const TReportPrintable>> objects;
  double height = 0;
};

// A master band with the group and data bands around it.
struct ReportSection {
  TReportBand* header = nullptr;
  TReportBand* master = nullptr;
  TReportBand* footer = nullptr;
  std::vector<TReportBand*> group_headers, group_footers, unpaired_footers;
  std::vector<std::unique_ptr<TReportExpression>> conditions;
  std::vector<TReportPrintable*> aggregating;
  std::vector<bool> open;
  bool header_open = false;
  TDataSet* data_set = nullptr;
};

class ReportPageRunner;
using ReportRunners = std::vector<std::unique_ptr<ReportPageRunner>>;

// One page of the layout run over its master bands: on its own (with its
// page header and footer) or inside a band of another page (a sub-report).
class ReportPageRunner {
 public:
  ReportPageRunner(const TReport& report, const TReportPage& page, ReportRunState& state,
                   const ReportRunners& runners)
      : report_(report), page_(page), state_(state), run_(state.run), runners_(runners) {}

  const TReportPage& Page() const { return page_; }

  void Classify() {
    std::vector<TReportBand*> pending_headers, early_footers;
    TReportBand* pending_data_header = nullptr;
    for (const auto& owned : page_.Bands) {
      TReportBand* band = owned.get();
      switch (band->Kind) {
        case TReportBandKind::Title: title_ = band; break;
        case TReportBandKind::PageHeader: page_header_ = band; break;
        case TReportBandKind::ColumnHeader: column_header_ = band; break;
        case TReportBandKind::Summary: summary_ = band; break;
        case TReportBandKind::PageFooter: page_footer_ = band; break;
        case TReportBandKind::GroupHeader: pending_headers.push_back(band); break;
        case TReportBandKind::DataHeader: pending_data_header = band; break;
        case TReportBandKind::MasterData: {
          auto section = std::make_unique<ReportSection>();
          section->master = band;
          section->header = pending_data_header;
          section->group_headers = std::move(pending_headers);
          pending_headers.clear();
          pending_data_header = nullptr;
          sections_.push_back(std::move(section));
          break;
        }
        case TReportBandKind::GroupFooter:
          (sections_.empty() ? early_footers : sections_.back()->unpaired_footers).push_back(band);
          break;
        case TReportBandKind::DataFooter:
          if (!sections_.empty() && !sections_.back()->footer) sections_.back()->footer = band;
          break;
        case TReportBandKind::Child: break;
      }
      if (!band->ChildName.empty() && !page_.FindBand(band->ChildName))
        throw EReportError(ReportMessage(SReportObjectNotFound, {band->ChildName}));
    }
    if (sections_.empty()) return;
    // Group bands on the wrong side of a page's master band still belong to
    // it, as they did when a page held one master band.
    for (TReportBand* header : pending_headers) sections_.back()->group_headers.push_back(header);
    auto& first = sections_.front()->unpaired_footers;
    first.insert(first.begin(), early_footers.begin(), early_footers.end());
    for (auto& section : sections_) {
      section->group_footers.assign(section->group_headers.size(), nullptr);
      section->open.assign(section->group_headers.size(), false);
    }
    for (auto& section : sections_) PairFooters(*section);
  }

  void Bind() {
    BindObjects();
    BindSections();
  }

  // A sub-report's detail dataset may have been opened anew for the master's
  // row (its fields with it): what its objects read is found again.
  void Rebind() {
    for (const auto& band : page_.Bands) {
      for (const auto& object : band->Objects) object->Bind(run_);
    }
    BindSections();
  }

  void BindObjects() {
    // Sums on a master band's own bands count its rows; those on the page's
    // bands (page footer, summary) count every row.
    for (const auto& band : page_.Bands) {
      ReportSection* owner = nullptr;
      for (auto& section : sections_) {
        for (TReportBand* own : SectionBands(*section)) {
          for (const TReportBand* link = own; link && !owner; link = Child(link))
            if (link == band.get()) owner = section.get();
        }
      }
      for (const auto& object : band->Objects) {
        object->Bind(run_);
        if (object->HasAggregates()) (owner ? owner->aggregating : global_aggregating_).push_back(object.get());
      }
    }
  }

  void BindSections() {
    for (auto& section : sections_) {
      section->conditions.clear();
      for (TReportBand* header : section->group_headers) {
        auto condition = std::make_unique<TReportExpression>(
            header->Condition.empty() ? std::string("0") : header->Condition, header->Name);
        condition->Bind(run_.Context);
        section->conditions.push_back(std::move(condition));
      }
      TReportBand* master = section->master;
      section->data_set = report_.FindDataSet(master->DataSetName);
      if (!section->data_set)
        throw EReportError(ReportMessage(SReportDataSetNotFound, {master->Name, master->DataSetName}));
      if (!section->data_set->Active()) section->data_set->Open();
    }
  }

  bool UsesTotalPages() const {
    for (const auto& band : page_.Bands) {
      for (const auto& object : band->Objects) {
        if (object->UsesTotalPages()) return true;
      }
    }
    return false;
  }

  // The pages of the layout that run inside another page's band.
  void CollectSubReportPages(std::set<const TReportPage*>& pages) const {
    for (const auto& band : page_.Bands) {
      for (const auto& object : band->Objects) {
        if (const auto* sub = dynamic_cast<const TReportSubReport*>(object.get()))
          pages.insert(report_.FindPage(sub->PageName));
      }
    }
  }

  // A page of its own: its pages, page headers and footers.
  void Run() {
    parent_ = nullptr;
    paging_ = &own_paging_;
    ResetAllAggregates();
    x_ = MmToReportUnits(page_.LeftMargin);
    own_paging_.top = MmToReportUnits(page_.TopMargin);
    own_paging_.limit = MmToReportUnits(page_.Height() - page_.BottomMargin) - ChainHeight(page_footer_);
    NewPage(true);
    RunBody();
    EndPage();
  }

  // A sub-report: below the band of `parent` that holds it, `x` from the
  // paper's left edge, breaking pages as the parent does.
  void RunInside(ReportPageRunner& parent, double x) {
    if (++state_.inline_depth > kReportMaxDepth)
      throw EReportError(ReportMessage(SReportSubReportTooDeep, {page_.Name}));
    parent_ = &parent;
    paging_ = parent.paging_;
    x_ = x;
    Rebind();
    ResetAllAggregates();
    PrintBand(title_);
    RunBody();
    parent_ = nullptr;
    --state_.inline_depth;
  }

 private:
  ReportPaging& Paging() { return *paging_; }

  const TReportBand* Child(const TReportBand* band) const {
    return band->ChildName.empty() ? nullptr : page_.FindBand(band->ChildName);
  }

  static std::vector<TReportBand*> SectionBands(const ReportSection& section) {
    std::vector<TReportBand*> bands = section.group_headers;
    bands.insert(bands.end(), section.group_footers.begin(), section.group_footers.end());
    for (TReportBand* band : {section.header, section.master, section.footer}) bands.push_back(band);
    bands.erase(std::remove(bands.begin(), bands.end(), nullptr), bands.end());
    return bands;
  }

  void PairFooters(ReportSection& section) {
    std::vector<TReportBand*> by_order;
    for (TReportBand* footer : section.unpaired_footers) {
      if (footer->GroupName.empty()) {
        by_order.push_back(footer);
        continue;
      }
      bool paired = false;
      for (auto& owner : sections_) {
        for (std::size_t k = 0; k < owner->group_headers.size() && !paired; ++k) {
          if (SameName(owner->group_headers[k]->Name, footer->GroupName)) {
            owner->group_footers[k] = footer;
            paired = true;
          }
        }
      }
      if (!paired) throw EReportError(ReportMessage(SReportObjectNotFound, {footer->GroupName}));
    }
    // Footers without a header's name close the innermost open group first.
    std::size_t next = 0;
    for (std::size_t k = section.group_headers.size(); k-- > 0 && next < by_order.size();) {
      if (!section.group_footers[k]) section.group_footers[k] = by_order[next++];
    }
  }

  void ResetAllAggregates() {
    for (TReportPrintable* object : global_aggregating_) object->ResetAggregates();
    for (auto& section : sections_) {
      for (TReportPrintable* object : section->aggregating) object->ResetAggregates();
    }
  }

  void RunBody() {
    for (auto& section : sections_) RunSection(*section);
    PrintBand(summary_);
  }

  double ChainHeight(const TReportBand* band, int depth = 0) const {
    if (!band || !band->Visible || depth > kReportMaxDepth) return 0;
    return band->Height + ChainHeight(Child(band), depth + 1);
  }

  void RunSection(ReportSection& section) {
    if (!section.master->Visible || !section.data_set) return;
    TDataSet& data_set = *section.data_set;
    active_ = &section;
    ResetChain(section.footer);
    data_set.DisableControls();
    try {
      data_set.First();
      if (section.header && section.header->Visible) {
        if (section.header->RepeatOnNewPage) KeepWithFirstRow(section, section.header);
        PrintBand(section.header);
        section.header_open = true;
      }
      RunRows(section);
      section.header_open = false;
      PrintBand(section.footer);
    } catch (...) {
      active_ = nullptr;
      section.header_open = false;
      std::fill(section.open.begin(), section.open.end(), false);
      data_set.EnableControls();
      throw;
    }
    active_ = nullptr;
    data_set.EnableControls();
  }

  void RunRows(ReportSection& section) {
    TDataSet& data_set = *section.data_set;
    const std::size_t n = section.group_headers.size();
    std::vector<TVariant> values;
    std::size_t open_from = 0;
    bool any = false;
    int rows_in_section = 0;
    while (!data_set.Eof()) {
      if (!any) {
        values = GroupValues(section);
        any = true;
      }
      for (std::size_t k = open_from; k < n; ++k) OpenGroup(section, k);
      ++run_.Context.Line;
      // The page breaks before the row counts, so that a page footer's sums
      // hold only the rows printed above it.
      const bool row_starts = section.master->Columns <= 1 || Paging().column == 0;
      // A master band that starts a new page puts every row after its first
      // on a page of its own (one slip per page).
      if (row_starts && section.master->StartNewPage && rows_in_section > 0 && Paging().body_started) BreakPage();
      else if (row_starts && Overflows(MeasureBand(*section.master))) BreakPage();
      ++rows_in_section;
      for (TReportPrintable* object : global_aggregating_) object->Accumulate(run_);
      for (TReportPrintable* object : section.aggregating) object->Accumulate(run_);
      PrintBand(section.master);
      data_set.Next();
      if (data_set.Eof()) break;
      std::vector<TVariant> next = GroupValues(section);
      std::size_t k = 0;
      while (k < n && values[k] == next[k]) ++k;
      if (k < n) {
        // Footers print on the group's last row, which the cursor has left.
        data_set.Prior();
        CloseGroups(section, k);
        data_set.Next();
      }
      values = std::move(next);
      open_from = k;
    }
    if (any) CloseGroups(section, 0);
  }

  void CloseGroups(ReportSection& section, std::size_t from) {
    for (std::size_t j = section.group_headers.size(); j-- > from;) {
      // A footer that moves to a new page finds its group's header there.
      PrintBand(section.group_footers[j]);
      section.open[j] = false;
    }
  }

  std::vector<TVariant> GroupValues(ReportSection& section) {
    std::vector<TVariant> values;
    for (const auto& condition : section.conditions) values.push_back(condition->Evaluate(run_.Context));
    return values;
  }

  void ResetChain(const TReportBand* band, int depth = 0) {
    if (!band || depth > kReportMaxDepth) return;
    for (const auto& object : band->Objects) object->ResetAggregates();
    ResetChain(Child(band), depth + 1);
  }

  void OpenGroup(ReportSection& section, std::size_t k) {
    ResetChain(section.group_footers[k]);
    TReportBand* header = section.group_headers[k];
    bool new_page = header->Visible && header->StartNewPage && run_.Context.Line > 0 && Paging().body_started;
    if (header->ResetPageNumbers) state_.restart_numbering_on_new_page = true;
    if (new_page) BreakPage();
    else if (header->Visible && header->RepeatOnNewPage) KeepWithFirstRow(section, header);
    // A group that starts in the middle of a page numbers that page as its first.
    if (state_.restart_numbering_on_new_page) {
      state_.restart_numbering_on_new_page = false;
      state_.RestartNumbering();
    }
    PrintBand(header);
    section.open[k] = true;
  }

  // A heading printed again on each page never ends a page alone: it would
  // stand twice, once empty and once continued.
  void KeepWithFirstRow(ReportSection& section, const TReportBand* heading) {
    double needed = MeasureBand(*heading) + ChainHeight(Child(heading));
    if (section.master->Visible) needed += MeasureBand(*section.master);
    if (Overflows(needed)) BreakPage();
  }

  bool Overflows(double height) {
    ReportPaging& paging = Paging();
    return paging.body_started && paging.y + height > paging.limit + kReportFitSlack;
  }

  void BreakPage() {
    if (parent_) {
      parent_->BreakPage();
      ReprintOpenHeaders();
      return;
    }
    EndPage();
    NewPage(false);
  }

  void NewPage(bool first) {
    state_.StartPage(page_.Width(), page_.Height());
    ++run_.Context.Page;
    if (state_.restart_numbering_on_new_page) {
      state_.restart_numbering_on_new_page = false;
      ++state_.numbering;
      state_.numbering_pages.push_back(0);
      state_.numbering_page = 0;
    }
    ++state_.numbering_page;
    ++state_.numbering_pages[state_.numbering];
    state_.PublishNumbers();
    ReportPaging& paging = Paging();
    paging.y = paging.top;
    paging.column = 0;
    paging.body_started = false;
    paging.last_band = nullptr;
    ResetChain(page_footer_);
    if (first && title_) PrintChain(title_);
    PrintChain(page_header_);
    PrintChain(column_header_);
    if (!first) ReprintOpenHeaders();
  }

  void EndPage() {
    if (!page_footer_ || !page_footer_->Visible) return;
    Paging().y = Paging().limit;
    PrintChain(page_footer_);
  }

  // The headings of the data and groups still open, at the top of a page
  // they run onto.
  void ReprintOpenHeaders() {
    if (!active_) return;
    ReportSection& section = *active_;
    run_.Continued = true;
    if (section.header_open && section.header->RepeatOnNewPage) PrintChain(section.header);
    for (std::size_t k = 0; k < section.group_headers.size(); ++k) {
      if (section.open[k] && section.group_headers[k]->RepeatOnNewPage) PrintChain(section.group_headers[k]);
    }
    run_.Continued = false;
  }

  // Header and footer bands: placed without page breaks.
  void PrintChain(const TReportBand* band, int depth = 0) {
    if (!band || !band->Visible || depth > kReportMaxDepth) return;
    ReportResolvedBand resolved = ResolveBand(*band);
    Commit(*band, resolved, Paging().y, x_);
    Paging().y += resolved.height;
    AfterPrint(*band);
    PrintChain(Child(band), depth + 1);
  }

  // Body bands: a band that does not fit below the last one goes to a new
  // page (unless the page holds no body yet, so a band taller than the page
  // cannot loop).
  void PrintBand(const TReportBand* band, int depth = 0) {
    if (!band || !band->Visible || depth > kReportMaxDepth) return;
    if (band->Columns > 1) {
      PrintInColumns(*band);
      return;
    }
    Paging().column = 0;
    // A child band may start a page of its own (an empty one aligns the next
    // group to a front page).
    if (band->Kind == TReportBandKind::Child && band->StartNewPage && Paging().body_started) BreakPage();
    ReportResolvedBand resolved = ResolveBand(*band);
    if (Overflows(resolved.height)) {
      BreakPage();
      resolved = ResolveBand(*band);
    }
    const double y = Paging().y;
    Commit(*band, resolved, y, x_);
    Paging().y += resolved.height;
    Paging().body_started = true;
    RunSubReports(*band);
    AfterPrint(*band);
    PrintBand(Child(band), depth + 1);
  }

  void RunSubReports(const TReportBand& band) {
    for (const auto& object : band.Objects) {
      const auto* sub = dynamic_cast<const TReportSubReport*>(object.get());
      if (!sub || !sub->Visible || !sub->Enabled) continue;
      for (const auto& runner : runners_) {
        if (SameName(runner->Page().Name, sub->PageName)) {
          runner->RunInside(*this, x_ + sub->Size.Left);
          break;
        }
      }
    }
  }

  // A record of a band with columns goes right of the one before; the
  // first column opens a new row (and, when the row does not fit, a page).
  void PrintInColumns(const TReportBand& band) {
    ReportPaging& paging = Paging();
    if (paging.column == 0) {
      if (Overflows(band.Height)) BreakPage();
      Paging().row_y = Paging().y;
      Paging().y += band.Height;
      Paging().body_started = true;
    }
    Commit(band, ResolveBand(band), Paging().row_y, x_ + Paging().column * band.ColumnWidth);
    Paging().column = (Paging().column + 1) % band.Columns;
  }

  // The height a band takes for the current row: its own, or more when a
  // stretching text needs it. Only those texts are looked at.
  double MeasureBand(const TReportBand& band) {
    BeforePrint(band);
    double height = band.Height;
    for (const auto& object : band.Objects) {
      const auto* text = dynamic_cast<const TReportText*>(object.get());
      if (!text || !text->Stretch || !text->Visible) continue;
      std::shared_ptr<const TReportPrintable> resolved = object->Resolve(run_);
      const TReportPrintable& measured = resolved ? *resolved : *object;
      height = std::max(height, object->Size.Top + measured.NeededHeight());
    }
    return height;
  }

  // The program's per-row code; the band is the report's own, which the
  // runner otherwise only reads.
  void BeforePrint(const TReportBand& band) {
    if (band.OnBeforePrint) band.OnBeforePrint(const_cast<TReportBand&>(band), run_.Context);
  }
  void AfterPrint(const TReportBand& band) {
    if (band.OnAfterPrint) band.OnAfterPrint(const_cast<TReportBand&>(band), run_.Context);
  }

  ReportResolvedBand ResolveBand(const TReportBand& band) {
    BeforePrint(band);
    // What the per-row code set is kept as it stands for this row.
    const bool snapshot = static_cast<bool>(band.OnBeforePrint);
    ReportResolvedBand resolved;
    resolved.height = band.Height;
    for (const auto& object : band.Objects) {
      if (!object->Visible) continue;
      std::shared_ptr<const TReportPrintable> printed = object->Resolve(run_);
      if (!printed && snapshot) printed = object->Copy();
      if (!printed) printed = object;
      if (printed->NeededHeight() > printed->Size.Height + kReportFitSlack)
        resolved.height = std::max(resolved.height, printed->Size.Top + printed->NeededHeight());
      resolved.objects.push_back(std::move(printed));
    }
    if (resolved.height > band.Height + kReportFitSlack) GrowRow(band.Height, resolved);
    return resolved;
  }

  // A row that grew: stretching texts take their lines' height, what reached
  // the band's bottom (frames, rules, neighbouring cells) reaches the new
  // bottom, and what sat on the bottom moves down with it. Neighbouring
  // texts stay where they were laid out.
  static void GrowRow(double band_height, ReportResolvedBand& resolved) {
    const double grown_by = resolved.height - band_height;
    for (auto& printed : resolved.objects) {
      const TPrintableSize& size = printed->Size;
      const bool stretches = printed->NeededHeight() > size.Height + kReportFitSlack;
      const bool on_bottom = size.Top >= band_height - kReportBottomSnap;
      const bool reaches_bottom = size.Top + size.Height >= band_height - kReportBottomSnap;
      if (!stretches && !reaches_bottom) continue;
      std::shared_ptr<TReportPrintable> copy = printed->Copy();
      if (!copy) continue;
      if (stretches) {
        copy->Size.Height = std::max(printed->NeededHeight(), reaches_bottom ? size.Height + grown_by : 0.0);
      } else if (on_bottom) {
        copy->Size.Top += grown_by;
      } else {
        copy->Size.Height += grown_by;
        if (auto* text = dynamic_cast<TReportText*>(copy.get())) text->KeepTextInHeight(size.Height);
      }
      printed = std::move(copy);
    }
  }

  void Commit(const TReportBand& band, const ReportResolvedBand& resolved, double y, double x) {
    const int instance = state_.band_instance++;
    const bool first_row = band.FrameFirstRow && Paging().last_band != &band;
    Paging().last_band = &band;
    if (state_.counting) return;
    TPreparedPage& page = state_.page;
    for (const auto& printed : resolved.objects) {
      std::shared_ptr<const TReportPrintable> object = printed;
      if (first_row) object = WithTopRule(printed);
      page.Items.push_back(TPreparedItem{std::move(object), x, y, band.Kind, instance, run_.Continued});
    }
  }

  // A framed cell of the first row under a heading closes its top.
  static std::shared_ptr<const TReportPrintable> WithTopRule(const std::shared_ptr<const TReportPrintable>& printed) {
    const auto* text = dynamic_cast<const TReportText*>(printed.get());
    if (!text || !text->Frame.Any() || text->Frame.Top) return printed;
    auto copy = std::static_pointer_cast<TReportText>(text->Copy());
    copy->Frame.Top = true;
    return copy;
  }

  const TReport& report_;
  const TReportPage& page_;
  ReportRunState& state_;
  TReportRunInfo& run_;
  const ReportRunners& runners_;

  ReportPageRunner* parent_ = nullptr;
  ReportPaging own_paging_;
  ReportPaging* paging_ = &own_paging_;
  double x_ = 0;

  TReportBand *title_ = nullptr, *page_header_ = nullptr, *column_header_ = nullptr;
  TReportBand *summary_ = nullptr, *page_footer_ = nullptr;
  std::vector<std::unique_ptr<ReportSection>> sections_;
  std::vector<TReportPrintable*> global_aggregating_;
  ReportSection* active_ = nullptr;
};

}  // namespace

int RunReport(const TReport& report, const TReportPageSink& sink) {
  ReportRunState state;
  state.sink = &sink;
  state.counted = &report.OnPageCounted;
  state.run.Context.FindDataSet = [&report](std::string_view name) { return report.FindDataSet(name); };
  state.run.Context.FindVariable = [&report](std::string_view name) { return report.FindVariable(name); };
  state.run.DateFormatter = report.DateFormatter;

  ReportRunners runners;
  bool uses_total_pages = false;
  for (const auto& page : report.Pages) {
    runners.push_back(std::make_unique<ReportPageRunner>(report, *page, state, runners));
    runners.back()->Classify();
    runners.back()->Bind();
    uses_total_pages = uses_total_pages || runners.back()->UsesTotalPages();
  }
  std::set<const TReportPage*> sub_reports;
  for (const auto& runner : runners) runner->CollectSubReportPages(sub_reports);

  auto run_all = [&](bool counting) {
    state.counting = counting;
    state.page = TPreparedPage();
    state.page_open = false;
    state.pages = 0;
    state.band_instance = 0;
    state.run.Context.Page = 0;
    state.run.Context.Line = 0;
    state.numbering = 0;
    state.numbering_page = 0;
    state.restart_numbering_on_new_page = false;
    state.numbering_pages.assign(1, 0);
    state.inline_depth = 0;
    for (auto& runner : runners) {
      if (!sub_reports.count(&runner->Page())) runner->Run();
    }
    state.FinishPage();
  };
  if (uses_total_pages) {
    // The page counts are known only after a first run, which keeps no
    // page; the second prints them.
    run_all(true);
    state.run.Context.TotalPages = state.pages;
    state.known_numbering_pages = state.numbering_pages;
  }
  run_all(false);
  return state.pages;
}

TPreparedReport RunReport(const TReport& report) {
  TPreparedReport out;
  out.Name = report.Name;
  RunReport(report, [&out](TPreparedPage&& page) { out.Pages.push_back(std::move(page)); });
  return out;
}

}  // namespace platform
