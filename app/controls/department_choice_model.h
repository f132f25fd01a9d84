#pragma once
// Theigou4: before the voucher print of the whole corporation, the user
// marks with 1 in `F1` of the data folder's `BUMON` which ordinary
// departments the total takes (subtotal departments, F1 2 and 3, and
// department 0 are not listed), and whether the automatically apportioned
// vouchers are included (IncludeApportionedVouchers of the shared state).

#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kDepartmentChoiceScreen[] = "Theigou4";

// The departments the grid shows.
inline constexpr char kOrdinaryDepartmentsFilter[] = "F1<>2 and F1<>3 and code<>0";

class Theigou4Model {
 public:
  explicit Theigou4Model(TProgram& program);
  ~Theigou4Model();
  Theigou4Model(const Theigou4Model&) = delete;
  Theigou4Model& operator=(const Theigou4Model&) = delete;

  // "自動按分伝票も含む", ticked at first.
  bool CheckBox1 = true;

  // `BUMON` of the data folder ("AAA").
  kura::TKuraTable& Table1() { return table1_; }

  // Filters the table to the ordinary departments and opens it.
  void FormActivate();
  // Stores the choice of apportioned vouchers (1 ticked, 0 not), posts an
  // edit left open, and closes the table without its filter.
  void FormClose();

 private:
  TProgram& program_;
  kura::TKuraTable table1_;
};

}  // namespace app
