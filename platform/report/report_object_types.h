#pragma once
// Object types beyond the layer's own (text, field, expr, line, shape,
// picture, subreport) that layouts may place: the program registers each by
// the name layouts give as "type", with the keys it reads and a reader that
// makes the object. Keys a type does not name stay errors, as for the
// layer's own types.

#include <QJsonObject>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/report.h"
#include "platform/report/report_objects.h"

namespace platform {

// What a registered type reads its object with: the object's JSON and the
// layout reader's own conversions, whose failures name the layout file and
// the object.
class TReportObjectReader {
 public:
  virtual ~TReportObjectReader() = default;

  virtual const QJsonObject& Json() const = 0;
  // "部品「name」", for messages.
  virtual const std::string& Where() const = 0;
  [[noreturn]] virtual void Fail(const std::string& what) const = 0;

  // A length in report units ("12mm" texts are millimetres); `fallback` when
  // the key is absent.
  virtual double Length(const char* key, double fallback) const = 0;
  virtual double Number(const char* key, double fallback) const = 0;
  virtual bool Flag(const char* key, bool fallback) const = 0;
  // A text in UTF-8; empty when absent.
  virtual std::string Text(const char* key) const = 0;
  // A list of texts (numbers are taken as their decimal text); empty when
  // absent.
  virtual std::vector<std::string> Texts(const char* key) const = 0;
  virtual void Pen(const char* key, TReportPen& pen) const = 0;
  // The keys of a text, field or expr object (kind), read into `text` with
  // the band's font.
  virtual void ReadText(TReportText& text, TReportTextKind kind) const = 0;
  // Runs once every object of the band has been read, for links between
  // objects by name; an EReportError it raises becomes the layout's error.
  virtual void AfterBand(std::function<void(TReportPage& page, TReportBand& band)> work) const = 0;
};

struct TReportObjectType {
  // The keys the type reads besides type, name, left, top, width, height,
  // visible and enabled (which the layer reads for every object).
  std::vector<std::string> Keys;
  // A text-like type also takes every key of text, field and expr objects
  // (and reads them with TReportObjectReader::ReadText).
  bool TextKeys = false;
  std::function<std::shared_ptr<TReportPrintable>(const TReportObjectReader& reader)> Read;
};

// Registers (or replaces) the type `name`. The layer's own type names cannot
// be taken: std::invalid_argument.
void RegisterReportObjectType(const std::string& name, TReportObjectType type);
// The registered type, or null.
const TReportObjectType* FindReportObjectType(std::string_view name);

}  // namespace platform
