/*
 * Renumbers departments 1 to 20 in the charts, the journal and BUMON as one permutation. Apply
 * prepares the scratch table if voucher numbers carry the department, then runs the steps in one
 * transaction and commits, or rolls back and rethrows. With such numbers the journal is rebuilt in
 * WTBL7 and copied back; otherwise only its FlgT is updated in place. CollidingDepartment makes
 * the same collision test beforehand without writing.
 */
#include "app/masters/register/department_move.h"

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

using platform::Cp932String;

constexpr const char* kMoveJournal = "WTBL7";
// Rows on their way to department t are parked under kParkedDept - t, below
// every real department, so that no two moves meet mid-way.
constexpr int kParkedDept = -100;

// The names in params must be the markers used in sql; an empty list runs the statement as it is.
void RunMoveSql(const char* sql, const std::vector<std::pair<const char*, int>>& params) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(sql);
  for (const auto& [name, value] : params) query.ParamByName(name).SetAsInteger(value);
  query.ExecSQL();
}

// Keeps the last four digits and puts the department in front: 30012 moved to department 4 gives
// 12 + 40000 = 40012. Department 0 has no prefix, so its numbers stay.
int MovedVoucherNumber(int sno, int new_dept) { return new_dept > 0 ? sno % 10000 + new_dept * 10000 : sno; }

// The range test also guards the array index: a department outside 1 to 20 comes back unchanged.
int MovedDept(const TDeptPermutation& permutation, int dept) {
  return dept >= 1 && dept <= 20 ? permutation.Target[dept] : dept;
}

void DropWorkJournal() {
  if (TableExists("AAA", kMoveJournal)) DeleteTable("AAA", kMoveJournal);
}

}  // namespace

bool TDeptPermutation::Moves() const {
  for (int d = 0; d < 21; ++d)
    if (Target[d] != d) return true;
  return Emptied >= 0;
}

TDeptPermutation IdentityPermutation() {
  TDeptPermutation permutation;
  for (int d = 0; d < 21; ++d) permutation.Target[d] = d;
  return permutation;
}

// For 2 and 5, Target[2] becomes 5 and Target[5] becomes 2; equal arguments give the identity.
TDeptPermutation SwapPermutation(int a, int b) {
  TDeptPermutation permutation = IdentityPermutation();
  std::swap(permutation.Target[a], permutation.Target[b]);
  return permutation;
}

// With c = 18, 18 goes to 19, 19 to 20 and 20 to 18. With c = 20 the loop does not run and nothing
// moves.
TDeptPermutation InsertPermutation(int c) {
  TDeptPermutation permutation = IdentityPermutation();
  for (int d = c; d < 20; ++d) permutation.Target[d] = d + 1;
  permutation.Target[20] = c;
  return permutation;
}

// With c = 18, 19 goes to 18 and 20 to 19, while the rows of 18 are marked for deletion. Emptied
// remembers 18 so that its BUMON fields can still be placed at 20.
TDeptPermutation DeletePermutation(int c) {
  TDeptPermutation permutation = IdentityPermutation();
  for (int d = c + 1; d <= 20; ++d) permutation.Target[d] = d - 1;
  permutation.Target[c] = TDeptPermutation::kDeptDeleted;
  permutation.Emptied = c;
  return permutation;
}

Cp932String CollisionMessage(int department) {
  return Cp932String::FromUtf8("会計 " + std::to_string(department) +
                               " の伝票番号が移動後に重複しますので、処理を中断します。");
}

void DepartmentMove::Step(std::string_view name) const {
  if (OnStep) OnStep(name);
}

std::optional<int> DepartmentMove::CollidingDepartment(const TDeptPermutation& permutation) const {
  // Without department prefixes a move leaves SNo alone, so no new duplicates can arise.
  if (!per_department_numbers_) return std::nullopt;
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL("SELECT SNo, Sub_No, FlgT FROM denpyou1");
  query.Open();
  // New (number, line) → the department that first holds it.
  std::map<std::pair<int, int>, int> taken;
  std::optional<int> colliding;
  for (query.First(); !query.Eof() && !colliding; query.Next()) {
    const int dept = query.Fields()[2]->AsInteger();
    const int new_dept = MovedDept(permutation, dept);
    // Deleted lines free their numbers for the departments that move up.
    if (new_dept == TDeptPermutation::kDeptDeleted) continue;
    const std::pair<int, int> key{MovedVoucherNumber(query.Fields()[0]->AsInteger(), new_dept),
                                  query.Fields()[1]->AsInteger()};
    const auto [it, inserted] = taken.emplace(key, dept);
    // A department's own line is named rather than department 0's.
    if (!inserted) colliding = dept > 0 ? dept : it->second;
  }
  query.Close();
  return colliding;
}

// Needs WTBL7 to exist and be empty. It reads denpyou1 in its old state, so it has to run before
// the journal is replaced.
int DepartmentMove::BuildWorkJournal(const TDeptPermutation& permutation) const {
  kura::TKuraTable from;
  kura::TKuraTable to;
  PointTable(from, "AAA", "denpyou1");
  PointTable(to, "AAA", kMoveJournal);
  from.Open();
  to.Open();
  const int count = from.FieldCount();
  platform::TField* sno = to.FieldByName("SNo");
  platform::TField* flgt = to.FieldByName("FlgT");
  platform::TField* from_flgt = from.FieldByName("FlgT");
  platform::TField* from_sno = from.FieldByName("SNo");
  platform::TField* from_sub = from.FieldByName("Sub_No");
  // The walk that builds the copy also finds the numbers that would
  // collide, so the journal is read once: new (number, line) → department.
  std::map<std::pair<int, int>, int> taken;
  int rows = 0;
  for (from.First(); !from.Eof(); from.Next()) {
    const int dept = from_flgt->AsInteger();
    const int new_dept = MovedDept(permutation, dept);
    if (new_dept == TDeptPermutation::kDeptDeleted) continue;
    const std::pair<int, int> key{MovedVoucherNumber(from_sno->AsInteger(), new_dept), from_sub->AsInteger()};
    const auto [it, inserted] = taken.emplace(key, dept);
    // Reached before any line of the real journal has changed; Apply rolls back what was posted to
    // the copy.
    if (!inserted) throw std::runtime_error(CollisionMessage(dept > 0 ? dept : it->second).ToUtf8());
    to.Append();
    // Fields are matched by position, so the scratch layout must keep the field order of denpyou1.
    for (int i = 0; i < count; ++i) to.Fields()[i]->SetValue(from.Fields()[i]->Value());
    if (dept > 0) {
      flgt->SetAsInteger(new_dept);
      // The copy above has already put the old number into the new row, so it is read back from
      // there and given its new prefix.
      sno->SetAsInteger(MovedVoucherNumber(sno->AsInteger(), new_dept));
    }
    to.Post();
    ++rows;
  }
  from.Close();
  to.Close();
  return rows;
}

void DepartmentMove::MoveChartRows(const TDeptPermutation& permutation) const {
  static constexpr const char* kDelete[] = {"DELETE FROM Mkamoku WHERE B_ID = :d",
                                            "DELETE FROM Mkamoku2 WHERE B_ID = :d",
                                            "DELETE FROM Mhojokamoku WHERE B_ID = :d"};
  static constexpr const char* kMove[] = {"UPDATE Mkamoku SET B_ID = :to WHERE B_ID = :from",
                                          "UPDATE Mkamoku2 SET B_ID = :to WHERE B_ID = :from",
                                          "UPDATE Mhojokamoku SET B_ID = :to WHERE B_ID = :from"};
  for (int table = 0; table < 3; ++table) {
    // Deletion comes first: when 3 is deleted, 4 moves to 3, and a later delete of 3 would take
    // the rows that had just arrived.
    for (int d = 1; d <= 20; ++d)
      if (permutation.Target[d] == TDeptPermutation::kDeptDeleted) RunMoveSql(kDelete[table], {{"d", d}});
    // Updating straight to the target would merge departments: after 3 to 4, the statement for 4
    // to 5 would catch both. Parked by target instead, rows bound for 4 wait at -104 and those for
    // 5 at -105.
    for (int d = 1; d <= 20; ++d) {
      const int t = permutation.Target[d];
      if (t != d && t != TDeptPermutation::kDeptDeleted) RunMoveSql(kMove[table], {{"to", kParkedDept - t}, {"from", d}});
    }
    // Every old number is vacated by now, so each parked group can take its final number in any
    // order.
    for (int d = 1; d <= 20; ++d) {
      const int t = permutation.Target[d];
      if (t != d && t != TDeptPermutation::kDeptDeleted) RunMoveSql(kMove[table], {{"to", t}, {"from", kParkedDept - t}});
    }
  }
}

// The variant for voucher numbers without a department: only FlgT changes, by the same delete,
// park and place sequence as the charts, and for the same reasons.
void DepartmentMove::MoveJournalDepartments(const TDeptPermutation& permutation) const {
  for (int d = 1; d <= 20; ++d)
    if (permutation.Target[d] == TDeptPermutation::kDeptDeleted)
      RunMoveSql("DELETE FROM denpyou1 WHERE FlgT = :d", {{"d", d}});
  for (int d = 1; d <= 20; ++d) {
    const int t = permutation.Target[d];
    if (t != d && t != TDeptPermutation::kDeptDeleted)
      RunMoveSql("UPDATE denpyou1 SET FlgT = :to WHERE FlgT = :from", {{"to", kParkedDept - t}, {"from", d}});
  }
  for (int d = 1; d <= 20; ++d) {
    const int t = permutation.Target[d];
    if (t != d && t != TDeptPermutation::kDeptDeleted)
      RunMoveSql("UPDATE denpyou1 SET FlgT = :to WHERE FlgT = :from", {{"to", t}, {"from", kParkedDept - t}});
  }
}

// Empties the journal before refilling it, so it must run inside the transaction of Apply; only
// the rollback brings the old lines back.
void DepartmentMove::ReplaceJournal(int expected_rows) const {
  RunMoveSql("DELETE FROM denpyou1", {});
  // The scratch table has the journal's fields with the journal's types, so
  // the statement copies each stored value as it is.
  RunMoveSql(
      "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
      "tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW) "
      "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, LflgS, "
      "RflgS, FlgT, FlgU, FlgV, FlgW FROM WTBL7",
      {});
  kura::TKuraQuery count;
  count.SetSessionName("BBB");
  count.SetDatabaseName("AAA");
  count.SetSQL("SELECT COUNT(*) FROM denpyou1");
  count.Open();
  const int rows = count.Fields()[0]->AsInteger();
  count.Close();
  // Compares with the number of lines BuildWorkJournal posted, so a short copy is thrown out
  // before the commit.
  if (rows != expected_rows) throw std::runtime_error("denpyou1: the new journal lost lines");
}

// The BUMON rows stay where they are and only the listed fields change places, so the codes are
// never rewritten.
void DepartmentMove::MoveDepartmentRows(const TDeptPermutation& permutation) const {
  // The fields that move with a department; the others stay with the number.
  static constexpr const char* kMoved[] = {"Bumonmei", "Path", "F1", "F2", "F3"};
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  // All values are read before the first write, since a target row is often the source of another
  // move.
  std::array<std::array<platform::TVariant, 5>, 21> values{};
  std::array<bool, 21> present{};
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const int code = bumon.FieldByName("code")->AsInteger();
    if (code < 1 || code > 20) continue;
    present[code] = true;
    for (int f = 0; f < 5; ++f) values[code][f] = bumon.FieldByName(kMoved[f])->Value();
  }
  // Indexes 0 and 2 are Bumonmei and F1: the deleted department loses its name and class but keeps
  // Path, F2 and F3.
  if (permutation.Emptied >= 1) {
    values[permutation.Emptied][0] = platform::TVariant();
    values[permutation.Emptied][2] = platform::TVariant();
  }
  for (int d = 1; d <= 20; ++d) {
    int t = permutation.Target[d];
    // The deleted department's remaining fields go to 20, the place the shift has vacated.
    if (t == TDeptPermutation::kDeptDeleted) t = 20;
    // When department 20 itself is deleted, it stays at 20 but still has to be written to blank
    // its name and class; the second condition lets it through.
    if (t == d && permutation.Emptied != d) continue;
    if (!present[t]) throw std::runtime_error("BUMON: department " + std::to_string(t) + " has no row");
    bumon.FindKey({platform::TVariant(t)});
    bumon.Edit();
    for (int f = 0; f < 5; ++f) bumon.FieldByName(kMoved[f])->SetValue(values[d][f]);
    bumon.Post();
  }
  bumon.Close();
}

void DepartmentMove::Apply(const TDeptPermutation& permutation) {
  if (!permutation.Moves()) return;
  if (per_department_numbers_) {
    // The scratch table is made outside the transaction (the engine makes
    // no table inside one) but filled inside it: posts inside a transaction
    // are written once at the commit instead of once a line.
    DropWorkJournal();
    RunScript("AAA", CreateTableScript(JournalCopyLayout()));
  }
  kura::TKuraDatabase& database = data_folder_;
  database.StartTransaction();
  try {
    // Comes before the other steps so that a collision ends the run while charts, journal and
    // departments are untouched.
    const int journal_rows = per_department_numbers_ ? BuildWorkJournal(permutation) : 0;
    Step("charts");
    MoveChartRows(permutation);
    Step("journal");
    if (per_department_numbers_)
      ReplaceJournal(journal_rows);
    else
      MoveJournalDepartments(permutation);
    Step("departments");
    MoveDepartmentRows(permutation);
    database.Commit();
  } catch (...) {
    database.Rollback();
    // A failure to drop the scratch table is swallowed here, so that the caller receives the error
    // that caused the rollback.
    try {
      DropWorkJournal();
    } catch (...) {
    }
    throw;
  }
  // Does nothing when no scratch table was made, so both journal variants can end here.
  DropWorkJournal();
}

}  // namespace app
