// The remote half of the session: the connection to a database server, the
// request and reply exchange, login and the session parameters.

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "engine/foundation/os_questions.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "platform/os/client_socket.h"
#include "platform/os/clock.h"
#include "platform/os/silent_abort.h"

namespace kura {
namespace {

// Servers that do not report their engine version are this old.
constexpr std::int64_t kOldestServerVersion = 30300;
// A server below this version gets no lock protocol byte in SendSessionParams. One that reports no
// version counts as 30300, so it falls below as well.
constexpr std::int64_t kRemoteLockProtocolServerVersion = 30400;
constexpr int kLoginAttempts = 3;

// Makes an owned copy and silently drops what lies past the limit; the length is counted in bytes.
std::string Cut(std::string_view text) {
  return std::string(text.substr(0, kMaxRemoteTextLength));
}

// Sets a flag for the length of a scope.
class TFlagScope {
 public:
  // Remembers the value it found rather than assuming false, so nested scopes on one flag unwind
  // correctly, also when an exception leaves the scope.
  explicit TFlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = saved_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

// The setters only store a value. A changed host, address or service matters at the next
// OpenConnection, which includes a reconnect, and a changed user or password at the next Login.
void TDataSession::SetRemoteHost(std::string_view host) { remote_host_ = Cut(host); }
void TDataSession::SetRemoteAddress(std::string_view address) { remote_address_ = Cut(address); }
void TDataSession::SetRemoteService(std::string_view service) { remote_service_ = Cut(service); }
void TDataSession::SetRemoteUser(std::string_view user) { remote_user_ = Cut(user); }
void TDataSession::SetRemotePassword(std::string_view password) {
  remote_password_ = Cut(password);
}

std::string TDataSession::RemoteServerName() const {
  return remote_host_.empty() ? remote_address_ : remote_host_;
}

// Turns seconds into milliseconds and caps the result instead of letting it wrap: 4294967 gives
// 4294967000, while 4294968 would overflow and gives UINT32_MAX.
std::uint32_t TDataSession::TimeoutMs() const {
  return remote_timeout_ > UINT32_MAX / 1000 ? UINT32_MAX : remote_timeout_ * 1000;
}

void TDataSession::Trace(const std::string& line) {
  if (remote_trace_ && trace_handler_) trace_handler_(line);
}

// Disconnecting first matters: Reconnect returns at once while connected_ is set, so the retry in
// SendAndReceive depends on it being cleared here.
void TDataSession::RaiseCommLost() {
  Disconnect();
  RaiseEngineError(KURA_REMOTECOMMLOST, {.server = RemoteServerName()});
}

void TDataSession::RaiseConnectFailure() {
  Disconnect();
  RaiseEngineError(KURA_REMOTECONNECT, {.server = RemoteServerName()});
}

// The flag passed here must match the one ReceiveOneReply hands to Load, because both directions
// of an exchange use the same form.
void TDataSession::FinishRequest() { request_.FinishRequest(!lan_ && !uncompressed_exchange_); }

// Writes the finished frame in chunks and goes on from wherever a short write stopped. The
// time-out applies to each write, not to the whole frame. The frame is a view into request_, which
// must stay unchanged until the loop ends.
void TDataSession::SendRequest() {
  const std::uint32_t start = platform::GetTickCount();
  const std::span<const std::uint8_t> frame = request_.Frame();
  std::size_t sent = 0;
  while (socket_ && socket_->Connected() && sent < frame.size()) {
    const std::size_t count = std::min(frame.size() - sent, kRemoteChunkSize);
    const std::size_t written = socket_->Write(frame.data() + sent, count, TimeoutMs());
    if (written == 0) break;
    sent += written;
  }
  if (sent < frame.size() || frame.empty()) RaiseCommLost();
  Trace("Send request - Code: " + GetRequestName(request_.Code()) +
        " Size: " + std::to_string(frame.size()) +
        " Total Time: " + std::to_string(platform::GetTickCount() - start) + " msecs");
}

// The caller passes the start time, so several calls can share one time budget. The unsigned
// subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
bool TDataSession::ReadFully(std::uint8_t* dest, std::size_t size, std::uint32_t started) {
  std::size_t received = 0;
  while (received < size) {
    if (!socket_ || !socket_->Connected()) return false;
    // A frame that has begun must be whole within the time-out: a server
    // that sends it a byte at a time cannot hold the session for longer.
    const std::uint32_t elapsed = platform::GetTickCount() - started;
    // This test also guards the subtraction below, which would otherwise wrap to a huge wait. With
    // a time-out of 30000 ms and 12000 ms gone, the read may wait 18000 ms.
    if (elapsed >= TimeoutMs()) return false;
    const std::size_t count =
        socket_->Read(dest + received, size - received, TimeoutMs() - elapsed);
    if (count == 0) return false;
    received += count;
  }
  return true;
}

void TDataSession::ReceiveOneReply() {
  const std::uint32_t start = platform::GetTickCount();
  reply_.Clear();
  std::uint8_t size_bytes[4];
  // The wait for a reply to begin is the server's time to work.
  if (!socket_ || socket_->Read(size_bytes, 1, TimeoutMs()) == 0) RaiseCommLost();
  const std::uint32_t frame_started = platform::GetTickCount();
  if (!ReadFully(size_bytes + 1, sizeof(size_bytes) - 1, frame_started)) RaiseCommLost();
  // The size is little-endian and counts its own four bytes: 10 01 00 00 in hex means 272 bytes,
  // of which 268 are still to come.
  const std::uint32_t total = GetU32(size_bytes);
  // A size the frame cannot have, or one past the limit, means the stream can
  // no longer be trusted.
  if (total < kRemoteHeaderSize || total > kMaxRemoteFrameSize) RaiseCommLost();

  // The buffer grows with what arrives, not with what the size promises.
  std::vector<std::uint8_t> frame(size_bytes, size_bytes + sizeof(size_bytes));
  while (frame.size() < total) {
    const std::size_t at = frame.size();
    const std::size_t count = std::min<std::size_t>(total - at, kRemoteChunkSize);
    frame.resize(at + count);
    if (!ReadFully(frame.data() + at, count, frame_started)) RaiseCommLost();
  }
  // A frame that arrived whole but cannot be decoded is reported as a lost connection, so
  // SendAndReceive reconnects and sends the request again.
  try {
    reply_.Load(std::move(frame), !lan_ && !uncompressed_exchange_);
  } catch (const EKuraEngineError&) {
    RaiseCommLost();
  }
  Trace("Receive reply - Code: " + GetErrorName(reply_.Code()) +
        " Size: " + std::to_string(total) +
        " Total Time: " + std::to_string(platform::GetTickCount() - start) + " msecs");
}

// Answers callbacks until the real reply arrives, which is left in reply_. Without a target, a
// callback code is returned to the caller like any other reply.
void TDataSession::ReceiveReply(TRemoteCallbackTarget* callbacks) {
  for (;;) {
    ReceiveOneReply();
    if (!callbacks || reply_.Code() != KURA_REMOTECALLBACK) return;
    // The answer goes out between the request and its reply: the request
    // being answered stays as it was, for a resend after a reconnect.
    TRemoteRequest answer;
    // FinishRequest and SendRequest work only on request_, so the answer has to take its place for
    // a while.
    std::swap(answer, request_);
    try {
      if (HandleRemoteCallback(reply_, *callbacks, request_)) {
        FinishRequest();
        SendRequest();
      }
    } catch (...) {
      // The original request goes back before the exception leaves, since SendAndReceive may
      // resend it.
      std::swap(answer, request_);
      // The server still waits for the answer: the stream is out of step.
      Disconnect();
      throw;
    }
    std::swap(answer, request_);
  }
}

// Expects a request that FinishRequest has completed. A lost connection is retried once, whether
// it broke during the send or the receive; a second loss reaches the caller.
void TDataSession::SendAndReceive(TRemoteCallbackTarget* callbacks) {
  try {
    SendRequest();
    ReceiveReply(callbacks);
  } catch (const EKuraEngineError& e) {
    if (e.ErrorCode != KURA_REMOTECOMMLOST) throw;
    Reconnect();
    SendRequest();
    ReceiveReply(callbacks);
  }
}

// With code 0 nothing is read, so the caller can still take the reply's fields from the start.
void TDataSession::CheckReplyError() {
  const std::uint16_t code = reply_.Code();
  if (code == 0) return;
  // The server's context texts; a reply that carries fewer still raises the
  // server's code.
  std::string texts[6];
  // Texts the reply lacks stay empty.
  DropFailure<EKuraEngineError>([&] {
    // The order is fixed by the use below: user, database, table, field, index, message. A reply
    // with three texts fills the first three, and the fourth read ends the loop.
    for (std::string& text : texts) text = reply_.ReadText();
  });
  RaiseEngineError(code, {.server = RemoteServerName(),
                          .user = texts[0],
                          .database = texts[1],
                          .table = texts[2],
                          .field = texts[3],
                          .index = texts[4],
                          .message = texts[5]});
}

void TDataSession::OpenConnection(std::string_view what) {
  const std::uint32_t start = platform::GetTickCount();
  socket_ = std::make_unique<platform::TClientSocket>();
  if (!socket_->Open(remote_host_, remote_address_, remote_port_, remote_service_,
                     TimeoutMs())) {
    RaiseConnectFailure();
  }
  // Set only after Open succeeds, so a failed attempt leaves the session disconnected.
  connected_ = true;
  const std::string elapsed = std::to_string(platform::GetTickCount() - start);
  const std::string where = remote_service_.empty() ? "port " + std::to_string(remote_port_)
                                                     : "service " + remote_service_;
  Trace(std::string(what) + where + " at host " + RemoteServerName() + " completed in " +
        elapsed + " msecs");
}

void TDataSession::ComputerAndProcess(TRemoteRequest& request) const {
  // Name and process number are joined without a separator: PC7 and 1234 give PC71234.
  request.AddText(OSGetComputerName() + std::to_string(OSGetCurrentProcessId()));
}

void TDataSession::UncompressedExchange() {
  // The scope must cover both the finishing of the request and the loading of the reply.
  // SendAndReceive is not used here, because Reconnect itself runs through this method.
  TFlagScope uncompressed(uncompressed_exchange_);
  FinishRequest();
  SendRequest();
  ReceiveReply();
}

void TDataSession::Connect() {
  if (connected_) return;
  session_id_ = 0;
  OpenConnection("Connection to ");
  request_.SetRequestCode(REQUEST_CONNECTPARAMS);
  request_.BeginRequest();
  request_.AddI64(kClientEngineVersion);
  request_.AddFlag(lan_);
  ComputerAndProcess(request_);
  request_.AddU32(OSGetCurrentThreadId());
  UncompressedExchange();
  if (reply_.Code() != 0) {
    // Disconnect leaves reply_ alone, so its code can still be read afterwards.
    Disconnect();
    RaiseEngineError(reply_.Code(), {.server = RemoteServerName()});
  }
  try {
    session_id_ = reply_.ReadU32();
    // An empty rest of the reply is the sign of a server that does not report its version.
    server_engine_version_ = reply_.Unread() == 0 ? kOldestServerVersion : reply_.ReadI64();
  } catch (const EKuraEngineError&) {
    Disconnect();
    throw;
  }
}

void TDataSession::Reconnect() {
  if (connected_) return;
  OpenConnection("Re-connection to ");
  // The request that was interrupted is sent again afterwards.
  TRemoteRequest saved = request_;
  try {
    request_.SetRequestCode(REQUEST_RECONNECT);
    request_.BeginRequest();
    request_.AddI64(kClientEngineVersion);
    // The id from Connect names the session to resume; Disconnect keeps it for this purpose.
    request_.AddU32(session_id_);
    request_.AddFlag(lan_);
    ComputerAndProcess(request_);
    request_.AddU32(OSGetCurrentThreadId());
    UncompressedExchange();
  } catch (...) {
    request_ = std::move(saved);
    throw;
  }
  // Restored before the code is checked, so a refused reconnect also leaves the caller's request
  // in place.
  request_ = std::move(saved);
  if (reply_.Code() != 0) {
    Disconnect();
    RaiseEngineError(reply_.Code(), {.server = RemoteServerName()});
  }
}

void TDataSession::CheckConnection() {
  // connected_ tells only what this side has noticed; a link that died silently shows up at the
  // next send or read.
  if (!connected_) Reconnect();
}

// May be called repeatedly. It drops only the socket and keeps the session id, request and reply,
// which Reconnect and the error paths still use.
void TDataSession::Disconnect() {
  if (connected_ && socket_) socket_->Close();
  connected_ = false;
  socket_.reset();
}

void TDataSession::Login() {
  int attempts = 0;
  for (;;) {
    if (remote_user_.empty() || remote_password_.empty()) {
      std::string user = remote_user_;
      std::string password = remote_password_;
      // The handler works on copies, so a cancelled prompt leaves the stored user and password
      // unchanged.
      if (!login_handler_ || !login_handler_(user, password)) {
        Disconnect();
        throw platform::EAbort();
      }
      remote_user_ = Cut(user);
      remote_password_ = Cut(password);
    }
    request_.SetRequestCode(REQUEST_LOGIN);
    request_.BeginRequest();
    request_.AddText(remote_user_);
    request_.AddText(remote_password_);
    FinishRequest();
    try {
      SendRequest();
      // The password leaves the request buffer as soon as it is sent. The request can then not be
      // resent, which is why Login does not go through SendAndReceive.
      request_.Wipe();
      ReceiveReply();
    } catch (...) {
      request_.Wipe();
      throw;
    }
    const std::uint16_t code = reply_.Code();
    if (code == 0) {
      logged_in_ = true;
      return;
    }
    if (code != KURA_REMOTEINVLOGIN) {
      Disconnect();
      RaiseEngineError(code, {.server = RemoteServerName(), .user = remote_user_});
    }
    // Clearing both makes the next round ask the handler. Without a handler, a refused login
    // therefore ends in the silent abort on the second round.
    remote_user_.clear();
    remote_password_.clear();
    if (++attempts >= kLoginAttempts) {
      Disconnect();
      RaiseEngineError(KURA_REMOTEINVLOGIN, {.server = RemoteServerName()});
    }
  }
}

void TDataSession::Logout() {
  if (!connected_) return;
  // Builds the request anew on each call and waits for no reply.
  const auto send_logout = [this] {
    request_.SetRequestCode(REQUEST_LOGOUT);
    request_.BeginRequest();
    FinishRequest();
    SendRequest();
  };
  try {
    send_logout();
  } catch (const EKuraEngineError&) {
    // One more try on a new connection; when that fails too the session is
    // already disconnected.
    DropFailure<EKuraEngineError>([&] {
      Reconnect();
      send_logout();
    });
  }
  logged_in_ = false;
  Disconnect();
}

void TDataSession::SendSessionParams() {
  CheckConnection();
  request_.SetRequestCode(REQUEST_SESSIONPARAMS);
  request_.BeginRequest();
  request_.AddFlag(table_settings_.ForceBufferFlush);
  request_.AddFlag(table_settings_.StrictChangeDetection);
  request_.AddU8(table_settings_.LockRetryCount);
  request_.AddU16(table_settings_.LockWaitTime);
  // The byte is left out, not sent as zero, so the fields after it move up for older servers.
  if (server_engine_version_ >= kRemoteLockProtocolServerVersion) request_.AddU8(lock_protocol_);
  request_.AddU16(progress_steps_);
  FinishRequest();
  SendAndReceive();
  CheckReplyError();
}

void TDataSession::DoGetPrivateDirectory(std::string& dir) {
  // Without a handler, dir keeps the value the caller passed in.
  if (OnGetPrivateDirectory) OnGetPrivateDirectory(dir);
}

void TDataSession::DoGetDatabaseDirectory(std::string_view name, std::string& dir) {
  if (OnGetDatabaseDirectory) OnGetDatabaseDirectory(name, dir);
}

void TDataSession::DoDatabaseOpened(TDataDirectory* dir) {
  if (OnDatabaseOpened) OnDatabaseOpened(dir);
}

void TDataSession::DoCheckRights(TDataDirectory* dir, std::uint32_t rights) {
  if (OnCheckRights) OnCheckRights(dir, rights);
}

}  // namespace kura
