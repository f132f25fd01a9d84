#pragma once
// Brings the tables of the three folders to their current layouts: creates
// what is missing and upgrades what older program versions left, so that an
// old data folder opens without a separate conversion. Creation never
// touches a table that exists; an upgrade is chosen by looking at the
// existing table (a missing field, or the size of a text field) and is an
// ALTER TABLE, a move of the rows into a table of the new layout, or a
// rebuild under the old name. No row is lost on the way: a step that cannot
// keep every row leaves the old table as it was and reports the table.
//
// TMakeTable keeps no state between calls; each step opens and closes what
// it looks at. The data module's databases must point at the folders
// (TProgram::OpenDataFolder).

#include <string>

#include "app/program/program.h"

namespace app {

class TMakeTable {
 public:
  explicit TMakeTable(TProgram& program);
  // Virtual so that the start-up's tests can stand in a step that fails.
  virtual ~TMakeTable() = default;

  // The program folder ("HM"): `HeadM` and `Regist` created or upgraded,
  // `PathRec` created. Engine failures propagate as they are.
  virtual void MakeProgramTables();
  // The data folder ("AAA"): every table created when one is missing, old
  // layouts upgraded, the tax classes seeded into an empty `syohizei`.
  // Failures raise ETableUpgrade with the prefix "AAA" and the table.
  virtual void MakeDataTables();
  // The work folder ("WWW"): the work tables created (the survey-form
  // tables under this product's code) and old layouts upgraded. Failures
  // raise ETableUpgrade with the prefix "BBB" and the table.
  virtual void MakeWorkTables();

  // Copies every row of table `source` into table `destination` of
  // `database`, field by field where the names agree; fields `source` lacks
  // stay empty. A value the destination cannot hold stops the copy with an
  // error naming the field and the row (rows posted so far stay).
  void CopyByFieldName(const std::string& database, const std::string& source, const std::string& destination);

 private:
  // Renames `table` to a name no table has, creates it anew by `script`,
  // copies the rows back by name and drops the renamed old table once the
  // new one holds them all. On any failure the new table is dropped and the
  // old one gets its name back; ETableUpgrade names the table.
  void Rebuild(const std::string& prefix, const std::string& database, const std::string& table,
               const platform::Cp932String& script);
  // Creates `new_table` by `script` and moves `table`'s rows into it
  // (MigrateTable), which then takes `table`'s name.
  void Migrate(const std::string& database, const std::string& table, const platform::Cp932String& script,
               const std::string& new_table);
  void SeedSyohizei();

  TProgram& program_;
};

// This program's product code; the survey-form tables are made only under it.
inline constexpr char kProductCodeQ7K3[] = "vesQ7K3";

}  // namespace app
