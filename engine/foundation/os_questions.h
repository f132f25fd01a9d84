#pragma once
// Questions the engine asks the operating system, answered from Linux.
// Folder names come back as engine text (CP932).

#include <cstdint>
#include <string>

namespace kura {

// The process's current folder.
std::string OSGetCurrentDir();
// The user's private folder for temporary files (mode 0700 under the system
// temporary folder, created on first use), with a trailing '/'. Raises 11013
// KURA_OSEACCES when that name is taken by a link, a file or another user.
std::string OSGetTempDir();
// The host name, at most 15 characters.
std::string OSGetComputerName();

// The engine was designed for Windows and asks for its version: Linux
// answers as a fixed member of the NT family.
inline constexpr double kOSVersion = 5.1;
inline constexpr int kOSPlatformNT = 2;
double OSGetVersion();
int OSGetPlatformId();

std::uint32_t OSGetCurrentProcessId();
std::uint32_t OSGetCurrentThreadId();

}  // namespace kura
