/*
 * Plays the server's side of the remote protocol on a loopback socket. One thread accepts
 * connections in order and hands each to the next script, which reads and answers through a peer.
 * Requests are parsed and replies built on the same layout: a header, then a payload of
 * parameters, each behind its 32-bit length. A connection's frames reach the server's list only
 * after its script has ended, so a test joins the thread before it looks at them.
 */
#include "engine/storage/testing/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "engine/foundation/compression.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/little_endian.h"

namespace kura::testing {
namespace {

// No script waits longer than this for its client.
constexpr int kPeerWaitMs = 5000;

TBytes Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  return TBytes(p, p + size);
}

// One recv may bring only part of the bytes, so this loops until all are there. The wait starts
// anew for each piece: it limits silence, not the whole read.
void ReadExactly(int fd, std::uint8_t* dest, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPeerWaitMs) <= 0) throw std::runtime_error("client silent");
    const ssize_t n = ::recv(fd, dest + got, size - got, 0);
    if (n <= 0) throw std::runtime_error("client closed");
    got += static_cast<std::size_t>(n);
  }
}

int Listen(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below tells which one it took.
  addr.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(fd, 4) != 0) {
    throw std::runtime_error("cannot listen");
  }
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

TBytes U8(std::uint8_t value) { return {value}; }
TBytes U16(std::uint16_t value) {
  TBytes b(2);
  PutU16(b.data(), value);
  return b;
}
TBytes U32(std::uint32_t value) {
  TBytes b(4);
  PutU32(b.data(), value);
  return b;
}
TBytes I64(std::int64_t value) {
  TBytes b(8);
  // The cast keeps the two's complement bits, so -1 goes out as eight 0xFF bytes.
  PutU64(b.data(), static_cast<std::uint64_t>(value));
  return b;
}
TBytes F64(double value) {
  TBytes b(8);
  PutF64(b.data(), value);
  return b;
}
TBytes Text(std::string_view text) { return Bytes(text.data(), text.size()); }

TBytes BuildFrame(std::uint16_t code, const std::vector<TBytes>& params, bool compressed) {
  TBytes payload;
  for (const TBytes& p : params) {
    // U32(7) and Text("ab") make a payload of 4 + 4 + 4 + 2 = 14 bytes.
    const TBytes length = U32(static_cast<std::uint32_t>(p.size()));
    payload.insert(payload.end(), length.begin(), length.end());
    payload.insert(payload.end(), p.begin(), p.end());
  }
  // The lengths are compressed along with the values. This must come before the header is encoded,
  // whose sizes count the bytes actually sent.
  if (compressed) payload = CompressData(payload.data(), payload.size());
  TBytes frame(kRemoteHeaderSize);
  EncodeRemoteFrameHeader({static_cast<std::uint32_t>(kRemoteHeaderSize + payload.size()), code,
                           static_cast<std::uint32_t>(payload.size())},
                          frame.data());
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

TReceivedFrame TServerPeer::Receive(bool compressed) {
  TReceivedFrame frame;
  frame.Raw.resize(kRemoteHeaderSize);
  ReadExactly(fd_, frame.Raw.data(), kRemoteHeaderSize);
  frame.Header = DecodeRemoteFrameHeader(frame.Raw.data());
  // The buffer is sized by TotalSize but filled by PayloadSize, so the two must agree before the
  // read below.
  if (frame.Header.TotalSize != kRemoteHeaderSize + frame.Header.PayloadSize) {
    throw std::runtime_error("bad request header");
  }
  frame.Raw.resize(frame.Header.TotalSize);
  ReadExactly(fd_, frame.Raw.data() + kRemoteHeaderSize, frame.Header.PayloadSize);
  // Raw keeps the bytes as they arrived; only this copy is inflated.
  TBytes payload(frame.Raw.begin() + kRemoteHeaderSize, frame.Raw.end());
  if (compressed) payload = DecompressData(payload.data(), payload.size(), 1 << 20);
  for (std::size_t at = 0; at < payload.size();) {
    if (payload.size() - at < 4) throw std::runtime_error("bad parameter");
    const std::uint32_t length = GetU32(payload.data() + at);
    // Compared by subtraction, so that a huge length cannot wrap around. In a payload of 14 bytes
    // with `at` 8, a length of 2 just fits (14 - 8 - 4) and 3 throws.
    if (length > payload.size() - at - 4) throw std::runtime_error("bad parameter");
    frame.Params.emplace_back(payload.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              payload.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
    at += 4 + length;
  }
  // Reached only by a frame that parsed whole; one that threw above is not recorded.
  frames_.push_back(frame);
  return frame;
}

void TServerPeer::Send(std::span<const std::uint8_t> bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would end
    // the whole test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    sent += static_cast<std::size_t>(n);
  }
}

TReceivedFrame TServerPeer::AcceptConnect(std::uint32_t session_id, std::int64_t version) {
  TReceivedFrame frame = Receive();
  if (frame.Header.Code != REQUEST_CONNECTPARAMS) throw std::runtime_error("not a connect");
  if (version == 0) {
    Reply(0, {U32(session_id)});
  } else {
    Reply(0, {U32(session_id), I64(version)});
  }
  return frame;
}

// Throws away whatever the client still sends. A time-out ends the wait just as a close does,
// without an error.
void TServerPeer::WaitForClose() {
  std::uint8_t byte;
  pollfd p{fd_, POLLIN, 0};
  while (::poll(&p, 1, kPeerWaitMs) > 0 && ::recv(fd_, &byte, 1, 0) > 0) {
  }
}

TLoopbackServer::TLoopbackServer(std::vector<TScript> scripts) {
  // Listening starts before the thread, so the port is known when the constructor returns and
  // early clients queue until they are accepted.
  listener_ = Listen(port_);
  thread_ = std::thread([this, s = std::move(scripts)]() mutable { Run(std::move(s)); });
}

// The thread uses this object's members, and destroying a std::thread that is still joinable would
// terminate the program.
TLoopbackServer::~TLoopbackServer() { Join(); }

void TLoopbackServer::Run(std::vector<TScript> scripts) {
  for (TScript& script : scripts) {
    pollfd p{listener_, POLLIN, 0};
    // A missing client also ends the scripts after it: with three scripts and one connection, the
    // second wait times out, one failure is recorded and the third script never runs.
    if (::poll(&p, 1, kPeerWaitMs) <= 0) {
      std::lock_guard<std::mutex> guard(mutex_);
      failures_.push_back("no client came");
      break;
    }
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    TServerPeer peer(fd);
    // An exception that left the thread function would terminate the program, so it becomes a
    // message; the frames read until then are still kept below.
    try {
      script(peer);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> guard(mutex_);
      failures_.push_back(e.what());
    }
    ::close(fd);
    std::lock_guard<std::mutex> guard(mutex_);
    // Added once per accepted connection, even for a failed script, so the index in the list is
    // the connection's number.
    frames_.push_back(peer.Frames());
  }
  // Later connection attempts are refused.
  ::close(listener_);
}

void TLoopbackServer::Join() {
  // The check lets a test join first and the destructor again.
  if (thread_.joinable()) thread_.join();
}

std::vector<TReceivedFrame> TLoopbackServer::Frames(std::size_t connection) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return connection < frames_.size() ? frames_[connection] : std::vector<TReceivedFrame>{};
}

std::size_t TLoopbackServer::Connections() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return frames_.size();
}

std::uint16_t ClosedPort() {
  std::uint16_t port = 0;
  const int fd = Listen(port);
  ::close(fd);
  return port;
}

void UseLoopbackServer(TDataSession& session, const TLoopbackServer& server,
                       std::uint32_t timeout) {
  session.SetRemote(true);
  session.SetRemotePort(server.Port());
  session.SetRemoteTimeout(timeout);
}

}  // namespace kura::testing
