#pragma once
// The voucher screen's list tab without widgets: the journal's lines with
// their account names for the entry tab's day or for the whole year, in
// number or date order, filtered on the client side by department and day.
// Every move of the list's cursor hands its voucher to the entry tab, so that
// switching to the entry tab opens it for correction.

#include <functional>
#include <optional>
#include <vector>

#include "app/journal/entry/entry_screen_state.h"
#include "engine/components/kura_query.h"
#include "platform/data/data_source.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

// The entry tab's year, month and day fields as typed.
struct TEntryDateFields {
  Cp932String Year, Month, Day;
};

struct TListLine {
  int SNo = 0;
  int Sub_No = 0;
  bool operator==(const TListLine&) const = default;
};

// The order すべての一覧表 chose; None until a choice is made.
enum class TListOrder { None = -1, VoucherNo = 0, Date = 1 };

class VoucherListModel {
 public:
  VoucherListModel(TProgram& program, TEntryScreenState& state);
  ~VoucherListModel();
  VoucherListModel(const VoucherListModel&) = delete;
  VoucherListModel& operator=(const VoucherListModel&) = delete;

  // What the hosting screen lends: the entry tab's date fields (read, and
  // set by a cell click), its department box, the search tab's write-back
  // of pending corrections and the grid's Excel copy.
  std::function<TEntryDateFields()> EntryDate;
  std::function<void(int year, int month, int day)> ShowEntryDate;
  std::function<void(int dept)> DepartmentBox;
  std::function<void()> SettleSearch;
  std::function<bool()> CopyExcel;

  // Query5, the grid's dataset.
  kura::TKuraQuery& Query5() { return query_; }
  platform::TDataSource& DataSource5() { return source_; }

  // Entering the tab: the department filter, the voucher no longer opened,
  // 当日絞込 while no order was chosen or the list is closed.
  void TabShow();
  // 当日絞込: the lines of the entry tab's day (and department under
  // per-department numbering).
  void Button11Click();
  // すべての一覧表: every line in the chosen order, the cursor kept on its
  // line. A date field that is no whole number stops with a message after
  // the list is open.
  void RadioGroup5Click(TListOrder order);
  TListOrder Order() const { return order_; }
  // A click on a cell: the line's date into the entry tab's date fields.
  void DBGrid5CellClick();
  // エクセル出力: the search's pending corrections first, then the copy.
  bool Button12Click();
  // After the print preview of the list: the heading table is closed.
  void AfterPrint();

  // The lines the list shows, in order, and the one the cursor stands on.
  std::vector<TListLine> Lines();
  std::optional<TListLine> Current();

 private:
  int HeadPM1() const;
  int DeptFilter() const;
  void SetFilter(std::optional<int> dept, std::optional<platform::TDateTime> day, bool nothing = false);
  void SetStatement();
  void CursorMoved();
  bool MoveTo(const std::function<bool()>& found);

  TProgram& program_;
  TEntryScreenState& state_;
  kura::TKuraQuery query_;
  platform::TDataSource source_{&query_};
  TListOrder order_ = TListOrder::None;
  TListOrder statement_order_ = TListOrder::VoucherNo;  // the order the statement holds
  bool quiet_ = false;  // a walk of the model's own: the cursor hands nothing over
};

}  // namespace app
