/*
 * Lets one running copy hold a name, and later copies ask it to come forward. In Claim a file lock
 * decides who is first: the winner listens on a local socket, while a loser sends one line there
 * and gets false. The winner's Qt event loop receives that line and calls on_activate. Lock and
 * server live in claimed_, so the name is held until the object is destroyed.
 */
#include "platform/ui/qt_single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/ui/single_instance_folder.h"

namespace platform {

namespace {

constexpr char kSingleInstanceRequest[] = "activate\n";

// The name becomes part of two file names, so a '/' or '.' that could lead out of the folder is
// refused.
bool IsSingleInstanceName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter && c != '-' && c != '_') return false;
  }
  return true;
}

// Asks the first copy, listening at `socket_path`, to come forward. The first
// copy may hold the lock a moment before it listens, so connecting is retried
// for about a second.
void AskFirstCopyForward(const QString& socket_path) {
  QLocalSocket socket;
  // Each try sleeps 50 ms after waiting up to 50 ms, so 20 refused at once take about 1 second.
  // Giving up is silent; Claim returns false either way.
  for (int attempt = 0; attempt < 20; ++attempt) {
    socket.connectToServer(socket_path);
    if (socket.waitForConnected(50)) {
      socket.write(kSingleInstanceRequest);
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return;
    }
    socket.abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

struct LocalSocketSingleInstance::Claimed {
  int lock_fd = -1;
  QLocalServer server;
  std::function<void()> on_activate;
  ~Claimed() {
    // Closing the server removes its socket file, so it must happen while the lock is held;
    // otherwise it could remove the file of the next copy.
    server.close();
    if (lock_fd >= 0) ::close(lock_fd);
  }
};

LocalSocketSingleInstance::LocalSocketSingleInstance() = default;
LocalSocketSingleInstance::~LocalSocketSingleInstance() = default;

bool LocalSocketSingleInstance::Claim(const std::string& unique_name, std::function<void()> on_activate) {
  if (!IsSingleInstanceName(unique_name)) {
    throw std::invalid_argument("not a single-instance name: " + unique_name);
  }
  if (claimed_) throw std::logic_error("this single instance already holds a name");
  std::string folder;
  if (const int error = SingleInstanceFolder(folder); error != 0) {
    throw std::runtime_error("the folder of the running copy's claim cannot be used: " +
                             std::string(std::strerror(error)));
  }
  const std::string lock_path = folder + unique_name + ".lock";
  const QString socket_path = QString::fromStdString(folder + unique_name + ".socket");

  // Kept local until everything has succeeded: a throw or early return below closes the lock file
  // and leaves claimed_ empty.
  auto claimed = std::make_unique<Claimed>();
  // O_CLOEXEC keeps programs started from here from inheriting the descriptor, and with it the
  // lock.
  claimed->lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (claimed->lock_fd < 0) {
    throw std::runtime_error("cannot open " + lock_path + ": " + std::strerror(errno));
  }
  // The kernel drops this lock when the process ends, even by a crash, so a leftover lock file
  // blocks nobody.
  if (::flock(claimed->lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      throw std::runtime_error("cannot lock " + lock_path + ": " + std::strerror(errno));
    }
    AskFirstCopyForward(socket_path);
    return false;
  }
  // The lock is ours, so a socket file left there is from a copy that ended.
  QLocalServer::removeServer(socket_path);
  claimed->server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!claimed->server.listen(socket_path)) {
    throw std::runtime_error("cannot listen at " + socket_path.toStdString() + ": " +
                             claimed->server.errorString().toStdString());
  }
  claimed->on_activate = std::move(on_activate);
  // Moving the unique_ptr into claimed_ later does not move the object, so this pointer stays
  // valid for the handlers.
  Claimed* state = claimed.get();
  QObject::connect(&state->server, &QLocalServer::newConnection, &state->server, [state] {
    while (QLocalSocket* peer = state->server.nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      auto read_request = [state, peer] {
        // An incomplete line stays buffered until more data arrives.
        if (!peer->canReadLine()) return;
        const bool asked = peer->readLine(64) == kSingleInstanceRequest;
        peer->disconnectFromServer();
        if (asked && state->on_activate) state->on_activate();
      };
      QObject::connect(peer, &QLocalSocket::readyRead, peer, read_request);
      // The line may have arrived before readyRead was connected, with no further signal to come,
      // so it is tried at once.
      read_request();
    }
  });
  claimed_ = std::move(claimed);
  return true;
}

}  // namespace platform
