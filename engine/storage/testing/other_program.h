#pragma once
// A second program for the tests of tables that two programs share: a body
// run in a forked child, which talks with the test through two pipes and
// ends with its result.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Runs `loop` in this program and in a second one side by side, each with its
// own first code, and gives both programs' counts (the second program's are
// zero with `ok` false when they did not come back).
template <typename TCounts>
struct TBothCounts {
  TCounts Own{};
  TCounts Theirs{};
  bool Ok = false;
};

template <typename TCounts, typename TLoop>
TBothCounts<TCounts> RunInBothPrograms(std::int32_t own_first_code, std::int32_t their_first_code, TLoop loop) {
  TBothCounts<TCounts> both;
  TOtherProgram other([&](int, int out) {
    const TCounts counts = loop(their_first_code);
    return write(out, &counts, sizeof counts) == sizeof counts ? 0 : 4;
  });
  if (other.Pid <= 0) return both;
  both.Own = loop(own_first_code);
  const bool read_all = read(other.FromChild, &both.Theirs, sizeof both.Theirs) == static_cast<ssize_t>(sizeof both.Theirs);
  both.Ok = other.Wait() == 0 && read_all;
  return both;
}

}  // namespace kura::testing
