#pragma once
// A database server for remote-session tests: it listens on 127.0.0.1 on a
// port the system picks and runs one script per accepted connection on its
// own thread. Scripts read the client's frames and answer with replies built
// here, or misbehave on purpose (truncate, go silent, send garbage).

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/storage/protocol/remote_request.h"

namespace kura {
class TDataSession;
}

namespace kura::testing {

using TBytes = std::vector<std::uint8_t>;

TBytes U8(std::uint8_t value);
TBytes U16(std::uint16_t value);
TBytes U32(std::uint32_t value);
TBytes I64(std::int64_t value);
TBytes F64(double value);
TBytes Text(std::string_view text);

// A frame as the server received it.
struct TReceivedFrame {
  TBytes Raw;
  TRemoteFrameHeader Header;
  std::vector<TBytes> Params;
};

// A whole frame: header, then each parameter with its length, the payload
// compressed when asked.
TBytes BuildFrame(std::uint16_t code, const std::vector<TBytes>& params, bool compressed = false);

// The server's end of one connection. Failures throw std::runtime_error,
// which ends the script; the server records the message.
class TServerPeer {
 public:
  explicit TServerPeer(int fd) : fd_(fd) {}
  // Reads one request; a compressed payload is inflated when `compressed`.
  TReceivedFrame Receive(bool compressed = false);
  void Send(std::span<const std::uint8_t> bytes);
  void Reply(std::uint16_t code, const std::vector<TBytes>& params = {}, bool compressed = false) {
    Send(BuildFrame(code, params, compressed));
  }
  // The connect exchange: the connect-parameters request, answered with the
  // session id and, when not 0, the server's engine version.
  TReceivedFrame AcceptConnect(std::uint32_t session_id, std::int64_t version = 33000);
  // Waits (at most a few seconds) until the client closes the connection.
  void WaitForClose();
  // Every frame received so far.
  const std::vector<TReceivedFrame>& Frames() const { return frames_; }

 private:
  int fd_;
  std::vector<TReceivedFrame> frames_;
};

class TLoopbackServer {
 public:
  using TScript = std::function<void(TServerPeer&)>;
  explicit TLoopbackServer(std::vector<TScript> scripts);
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Waits for the scripts to end; then the frames of every connection, in
  // order, and the failures of the scripts.
  void Join();
  std::vector<TReceivedFrame> Frames(std::size_t connection) const;
  std::size_t Connections() const;
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void Run(std::vector<TScript> scripts);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::vector<TReceivedFrame>> frames_;
  std::vector<std::string> failures_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();

// Makes `session` a remote session of `server`, with a short time-out.
void UseLoopbackServer(TDataSession& session, const TLoopbackServer& server,
                       std::uint32_t timeout = 5);

}  // namespace kura::testing
