#pragma once
// The detailed property inventory (TZaisan2, "財産目録"): the work folder's
// `zaisan2A`, the balance-sheet accounts of the department's work chart
// rebuilt on every opening (an asset followed by its "累計" account shown
// net, with its cost and depreciation), and `zaisan2B`, the items under
// each account, which last across openings and fiscal years: the opening
// writes the amounts of the items it makes (sub-accounts, posting accounts,
// small items filed under the account before) and leaves the user's
// school, areas and remarks. Printed by property_inventory2_print.h.

#include <memory>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

// The account grid's (and the print's, with FlgA >= 1) filter on `zaisan2A`.
inline constexpr char kInventoryAccountFilter[] =
    "FlgB=1 and Code<\"30000\" and ((FlgA=0 and FlgE<>1) or FlgA=1)";

// Creates `zaisan2A` and `zaisan2B` in the work folder when they do not exist.
void CreatePropertyInventory2Tables();

// Rebuilds `zaisan2A` and imports the items into `zaisan2B` (both created
// when missing), then makes sure the preamble item ("1", 1) exists.
void RebuildPropertyInventory2();

class PropertyInventory2Model {
 public:
  explicit PropertyInventory2Model(TProgram& program);
  ~PropertyInventory2Model();
  PropertyInventory2Model(const PropertyInventory2Model&) = delete;
  PropertyInventory2Model& operator=(const PropertyInventory2Model&) = delete;

  // The account lines (filtered) and the items of the current one.
  kura::TKuraTable& Accounts();
  kura::TKuraTable& Items();
  platform::TDataSource& AccountSource();
  platform::TDataSource& ItemSource();
  std::vector<TGridColumn> AccountColumns() const;
  std::vector<TGridColumn> ItemColumns() const;
  TLibXGridModel& AccountGrid() { return account_grid_; }
  TLibXGridModel& ItemGrid() { return item_grid_; }

  // Another program held the data folder: nothing was rebuilt and the
  // items cannot be edited.
  bool ReadOnly() const { return read_only_; }

  void FormShow();
  // Posts a pending item edit and closes the tables.
  void FormClose();
  // Entering 所属 or 明細行の備考 puts the current item into edit mode.
  void EditItem();
  // Posts the pending edits of both tables before the print.
  void Button6Click();

 private:
  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel account_grid_;
  TLibXGridModel item_grid_;
  bool read_only_ = false;
};

}  // namespace app
