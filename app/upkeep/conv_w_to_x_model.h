#pragma once
// The converter from the W9 generation (TConvWtoX): the W9 department list
// (program folder) replaces `BUMON`; the chart of "data0" becomes the chart
// with rows for department 0 and every named department 1 to 20; each named
// department's figures, vouchers and templates come from "data" + its
// number, its vouchers numbered from department × 10000. Only a data folder
// without vouchers is converted into; every source table is read and
// checked before anything is written.

#include <string>
#include <vector>

#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
struct TOlderBooks;
using platform::Cp932String;

// The W9 books of the data folder `data_folder` and the department list of
// `program_folder` (UTF-8).
TOlderBooks ReadW9Books(const std::string& data_folder, const std::string& program_folder);

class TConvWtoXModel {
 public:
  explicit TConvWtoXModel(TProgram& program);

  // The data-folder field and the program-folder field (CP932), and the
  // example texts (UTF-8).
  const Cp932String& Edit1() const { return edit1_; }
  void SetEdit1(const Cp932String& text) { edit1_ = text; }
  const Cp932String& Edit2() const { return edit2_; }
  void SetEdit2(const Cp932String& text) { edit2_ = text; }
  static const char* DataExampleText();
  const std::string& ProgramExampleText() const { return program_example_; }

  // "参照" of each field: the folder dialog.
  void BitBtn2Click(QWidget* owner);
  void BitBtn3Click(QWidget* owner);
  // "実　　行": the conversion, after the checks and the question that lists
  // the departments. The screen closes afterwards, also after a refusal.
  void BitBtn1Click();
  bool CloseRequested() const { return close_requested_; }

 private:
  TProgram& program_;
  Cp932String edit1_;
  Cp932String edit2_;
  std::string program_example_;
  bool close_requested_ = false;
};

}  // namespace app
