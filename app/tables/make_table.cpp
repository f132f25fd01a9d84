#include "app/tables/make_table.h"

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/field_text.h"
#include "app/core/table_copy.h"
#include "app/tables/data_folder_tables.h"
#include "app/tables/program_folder_tables.h"
#include "app/tables/row_copy.h"
#include "app/tables/table_access.h"
#include "app/tables/table_upgrade_error.h"
#include "app/tables/upgrade_layouts.h"
#include "app/tables/work_folder_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

constexpr char kData[] = "AAA";
constexpr char kWork[] = "WWW";
constexpr char kProgram[] = "HM";

// Runs one step on `table`; a failure leaves as ETableUpgrade naming it.
void Step(const std::string& prefix, const std::string& table, const std::function<void()>& step) {
  try {
    step();
  } catch (const ETableUpgrade&) {
    throw;
  } catch (const std::exception& error) {
    throw ETableUpgrade(prefix, table, error);
  }
}

// The values of a seed line between its commas ("a,,b," gives a, "", b, "").
std::vector<std::string> SplitAtCommas(const std::string& line) {
  std::vector<std::string> values;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
    values.push_back(line.substr(start, comma - start));
  values.push_back(line.substr(start));
  return values;
}

// The name under which a rebuild parks the old `table` until the new one
// holds every row. It names the table, so that a start after a kill knows
// where the rows belong.
std::string RebuildStandIn(const std::string& table) { return "XXXX" + table; }

// A start killed part-way through moving a table left its rows in one place
// only; they go back under the table's name before anything else looks at
// the folder (which would otherwise make the table anew, empty):
// - a rebuild after parking the old table: the stand-in holds every row, and
//   a new table beside it may hold only some;
// - a migration between deleting the old table and renaming the new one: the
//   new name holds every row.
void RecoverInterruptedRebuild(const std::string& database, const std::string& table) {
  const std::string kept = RebuildStandIn(table);
  if (!TableExists(database, kept)) return;
  if (TableExists(database, table)) DeleteTable(database, table);
  RenameTable(database, kept, table);
}

void RecoverInterruptedMigration(const std::string& database, const std::string& table,
                                 const std::string& new_table) {
  if (!TableExists(database, table) && TableExists(database, new_table)) RenameTable(database, new_table, table);
}

}  // namespace

TMakeTable::TMakeTable(TProgram& program) : program_(program) {}

void TMakeTable::MakeProgramTables() {
  RecoverInterruptedMigration(kProgram, "Regist", "Regist$");
  RunScript(kProgram, MakeHeadMScript());
  if (!HasField(kProgram, "HeadM", "PathName3")) RunScript(kProgram, HeadMAddPathName3());
  // A new installation gets `Regist` with texts of 50 from the script and
  // widens them here, at the same start.
  if (FieldSizeOf(kProgram, "Regist", "S1") == OlderLayout(kProgram, "Regist").Column("S1").Size) Migrate(kProgram, "Regist", RegistUpgradeScript(), "Regist$");
  if (!TableExists(kProgram, "PathRec")) {
    kura::TKuraTable path_rec;
    PointTable(path_rec, kProgram, "PathRec");
    DefinePathRec(path_rec);
    path_rec.CreateTable();
  }
}

void TMakeTable::MakeDataTables() {
  TDM& dm = program_.DM();
  const std::string prefix = kDataFolderPrefix;
  Step(prefix, "BUMON", [] {
    RecoverInterruptedRebuild(kData, "BUMON");
    RecoverInterruptedMigration(kData, "BUMON", "BUMON$");
  });
  Step(prefix, "Head", [] { RecoverInterruptedMigration(kData, "Head", "Head$"); });
  Step(prefix, "kamoku2", [] { RecoverInterruptedMigration(kData, "kamoku2", "kamoku2$$"); });
  // The voucher renumbering puts its complete copy in the journal's place by
  // deleting the journal and renaming the copy: a kill between the two
  // leaves the journal under the copy's name.
  Step(prefix, "denpyou1", [] { RecoverInterruptedMigration(kData, "denpyou1", "WTBL7"); });
  // `Regist2` comes with the script, but its absence alone does not run it.
  kura::TKuraTable* const expected[] = {dm.kamokuTB,     dm.kamoku2TB,     dm.MkamokuTB,
                                        dm.Mkamoku2TB,   dm.hojokamokuTB,  dm.MhojokamokuTB,
                                        dm.MHead,        dm.denpyou1TB,    dm.BumonTB,
                                        dm.kariireTB,    dm.syohizeiTB};
  for (kura::TKuraTable* table : expected) {
    if (table->Exists()) continue;
    Step(prefix, table->TableName(), [] { RunScript(kData, MakeTableAScript()); });
    break;
  }

  const std::string seal1 = Cp932Name("職印１");
  Step(prefix, "Head", [&] {
    if (FieldSizeOf(kData, "Head", seal1) == OlderLayout(kData, "Head").Column("職印１").Size) Migrate(kData, "Head", MdfHeadScript(), "Head$");
  });
  Step(prefix, "BUMON", [&] {
    if (FieldSizeOf(kData, "BUMON", "Path") == OlderLayout(kData, "BUMON").Column("Path").Size) Migrate(kData, "BUMON", BumonUpgradeScript(), "BUMON$");
  });
  Step(prefix, "Mkamoku", [&] {
    if (!HasField(kData, "Mkamoku", Cp932Name("前年実績"))) RunScript(kData, MkamokuAddActuals());
  });
  Step(prefix, "kamoku", [&] {
    if (!HasField(kData, "kamoku", "B01")) RunScript(kData, KamokuAddDisplayMarks());
  });
  Step(prefix, "denpyou1", [&] {
    if (!HasIndex(kData, "denpyou1", "Lcode") || !HasIndex(kData, "denpyou1", "Rcode"))
      RunScript(kData, JournalAddCodeIndexes());
  });
  Step(prefix, "kamoku2", [&] {
    if (!HasField(kData, "kamoku2", "FlgI")) Migrate(kData, "kamoku2", Makekamoku2Script(), "kamoku2$$");
  });

  // A failed rebuild leaves the old table in place; the seed still runs
  // before the failure is reported.
  std::optional<ETableUpgrade> failed_rebuild;
  try {
    Step(prefix, "BUMON", [&] {
      if (!HasField(kData, "BUMON", "F4")) Rebuild(prefix, kData, "BUMON", MakeTableAScript());
    });
  } catch (const ETableUpgrade& error) {
    failed_rebuild = error;
  }
  Step(prefix, "syohizei", [&] { SeedSyohizei(); });
  if (failed_rebuild) throw *failed_rebuild;
}

void TMakeTable::MakeWorkTables() {
  const std::string prefix = kWorkFolderPrefix;
  Step(prefix, "kamoku", [] { RecoverInterruptedRebuild(kWork, "kamoku"); });
  Step(prefix, "head", [] { RecoverInterruptedMigration(kWork, "head", "Head$"); });
  if (program_.Settings().ProductCode.bytes() == kProductCodeQ7K3)
    Step(prefix, "CBumonbetu", [] { RunScript(kWork, CBumonbetuTBQryWScript()); });
  Step(prefix, "MakeTableW", [] { RunScript(kWork, MakeTableWScript()); });

  // A work `kamoku` without the actuals, or with the data folder's display
  // marks, is rebuilt in the work layout; a failure keeps the old table and
  // is reported after the other steps.
  std::optional<ETableUpgrade> failed_rebuild;
  try {
    Step(prefix, "kamoku", [&] {
      if (!HasField(kWork, "kamoku", Cp932Name("前年実績")) || HasField(kWork, "kamoku", "B00"))
        Rebuild(prefix, kWork, "kamoku", MakeTableWScript());
    });
  } catch (const ETableUpgrade& error) {
    failed_rebuild = error;
  }
  Step(prefix, "TEKIYOU", [] {
    if (!HasField(kWork, "TEKIYOU", "BMNFlg")) RunScript(kWork, TekiyouAddBMNFlg());
  });
  const std::string seal1 = Cp932Name("職印１");
  const std::string corporation = Cp932Name("法人名");
  Step(prefix, "head", [&] {
    if (FieldSizeOf(kWork, "head", seal1) == OlderLayout(kData, "Head").Column("職印１").Size) Migrate(kWork, "head", MdfHeadScript(), "Head$");
    if (FieldSizeOf(kWork, "head", corporation) == OlderLayout(kWork, "head").Column("法人名").Size) Migrate(kWork, "head", MdfHeadScript(), "Head$");
  });
  if (failed_rebuild) throw *failed_rebuild;
}

void TMakeTable::CopyByFieldName(const std::string& database, const std::string& source,
                                 const std::string& destination) {
  kura::TKuraTable Table1;
  kura::TKuraTable Table2;
  PointTable(Table1, database, source);
  PointTable(Table2, database, destination);
  Table1.Open();
  Table2.Open();
  int row = 0;
  try {
    const int rows = Table1.RecordCount();
    Table1.First();
    for (row = 1; row <= rows; ++row) {
      Table2.Append();
      CopyFieldsByName(Table1, Table2);
      Table2.Post();
      Table1.Next();
    }
  } catch (const std::exception& error) {
    if (Table2.State() == platform::dsInsert) Table2.Cancel();
    Table2.Close();
    Table1.Close();
    throw ERowCopy("table " + MessageName(source) + ", row " + std::to_string(row) + ": " + error.what());
  }
  Table2.Close();
  Table1.Close();
}

void TMakeTable::Rebuild(const std::string& prefix, const std::string& database, const std::string& table,
                         const platform::Cp932String& script) {
  // A table left by an earlier run under a stand-in name is never
  // overwritten: it may be the only copy of something.
  const std::string kept = UnusedTableName(database, RebuildStandIn(table));
  RenameTable(database, table, kept);
  try {
    RunScript(database, script);
    CopyByFieldName(database, kept, table);
    const int copied = RowCountOf(database, table);
    const int rows = RowCountOf(database, kept);
    if (copied != rows)
      throw ERowCopy(std::to_string(copied) + " of " + std::to_string(rows) + " rows reached the new table");
  } catch (const std::exception& error) {
    try {
      if (TableExists(database, table)) DeleteTable(database, table);
      RenameTable(database, kept, table);
    } catch (const std::exception& restore_error) {
      throw ETableUpgrade(prefix, table,
                          std::string(error.what()) + "; the old table stays as " + kept + ": " + restore_error.what());
    }
    throw ETableUpgrade(prefix, table, error);
  }
  DeleteTable(database, kept);
}

void TMakeTable::Migrate(const std::string& database, const std::string& table, const platform::Cp932String& script,
                         const std::string& new_table) {
  // A table under the new layout's name is what an interrupted move left
  // while the old table still held every row: it is made anew.
  if (TableExists(database, new_table)) DeleteTable(database, new_table);
  RunScript(database, script);
  kura::TKuraTable old_component;
  kura::TKuraTable new_component;
  PointTable(old_component, database, table);
  PointTable(new_component, database, new_table);
  MigrateTable(old_component, new_component);
}

void TMakeTable::SeedSyohizei() {
  kura::TKuraTable& syohizei = *program_.DM().syohizeiTB;
  syohizei.Open();
  try {
    if (syohizei.RecordCount() == 0) {
      for (const platform::Cp932String& line : SyohizeiSeedLines()) {
        const std::vector<std::string> values = SplitAtCommas(line.bytes());
        syohizei.Append();
        for (std::size_t index = 0; index < values.size() && static_cast<int>(index) < syohizei.FieldCount(); ++index) {
          platform::TField& field = *syohizei.Fields()[static_cast<int>(index)];
          if (values[index].empty()) {
            field.Clear();
          } else {
            field.SetAsString(platform::Cp932String(values[index]));
          }
        }
        syohizei.Post();
      }
    }
  } catch (...) {
    if (syohizei.State() == platform::dsInsert) syohizei.Cancel();
    syohizei.Close();
    throw;
  }
  syohizei.Close();
}

}  // namespace app
