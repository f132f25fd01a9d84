#pragma once
// The program's start: the application's title and font, the single running
// copy and the main window on the default data folder.

#include <memory>
#include <string>

class QApplication;

namespace platform {
class SingleInstance;
}

namespace app {

class Tmain;

// The name a running copy is found by.
inline constexpr char kSingleInstanceName[] = "Riduz2016";

// Sets the application title ("vavaraD9"), Qt's Japanese translations and
// the screens' font.
void PrepareApplication(QApplication& application);

// Claims the single instance (unless `instance` is null), prepares the
// program folder `program_dir` and shows the main window on it. Returns null
// when another copy runs: that copy was asked to come forward and nothing was
// touched. A later copy's start brings the returned window forward.
std::unique_ptr<Tmain> OpenMainWindow(platform::SingleInstance* instance, const std::string& program_dir);

}  // namespace app
