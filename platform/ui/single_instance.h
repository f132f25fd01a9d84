#pragma once
// One running copy of the program per user. The first copy holds a lock file
// and listens on a local socket, both in the user's single-instance folder
// (single_instance_folder.h, the same whatever TMPDIR says); a second
// copy finds the lock taken, asks the first over the socket to bring its
// window forward, and ends.

#include <functional>
#include <string>

namespace platform {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Claims `unique_name` (letters, digits, '-' and '_') for this process.
  // True: this is the first copy, and `on_activate` runs (on the main
  // thread) whenever a later copy starts. False: another copy holds the name
  // and was asked to come forward. Throws std::invalid_argument for a bad
  // name and std::runtime_error when the private folder cannot be used.
  virtual bool Claim(const std::string& unique_name, std::function<void()> on_activate) = 0;
};

}  // namespace platform
