/*
 * Ties a database to its session, whose kind decides whether the database is reported by name or
 * by path.
 */
#include "engine/storage/data_directory.h"

#include "engine/storage/data_session.h"

namespace kura {

TDataDirectory::TDataDirectory(TDataSession* session) : session_(session) {}

TDataDirectory::~TDataDirectory() = default;

std::string TDataDirectory::GetDatabaseName() const {
  if (session_->SessionType() == stRemote || session_->ServerSide()) return name_;
  return path_;
}

}  // namespace kura
