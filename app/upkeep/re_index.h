#pragma once
// The repair of the books' table files (TReIndex): every table of the data
// folder and of the work folder is repaired and compacted, the per-department
// chart gets its primary key back, and the frequent-account list is numbered
// 1 to n again. The run first makes sure no other program has one of the
// tables open: a repair needs each table to itself, and a run that stopped
// half-way through the folder would leave the user guessing. Each table's
// outcome is kept, and the closing message says which tables failed.

#include <string>
#include <vector>

#include "engine/components/kura_table.h"

namespace app {

enum class TRepairStatus {
  Missing,   // no such table in the folder: passed over
  Sound,     // nothing to mend; compacted
  Repaired,  // findings mended; compacted
  Failed     // the repair or the compaction raised
};

struct TRepairedTable {
  std::string Database;  // "AAA" or "WWW"
  std::string Table;
  TRepairStatus Status = TRepairStatus::Missing;
  std::string Error;  // the engine's message of a failure
  std::string Cause;  // why it failed and what to do, for the user (UTF-8)
};

// Why the repair of a table failed, in the user's words, with what to do:
// a damaged version byte or header, which no repair mends, sends the user to
// the backup; a table in use or a folder that cannot be written is named as
// such.
std::string RepairFailureCause(const std::exception& error);

// The tables repaired, each with its folder's database, in this order.
extern const std::vector<const char*> kRepairDataTables;  // 7, the data folder
extern const std::vector<const char*> kRepairWorkTables;  // 20, the work folder, by file name

// Renumbers field `field` of `table` (closed; an integer primary key) 1 to n
// in the table's order. Works for any numbers the rows hold: the rows first
// move to numbers none of them holds, so no two rows share one on the way.
void RenumberList(kura::TKuraTable& table, const std::string& field);

class TReIndex {
 public:
  // Works on the data module's databases "AAA" and "WWW" of the session
  // "BBB", which must be pointed at the folders.
  TReIndex();

  // The run: refused with "他のユーザーが編集中なので実行できません。" when
  // another program has one of the tables open (nothing changes then);
  // otherwise repairs every table present, renumbers the frequent-account
  // list and ends with "データ修復及びインデックスの再構築が終わりました。",
  // or with the list of the tables that failed. An engine error of the
  // renumbering propagates.
  void Work();

  // What the last run did to each table; empty after a refusal.
  const std::vector<TRepairedTable>& Results() const { return results_; }
  bool Refused() const { return refused_; }

 private:
  bool AnyTableHeldElsewhere();
  void RepairOne(kura::TKuraTable& table, TRepairedTable& result);
  void ShowOutcome() const;

  kura::TKuraTable data_table_;  // on "AAA"
  kura::TKuraTable work_table_;  // on "WWW"
  std::vector<TRepairedTable> results_;
  bool refused_ = false;
};

}  // namespace app
