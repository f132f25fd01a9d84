#pragma once
// The single instance over a lock file and a Qt local socket.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/single_instance.h"

namespace platform {

// The lock file and the socket; a QCoreApplication must exist. The claim
// lasts as long as the object.
class LocalSocketSingleInstance : public SingleInstance {
 public:
  LocalSocketSingleInstance();
  ~LocalSocketSingleInstance() override;
  bool Claim(const std::string& unique_name, std::function<void()> on_activate) override;

 private:
  struct Claimed;
  std::unique_ptr<Claimed> claimed_;
};

}  // namespace platform
