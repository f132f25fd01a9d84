#pragma once
// Prepared pages as bytes, so that a spool keeps on disk the pages a report
// made and prints them again as they were made (TReportPrintPages), rather
// than a recording of their drawing: the print then takes the glyph runs and
// bold faces of a print straight from the report. Texts, lines and shapes
// are kept; a page holding any other printable (a program's own, a picture)
// cannot be.
//
// The parts of a text, line or shape that rows share (font, alignment,
// frame, pen) are kept once in the codec, and each item names them by
// number: a page's bytes hold its places, sizes and texts.

#include <QByteArray>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/report/report.h"

namespace platform {

class TReportPageBytes {
 public:
  TReportPageBytes();
  ~TReportPageBytes();
  TReportPageBytes(const TReportPageBytes&) = delete;
  TReportPageBytes& operator=(const TReportPageBytes&) = delete;

  // The page as bytes; false, with `bytes` left as it was, when the page
  // holds a printable that cannot be kept.
  bool Write(const TPreparedPage& page, QByteArray& bytes);
  // The page `bytes` that Write of this codec gave; EReportError for bytes
  // it cannot read.
  TPreparedPage Read(const QByteArray& bytes) const;

 private:
  // The shared parts of each kind of item, by number, and as read back.
  std::unordered_map<std::string, std::uint32_t> numbers_;
  std::vector<std::shared_ptr<const TReportPrintable>> shared_;
  std::string scratch_;
};

}  // namespace platform
