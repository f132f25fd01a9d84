#include "app/core/posts_together.h"

#include "engine/components/kura_data_set.h"
#include "engine/components/kura_database.h"

namespace app {

TPostsTogether::TPostsTogether(kura::TKuraDBDataSet& view) : database_(view.Database()) { Start(); }

TPostsTogether::TPostsTogether(kura::TKuraDatabase& database) : database_(&database) { Start(); }

void TPostsTogether::Start() {
  if (database_ == nullptr || database_->InTransaction()) return;
  database_->StartTransaction();
  own_ = true;
}

TPostsTogether::~TPostsTogether() {
  try {
    Finish();
  } catch (...) {
    // Ending after a failure: the failure that ended the write is the one
    // the caller hears of.
  }
}

void TPostsTogether::Finish() {
  if (!own_) return;
  own_ = false;
  if (database_->InTransaction()) database_->Commit();
}

}  // namespace app
