#include "platform/os/testing/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform::testing {

int RunInChildProcess(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int result = 255;
    try {
      result = body();
    } catch (...) {
      // A failure escaping the body ends the child as a failed run.
      result = 255;
    }
    _exit(result);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::testing
