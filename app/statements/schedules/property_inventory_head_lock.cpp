/*
 * Opens Head exclusively for as long as the lock object lives, reporting a failed open through
 * Held instead of throwing, and wraps a rebuild in a transaction.
 */
#include "app/statements/schedules/property_inventory_head_lock.h"

#include <exception>

#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/ui/message_box.h"

namespace app {

TDataFolderHeadLock::TDataFolderHeadLock() : head_(std::make_unique<kura::TKuraTable>()) {
  PointTable(*head_, "AAA", "Head");
  head_->SetExclusive(true);
  try {
    head_->Open();
    held_ = true;
  } catch (const std::exception&) {
    head_->Close();
    platform::ShowMessage(platform::Cp932String::FromUtf8("他のユーザーが編集中なので実行できません。"));
  }
}

TDataFolderHeadLock::~TDataFolderHeadLock() {
  try {
    head_->Close();
  } catch (...) {
    // Closing on the way out must not throw; nothing was written to Head.
  }
}

void RebuildInTransaction(kura::TKuraDatabase& database, const std::function<void()>& rebuild) {
  database.StartTransaction();
  try {
    rebuild();
    database.Commit();
  } catch (...) {
    // A Commit that failed may already have ended the transaction, and a rollback without one
    // could replace the error being passed on.
    if (database.InTransaction()) database.Rollback();
    throw;
  }
}

}  // namespace app
