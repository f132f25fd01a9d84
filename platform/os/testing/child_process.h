#pragma once
// A second program for tests that need one: the body runs in a forked child
// and answers through its exit code.

#include <functional>

namespace platform::testing {

// Runs `body` in a child process and returns its result (0-255): 255 when it
// threw, -1 when the child did not end normally. The child ends without
// running the parent's clean-up.
int RunInChildProcess(const std::function<int()>& body);

}  // namespace platform::testing
