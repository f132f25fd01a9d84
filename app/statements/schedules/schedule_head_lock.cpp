/*
 * Guards the rebuilding of a schedule's table. RebuildWhileHeld takes the lock on the program's
 * shared Head table, runs the rebuild and lets the destructor restore the table's earlier state;
 * if the lock fails it shows a message and returns false. RebuildInTransaction separately makes a
 * rebuild all or nothing.
 */
#include "app/statements/schedules/schedule_head_lock.h"

#include <exception>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"
#include "platform/ui/message_box.h"

namespace app {

TScheduleHeadLock::TScheduleHeadLock(TProgram& program)
    : head_(*program.DM().MHead), was_exclusive_(head_.Exclusive()), was_open_(head_.Active()) {
  try {
    head_.Close();
    head_.SetExclusive(true);
    head_.Open();
    held_ = true;
  } catch (const std::exception&) {
    // Another program has the data folder's Head open.
    try {
      head_.Close();
      head_.SetExclusive(was_exclusive_);
      if (was_open_) head_.Open();
    } catch (const std::exception&) {
      // Reopening failed as well: only the sharing mode is restored, and held_ stays false, so the
      // destructor leaves Head alone.
      head_.SetExclusive(was_exclusive_);
    }
  }
}

TScheduleHeadLock::~TScheduleHeadLock() {
  if (!held_) return;
  try {
    head_.Close();
    head_.SetExclusive(was_exclusive_);
    if (was_open_) head_.Open();
  } catch (...) {
    // Closing on the way out must not throw; the lock goes with the handle.
  }
}

void ShowScheduleHeldElsewhere() {
  platform::ShowMessage(platform::Cp932String::FromUtf8("他のユーザーが編集中なので実行できません。"));
}

bool RebuildWhileHeld(TProgram& program, const std::function<void()>& rebuild) {
  TScheduleHeadLock lock(program);
  if (!lock.Held()) {
    ShowScheduleHeldElsewhere();
    return false;
  }
  rebuild();
  return true;
}

void RebuildInTransaction(kura::TKuraDatabase& database, const std::function<void()>& rebuild) {
  database.StartTransaction();
  try {
    rebuild();
    database.Commit();
  } catch (...) {
    // Commit itself may throw, so the rollback runs only if a transaction is still open.
    if (database.InTransaction()) database.Rollback();
    throw;
  }
}

}  // namespace app
