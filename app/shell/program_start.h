#pragma once
// The program's start before any window: the single running copy and the
// default data folder.

#include <functional>

namespace platform {
class SingleInstance;
}

namespace app {

class TProgram;

// The name a running copy is found by.
inline constexpr char kSingleInstanceName[] = "Riduz2016";

// Claims the single instance (unless `instance` is null), prepares the
// program folder of `program` with its work folder and first data folder,
// and opens that data folder. False when another copy runs: that copy was
// asked to come forward and nothing was touched. Later copies' starts call
// `on_activate`.
bool StartProgram(platform::SingleInstance* instance, TProgram& program, std::function<void()> on_activate);

}  // namespace app
