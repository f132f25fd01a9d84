/*
 * Runs a TCP connection over a non-blocking descriptor: recv and send are tried first, and poll
 * waits only when they would block. Open walks the resolved addresses until one connects; Read and
 * Write then use that descriptor, and when one fails, Fail records the error and closes it. fd_ is
 * -1 while there is no connection.
 */
#include "platform/os/client_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

namespace platform {
namespace {

// poll takes a signed int and waits without limit on a negative one, so 0xFFFFFFFF becomes INT_MAX
// here rather than -1.
int PollTimeout(std::uint32_t timeout_ms) {
  return timeout_ms > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeout_ms);
}

// Waits for `events` on `fd`; false on time-out or failure (errno set).
bool PollFor(int fd, short events, std::uint32_t timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, PollTimeout(timeout_ms));
    if (n > 0) return true;
    if (n == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

// One non-blocking connect attempt bounded by `timeout_ms`; the descriptor
// is left blocking-free (reads and writes poll first).
int ConnectOne(const addrinfo& ai, std::uint32_t timeout_ms, int& error) {
  const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          ai.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
    if (errno != EINPROGRESS || !PollFor(fd, POLLOUT, timeout_ms)) {
      // Saved before close, which may overwrite errno.
      error = errno;
      ::close(fd);
      return -1;
    }
    // Writability only tells that the attempt has ended; SO_ERROR tells how, 0 for a connection or
    // a code such as ECONNREFUSED.
    int so_error = 0;
    socklen_t len = sizeof(so_error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
      error = so_error != 0 ? so_error : errno;
      ::close(fd);
      return -1;
    }
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
  return fd;
}

}  // namespace

TClientSocket::~TClientSocket() { Close(); }

bool TClientSocket::Open(const std::string& host, const std::string& address,
                         std::uint32_t port, const std::string& service,
                         std::uint32_t timeout_ms) {
  Close();
  last_error_ = 0;
  const std::string& node = host.empty() ? address : host;
  const std::string port_text = service.empty() ? std::to_string(port) : service;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // getaddrinfo returns codes of its own, not errno values, so a failed lookup is recorded as
  // EHOSTUNREACH.
  if (::getaddrinfo(node.c_str(), port_text.c_str(), &hints, &found) != 0 || !found) {
    last_error_ = EHOSTUNREACH;
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    // A failed attempt overwrites last_error_, so when no address connects it holds the error of
    // the last one tried.
    const int fd = ConnectOne(*ai, timeout_ms, last_error_);
    if (fd >= 0) {
      fd_ = fd;
      return true;
    }
  }
  return false;
}

void TClientSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TClientSocket::Fail(int error) {
  last_error_ = error;
  Close();
}

std::size_t TClientSocket::Read(void* buffer, std::size_t size, std::uint32_t timeout_ms) {
  // A zero-byte recv would return 0, which below means the end of the stream and would close a
  // live connection.
  if (fd_ < 0 || size == 0) return 0;
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (PollFor(fd_, POLLIN, timeout_ms)) continue;
    }
    // The end of the stream sets no errno, so it is recorded as ECONNRESET; after a time-out errno
    // is the ETIMEDOUT that PollFor set.
    Fail(n == 0 ? ECONNRESET : errno);
    return 0;
  }
}

std::size_t TClientSocket::Write(const void* data, std::size_t size, std::uint32_t timeout_ms) {
  if (fd_ < 0 || size == 0) return 0;
  for (;;) {
    // MSG_NOSIGNAL: a peer that went away is a failed write, not a signal.
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    // The count can be less than `size`; sending the rest is left to the caller.
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (PollFor(fd_, POLLOUT, timeout_ms)) continue;
    }
    Fail(errno);
    return 0;
  }
}

}  // namespace platform
