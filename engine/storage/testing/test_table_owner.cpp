#include "engine/storage/testing/test_table_owner.h"

#include "engine/storage/session/data_directory.h"

namespace kura::testing {

TDataSession* TTestTableOwner::Session() const { return directory_->Session(); }

}  // namespace kura::testing
