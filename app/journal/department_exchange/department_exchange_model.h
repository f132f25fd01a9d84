#pragma once
// The department data exchange (TBumonInOut, "部門データの入力・出力")
// without widgets: the charts, per-department charts and vouchers of the
// marked departments copied into another data folder (export) or from one
// (import), by MergeTableRows.
//
// The marks live in the screen's own settings row, never in `BUMON.F2`,
// which holds the department passwords: marking destroys no password. The
// other folder is compared with the data folder by what it is on disk, so
// another spelling of the data folder is refused. The export makes the
// folder's missing tables first and copies in one transaction of the
// folder; the import checks the folder's tables first and copies each
// department in one transaction of the data folder, so its vouchers are
// deleted only together with the copy that replaces them.

#include <array>
#include <string>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

class DepartmentExchangeModel {
 public:
  explicit DepartmentExchangeModel(TProgram& program);

  // Names of departments 0 to 20 (`BUMON.Bumonmei`).
  std::array<platform::Cp932String, 21> Names;
  // Marks of departments 1 to 20 (index 0 unused).
  std::array<int, 21> Marks{};
  platform::Cp932String Folder;  // "入力・出力先のデータパス名"

  // A mark typed for department `dept` (1 to 20): "1" marks it, "0" or an
  // empty text unmarks it (full-width digits too); anything else is refused
  // with a message and the mark stays.
  bool SetMark(int dept, const platform::Cp932String& text);

  // The names, the stored marks and folder.
  void FormActivate();
  void FormClose();
  // A view-only login may not exchange.
  bool Enabled() const;

  // The coloured label's double-click: the manual in the browser, after
  // asking.
  void ManualLabelDblClick();

  // エクスポート（出力）, インポート（入力）: true when done (the screen closes).
  bool Button1Click();
  bool Button2Click();

 private:
  // The folder as an operating-system path with a final '/', or empty after
  // the message that refused it.
  std::string CheckedFolder();
  TProgram& program_;
};

}  // namespace app
