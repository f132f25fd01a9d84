#pragma once
// Moving, inserting and deleting departments renumbers every
// department-keyed row of the data folder: the per-department charts
// (`B_ID`), the journal (`FlgT`, and with per-department voucher numbers the
// ten-thousands of `SNo`) and the department's own `BUMON` fields.
//
// An insertion or a deletion is worked out as one permutation of the
// department numbers, so the journal is copied once, not once per place it
// moves by. The whole change is one transaction of the data folder: a
// failure at any step leaves every table as it was. The new journal is built
// and counted in the scratch table `WTBL7` before it replaces the old one.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/cp932.h"

namespace kura {
class TKuraDatabase;
}

namespace app {

// Where each department goes: Target[d] is the new number of department d,
// kDeptDeleted when its rows are deleted. Department 0 never moves.
struct TDeptPermutation {
  static constexpr int kDeptDeleted = -1;
  std::array<int, 21> Target{};
  // The department whose `BUMON` name and class are emptied (a deletion),
  // -1 for none; its row still moves to Target[d] with its other fields.
  int Emptied = -1;

  bool Moves() const;
};

TDeptPermutation IdentityPermutation();
// Departments `a` and `b` (1 to 20) exchange places.
TDeptPermutation SwapPermutation(int a, int b);
// Departments `c` … 19 move one place up and department 20 comes to `c`
// (1 to 19).
TDeptPermutation InsertPermutation(int c);
// Department `c`'s rows are deleted, `c` + 1 … 20 move one place down and the
// emptied department `c` ends at 20 (1 to 20).
TDeptPermutation DeletePermutation(int c);

class DepartmentMove {
 public:
  // `per_department_numbers`: `Head.PM1` is 1, voucher numbers carry their
  // department in the ten-thousands.
  // `data_folder` is the data module's "AAA", whose transaction holds the
  // change.
  DepartmentMove(kura::TKuraDatabase& data_folder, bool per_department_numbers)
      : data_folder_(data_folder), per_department_numbers_(per_department_numbers) {}

  // The department whose voucher numbers would collide after the move
  // (number mod 10000 + department × 10000), or nullopt when none would.
  // Only with per-department numbers; nothing is changed.
  std::optional<int> CollidingDepartment(const TDeptPermutation& permutation) const;

  // Applies `permutation` to the data folder. Throws the engine's error, or
  // std::runtime_error for a collision, with every table as it was before.
  void Apply(const TDeptPermutation& permutation);

  // Tests: called with the name of each step inside the transaction ("charts",
  // "journal", "departments"); a throw stands for an engine failure there.
  std::function<void(std::string_view step)> OnStep;

 private:
  void Step(std::string_view name) const;
  // Fills the empty `WTBL7` with the journal as it will be, inside the
  // transaction; returns its row count. A collision throws.
  int BuildWorkJournal(const TDeptPermutation& permutation) const;
  void MoveChartRows(const TDeptPermutation& permutation) const;
  void MoveJournalDepartments(const TDeptPermutation& permutation) const;
  void ReplaceJournal(int expected_rows) const;
  void MoveDepartmentRows(const TDeptPermutation& permutation) const;

  kura::TKuraDatabase& data_folder_;
  bool per_department_numbers_;
};

// "会計 N の伝票番号が移動後に重複しますので、処理を中断します。"
platform::Cp932String CollisionMessage(int department);

}  // namespace app
