#pragma once
// The session component: one engine session (TDataSession) with its locking,
// progress and buffer settings, the databases opened through it, and the
// table passwords it holds. Every session is in the process-wide session
// list; the session named "Default" starts the engine and stops it.
//
// The session's own engine work (starting and stopping, settings,
// passwords, opening databases) runs under the list's one process-wide lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/critical_section.h"
#include "engine/storage/session/data_session.h"
#include "platform/data/component.h"

namespace kura {

class TKuraDatabase;
class TKuraSession;

using TKuraPasswordEvent = std::function<void(TKuraSession& sender, bool& Continue)>;
using TKuraNotifyEvent = std::function<void(TKuraSession& sender)>;
using TLoginEvent = std::function<void(TKuraSession& sender, std::string& user,
                                       std::string& password, bool& Continue)>;
using TTraceEvent = std::function<void(TKuraSession& sender, std::string_view line)>;

class TKuraSessionList {
 public:
  TKuraSessionList();
  // Frees every session, the last first.
  ~TKuraSessionList();
  TKuraSessionList(const TKuraSessionList&) = delete;
  TKuraSessionList& operator=(const TKuraSessionList&) = delete;

  // The session of that name (without case); the default session for an
  // empty name; nullptr when none.
  TKuraSession* FindSession(std::string_view name);
  // As FindSession; "Session name %s is not valid." when none.
  TKuraSession* GetSession(std::string_view name);
  int Count();
  TKuraSession* Sessions(int index);
  // The first session added.
  TKuraSession* DefaultSessionOfList();

  // The process-wide session lock (recursive).
  void EnterLock() { lock_.Enter(); }
  void LeaveLock() { lock_.Leave(); }
  // Auto-session numbers: the lowest free one, taken; given back.
  int TakeAutoNumber();
  void ReleaseAutoNumber(int number);

 private:
  friend class TKuraSession;
  void Add(TKuraSession* session);
  void Remove(TKuraSession* session);

  std::recursive_mutex list_lock_;
  std::vector<TKuraSession*> sessions_;
  TKuraSession* default_ = nullptr;
  std::vector<bool> auto_numbers_;
  TOwnedCriticalSection lock_;
};

// The process's session list, made with the session "Default" on first use.
TKuraSessionList& SessionList();
// The session named "Default".
TKuraSession& DefaultSession();
// Frees the list and every session (stopping the engine); the next use of
// SessionList makes them again.
void FinalizeSessions();

class TKuraSession : public platform::TComponent {
 public:
  explicit TKuraSession(platform::TComponent* owner = nullptr);
  ~TKuraSession() override;

  std::string EngineVersion() const;
  void SetEngineVersion(std::string_view) {}
  bool Active() const { return engine_ != nullptr; }
  void SetActive(bool active);
  bool AutoSessionName() const { return auto_session_name_; }
  void SetAutoSessionName(bool value);
  bool ForceBufferFlush() const { return force_buffer_flush_; }
  void SetForceBufferFlush(bool value);
  bool KeepConnections() const { return keep_connections_; }
  void SetKeepConnections(bool value) { keep_connections_ = value; }
  std::uint8_t LockRetryCount() const { return lock_retry_count_; }
  void SetLockRetryCount(std::uint8_t value);
  std::uint16_t LockWaitTime() const { return lock_wait_time_; }
  void SetLockWaitTime(std::uint16_t value);
  TLockProtocol LockProtocol() const { return lock_protocol_; }
  void SetLockProtocol(TLockProtocol value);
  const std::string& PrivateDir() const { return private_dir_; }
  void SetPrivateDir(const std::string& value);
  std::uint16_t ProgressSteps() const { return progress_steps_; }
  // Values above 100 are ignored.
  void SetProgressSteps(std::uint16_t value);
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& value);
  bool StrictChangeDetection() const { return strict_change_detection_; }
  void SetStrictChangeDetection(bool value);
  TSessionType SessionType() const { return session_type_; }
  void SetSessionType(TSessionType value);
  TRemoteType RemoteType() const { return remote_type_; }
  void SetRemoteType(TRemoteType value);
  const std::string& RemoteHost() const { return remote_host_; }
  void SetRemoteHost(const std::string& value);
  const std::string& RemoteAddress() const { return remote_address_; }
  void SetRemoteAddress(const std::string& value);
  std::int32_t RemotePort() const { return remote_port_; }
  void SetRemotePort(std::int32_t value);
  const std::string& RemoteService() const { return remote_service_; }
  void SetRemoteService(const std::string& value);
  bool RemoteTrace() const { return remote_trace_; }
  void SetRemoteTrace(bool value);
  const std::string& RemoteUser() const { return remote_user_; }
  void SetRemoteUser(const std::string& value);
  // Kept for the login only; never shown, logged or traced.
  void SetRemotePassword(const std::string& value);

  TKuraPasswordEvent OnPassword;
  TKuraNotifyEvent OnStartup;
  TLoginEvent OnRemoteLogin;
  TTraceEvent OnRemoteTrace;

  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();
  // The session lock: the first lock enters the process-wide lock and makes
  // the session current (starting it); nested locks only count.
  void LockSession();
  void UnlockSession();
  void MakeCurrent();
  // A connected database for the name (a temporary one, owned by the
  // session, when no database component has it), with one reference more.
  TKuraDatabase* OpenDatabase(std::string_view name, platform::TComponent* owner);
  // Gives back a database from OpenDatabase.
  void CloseDatabase(TKuraDatabase* database);
  TKuraDatabase* FindDatabase(std::string_view name);
  // Asks for a table password: OnPassword, else the password dialog. True
  // to have the engine try the session's passwords again.
  bool DoPassword();
  void CheckInactive() const;

  bool IsDefault() const { return is_default_; }
  // The engine session; nullptr while inactive.
  TDataSession* EngineSession() const { return engine_; }
  int DatabaseCount() const { return static_cast<int>(databases_.size()); }
  TKuraDatabase* Databases(int index) const { return databases_[index]; }

  void SetName(const std::string& name) override;

 protected:
  void Loaded() override;
  void Notification(platform::TComponent* component, platform::TOperation operation) override;

 private:
  friend class TKuraDatabase;
  friend class TKuraSessionList;
  void AddDatabase(TKuraDatabase* database);
  void RemoveDatabase(TKuraDatabase* database);
  void StartSession();
  void StopSession();
  void UpdateAutoSessionName();
  // Runs `apply` on the engine session under the lock when active.
  template <class Apply> void ApplySetting(Apply apply);

  TDataSession* engine_ = nullptr;
  std::vector<TKuraDatabase*> databases_;
  bool streamed_active_ = false;
  bool is_default_ = false;
  bool auto_naming_ = false;
  int auto_number_ = -1;
  int lock_count_ = 0;
  std::uint32_t buffer_limits_[5] = {16384, 8192, 16384, 32768, 8192};

  bool auto_session_name_ = false;
  bool force_buffer_flush_ = false;
  bool keep_connections_ = true;
  std::uint8_t lock_retry_count_ = 15;
  std::uint16_t lock_wait_time_ = 100;
  TLockProtocol lock_protocol_ = lpPessimistic;
  std::string private_dir_;
  std::uint16_t progress_steps_ = 20;
  std::string session_name_;
  bool strict_change_detection_ = false;
  TSessionType session_type_ = stLocal;
  TRemoteType remote_type_ = rtLAN;
  std::string remote_host_;
  std::string remote_address_ = "127.0.0.1";
  std::int32_t remote_port_ = 12005;
  std::string remote_service_;
  bool remote_trace_ = false;
  std::string remote_user_;
  std::string remote_password_;
};

// Holds a session's lock for a scope.
class TSessionLockGuard {
 public:
  explicit TSessionLockGuard(TKuraSession& session) : session_(session) { session_.LockSession(); }
  ~TSessionLockGuard() { session_.UnlockSession(); }
  TSessionLockGuard(const TSessionLockGuard&) = delete;
  TSessionLockGuard& operator=(const TSessionLockGuard&) = delete;

 private:
  TKuraSession& session_;
};

}  // namespace kura
