#pragma once
// The place of one installed service: the program installs the Qt
// implementation at start-up, tests install a scripted fake.

#include <stdexcept>
#include <string>

namespace platform {

template <class Service>
class ServiceSlot {
 public:
  explicit constexpr ServiceSlot(const char* what) : what_(what) {}
  // Installs `service` (nullptr removes it); returns the previous one.
  Service* Set(Service* service) {
    Service* previous = current_;
    current_ = service;
    return previous;
  }
  // The installed service; std::logic_error when none is.
  Service& Get() const {
    if (current_ == nullptr) throw std::logic_error(std::string("no ") + what_ + " is installed");
    return *current_;
  }

 private:
  const char* what_;
  Service* current_ = nullptr;
};

}  // namespace platform
