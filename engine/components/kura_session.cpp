/*
 * Runs the engine sessions behind the session component and keeps the process-wide list of them. A
 * session enters the list when constructed, keeps its settings as plain fields while inactive, and
 * copies them to a TDataSession when started. Starting any session starts the default one first,
 * because that one initializes the engine; stopping closes the databases, logs out if remote and
 * drops the engine session. Setters, passwords and database opening take the session lock, which
 * enters the list's lock and makes the session current. FinalizeSessions tears everything down.
 */
#include "engine/components/kura_session.h"

#include <algorithm>

#include "engine/components/component_messages.h"
#include "engine/components/kura_data_set.h"
#include "engine/components/kura_database.h"
#include "engine/components/password_dialog.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/session/engine_startup.h"
#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

// Both stay null until SessionList is first called and return to null in FinalizeSessions. Code
// that may run during teardown tests session_list directly, since calling SessionList would build
// a new list.
TKuraSessionList* session_list = nullptr;
TKuraSession* default_session = nullptr;

// Texts handed to the engine are short strings.
std::string ShortText(std::string_view text) { return platform::Cp932Cut(text, 255); }

// Holds the process-wide lock for a scope.
class TSessionListLock {
 public:
  // Takes lock_, which guards engine work, not list_lock_, which guards the vector of sessions.
  // Constructing one creates the list if there is none.
  TSessionListLock() { SessionList().EnterLock(); }
  ~TSessionListLock() { SessionList().LeaveLock(); }
  TSessionListLock(const TSessionListLock&) = delete;
  TSessionListLock& operator=(const TSessionListLock&) = delete;
};

}  // namespace

// ---- The session list ----

TKuraSessionList::TKuraSessionList() = default;

// The loop ends because each session's destructor calls Remove through session_list, so that
// pointer must still lead to this list while it runs. The session "Default" was added first, so
// going from the back stops the others before it shuts the engine down.
TKuraSessionList::~TKuraSessionList() {
  while (!sessions_.empty()) delete sessions_.back();
}

void TKuraSessionList::Add(TKuraSession* session) {
  std::lock_guard<std::recursive_mutex> guard(list_lock_);
  sessions_.push_back(session);
  if (!default_) {
    default_ = session;
    session->is_default_ = true;
  }
}

void TKuraSessionList::Remove(TKuraSession* session) {
  std::lock_guard<std::recursive_mutex> guard(list_lock_);
  // A session that is not in the list is passed over without error, as after a constructor that
  // threw before Add.
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
  if (default_ == session) default_ = nullptr;
}

TKuraSession* TKuraSessionList::FindSession(std::string_view name) {
  std::lock_guard<std::recursive_mutex> guard(list_lock_);
  // Must come before the search: sessions without a name may be in the list, and an empty name
  // would match one of them instead of the default.
  if (name.empty()) return default_;
  for (TKuraSession* session : sessions_)
    if (platform::SameName(session->SessionName(), name)) return session;
  return nullptr;
}

TKuraSession* TKuraSessionList::GetSession(std::string_view name) {
  TKuraSession* session = FindSession(name);
  if (!session)
    platform::DatabaseError(platform::FormatMessage(SInvalidSessionName, {name}));
  return session;
}

int TKuraSessionList::Count() {
  std::lock_guard<std::recursive_mutex> guard(list_lock_);
  return static_cast<int>(sessions_.size());
}

TKuraSession* TKuraSessionList::Sessions(int index) {
  std::lock_guard<std::recursive_mutex> guard(list_lock_);
  // An index out of range throws std::out_of_range. The lock covers the lookup, not later use of
  // the pointer.
  return sessions_.at(index);
}

TKuraSession* TKuraSessionList::DefaultSessionOfList() {
  std::lock_guard<std::recursive_mutex> guard(list_lock_);
  return default_;
}

// Takes no lock itself, so callers hold TSessionListLock. With {true, false, true} it returns 1
// and marks that slot; with {true, true} it appends a slot and returns 2.
int TKuraSessionList::TakeAutoNumber() {
  auto free = std::find(auto_numbers_.begin(), auto_numbers_.end(), false);
  // Computed before push_back, which invalidates the iterator.
  const int number = static_cast<int>(free - auto_numbers_.begin());
  if (free == auto_numbers_.end()) auto_numbers_.push_back(true);
  else *free = true;
  return number;
}

void TKuraSessionList::ReleaseAutoNumber(int number) {
  // Numbers outside the table, such as the -1 of a session without an auto number, are ignored.
  if (number >= 0 && number < static_cast<int>(auto_numbers_.size())) auto_numbers_[number] = false;
}

TKuraSessionList& SessionList() {
  if (!session_list) {
    // The pointer must be set before the default session is constructed: that constructor calls
    // SessionList again to add itself, and would otherwise recurse without end.
    session_list = new TKuraSessionList;
    default_session = new TKuraSession(nullptr);
    default_session->SetSessionName("Default");
  }
  return *session_list;
}

TKuraSession& DefaultSession() {
  SessionList();
  return *default_session;
}

void FinalizeSessions() {
  TKuraSessionList* list = session_list;
  if (!list) return;
  // The pointers are cleared after the delete, because the session destructors still need
  // session_list to take themselves out.
  delete list;
  session_list = nullptr;
  default_session = nullptr;
}

// ---- The session ----

TKuraSession::TKuraSession(platform::TComponent* owner) : platform::TComponent(owner) {
  // An owner with an auto-named session accepts no further session. The check comes before Add, so
  // a constructor that throws leaves no pointer in the list.
  if (owner) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      auto* other = dynamic_cast<TKuraSession*>(owner->Components(i));
      if (other && other != this && other->AutoSessionName())
        platform::DatabaseError(std::string(SAutoSessionExists));
    }
  }
  SessionList().Add(this);
}

TKuraSession::~TKuraSession() {
  // A session being freed cannot refuse to stop.
  DropFailure([&] { SetActive(false); });
  // The number goes back so that a later auto-named session can take it.
  if (auto_number_ >= 0 && session_list) {
    TSessionListLock lock;
    session_list->ReleaseAutoNumber(auto_number_);
  }
  if (session_list) session_list->Remove(this);
  // Databases that are not the session's own go to the default session.
  for (TKuraDatabase* database : std::vector<TKuraDatabase*>(databases_)) {
    if (database->Owner() != this) database->SessionRemoved(this);
    else database->session_ = nullptr;  // freed with the session, below
  }
  databases_.clear();
}

std::string TKuraSession::EngineVersion() const { return std::string(kComponentEngineVersion); }

void TKuraSession::CheckInactive() const {
  if (Active()) platform::DatabaseError(std::string(SSessionActive));
}

void TKuraSession::SetActive(bool active) {
  // While the component is being loaded the wish is only recorded; Loaded acts on it once the
  // other properties are in place.
  if ((ComponentState() & platform::csLoading) != 0) {
    streamed_active_ = active;
    return;
  }
  if (active == Active()) return;
  if (active) StartSession();
  else StopSession();
}

void TKuraSession::Loaded() {
  platform::TComponent::Loaded();
  // The name has to be settled before activation, since StartSession refuses an empty name and
  // SetSessionName refuses an active session.
  if (auto_session_name_) UpdateAutoSessionName();
  if (streamed_active_) SetActive(true);
}

void TKuraSession::StartSession() {
  TSessionListLock lock;
  // The handler runs before the name check, so it can still supply a missing name or change
  // settings that are copied below.
  if (OnStartup) OnStartup(*this);
  if (session_name_.empty()) platform::DatabaseError(std::string(SSessionNameMissing));
  // The engine is initialized only in the default session's branch, so that session has to be
  // running before another can be created. The recursion goes one level deep and enters the lock
  // again, which is recursive.
  if (!is_default_) DefaultSession().SetActive(true);
  if (is_default_) {
    InitializeEngine();
    // The default session borrows the engine's own session, while the others create one that
    // StopSession must free.
    engine_ = GetDefaultSession();
  } else {
    CreateDataSession(engine_, false);
  }
  engine_->SetPrivateDir(ShortText(private_dir_));
  engine_->SetStrictChangeDetection(strict_change_detection_);
  engine_->SetForceBufferFlush(force_buffer_flush_);
  engine_->SetLockRetryCount(lock_retry_count_);
  engine_->SetLockWaitTime(lock_wait_time_);
  engine_->SetLockProtocol(lock_protocol_);
  engine_->SetProgressSteps(progress_steps_);
  engine_->SetBufferLimits(buffer_limits_[0], buffer_limits_[1], buffer_limits_[2],
                           buffer_limits_[3], buffer_limits_[4]);
  if (session_type_ == stRemote) {
    engine_->SetRemoteLAN(remote_type_ == rtLAN);
    engine_->SetRemoteHost(ShortText(remote_host_));
    engine_->SetRemoteAddress(ShortText(remote_address_));
    engine_->SetRemotePort(static_cast<std::uint32_t>(remote_port_));
    engine_->SetRemoteService(ShortText(remote_service_));
    engine_->SetRemoteTrace(remote_trace_);
    engine_->SetRemoteUser(ShortText(remote_user_));
    engine_->SetRemotePassword(ShortText(remote_password_));
    engine_->SetRemote(true);
    engine_->Connect();
    // The handler captures this session, so StopSession takes it off again after logout, even when
    // the logout fails.
    engine_->SetOnRemoteTrace([this](std::string_view line) {
      if (OnRemoteTrace) OnRemoteTrace(*this, line);
    });
    engine_->SetOnRemoteLogin([this](std::string& user, std::string& password) {
      // Without a handler there is no login dialog in this program: the
      // login is cancelled.
      bool go_on = false;
      if (OnRemoteLogin) {
        // A handler that leaves Continue alone goes on with the login. This is the reverse of
        // OnPassword, where Continue starts as false.
        go_on = true;
        OnRemoteLogin(*this, user, password, go_on);
      }
      user = ShortText(user);
      password = ShortText(password);
      return go_on;
    });
    engine_->Login();
    engine_->SendSessionParams();
    // The login handler is installed just for the login above.
    engine_->SetOnRemoteLogin(nullptr);
  } else {
    engine_->SetRemote(false);
  }
}

void TKuraSession::StopSession() {
  TSessionListLock lock;
  // The databases below are closed with this session as the engine's current one.
  SetDefaultSession(engine_);
  // Closing or deleting a database may take entries out of databases_, so the walk goes backwards
  // by index and checks the size again. If four shrink to one after the first step, positions 3
  // and 2 are skipped and position 1 is still handled.
  for (auto it = databases_.size(); it > 0; --it) {
    if (it > databases_.size()) continue;
    TKuraDatabase* database = databases_[it - 1];
    if (database->Temporary()) delete database;
    else database->Close();
  }
  if (session_type_ == stRemote && engine_->Connected()) {
    try {
      engine_->Logout();
    } catch (...) {
      engine_->SetOnRemoteTrace(nullptr);
      throw;
    }
    engine_->SetOnRemoteTrace(nullptr);
  }
  if (!is_default_) {
    FreeDataSession(engine_);
    // The freed session must not stay current, so the default one takes its place.
    SetDefaultSession(default_session ? default_session->engine_ : nullptr);
  } else {
    ShutdownEngine();
  }
  // Cleared last, because the steps above still use it and Active reads it.
  engine_ = nullptr;
}

template <class Apply>
void TKuraSession::ApplySetting(Apply apply) {
  // This test must precede the guard, because taking the session lock would start an inactive
  // session. The setters have already stored the value, and StartSession hands it over later.
  if (!Active()) return;
  TSessionLockGuard guard(*this);
  apply(*engine_);
}

void TKuraSession::SetForceBufferFlush(bool value) {
  if (value == force_buffer_flush_) return;
  force_buffer_flush_ = value;
  ApplySetting([&](TDataSession& s) { s.SetForceBufferFlush(value); });
}

void TKuraSession::SetLockRetryCount(std::uint8_t value) {
  if (value == lock_retry_count_) return;
  lock_retry_count_ = value;
  ApplySetting([&](TDataSession& s) { s.SetLockRetryCount(value); });
}

void TKuraSession::SetLockWaitTime(std::uint16_t value) {
  if (value == lock_wait_time_) return;
  lock_wait_time_ = value;
  ApplySetting([&](TDataSession& s) { s.SetLockWaitTime(value); });
}

void TKuraSession::SetLockProtocol(TLockProtocol value) {
  if (value == lock_protocol_) return;
  lock_protocol_ = value;
  ApplySetting([&](TDataSession& s) { s.SetLockProtocol(value); });
}

void TKuraSession::SetPrivateDir(const std::string& value) {
  if (value == private_dir_) return;
  private_dir_ = value;
  ApplySetting([&](TDataSession& s) { s.SetPrivateDir(ShortText(value)); });
}

void TKuraSession::SetProgressSteps(std::uint16_t value) {
  if (value > 100 || value == progress_steps_) return;
  progress_steps_ = value;
  ApplySetting([&](TDataSession& s) { s.SetProgressSteps(value); });
}

void TKuraSession::SetStrictChangeDetection(bool value) {
  if (value == strict_change_detection_) return;
  strict_change_detection_ = value;
  ApplySetting([&](TDataSession& s) { s.SetStrictChangeDetection(value); });
}

// Unlike the other remote settings, this one may change while the session is active.
void TKuraSession::SetRemoteTrace(bool value) {
  if (value == remote_trace_) return;
  remote_trace_ = value;
  ApplySetting([&](TDataSession& s) { s.SetRemoteTrace(value); });
}

// This and the remote settings below are read when the session starts, so they are refused while
// it is active. StopSession also reads session_type_ to decide on the logout, and a change in
// between would skip it.
void TKuraSession::SetSessionType(TSessionType value) {
  CheckInactive();
  session_type_ = value;
}

void TKuraSession::SetRemoteType(TRemoteType value) {
  CheckInactive();
  remote_type_ = value;
}

void TKuraSession::SetRemoteHost(const std::string& value) {
  CheckInactive();
  remote_host_ = value;
}

void TKuraSession::SetRemoteAddress(const std::string& value) {
  CheckInactive();
  remote_address_ = value;
}

void TKuraSession::SetRemotePort(std::int32_t value) {
  CheckInactive();
  remote_port_ = value;
}

void TKuraSession::SetRemoteService(const std::string& value) {
  CheckInactive();
  remote_service_ = value;
}

void TKuraSession::SetRemoteUser(const std::string& value) {
  CheckInactive();
  remote_user_ = value;
}

void TKuraSession::SetRemotePassword(const std::string& value) {
  CheckInactive();
  remote_password_ = value;
}

void TKuraSession::SetSessionName(const std::string& value) {
  // auto_naming_ lets UpdateAutoSessionName through while a caller's own rename is refused.
  if (auto_session_name_ && !auto_naming_)
    platform::DatabaseError(std::string(SAutoSessionActive));
  CheckInactive();
  // An empty name skips the search, since FindSession would answer with the default session and
  // report a false duplicate. Case is ignored, so "default" clashes with "Default", but a session
  // may change the case of its own name.
  if (!value.empty()) {
    TKuraSession* other = SessionList().FindSession(value);
    if (other && other != this)
      platform::DatabaseError(platform::FormatMessage(SDuplicateSessionName, {value}));
  }
  session_name_ = value;
}

// ---- Auto session names ----

void TKuraSession::SetAutoSessionName(bool value) {
  if (value == auto_session_name_) return;
  if (value) {
    CheckInactive();
    // The counterpart of the constructor's check: auto naming needs an owner with no other
    // session, because the name is pushed to the owner's data sets and databases.
    if (platform::TComponent* owner = Owner()) {
      for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* other = dynamic_cast<TKuraSession*>(owner->Components(i));
        if (other && other != this)
          platform::DatabaseError(std::string(SAutoSessionExclusive));
      }
    }
    {
      TSessionListLock lock;
      auto_number_ = SessionList().TakeAutoNumber();
    }
    // Set before the update, which does nothing while the flag is off.
    auto_session_name_ = true;
    UpdateAutoSessionName();
  } else {
    {
      TSessionListLock lock;
      SessionList().ReleaseAutoNumber(auto_number_);
    }
    // The last generated name stays in place as an ordinary one; -1 tells the destructor there is
    // no number to give back.
    auto_number_ = -1;
    auto_session_name_ = false;
  }
}

void TKuraSession::UpdateAutoSessionName() {
  if (!auto_session_name_ || auto_number_ < 0) return;
  const std::string owner_name = Owner() ? Owner()->Name() : std::string();
  auto_naming_ = true;
  try {
    // Number 0 under an owner named "Form1" gives "Form1_1"; without an owner it gives "_1".
    SetSessionName(owner_name + "_" + std::to_string(auto_number_ + 1));
  } catch (...) {
    // Left set, the flag would let later manual renames past the check in SetSessionName.
    auto_naming_ = false;
    throw;
  }
  auto_naming_ = false;
  platform::TComponent* owner = Owner();
  if (!owner) return;
  // Brings the owner's existing components to the new name; those added later get it in
  // Notification.
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    platform::TComponent* component = owner->Components(i);
    if (auto* data_set = dynamic_cast<TKuraDBDataSet*>(component)) {
      if (!platform::SameName(data_set->SessionName(), session_name_))
        data_set->SetSessionName(session_name_);
    } else if (auto* database = dynamic_cast<TKuraDatabase*>(component)) {
      if (!platform::SameName(database->SessionName(), session_name_))
        database->SetSessionName(session_name_);
    }
  }
}

void TKuraSession::SetName(const std::string& name) {
  platform::TComponent::SetName(name);
  UpdateAutoSessionName();
}

void TKuraSession::Notification(platform::TComponent* component, platform::TOperation operation) {
  platform::TComponent::Notification(component, operation);
  if (operation == platform::opInsert && auto_session_name_) {
    if (auto* data_set = dynamic_cast<TKuraDBDataSet*>(component))
      data_set->SetSessionName(session_name_);
    else if (auto* database = dynamic_cast<TKuraDatabase*>(component))
      database->SetSessionName(session_name_);
  }
}

// ---- Passwords and the lock ----

void TKuraSession::AddPassword(std::string_view password) {
  // Taking the guard also starts an inactive session, so this call can raise start errors.
  TSessionLockGuard guard(*this);
  engine_->AddPassword(ShortText(password));
}

void TKuraSession::RemovePassword(std::string_view password) {
  TSessionLockGuard guard(*this);
  engine_->RemovePassword(ShortText(password));
}

void TKuraSession::RemoveAllPasswords() {
  TSessionLockGuard guard(*this);
  engine_->RemoveAllPasswords();
}

void TKuraSession::LockSession() {
  // If MakeCurrent throws, the count is still 0 and the process-wide lock is given back here,
  // because a guard whose constructor threw runs no destructor.
  if (lock_count_ == 0) {
    SessionList().EnterLock();
    try {
      MakeCurrent();
    } catch (...) {
      SessionList().LeaveLock();
      throw;
    }
  }
  ++lock_count_;
}

void TKuraSession::UnlockSession() {
  // An unlock without a matching lock is ignored, so the count cannot go negative.
  if (lock_count_ == 0) return;
  if (--lock_count_ == 0) SessionList().LeaveLock();
}

void TKuraSession::MakeCurrent() {
  if (!Active()) SetActive(true);
  else SetDefaultSession(engine_);
}

bool TKuraSession::DoPassword() {
  bool go_on = false;
  if (OnPassword) OnPassword(*this, go_on);
  else go_on = ShowPasswordDialog(*this);
  return go_on;
}

// ---- Databases ----

void TKuraSession::AddDatabase(TKuraDatabase* database) {
  if (std::find(databases_.begin(), databases_.end(), database) == databases_.end())
    databases_.push_back(database);
}

void TKuraSession::RemoveDatabase(TKuraDatabase* database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

TKuraDatabase* TKuraSession::FindDatabase(std::string_view name) {
  // Names are kept with '\' for '/', and are looked up so.
  const std::string wanted = NormalizePathDelimiters(name);
  for (TKuraDatabase* database : databases_) {
    // Databases without a name are skipped unless temporary, so an empty name does not pick up an
    // unnamed component.
    if ((!database->DatabaseName().empty() || database->Temporary()) &&
        platform::SameName(database->DatabaseName(), wanted))
      return database;
  }
  return nullptr;
}

TKuraDatabase* TKuraSession::OpenDatabase(std::string_view name, platform::TComponent* owner) {
  TSessionLockGuard guard(*this);
  TKuraDatabase* database = nullptr;
  const std::string wanted = NormalizePathDelimiters(name);
  // A shared database with the same owner wins over others of that name. If two owners each have a
  // "Sales", the caller's own is taken, where FindDatabase would return whichever was added first.
  for (TKuraDatabase* candidate : databases_) {
    if (candidate->Owner() == owner && candidate->HandleShared() &&
        platform::SameName(candidate->DatabaseName(), wanted)) {
      database = candidate;
      break;
    }
  }
  if (!database) database = FindDatabase(name);
  if (!database) {
    database = new TKuraDatabase(this);
    database->MakeTemporary(name);
  }
  try {
    database->Open();
  } catch (...) {
    // Frees a temporary database that nobody refers to, such as one just made; components and
    // databases in use elsewhere survive a failed open.
    if (database->Temporary() && database->ReferenceCount() == 0) delete database;
    throw;
  }
  // Counted after Open succeeds, so a failed open leaves no reference behind.
  database->AddReference();
  return database;
}

void TKuraSession::CloseDatabase(TKuraDatabase* database) {
  if (!database) return;
  // The reference is released first, whatever the other two tests say. After two opens the first
  // close leaves 1 and returns; the second reaches 0 and goes on, unless the connection is to be
  // kept or the database is already closing.
  if (database->ReleaseReference() > 0 || database->KeepConnection() || database->closing_)
    return;
  if (!database->Temporary()) database->Close();
  else if ((database->ComponentState() & platform::csDestroying) == 0) delete database;
}

}  // namespace kura
