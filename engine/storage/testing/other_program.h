#pragma once
// A second program for the tests of tables that two programs share: a body
// run in a forked child, which talks with the test through two pipes and
// ends with its result.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <iostream>

namespace kura::testing {

struct TOtherProgram {
  pid_t Pid = -1;
  int FromChild = -1;
  int ToChild = -1;

  // The child reads from `in` and writes to `out`; its exit code is the
  // body's result (3 when the body threw).
  explicit TOtherProgram(const std::function<int(int in, int out)>& body) {
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      close(up[0]);
      close(down[1]);
      int result = 3;
      try {
        result = body(down[0], up[1]);
      } catch (const std::exception& e) {
        std::cerr << "other program: " << e.what() << "\n";
      }
      _exit(result);
    }
    close(up[1]);
    close(down[0]);
    FromChild = up[0];
    ToChild = down[1];
  }
  // The child's exit code; -1 when it did not end normally.
  int Wait() {
    close(ToChild);
    int status = 0;
    while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(FromChild);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

}  // namespace kura::testing
