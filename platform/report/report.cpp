/*
 * Builds a report's pages and bands, finds them by name and changes their run-time properties.
 * Each lookup scans its list in order and returns the first match under SameName, so a later
 * duplicate is not reached. The Find methods return null on a miss; the ByName methods build on
 * them and throw instead, and the property setters use both. Prepare hands the whole report to
 * RunReport.
 */
#include "platform/report/report.h"

#include "platform/data/field_names.h"
#include "platform/report/report_error.h"
#include "platform/report/report_runner.h"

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

// The band lives on the heap, so the returned reference stays valid when Bands grows. Fields not
// passed here keep their defaults, and the name is not checked for duplicates.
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

// Giving a known name again swaps the pointer and keeps the first spelling. The report does not
// own the dataset, and a null one is later found as if the name were missing.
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
  // The vector may move its entries as it grows, but only the unique_ptr moves, not the value it
  // points to.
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

// A miss is looked up again among objects and pages only to choose the message: the name of a text
// gives "wrong kind", an unknown name gives "not found".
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

// ObjectByName has already thrown for a missing name, so a null cast means an object of another
// kind.
TReportText& TReport::TextByName(std::string_view name) const {
  auto* text = dynamic_cast<TReportText*>(&ObjectByName(name));
  if (!text) throw EReportError(ReportMessage(SReportObjectWrongKind, {name, "テキスト"}));
  return *text;
}

// The band is tried first: when a band and an object share a name, the band is the one changed.
// ObjectByName throws when neither exists.
void TReport::SetVisible(std::string_view name, bool visible) {
  if (TReportBand* band = FindBand(name)) band->Visible = visible;
  else ObjectByName(name).Visible = visible;
}

void TReport::SetHideZeros(std::string_view name, bool hide) { TextByName(name).HideZeros = hide; }

void TReport::SetStartNewPage(std::string_view name, bool start_new_page) {
  BandByName(name).StartNewPage = start_new_page;
}

// On a band the size goes to its objects; a single object must be a text, or TextByName throws.
void TReport::SetFontSize(std::string_view name, double points) {
  if (TReportBand* band = FindBand(name)) band->SetFontSize(points);
  else TextByName(name).Font.Size = points;
}

void TReport::SetHeight(std::string_view name, double units) {
  if (TReportBand* band = FindBand(name)) band->Height = units;
  else ObjectByName(name).Size.Height = units;
}

void TReport::SetLeftMargin(std::string_view name, double mm) { PageByName(name).LeftMargin = mm; }

TPreparedReport TReport::Prepare() { return RunReport(*this); }

int TReport::Prepare(const TReportPageSink& sink) { return RunReport(*this, sink); }

}  // namespace platform
