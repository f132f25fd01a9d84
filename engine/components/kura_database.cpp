/*
 * Connects a named database to a session and manages the engine directory behind it. A non-null
 * handle_ means connected. Open binds the session, then either borrows the handle of a connected
 * database that shares the name or has the session's engine open a directory. Close shuts the
 * datasets first, then passes the directory on to a borrower or closes it. The property setters
 * store values unchecked during loading and afterwards mostly require a disconnected database.
 */
#include "engine/components/kura_database.h"

#include <algorithm>

#include "engine/components/component_messages.h"
#include "engine/foundation/first_error.h"
#include "engine/components/kura_data_set.h"
#include "engine/components/kura_session.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/session/data_session.h"
#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

// Delimiters are normalized before the cut, so the limit of 255 applies to the text as it is
// stored and compared.
std::string DatabaseNameText(std::string_view name) {
  return platform::Cp932Cut(NormalizePathDelimiters(name), 255);
}

}  // namespace

bool IsPathName(std::string_view text) { return IsPathQualified(text); }

TKuraDatabase::TKuraDatabase(platform::TComponent* owner) : platform::TComponent(owner) {
  // An auto-named session of the same owner may have attached it already.
  if (!session_) {
    if (auto* session = dynamic_cast<TKuraSession*>(owner)) session_ = session;
    else session_ = &DefaultSession();
  }
  session_name_ = session_->SessionName();
  session_->AddDatabase(this);
  AnnounceInsert();
}

TKuraDatabase::~TKuraDatabase() {
  closing_ = true;
  // A database being freed cannot refuse to disconnect.
  DropFailure([&] { Close(); });
  // Leaving the session comes last, because Close still needs it to find a borrower or to close
  // the directory.
  if (session_) session_->RemoveDatabase(this);
}

std::string TKuraDatabase::EngineVersion() const { return std::string(kComponentEngineVersion); }

// The name doubles as the location: a remote session takes it as the server's database, a local
// one as the directory. "Memory" on a local session sets no directory, so Open passes the name
// itself to the engine.
void TKuraDatabase::MakeTemporary(std::string_view name) {
  temporary_ = true;
  database_name_ = DatabaseNameText(name);
  if (platform::SameName(database_name_, "Memory")) {
    if (session_->SessionType() == stRemote) remote_database_ = database_name_;
  } else if (session_->SessionType() == stRemote) {
    remote_database_ = StripPathDelimiters(database_name_);
  } else {
    directory_ = database_name_;
  }
  keep_connection_ = session_->KeepConnections();
}

void TKuraDatabase::Loaded() {
  platform::TComponent::Loaded();
  // A connection requested while loading is made here, once the other properties have arrived.
  // Open binds the session itself, so the lookup below is for databases that stay disconnected.
  if (streamed_connected_) {
    Open();
    return;
  }
  if (TKuraSession* session = SessionList().FindSession(session_name_)) {
    if (session != session_) BindSession(false);
  }
}

void TKuraDatabase::SetConnected(bool connected) {
  if ((ComponentState() & platform::csLoading) != 0) {
    streamed_connected_ = connected;
    return;
  }
  if (connected) Open();
  else Close();
}

void TKuraDatabase::CheckConnected() const {
  if (!Connected()) platform::DatabaseError(std::string(SDatabaseClosed));
}

void TKuraDatabase::CheckDisconnected() const {
  if (Connected()) platform::DatabaseError(std::string(SDatabaseOpen));
}

void TKuraDatabase::SetDatabaseName(const std::string& name) {
  const std::string value = DatabaseNameText(name);
  if ((ComponentState() & platform::csLoading) != 0) {
    database_name_ = value;
    return;
  }
  // Setting the present name again is allowed while connected; a real change is not.
  if (value == database_name_) return;
  CheckDisconnected();
  // A path is accepted as a name for temporary databases alone. The test for empty is needed
  // because IsPathName is true for an empty text.
  if (!temporary_ && !value.empty() && IsPathName(value))
    platform::DatabaseError(platform::FormatMessage(SInvalidDatabaseName, {value}));
  // Checked before the assignment, so a clash leaves the old name in place.
  CheckNameInSession(value);
  database_name_ = value;
}

void TKuraDatabase::SetDirectory(const std::string& directory) {
  const std::string value = DatabaseNameText(directory);
  if ((ComponentState() & platform::csLoading) == 0 && value != directory_) CheckDisconnected();
  directory_ = value;
}

void TKuraDatabase::SetRemoteDatabase(const std::string& name) {
  const std::string value = StripPathDelimiters(DatabaseNameText(name));
  if ((ComponentState() & platform::csLoading) == 0 && value != remote_database_)
    CheckDisconnected();
  remote_database_ = value;
}

void TKuraDatabase::SetSessionName(const std::string& name) {
  if ((ComponentState() & platform::csLoading) != 0) {
    session_name_ = name;
    return;
  }
  CheckDisconnected();
  // The name alone is not enough to skip the work: if no session of that name existed earlier, the
  // database is still bound to another one, and setting the name again retries the lookup.
  if (name == session_name_ && session_ &&
      (name.empty() || platform::SameName(session_->SessionName(), name)))
    return;
  session_name_ = name;
  BindSession(false);
}

void TKuraDatabase::SetKeepConnection(bool value) {
  if (value == keep_connection_) return;
  keep_connection_ = value;
  // With references outstanding the database stays open here; just an unused one closes at once.
  if (!value && reference_count_ == 0) Close();
}

void TKuraDatabase::SetForceBufferFlush(bool value) {
  force_buffer_flush_ = value;
  if (handle_ != nullptr) handle_->SetForceBufferFlush(value);
}

// With required set, the session is looked up by GetSession and activated; otherwise an unknown
// name leaves the present session bound.
void TKuraDatabase::BindSession(bool required) {
  TKuraSession* session = required ? SessionList().GetSession(session_name_)
                                   : SessionList().FindSession(session_name_);
  if (!session) session = session_;
  if (session != session_) {
    if (session_) session_->RemoveDatabase(this);
    session_ = session;
    session_->AddDatabase(this);
  }
  CheckNameInSession(database_name_);
  if (required) session_->SetActive(true);
}

void TKuraDatabase::CheckNameInSession(const std::string& name) {
  if (name.empty() || !session_) return;
  for (int i = session_->DatabaseCount(); i > 0; --i) {
    // Deleting a database takes it off the session's list, possibly with others, so the index is
    // checked against the current count again.
    if (i > session_->DatabaseCount()) continue;
    TKuraDatabase* other = session_->Databases(i - 1);
    if (other == this || !platform::SameName(other->database_name_, name)) continue;
    // Databases that both share their handle may have the same name; Open depends on that to find
    // a partner.
    if (handle_shared_ && other->handle_shared_) continue;
    if (!other->temporary_ || other->reference_count_ > 0)
      platform::DatabaseError(platform::FormatMessage(SDuplicateDatabaseName, {name}));
    // An unused temporary database gives up its name by being freed, so no pointer to one may be
    // kept across this check.
    delete other;
  }
}

void TKuraDatabase::Open() {
  if (Connected()) return;
  // The handler runs before the name is checked and the session bound, so it can still set both.
  if (BeforeConnect) BeforeConnect(*this);
  if (!temporary_ && database_name_.empty())
    platform::DatabaseError(std::string(SDatabaseNameMissing));
  BindSession(true);
  if (handle_shared_) {
    for (int i = 0; i < session_->DatabaseCount(); ++i) {
      TKuraDatabase* other = session_->Databases(i);
      if (other != this && other->Connected() && other->handle_shared_ &&
          platform::SameName(other->database_name_, database_name_)) {
        // The lender may itself be a borrower; what matters is that one of the sharers owns the
        // directory, which Close keeps true.
        handle_ = other->handle_;
        borrowed_ = true;
        if (force_buffer_flush_) handle_->SetForceBufferFlush(true);
        return;
      }
    }
  }
  TSessionLockGuard guard(*session_);
  // A path is no logical name, so the engine gets an empty name and goes by the directory.
  const std::string name = IsPathName(database_name_) ? std::string() : database_name_;
  TDataSession* engine = session_->EngineSession();
  if (session_->SessionType() == stRemote) handle_ = engine->OpenDataDirectory(remote_database_, {});
  else handle_ = engine->OpenDataDirectory(name, directory_);
  if (force_buffer_flush_) handle_->SetForceBufferFlush(true);
}

void TKuraDatabase::Close() {
  if (!Connected()) return;
  const bool was_closing = closing_;
  // Datasets giving the database back during the loop must not close it a second time. The former
  // value is restored, as the destructor has already set the flag.
  closing_ = true;
  try {
    CloseDataSets();
  } catch (...) {
    // When a dataset fails to close, the handle is untouched and the database remains connected.
    closing_ = was_closing;
    throw;
  }
  closing_ = was_closing;
  if (!borrowed_) {
    // A database that shares this directory keeps it: it takes it over, so
    // that its tables stay open.
    TKuraDatabase* heir = nullptr;
    // If A owns the directory and B and C borrow it, closing A makes B the owner while C goes on
    // borrowing. Without an heir the directory is closed.
    for (int i = 0; session_ && i < session_->DatabaseCount(); ++i) {
      TKuraDatabase* other = session_->Databases(i);
      if (other != this && other->borrowed_ && other->handle_ == handle_) {
        if (!heir) {
          heir = other;
          heir->borrowed_ = false;
        }
      }
    }
    if (!heir && session_ && session_->EngineSession())
      session_->EngineSession()->CloseDataDirectory(handle_);
  }
  handle_ = nullptr;
  borrowed_ = false;
  reference_count_ = 0;
}

void TKuraDatabase::CloseDataSets() {
  while (!data_sets_.empty()) {
    // Size and last entry together tell whether Disconnect removed the dataset; without this the
    // loop could run forever on one that stays.
    const std::size_t before = data_sets_.size();
    TKuraDBDataSet* last = data_sets_.back();
    last->Disconnect();
    // A dataset that did not let go is taken off the list all the same.
    if (data_sets_.size() == before && data_sets_.back() == last) data_sets_.pop_back();
  }
}

void TKuraDatabase::SessionRemoved(TKuraSession* session) {
  if (session != session_) return;
  // Cleared first, so that closing the datasets cannot reach the departing session through this
  // database. The handle is then dropped without an engine call, and the database ends up
  // disconnected in the default session.
  session_ = nullptr;
  // The session is going away: its datasets close whatever they report.
  DropFailure([&] { CloseDataSets(); });
  handle_ = nullptr;
  borrowed_ = false;
  reference_count_ = 0;
  session_name_.clear();
  session_ = &DefaultSession();
  session_->AddDatabase(this);
}

void TKuraDatabase::AddDataSet(TKuraDBDataSet* data_set) {
  // A dataset is listed once however often it is added, and removing one that is not listed does
  // nothing.
  if (std::find(data_sets_.begin(), data_sets_.end(), data_set) == data_sets_.end())
    data_sets_.push_back(data_set);
}

void TKuraDatabase::RemoveDataSet(TKuraDBDataSet* data_set) {
  data_sets_.erase(std::remove(data_sets_.begin(), data_sets_.end(), data_set), data_sets_.end());
}

void TKuraDatabase::StartTransaction() {
  CheckConnected();
  // Transactions do not nest: a second start raises an error and leaves the running one as it is.
  if (handle_->InTransaction())
    platform::DatabaseError(platform::FormatMessage(SActiveTransaction, {database_name_}));
  handle_->StartTransaction();
}

void TKuraDatabase::Commit(bool force_flush) {
  CheckConnected();
  if (!handle_->InTransaction())
    platform::DatabaseError(platform::FormatMessage(SNoActiveTransaction, {database_name_}));
  handle_->Commit({.ForceFlush = force_flush});
}

void TKuraDatabase::Rollback() {
  CheckConnected();
  if (!handle_->InTransaction())
    platform::DatabaseError(platform::FormatMessage(SNoActiveTransaction, {database_name_}));
  handle_->Rollback();
}

}  // namespace kura
