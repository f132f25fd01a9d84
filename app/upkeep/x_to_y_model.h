#pragma once
// The conversion export's screen (TXtoY): a title, "CSV出力" that writes
// the thirteen files (conv_export.h) and closes the screen, and a Close
// button. A failure of a table or of the writer is raised to the screen's
// handler, which tells it; the screen then stays open.

#include "platform/os/cp932.h"

namespace app {

class TProgram;

class TXtoYModel {
 public:
  explicit TXtoYModel(TProgram& program);

  // The screen's title and caption (UTF-8).
  static const char* TitleText();
  static const char* CaptionText();

  // "CSV出力": the export into the program folder's "Conv"; nothing is
  // shown on success.
  void Button1Click();
  bool CloseRequested() const { return close_requested_; }

 private:
  TProgram& program_;
  bool close_requested_ = false;
};

}  // namespace app
