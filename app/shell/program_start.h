#pragma once
// The program's start before any window: the single running copy and the
// default data folder.

#include <functional>

#include <memory>

namespace platform {
class SingleInstance;
}

namespace app {

class TProgram;
class TSingleInstance;

// The name a running copy is found by.
inline constexpr char kSingleInstanceName[] = "Riduz2016";

// The main window's single-instance component over `service`: the name
// above, bringing the running copy forward (diActivateFirst).
std::unique_ptr<TSingleInstance> MakeProgramSingleInstance(platform::SingleInstance& service);

// Claims the single instance through `instance` (unless it is null),
// prepares the program folder of `program` with its work folder and first
// data folder, and opens that data folder. False when another copy runs:
// that copy was asked to come forward and nothing was touched. Later copies'
// starts call `on_activate`.
bool StartProgram(TSingleInstance* instance, TProgram& program, std::function<void()> on_activate);

}  // namespace app
