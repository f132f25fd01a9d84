#pragma once
// The code replacement window (TdenpyoReNo, "伝票の科目コードの付替") without
// widgets: a list of old and new codes in the work table `Conv$$`, written to
// and read from a CSV file, and the replacement of account or sub-account
// codes in the journal's lines, optionally of one department and one
// period. Each side of a line is looked up once (A→B, B→C turns A into B);
// the lines change in one transaction.

#include <utility>
#include <vector>

#include "app/journal/transfer/voucher_csv_model.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"

class QWidget;

namespace app {

using TCodePair = std::pair<Cp932String, Cp932String>;  // OldCode, NewCode

class CodeReplacementModel {
 public:
  CodeReplacementModel(TProgram& program, TTransferFileChooser chooser);
  ~CodeReplacementModel();

  // Opening: the list made again empty, the departments, both dates today.
  void FormActivate();
  void FormClose();

  const std::vector<Cp932String>& DeptNames() const { return dept_names_; }

  // The list as stored, and pairs stored as the whole list (an old code
  // twice or a code longer than 5 characters is refused with a message, the
  // list kept as it was).
  std::vector<TCodePair> Pairs();
  bool StorePairs(const std::vector<TCodePair>& pairs);

  // The grid's rows in the order typed; the grid shows an empty row after
  // them to type the next pair into.
  const std::vector<TCodePair>& Rows() const { return rows_; }
  // A typed code (column 0 the old, 1 the new) of row `row`, `row` ==
  // Rows().size() for the empty row; the list is stored at once. False
  // (with the message) when refused.
  bool SetCell(std::size_t row, int column, const Cp932String& code);
  // The navigator's delete: the row goes from the list.
  void DeleteRow(std::size_t row);

  bool AllDepts = true;  // CheckBox1
  int DeptItem = 0;      // ComboBox1: item n is department n
  bool AllDates = true;  // CheckBox2
  platform::TDateTime FromDate = 0, ToDate = 0;
  int Mode = 0;              // RadioGroup1: 0 account codes, 1 sub-account codes
  Cp932String AccountCode;   // Edit6
  Cp932String AccountName;   // Label17

  // Enter in Edit6: a text that is not empty and not 5 characters long opens
  // the account picker at the nearest code; the name follows the code.
  void Edit6Enter(const Cp932String& text, QWidget* owner);

  // CSV出力, CSV入力.
  void Button1Click();
  void Button2Click();
  // 変換実行. Returns the lines changed.
  int Button3Click();

 private:
  void OpenList();
  bool StoreRows(const std::vector<TCodePair>& rows);
  TProgram& program_;
  std::vector<TCodePair> rows_;
  TTransferFileChooser chooser_;
  kura::TKuraTable list_;
  std::vector<Cp932String> dept_names_;
};

}  // namespace app
