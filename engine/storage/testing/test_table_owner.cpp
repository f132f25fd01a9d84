/*
 * Answers the owner's questions by asking the test's directory or that directory's session; a null
 * directory is allowed for DatabaseName, which then gives an empty string, but not for the others.
 */
#include "engine/storage/testing/test_table_owner.h"

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"

namespace kura::testing {

TDataSession* TTestTableOwner::Session() const { return directory_->Session(); }

const TTableSettings& TTestTableOwner::Settings() const { return Session()->TableSettings(); }

std::string TTestTableOwner::DatabaseName() const {
  return directory_ != nullptr ? directory_->GetDatabaseName() : std::string();
}

std::string TTestTableOwner::PrivateDir() const { return Session()->GetPrivateDir(); }

}  // namespace kura::testing
