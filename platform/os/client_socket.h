#pragma once
// A blocking TCP client connection for the engine's remote sessions. Every
// call is bounded: connecting, waiting for data and sending each give up after
// the time they are given, so a silent or stalled peer cannot hold the caller.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class TClientSocket {
 public:
  TClientSocket() = default;
  ~TClientSocket();
  TClientSocket(const TClientSocket&) = delete;
  TClientSocket& operator=(const TClientSocket&) = delete;

  // Connects to `host` (or `address` when the host is empty) on `service`
  // (a service name or port number; the port when the service is empty).
  // Returns false when no address answers within `timeout_ms`.
  bool Open(const std::string& host, const std::string& address, std::uint32_t port,
            const std::string& service, std::uint32_t timeout_ms);
  void Close();
  bool Connected() const { return fd_ >= 0; }

  // Reads at most `size` bytes, waiting up to `timeout_ms` for the first:
  // the count read; 0 at the end of the stream, on failure or time-out (the
  // socket is then closed).
  std::size_t Read(void* buffer, std::size_t size, std::uint32_t timeout_ms);
  // Writes at most `size` bytes, waiting up to `timeout_ms` for room: the
  // count written, 0 on failure or time-out (the socket is then closed).
  std::size_t Write(const void* data, std::size_t size, std::uint32_t timeout_ms);

  // The last socket error (errno) seen, 0 when none.
  int LastError() const { return last_error_; }

 private:
  void Fail(int error);

  int fd_ = -1;
  int last_error_ = 0;
};

}  // namespace platform
