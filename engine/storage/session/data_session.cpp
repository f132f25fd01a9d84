/*
 * Keeps a session's settings, its list of table passwords and its open database directories.
 * table_settings_.Remote decides where the work happens: a local session uses its own vectors,
 * while a remote one turns password changes, and directory opens and closes unless told to make no
 * request, into an exchange with the server. Those exchanges share request_ and reply_, so the
 * order is fixed: check the connection, set the code, begin, add parameters, finish, send and
 * receive, check for an error, and only then read the reply.
 */
#include "engine/storage/session/data_session.h"

#include <algorithm>
#include <exception>

#include "engine/foundation/os_questions.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/name_text.h"
#include "platform/os/client_socket.h"

namespace kura {
namespace {

constexpr std::size_t kShortStringLength = 255;
// Servers older than this engine version do not take the lock protocol.
constexpr std::int64_t kLockProtocolServerVersion = 30400;

// Paths are matched with both separators taken as one.
bool SamePath(std::string_view a, std::string_view b) {
  return SameName(NormalizePathDelimiters(TrimBlanks(a)), NormalizePathDelimiters(b));
}

// A shorter text passes unchanged. One of 300 characters keeps its first 255, so whatever is
// compared with a stored text has to be cut the same way.
std::string ShortString(std::string_view text) {
  return std::string(text.substr(0, kShortStringLength));
}

// The start-up folder is not checked: when the operating system cannot tell
// it, the session has none.
std::string CurrentDirectory() {
  try {
    return OSGetCurrentDir();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

TDataSession::TDataSession(bool server_side)
    : server_side_(server_side),
      startup_dir_(IncludeTrailingPathDelimiter(CurrentDirectory())) {}

TDataSession::~TDataSession() {
  // Remote has to be tested here because RemoveAllPasswords on a remote session would send a
  // request instead of emptying the local list.
  if (table_settings_.Remote) {
    Disconnect();
  } else {
    RemoveAllPasswords();
  }
  // Directories hold a pointer to this session. Clearing them here frees them while all members
  // still exist; left to member destruction they would outlive table_settings_, request_ and
  // socket_, which are declared later and so destroyed earlier.
  directories_.clear();
  passwords_.clear();
}

std::string TDataSession::GetPrivateDir() const {
  // The temporary folder is asked for on every use, so that the per-user
  // folder is made (and checked) before anything is created in it.
  if (use_temp_dir_) return OSGetTempDir();
  if (private_dir_.empty()) return startup_dir_;
  return private_dir_;
}

void TDataSession::SetPrivateDir(std::string_view dir) {
  // An empty value leaves the private folder empty: the start-up folder is
  // then used.
  private_dir_ = IncludeTrailingPathDelimiter(dir);
  // From here on even an empty folder selects the start-up folder, no longer the system's
  // temporary one.
  use_temp_dir_ = false;
}

std::uint16_t TDataSession::GetProgressIncrement() const {
  // Guards the division below, which drops the remainder: 20 steps give 5, 30 steps give 3.
  if (progress_steps_ == 0) return 100;
  return static_cast<std::uint16_t>(100 / progress_steps_);
}

// Callers store the new value first, since SendSessionParams takes no arguments. Local or not
// logged-in sessions only keep the value. With lock_protocol true, a server at 30300 is sent
// nothing, while one at 30400 is.
void TDataSession::SettingsChanged(bool lock_protocol) {
  if (!table_settings_.Remote || !logged_in_) return;
  if (lock_protocol && server_engine_version_ < kLockProtocolServerVersion) return;
  SendSessionParams();
}

void TDataSession::SetProgressSteps(std::uint16_t steps) {
  // An unchanged value returns early here and in the setters below, which spares a remote session
  // a round trip.
  if (steps == progress_steps_) return;
  progress_steps_ = steps;
  SettingsChanged(false);
}

void TDataSession::SetForceBufferFlush(bool flag) {
  if (flag == table_settings_.ForceBufferFlush) return;
  table_settings_.ForceBufferFlush = flag;
  SettingsChanged(false);
}

void TDataSession::SetStrictChangeDetection(bool flag) {
  if (flag == table_settings_.StrictChangeDetection) return;
  table_settings_.StrictChangeDetection = flag;
  SettingsChanged(false);
}

void TDataSession::SetLockRetryCount(std::uint8_t count) {
  if (count == table_settings_.LockRetryCount) return;
  table_settings_.LockRetryCount = count;
  SettingsChanged(false);
}

void TDataSession::SetLockWaitTime(std::uint16_t milliseconds) {
  if (milliseconds == table_settings_.LockWaitTime) return;
  table_settings_.LockWaitTime = milliseconds;
  SettingsChanged(false);
}

void TDataSession::SetLockProtocol(TLockProtocol protocol) {
  if (protocol == lock_protocol_) return;
  lock_protocol_ = protocol;
  SettingsChanged(true);
}

void TDataSession::SetRemote(bool flag) {
  // Password and directory methods branch on Remote, so it must not flip while the server holds
  // this session's state.
  if (!connected_) table_settings_.Remote = flag;
}

void TDataSession::SetRemoteLAN(bool flag) {
  if (!connected_) lan_ = flag;
}

// A remote session keeps its passwords on the server: each change is one
// request, and a refused one raises the server's error.
void TDataSession::SendPasswordRequest(std::uint16_t code, std::string_view password,
                                       bool with_password) {
  // Comes before the request is begun, so that any exchange needed to connect cannot overwrite a
  // half-built request_.
  CheckConnection();
  request_.SetRequestCode(code);
  request_.BeginRequest();
  if (with_password) request_.AddText(ShortString(password));
  FinishRequest();
  SendAndReceive();
  CheckReplyError();
}

void TDataSession::AddPassword(std::string_view password) {
  if (table_settings_.Remote) return SendPasswordRequest(REQUEST_ADDPASSWORD, password, true);
  if (password.empty() || PasswordExists(password)) return;
  passwords_.push_back(ShortString(password));
}

bool TDataSession::PasswordExists(std::string_view password) const {
  // Cut like the stored entries, or a password over 255 characters would never be found. Two that
  // differ only after that point count as one.
  const std::string wanted = ShortString(password);
  return std::find(passwords_.begin(), passwords_.end(), wanted) != passwords_.end();
}

void TDataSession::RemovePassword(std::string_view password) {
  if (table_settings_.Remote) return SendPasswordRequest(REQUEST_DELPASSWORD, password, true);
  // Removing one match is enough because AddPassword refuses duplicates; an unknown password
  // changes nothing.
  const auto found = std::find(passwords_.begin(), passwords_.end(), ShortString(password));
  if (found != passwords_.end()) passwords_.erase(found);
}

void TDataSession::RemoveAllPasswords() {
  if (table_settings_.Remote) return SendPasswordRequest(REQUEST_DELALLPASSWORDS, {}, false);
  while (!passwords_.empty()) passwords_.pop_back();
}

// Each successful call adds one reference, for a new directory too, and needs its own
// CloseDataDirectory. The session owns the returned object.
TDataDirectory* TDataSession::OpenDataDirectory(std::string_view name, std::string_view path,
                                                bool no_request) {
  if (table_settings_.Remote) {
    // Remote directories are found by name; a new one needs the server's
    // handle unless no request is wanted.
    if (!no_request) CheckConnection();
    const std::string wanted = TrimBlanks(name);
    for (const auto& dir : directories_) {
      if (SameName(TrimBlanks(dir->Name()), wanted)) {
        dir->IncReferenceCount();
        return dir.get();
      }
    }
    std::uint32_t handle = 0;
    if (!no_request) {
      request_.SetRequestCode(REQUEST_OPENDATADIR);
      request_.BeginRequest();
      request_.AddText(ShortString(name));
      FinishRequest();
      SendAndReceive();
      CheckReplyError();
      // Read only after CheckReplyError has passed. A refused open throws before the directory is
      // created, so no entry is left behind.
      handle = reply_.ReadU32();
    }
    auto dir = std::make_unique<TDataDirectory>(this);
    dir->SetName(ShortString(name));
    dir->SetRemoteHandle(handle);
    dir->IncReferenceCount();
    directories_.push_back(std::move(dir));
    return directories_.back().get();
  }

  const bool in_memory = SameName(name, "Memory");
  std::string dir_path = IncludeTrailingPathDelimiter(path);
  // Filled in before the search, so an empty path and the start-up folder given explicitly share
  // one directory. The in-memory database keeps its empty path and is found again by it.
  if (dir_path.empty() && !in_memory) dir_path = startup_dir_;

  for (const auto& dir : directories_) {
    if (SamePath(dir->Path(), dir_path)) {
      dir->IncReferenceCount();
      return dir.get();
    }
  }
  auto dir = std::make_unique<TDataDirectory>(this);
  dir->SetName(ShortString(name));
  dir->SetPath(dir_path);
  dir->SetInMemory(in_memory);
  dir->IncReferenceCount();
  directories_.push_back(std::move(dir));
  // The local pointer is null after the move, so the address comes from the vector. It stays valid
  // when the vector grows, as only the owning pointers move.
  return directories_.back().get();
}

void TDataSession::CloseDataDirectory(TDataDirectory* dir, bool no_request) {
  // Compares addresses only; dir is not dereferenced until it is known to be in the list.
  const auto found = std::find_if(directories_.begin(), directories_.end(),
                                  [dir](const auto& d) { return d.get() == dir; });
  if (found == directories_.end() || dir->ReferenceCount() == 0) return;
  dir->DecReferenceCount();
  if (dir->ReferenceCount() > 0) return;
  if (table_settings_.Remote && !no_request) {
    // The directory is freed whatever the server answers.
    DropFailure<EKuraEngineError>([&] {
      CheckConnection();
      request_.SetRequestCode(REQUEST_CLOSEDATADIR);
      request_.BeginRequest();
      request_.AddU32(dir->RemoteHandle());
      FinishRequest();
      SendAndReceive();
      CheckReplyError();
    });
  }
  // Destroys the directory, so the caller's pointer is dead from here. The request above needs its
  // remote handle and therefore runs first.
  directories_.erase(found);
}

}  // namespace kura
