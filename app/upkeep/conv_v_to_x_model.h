#pragma once
// The converter from the V9 generation (TConvVtoX): the V9 books, Paradox
// tables in one folder without departments, become the chart of the data
// folder with rows for departments 0, 1 and 2, department 1's figures and
// vouchers, and the work folder's voucher templates. Only a data folder
// without vouchers is converted into; every source table is read and
// checked before anything is written.

#include <string>

#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
struct TOlderBooks;
using platform::Cp932String;

// The V9 books of `folder` (UTF-8): the chart and department 1's tables.
TOlderBooks ReadV9Books(const std::string& folder);

class TConvVtoXModel {
 public:
  explicit TConvVtoXModel(TProgram& program);

  // The folder field (CP932), and the example beside it (UTF-8).
  const Cp932String& Edit1() const { return edit1_; }
  void SetEdit1(const Cp932String& text) { edit1_ = text; }
  static const char* ExampleText();

  // "参照": the folder dialog; the chosen folder goes into the field.
  void BitBtn2Click(QWidget* owner);
  // "実　　行": the conversion, after the checks and the question. The
  // screen closes afterwards, also after a refusal.
  void BitBtn1Click();
  bool CloseRequested() const { return close_requested_; }

 private:
  TProgram& program_;
  Cp932String edit1_;
  bool close_requested_ = false;
};

}  // namespace app
