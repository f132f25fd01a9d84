#pragma once
// The voucher search without widgets: the conditions, the search filling the
// work table wdenpyo, the totals, the corrections of single-line entries in
// the result and their write-back, and the hand-over of a found voucher to
// the entry tab. The screen hosting the tab forwards to it.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_state.h"
#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

struct TSearchConditions {
  bool all_departments = false;  // RadioGroup3 すべて
  int voucher_class = 0;         // RadioGroup6: 0 all, 1 adjustment only, 2 unsettled only
  Cp932String Lcode, Rcode, LHcode, RHcode, tekiyo;
  platform::TDateTime from = 0, to = 0;  // DateEdit1, DateEdit2
  Cp932String kinA, kinB;                // amount bounds as typed, each optional
  int order = 0;                         // RadioGroup2: 0 voucher number, 1 date
};

// A row of the result: the line as shown (descriptions cut), the four names
// and what the search loaded from the journal, against which the write-back
// checks that nobody changed the line meanwhile.
struct TSearchRow {
  VoucherLine line;
  Cp932String Lkamokumei, Rkamokumei, LHkamokumei, RHkamokumei;
  bool chkmdy = false;
  bool changed = false;  // changed since the last write-back
  VoucherLine loaded;
  // The fields (1 to 17, in the journal's order) at fault in the last check
  // of the row's correction, marked in the grid until mended.
  std::set<int> faults;
};

// The grid's editable columns.
enum class TSearchColumn { FlgU, FlgV, Lkingaku, LflgS, Lcode, LHcode, RflgS, Rcode, RHcode, tekiyou1, tekiyou2 };

// A description of exactly 40 bytes whose 40th byte would begin a
// double-byte character keeps its first 39 bytes.
Cp932String CutSearchDescription(const Cp932String& text);

// True when `text` holds `part` starting at a character boundary (CP932).
bool Cp932Contains(const std::string& text, const std::string& part);

bool SameStoredLine(const VoucherLine& a, const VoucherLine& b);

class VoucherSearchModel {
 public:
  VoucherSearchModel(TProgram& program, TEntryScreenState& state);

  // The entry tab's department box, and the switch to the entry tab.
  std::function<void(int dept)> DepartmentBox;
  std::function<void()> OpenEntryTab;

  TSearchConditions& Conditions() { return conditions_; }
  // Entering the tab: the defaults of a first visit, the department box.
  // A first visit shows the rows the last search left in wdenpyo, read-only
  // until a search of this showing loads rows it can write back.
  void TabShow();
  bool Loaded() const { return loaded_; }
  // The department box ComboBox2: a subtotal department is refused.
  void ComboBox2Change(int dept);
  // 伝票区分: pending corrections are settled first.
  void RadioGroup6Click(int voucher_class);
  // Leaving the tab: pending corrections are settled first.
  void TabHide();

  // 検索実行. False when a condition could not be read or the engine failed
  // (its message shown).
  bool Button15Click();
  const std::vector<TSearchRow>& Rows() const { return rows_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  Yen DebitTotal() const { return debit_total_; }
  Yen CreditTotal() const { return credit_total_; }

  // Drawn in blue and read-only: a line of a compound voucher.
  bool CompoundRow(int row) const;
  // Edits a cell of a single-line row; false when the row cannot be edited,
  // or (with the message) when the text does not fit the field. An amount
  // may be negative.
  bool SetCell(int row, TSearchColumn column, const Cp932String& text);
  // Posts an edited row: its codes are looked up for their names, the
  // credit amount follows the debit amount, and the correction is held to
  // the write-back's rules at once: what was typed stays, the fields at
  // fault are marked and the message names voucher, line and cause. False
  // when a rule is broken.
  bool PostRow(int row);
  bool Pending() const { return pending_; }
  // A row holds an edit not posted yet.
  bool Edited() const;

  // 変更確定: asks, then writes the changed rows whose journal lines are
  // still as the search loaded them; the others are listed and skipped.
  void Button10Click();
  // The screen closes with its corrections pending and the user chose to
  // keep them: they are written without 変更確定's own question. False when
  // some stay pending (the write refused them and said why).
  bool WritePending();

  // The result table wdenpyo in step with the rows on show (the grid's
  // posted corrections and chkmdy), for the print and the Excel copy.
  void SyncResultTable() { FillResultTable(); }
  // エクセル: the write-back (as 変更確定), then the table in step.
  void Button3Click();

  void CellClick(int row);
  void CellDoubleClick(int row);

 private:
  void Settle();
  void WriteBack();
  // The rules the corrections of `rows` would break in their vouchers, as
  // one message; empty when none. The rows' marks follow.
  std::string CorrectionBreaches(const std::vector<std::size_t>& rows);
  void Discard();
  void Totals();
  void FillResultTable();
  void ReadLastResult();
  std::optional<Cp932String> WorkAccountName(const Cp932String& code);
  std::optional<Cp932String> WorkSubAccountName(const Cp932String& code, const Cp932String& sub);

  TProgram& program_;
  TEntryScreenState& state_;
  TSearchConditions conditions_;
  std::vector<TSearchRow> rows_;
  std::vector<TSearchRow> before_edit_;  // each row as it was before its pending edit
  bool loaded_ = false;
  bool pending_ = false;
  bool visited_ = false;
  Yen debit_total_ = 0, credit_total_ = 0;
};

}  // namespace app
