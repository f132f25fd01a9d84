#include "platform/report/report.h"

#include "platform/data/field_names.h"
#include "platform/report/report_error.h"

namespace platform {

TReportPrintable* TReportBand::FindObject(std::string_view name) const {
  for (const auto& object : Objects) {
    if (SameName(object->Name, name)) return object.get();
  }
  return nullptr;
}

void TReportBand::SetFontSize(double points) {
  for (const auto& object : Objects) object->SetFontSize(points);
}

TReportBand* TReportPage::FindBand(std::string_view name) const {
  for (const auto& band : Bands) {
    if (SameName(band->Name, name)) return band.get();
  }
  return nullptr;
}

TReportBand& TReportPage::AddBand(TReportBandKind kind, std::string name, double height) {
  auto band = std::make_unique<TReportBand>();
  band->Kind = kind;
  band->Name = std::move(name);
  band->Height = height;
  Bands.push_back(std::move(band));
  return *Bands.back();
}

TReport::TReport() = default;
TReport::~TReport() = default;

TReportPage& TReport::AddPage(std::string name) {
  auto page = std::make_unique<TReportPage>();
  page->Name = std::move(name);
  Pages.push_back(std::move(page));
  return *Pages.back();
}

void TReport::SetDataSet(std::string_view name, TDataSet* data_set) {
  for (auto& entry : data_sets_) {
    if (SameName(entry.first, name)) {
      entry.second = data_set;
      return;
    }
  }
  data_sets_.emplace_back(std::string(name), data_set);
}

TDataSet* TReport::FindDataSet(std::string_view name) const {
  for (const auto& entry : data_sets_) {
    if (SameName(entry.first, name)) return entry.second;
  }
  return nullptr;
}

void TReport::SetVariable(std::string_view name, TVariant value) {
  // The value keeps its address: bound expressions read it where it lies.
  for (auto& entry : variables_) {
    if (SameName(entry.first, name)) {
      *entry.second = std::move(value);
      return;
    }
  }
  variables_.emplace_back(std::string(name), std::make_unique<TVariant>(std::move(value)));
}

const TVariant* TReport::FindVariable(std::string_view name) const {
  for (const auto& entry : variables_) {
    if (SameName(entry.first, name)) return entry.second.get();
  }
  return nullptr;
}

TReportPage* TReport::FindPage(std::string_view name) const {
  for (const auto& page : Pages) {
    if (SameName(page->Name, name)) return page.get();
  }
  return nullptr;
}

TReportBand* TReport::FindBand(std::string_view name) const {
  for (const auto& page : Pages) {
    if (TReportBand* band = page->FindBand(name)) return band;
  }
  return nullptr;
}

TReportPrintable* TReport::FindObject(std::string_view name) const {
  for (const auto& page : Pages) {
    for (const auto& band : page->Bands) {
      if (TReportPrintable* object = band->FindObject(name)) return object;
    }
  }
  return nullptr;
}

TReportPage& TReport::PageByName(std::string_view name) const {
  if (TReportPage* page = FindPage(name)) return *page;
  throw EReportError(ReportMessage(SReportObjectNotFound, {name}));
}

TReportBand& TReport::BandByName(std::string_view name) const {
  if (TReportBand* band = FindBand(name)) return *band;
  if (FindObject(name) || FindPage(name))
    throw EReportError(ReportMessage(SReportObjectWrongKind, {name, "バンド"}));
  throw EReportError(ReportMessage(SReportObjectNotFound, {name}));
}

TReportPrintable& TReport::ObjectByName(std::string_view name) const {
  if (TReportPrintable* object = FindObject(name)) return *object;
  if (FindBand(name) || FindPage(name))
    throw EReportError(ReportMessage(SReportObjectWrongKind, {name, "バンド上の部品"}));
  throw EReportError(ReportMessage(SReportObjectNotFound, {name}));
}

TReportText& TReport::TextByName(std::string_view name) const {
  auto* text = dynamic_cast<TReportText*>(&ObjectByName(name));
  if (!text) throw EReportError(ReportMessage(SReportObjectWrongKind, {name, "テキスト"}));
  return *text;
}

void TReport::SetVisible(std::string_view name, bool visible) {
  if (TReportBand* band = FindBand(name)) band->Visible = visible;
  else ObjectByName(name).Visible = visible;
}

void TReport::SetHideZeros(std::string_view name, bool hide) { TextByName(name).HideZeros = hide; }

void TReport::SetStartNewPage(std::string_view name, bool start_new_page) {
  BandByName(name).StartNewPage = start_new_page;
}

void TReport::SetFontSize(std::string_view name, double points) {
  if (TReportBand* band = FindBand(name)) band->SetFontSize(points);
  else TextByName(name).Font.Size = points;
}

void TReport::SetHeight(std::string_view name, double units) {
  if (TReportBand* band = FindBand(name)) band->Height = units;
  else ObjectByName(name).Size.Height = units;
}

void TReport::SetLeftMargin(std::string_view name, double mm) { PageByName(name).LeftMargin = mm; }

namespace {

// One report page's bands run over its master dataset into prepared pages.
class ReportPageRunner {
 public:
  ReportPageRunner(const TReport& report, const TReportPage& page, TReportRunInfo& run,
                   TPreparedReport& out, int& band_instance)
      : report_(report), page_(page), run_(run), out_(out), band_instance_(band_instance) {}

  void Classify() {
    std::vector<TReportBand*> unnamed_footers;
    for (const auto& owned : page_.Bands) {
      TReportBand* band = owned.get();
      switch (band->Kind) {
        case TReportBandKind::Title: title_ = band; break;
        case TReportBandKind::PageHeader: page_header_ = band; break;
        case TReportBandKind::ColumnHeader: column_header_ = band; break;
        case TReportBandKind::MasterData: master_ = band; break;
        case TReportBandKind::Summary: summary_ = band; break;
        case TReportBandKind::PageFooter: page_footer_ = band; break;
        case TReportBandKind::GroupHeader: headers_.push_back(band); break;
        case TReportBandKind::GroupFooter: unnamed_footers.push_back(band); break;
        case TReportBandKind::Child: break;
      }
      if (!band->ChildName.empty()) {
        TReportBand* child = page_.FindBand(band->ChildName);
        if (!child) throw EReportError(ReportMessage(SReportObjectNotFound, {band->ChildName}));
      }
    }
    footers_.assign(headers_.size(), nullptr);
    std::vector<TReportBand*> by_order;
    for (TReportBand* footer : unnamed_footers) {
      if (footer->GroupName.empty()) {
        by_order.push_back(footer);
        continue;
      }
      std::size_t k = 0;
      while (k < headers_.size() && !SameName(headers_[k]->Name, footer->GroupName)) ++k;
      if (k == headers_.size())
        throw EReportError(ReportMessage(SReportObjectNotFound, {footer->GroupName}));
      footers_[k] = footer;
    }
    // Footers without a header's name close the innermost open group first.
    std::size_t next = 0;
    for (std::size_t k = headers_.size(); k-- > 0 && next < by_order.size();) {
      if (!footers_[k]) footers_[k] = by_order[next++];
    }
  }

  void Bind() {
    for (const auto& band : page_.Bands) {
      for (const auto& object : band->Objects) {
        object->Bind(run_);
        if (object->HasAggregates()) aggregating_.push_back(object.get());
      }
    }
    conditions_.clear();
    for (TReportBand* header : headers_) {
      auto condition = std::make_unique<TReportExpression>(
          header->Condition.empty() ? std::string("0") : header->Condition, header->Name);
      condition->Bind(run_.Context);
      conditions_.push_back(std::move(condition));
    }
    if (master_) {
      data_set_ = report_.FindDataSet(master_->DataSetName);
      if (!data_set_)
        throw EReportError(ReportMessage(SReportDataSetNotFound, {master_->Name, master_->DataSetName}));
      if (!data_set_->Active()) data_set_->Open();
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

  void Run() {
    for (TReportPrintable* object : aggregating_) object->ResetAggregates();
    left_ = MmToReportUnits(page_.LeftMargin);
    top_ = MmToReportUnits(page_.TopMargin);
    bottom_ = MmToReportUnits(page_.Height() - page_.BottomMargin);
    limit_ = bottom_ - ChainHeight(page_footer_);
    NewPage(true);
    if (master_ && master_->Visible && data_set_) RunRows();
    PrintBand(summary_);
    EndPage();
  }

 private:
  double ChainHeight(const TReportBand* band, int depth = 0) const {
    if (!band || !band->Visible || depth > 32) return 0;
    const TReportBand* child = band->ChildName.empty() ? nullptr : page_.FindBand(band->ChildName);
    return band->Height + ChainHeight(child, depth + 1);
  }

  void RunRows() {
    TDataSet& data_set = *data_set_;
    data_set.DisableControls();
    try {
      data_set.First();
      const std::size_t n = headers_.size();
      std::vector<TVariant> values;
      std::size_t open_from = 0;
      bool any = false;
      while (!data_set.Eof()) {
        if (!any) {
          values = GroupValues();
          any = true;
        }
        for (std::size_t k = open_from; k < n; ++k) OpenGroup(k);
        ++run_.Context.Line;
        // The page breaks before the row counts, so that a page footer's
        // sums hold only the rows printed above it.
        EnsureRoom(master_);
        for (TReportPrintable* object : aggregating_) object->Accumulate(run_);
        PrintBand(master_);
        data_set.Next();
        if (data_set.Eof()) break;
        std::vector<TVariant> next = GroupValues();
        std::size_t k = 0;
        while (k < n && values[k] == next[k]) ++k;
        if (k < n) {
          // Footers print on the group's last row, which the cursor has left.
          data_set.Prior();
          for (std::size_t j = n; j-- > k;) PrintBand(footers_[j]);
          data_set.Next();
        }
        values = std::move(next);
        open_from = k;
      }
      if (any) {
        for (std::size_t j = n; j-- > 0;) PrintBand(footers_[j]);
      }
    } catch (...) {
      data_set.EnableControls();
      throw;
    }
    data_set.EnableControls();
  }

  std::vector<TVariant> GroupValues() {
    std::vector<TVariant> values;
    for (const auto& condition : conditions_) values.push_back(condition->Evaluate(run_.Context));
    return values;
  }

  void ResetChain(const TReportBand* band, int depth = 0) {
    if (!band || depth > 32) return;
    for (const auto& object : band->Objects) object->ResetAggregates();
    if (!band->ChildName.empty()) ResetChain(page_.FindBand(band->ChildName), depth + 1);
  }

  void OpenGroup(std::size_t k) {
    ResetChain(footers_[k]);
    TReportBand* header = headers_[k];
    if (header->Visible && header->StartNewPage && run_.Context.Line > 0 && body_started_) {
      EndPage();
      NewPage(false);
    }
    PrintBand(header);
  }

  void NewPage(bool first) {
    out_.Pages.emplace_back();
    TPreparedPage& page = out_.Pages.back();
    page.Width = page_.Width();
    page.Height = page_.Height();
    ++run_.Context.Page;
    y_ = top_;
    column_ = 0;
    body_started_ = false;
    ResetChain(page_footer_);
    if (first && title_) PrintChain(title_);
    PrintChain(page_header_);
    PrintChain(column_header_);
  }

  void EndPage() {
    if (!page_footer_ || !page_footer_->Visible) return;
    y_ = limit_;
    PrintChain(page_footer_);
  }

  // Header and footer bands: placed without page breaks.
  void PrintChain(const TReportBand* band, int depth = 0) {
    if (!band || !band->Visible || depth > 32) return;
    Place(*band, y_);
    y_ += band->Height;
    if (!band->ChildName.empty()) PrintChain(page_.FindBand(band->ChildName), depth + 1);
  }

  // Body bands: a band that does not fit below the last one goes to a new
  // page (unless the page holds no body yet, so a band taller than the page
  // cannot loop).
  void PrintBand(const TReportBand* band, int depth = 0) {
    if (!band || !band->Visible || depth > 32) return;
    if (band->Columns > 1) {
      PrintInColumns(*band);
      return;
    }
    column_ = 0;
    EnsureRoom(band);
    Place(*band, y_);
    y_ += band->Height;
    body_started_ = true;
    if (!band->ChildName.empty()) PrintBand(page_.FindBand(band->ChildName), depth + 1);
  }

  // Starts a new page when the band (the first column of a row, for a band
  // with columns) does not fit below what the page holds.
  void EnsureRoom(const TReportBand* band) {
    if (!band || !band->Visible || (band->Columns > 1 && column_ != 0)) return;
    if (y_ + band->Height > limit_ + 1e-6 && body_started_) {
      EndPage();
      NewPage(false);
    }
  }

  // A record of a band with columns goes right of the one before; the
  // first column opens a new row (and, when the row does not fit, a page).
  void PrintInColumns(const TReportBand& band) {
    if (column_ == 0) {
      EnsureRoom(&band);
      row_y_ = y_;
      y_ += band.Height;
      body_started_ = true;
    }
    Place(band, row_y_, left_ + column_ * band.ColumnWidth);
    column_ = (column_ + 1) % band.Columns;
  }

  void Place(const TReportBand& band, double y) { Place(band, y, left_); }

  void Place(const TReportBand& band, double y, double x) {
    TPreparedPage& page = out_.Pages.back();
    int instance = band_instance_++;
    for (const auto& object : band.Objects) {
      if (!object->Visible) continue;
      std::shared_ptr<const TReportPrintable> resolved = object->Resolve(run_);
      page.Items.push_back(
          TPreparedItem{resolved ? std::move(resolved) : object, x, y, band.Kind, instance});
    }
  }

  const TReport& report_;
  const TReportPage& page_;
  TReportRunInfo& run_;
  TPreparedReport& out_;
  int& band_instance_;

  TReportBand *title_ = nullptr, *page_header_ = nullptr, *column_header_ = nullptr;
  TReportBand *master_ = nullptr, *summary_ = nullptr, *page_footer_ = nullptr;
  std::vector<TReportBand*> headers_, footers_;
  std::vector<std::unique_ptr<TReportExpression>> conditions_;
  std::vector<TReportPrintable*> aggregating_;
  TDataSet* data_set_ = nullptr;
  double left_ = 0, top_ = 0, bottom_ = 0, limit_ = 0, y_ = 0;
  int column_ = 0;     // the next column of a band with columns
  double row_y_ = 0;   // the top of its current row
  bool body_started_ = false;
};

}  // namespace

TPreparedReport TReport::Prepare() {
  TReportRunInfo run;
  run.Context.FindDataSet = [this](std::string_view name) { return FindDataSet(name); };
  run.Context.FindVariable = [this](std::string_view name) { return FindVariable(name); };
  run.DateFormatter = DateFormatter;

  std::vector<std::unique_ptr<ReportPageRunner>> runners;
  TPreparedReport out;
  out.Name = Name;
  int band_instance = 0;
  bool uses_total_pages = false;
  for (const auto& page : Pages) {
    runners.push_back(std::make_unique<ReportPageRunner>(*this, *page, run, out, band_instance));
    runners.back()->Classify();
    runners.back()->Bind();
    uses_total_pages = uses_total_pages || runners.back()->UsesTotalPages();
  }
  auto run_all = [&] {
    out.Pages.clear();
    band_instance = 0;
    run.Context.Page = 0;
    run.Context.Line = 0;
    for (auto& runner : runners) runner->Run();
  };
  run_all();
  if (uses_total_pages) {
    // The page count is known only after a first run; the second prints it.
    run.Context.TotalPages = out.PageCount();
    run_all();
  }
  return out;
}

}  // namespace platform
