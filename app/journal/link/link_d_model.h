#pragma once
// The converter route of the link import (TLinkD, "社福会計Y9のインポート")
// without widgets. The product's converter runs as a program of its own in a
// fresh folder of the user's private temporary folder; its six CSV files are
// read from that folder only into the work folder's scratch tables, which
// feed the link tables `LinkD` and `LinkCFD` and the import of the marked
// product departments into the selected department.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/journal/link/link_import.h"
#include "app/journal/link/link_tables.h"

namespace app {

class TProgram;

// How a converter run ended.
struct TConverterOutcome {
  enum class TKind { Finished, NotStarted, Crashed, Cancelled, TimedOut };
  TKind Kind = TKind::NotStarted;
  int ExitCode = 0;
};
// Runs `program` (an operating-system path) with no arguments in
// `run_folder` and waits for it, with progress and cancel, at most ten
// minutes.
using TConverterRunner = std::function<TConverterOutcome(const std::string& program, const std::string& run_folder)>;

// The converter's six files and the scratch tables they fill, in reading order.
inline constexpr std::array<const char*, 6> kConverterFiles = {"SBUMON.CSV",   "Skamoku.CSV",   "Skamoku2.CSV",
                                                               "SMkamoku.CSV", "SMkamoku2.CSV", "Sdenpyou1.CSV"};
inline constexpr std::array<const char*, 6> kScratchTables = {"SDBumon",   "SDkamoku",   "SDkamoku2",
                                                              "SDMkamoku", "SDMkamoku2", "SDdenpyou1"};
inline constexpr char kConverterProgram[] = "Convert.exe";

class LinkDModel {
 public:
  LinkDModel(TProgram& program, TConverterRunner runner);
  ~LinkDModel();

  Cp932String Folder;  // DirectoryEdit2: the converter's folder
  std::vector<TLinkRow> Links, Funds;           // LibXGrid2, LibXGrid3
  std::vector<TChartLine> Accounts, FundLines;  // LibXGrid1, LibXGrid4
  int LinkRow = 0, FundRow = 0, AccountRow = 0, FundLineRow = 0;
  int InnerTab = 0;               // 0 勘定科目, 1 資金収支
  bool FundButtonsVisible = false;  // Button5, Button4
  bool CloseEnabled = true, ReadEnabled = true;
  // SDBumon: the product's departments with the import mark P1.
  struct TProductDept {
    int code = 0;
    Cp932String name;
    std::optional<int> P1;
  };
  std::vector<TProductDept> Depts;
  // The folder of the last converter run that left all six files.
  std::string RunFolder;
  std::function<void(std::size_t)> AfterLineWritten;

  std::string Caption() const;
  Cp932String DeptName() const;

  void FormCreate();
  void FormShow();
  void FormClose();
  // 社福データ取出: true when the converter left the six files.
  bool Button8Click();
  // 社福データ読込: true when the six files were read.
  bool Button1Click();
  // 資金収支科目テーブル作成・更新
  void Button5Click();
  // 資金収支自動連結
  void Button4Click();
  // 連結テーブル削除, 連結学校科目削除
  void Button6Click();
  void Button7Click();
  void LibXGrid1DblClick();
  void LibXGrid4DblClick();
  // Typing in the link grids (the school code of a `LinkD` row, the school
  // line number of a `LinkCFD` row), each saved at once; false (with the
  // message) when refused. Enter then clears the rest of an unlinked row.
  bool TypeAccountCode(int row, const Cp932String& typed);
  bool TypeFundNumber(int row, const Cp932String& typed);
  void ClearUnlinkedAccountRow();
  void ClearUnlinkedFundRow();
  void PageControl2Change(int tab);
  // The import tab's "選択" column, as a number or as typed (false, with the
  // message, for a text that is not a number).
  void SetMark(std::size_t index, std::optional<int> p1);
  bool TypeMark(std::size_t index, const Cp932String& typed);
  // インポートの実行: true when the department was replaced.
  bool Button2Click();

  void Reload();

 private:
  void RemoveRunFolder();
  TProgram& program_;
  TConverterRunner runner_;
};

}  // namespace app
