#pragma once
// The engine-side session: the root through which every table is reached. It
// holds the settings that steer locking, change detection, buffering and
// progress reporting, the table passwords the user has supplied, and the open
// database directories, each shared by reference count.
//
// Settings are read by the table and cursor code at the moment of use, so a
// change applies to the next lock attempt, flush or read.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/files/table_settings.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/protocol/remote_callbacks.h"
#include "engine/storage/protocol/remote_request.h"

namespace platform {
class TClientSocket;
}

namespace kura {

enum TLockProtocol : std::uint8_t { lpPessimistic = 0, lpOptimistic = 1 };
enum TSessionType : std::uint8_t { stLocal = 0, stRemote = 1 };
enum TRemoteType : std::uint8_t { rtLAN = 0, rtInternet = 1 };

class TDataSession {
 public:
  // Every session of this program is created local and as a client session
  // (server_side false).
  explicit TDataSession(bool server_side);
  ~TDataSession();
  TDataSession(const TDataSession&) = delete;
  TDataSession& operator=(const TDataSession&) = delete;

  bool ServerSide() const { return server_side_; }

  // Default folder of databases opened without a path (the current folder at
  // creation, with a trailing separator); also the fallback private folder.
  const std::string& StartupDir() const { return startup_dir_; }

  // Where temporary tables and sort runs are created: the private folder when
  // set, else the start-up folder. The default private folder is the user's
  // own folder under the system temporary folder (OSGetTempDir): created with
  // mode 0700 on first use, and refused with KURA_OSEACCES when what is there
  // is not safe (a link, a file, another user's folder).
  std::string GetPrivateDir() const;
  // An empty value makes GetPrivateDir fall back to the start-up folder.
  void SetPrivateDir(std::string_view dir);

  std::uint16_t ProgressSteps() const { return progress_steps_; }
  void SetProgressSteps(std::uint16_t steps);
  // Percent points between two progress reports: 100 div ProgressSteps
  // (100 when ProgressSteps is 0).
  std::uint16_t GetProgressIncrement() const;

  bool ForceBufferFlush() const { return table_settings_.ForceBufferFlush; }
  void SetForceBufferFlush(bool flag);
  bool StrictChangeDetection() const { return table_settings_.StrictChangeDetection; }
  void SetStrictChangeDetection(bool flag);
  // Further attempts after a first failed record lock.
  std::uint8_t LockRetryCount() const { return table_settings_.LockRetryCount; }
  void SetLockRetryCount(std::uint8_t count);
  // Milliseconds between two record-lock attempts.
  std::uint16_t LockWaitTime() const { return table_settings_.LockWaitTime; }
  void SetLockWaitTime(std::uint16_t milliseconds);
  TLockProtocol LockProtocol() const { return lock_protocol_; }
  void SetLockProtocol(TLockProtocol protocol);

  // Session kind; both setters are ignored while a connection is open.
  TSessionType SessionType() const { return table_settings_.Remote ? stRemote : stLocal; }
  void SetRemote(bool flag);
  TRemoteType RemoteType() const { return lan_ ? rtLAN : rtInternet; }
  void SetRemoteLAN(bool flag);
  bool Connected() const { return connected_; }
  bool LoggedIn() const { return logged_in_; }
  std::int64_t ServerEngineVersion() const { return server_engine_version_; }
  std::uint32_t SessionId() const { return session_id_; }
  // Where the server is: the host name, or the address when no host is set,
  // on the service (name or port) when set, else on the port.
  const std::string& RemoteHost() const { return remote_host_; }
  void SetRemoteHost(std::string_view host);
  const std::string& RemoteAddress() const { return remote_address_; }
  void SetRemoteAddress(std::string_view address);
  std::uint32_t RemotePort() const { return remote_port_; }
  void SetRemotePort(std::uint32_t port) { remote_port_ = port; }
  const std::string& RemoteService() const { return remote_service_; }
  void SetRemoteService(std::string_view service);
  // Login data. The password is sent only in the login request and never
  // appears in a trace line or an error.
  const std::string& RemoteUser() const { return remote_user_; }
  void SetRemoteUser(std::string_view user);
  void SetRemotePassword(std::string_view password);
  bool RemoteTrace() const { return remote_trace_; }
  void SetRemoteTrace(bool flag) { remote_trace_ = flag; }
  // The longest a remote session waits, in seconds, for a connection, for
  // room to send, and for each piece of a reply.
  std::uint32_t RemoteTimeout() const { return remote_timeout_; }
  void SetRemoteTimeout(std::uint32_t seconds) { remote_timeout_ = seconds; }

  // Supplies missing login data (user and password, each at most 255
  // characters); false cancels the login.
  using TRemoteLoginHandler = std::function<bool(std::string& user, std::string& password)>;
  // Receives the trace lines of a remote session.
  using TRemoteTraceHandler = std::function<void(std::string_view line)>;
  void SetOnRemoteLogin(TRemoteLoginHandler handler) { login_handler_ = std::move(handler); }
  void SetOnRemoteTrace(TRemoteTraceHandler handler) { trace_handler_ = std::move(handler); }

  // Building a request: code, begin, parameters, finish (compressed unless on
  // a LAN or inside a connect exchange).
  void SetRequestCode(std::uint16_t code) { request_.SetRequestCode(code); }
  void BeginRequest() { request_.BeginRequest(); }
  void AddRequestParam(const void* data, std::size_t count) {
    request_.AddRequestParam(data, count);
  }
  TRemoteRequest& Request() { return request_; }
  void FinishRequest();

  // The exchange. A failed send or receive disconnects and raises 11276
  // KURA_REMOTECOMMLOST; SendAndReceive then reconnects once and repeats.
  // With a callback target, server callbacks are answered until the real
  // reply arrives.
  void SendRequest();
  void ReceiveReply(TRemoteCallbackTarget* callbacks = nullptr);
  void SendAndReceive(TRemoteCallbackTarget* callbacks = nullptr);
  std::uint16_t GetReplyCode() const { return reply_.Code(); }
  TRemoteReply& Reply() { return reply_; }
  std::size_t GetReplyParam(void* buffer, std::size_t capacity) {
    return reply_.GetReplyParam(buffer, capacity);
  }
  // Raises the reply's engine error, with the server's six context texts,
  // when the reply code is not 0.
  void CheckReplyError();

  // The connection. Connect raises 11280 KURA_REMOTECONNECT (or the code the
  // server refused with); Login raises 11287 KURA_REMOTEINVLOGIN after three
  // rejected attempts and ends silently (EAbort) when the login handler
  // cancels.
  void Connect();
  void Reconnect();
  void CheckConnection();
  void Disconnect();
  void Login();
  void Logout();
  void SendSessionParams();

  // Hooks of a session inside a server; never installed in this program.
  std::function<void(std::string& dir)> OnGetPrivateDirectory;
  std::function<void(std::string_view name, std::string& dir)> OnGetDatabaseDirectory;
  std::function<void(TDataDirectory* dir)> OnDatabaseOpened;
  std::function<void(TDataDirectory* dir, std::uint32_t rights)> OnCheckRights;
  void DoGetPrivateDirectory(std::string& dir);
  void DoGetDatabaseDirectory(std::string_view name, std::string& dir);
  void DoDatabaseOpened(TDataDirectory* dir);
  void DoCheckRights(TDataDirectory* dir, std::uint32_t rights);

  // Limits of the three file caches, set by the session component before
  // the session starts.
  void SetBufferLimits(std::uint32_t data_size, std::uint32_t data_count,
                       std::uint32_t index_size, std::uint32_t blob_size,
                       std::uint32_t blob_count) {
    table_settings_.DataBufferSize = data_size;
    table_settings_.DataBufferCount = data_count;
    table_settings_.IndexBufferSize = index_size;
    table_settings_.BlobBufferSize = blob_size;
    table_settings_.BlobBufferCount = blob_count;
  }
  std::uint32_t DataBufferSize() const { return table_settings_.DataBufferSize; }
  std::uint32_t DataBufferCount() const { return table_settings_.DataBufferCount; }
  std::uint32_t IndexBufferSize() const { return table_settings_.IndexBufferSize; }
  std::uint32_t BlobBufferSize() const { return table_settings_.BlobBufferSize; }
  std::uint32_t BlobBufferCount() const { return table_settings_.BlobBufferCount; }
  // What the files of the session's tables read of these settings.
  const TTableSettings& TableSettings() const { return table_settings_; }

  // Table passwords known to the session, compared case-sensitively. Empty
  // passwords are ignored; a password is held once.
  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();
  bool PasswordExists(std::string_view password) const;
  std::size_t PasswordCount() const { return passwords_.size(); }

  // Opens (or shares) the database directory for `path`; the name "Memory"
  // (any case) selects the in-memory database. A directory is found by its
  // path alone, so two names on one path share the first one's directory.
  TDataDirectory* OpenDataDirectory(std::string_view name, std::string_view path,
                                    bool no_request = false);
  // Lowers the directory's reference count and frees it at 0. A directory not
  // in this session, or already at 0, is left alone.
  void CloseDataDirectory(TDataDirectory* dir, bool no_request = false);
  std::size_t DirectoryCount() const { return directories_.size(); }

 private:
  std::string RemoteServerName() const;
  void SettingsChanged(bool lock_protocol);
  void Trace(const std::string& line);
  std::uint32_t TimeoutMs() const;
  // Steps 1 to 5 of a connect: opens the socket and traces `what`.
  void OpenConnection(std::string_view what);
  // Sends the request and receives its reply with compression off.
  void UncompressedExchange();
  void ComputerAndProcess(TRemoteRequest& request) const;
  [[noreturn]] void RaiseCommLost();
  [[noreturn]] void RaiseConnectFailure();
  // Reads `size` bytes of a frame whose first byte came at tick `started`.
  bool ReadFully(std::uint8_t* dest, std::size_t size, std::uint32_t started);
  void ReceiveOneReply();
  void SendPasswordRequest(std::uint16_t code, std::string_view password, bool with_password);

  bool server_side_;
  std::vector<std::unique_ptr<TDataDirectory>> directories_;
  std::string startup_dir_;
  std::string private_dir_;
  bool use_temp_dir_ = true;  // the private folder is the system's temporary one
  std::uint16_t progress_steps_ = 20;
  std::vector<std::string> passwords_;
  TLockProtocol lock_protocol_ = lpPessimistic;
  std::int64_t server_engine_version_ = 0;
  bool lan_ = true;
  bool connected_ = false;
  bool logged_in_ = false;
  std::string remote_host_;
  std::string remote_address_ = "127.0.0.1";
  std::uint32_t remote_port_ = 12005;
  std::string remote_service_;
  std::string remote_user_;
  std::string remote_password_;
  bool remote_trace_ = false;
  std::uint32_t session_id_ = 0;
  std::uint32_t remote_timeout_ = 300;
  std::unique_ptr<platform::TClientSocket> socket_;
  bool uncompressed_exchange_ = false;
  TRemoteRequest request_;
  TRemoteReply reply_;
  TRemoteLoginHandler login_handler_;
  TRemoteTraceHandler trace_handler_;
  // Read by the files of every table the session opens.
  TTableSettings table_settings_;
};

}  // namespace kura
