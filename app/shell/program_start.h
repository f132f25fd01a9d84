#pragma once
// The program's start before any window: the single running copy and the
// program folder.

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

// Claims the single instance through `instance` (unless it is null) and
// prepares the program folder of `program` with its work folder; a fresh
// program folder gets the installation's tables (`HeadM`, `Regist`), and
// any program folder the template charts "Data1" and "Data2" it lacks. The
// data folder is the main window's start-up to find. False when another
// copy runs: that copy was asked to come forward and nothing was touched.
// The installation's settings file is read. Later copies' starts call
// `on_activate`.
bool StartProgram(TSingleInstance* instance, TProgram& program, std::function<void()> on_activate);

}  // namespace app
