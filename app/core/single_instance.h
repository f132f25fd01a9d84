#pragma once
// The single-instance component: claims a name for this copy of the program
// when it is loaded, and decides what a second copy does when another copy
// holds the name. Only one such component may exist in a program.
//
// The claim itself is the form layer's (platform::SingleInstance): on Linux
// it asks the running copy to come forward whenever a second copy claims,
// whatever this component's action; the action decides only what the second
// copy does then.

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/os/cp932.h"

namespace platform {
class SingleInstance;
}

namespace app {

using platform::Cp932String;

enum TDupInstAction { diActivateFirst, diException, diTerminate };

// Raised by a second copy whose component's action is diException; the text
// is the component's ErrorMessage.
class EMultiAppInstance : public std::runtime_error {
 public:
  explicit EMultiAppInstance(const Cp932String& message);
  const Cp932String& Message() const { return message_; }

 private:
  Cp932String message_;
};

// Raised when a program makes a second single-instance component.
class EMultiSingleInstance : public std::logic_error {
 public:
  EMultiSingleInstance() : std::logic_error("Only single component allowed") {}
};

class TSingleInstance {
 public:
  // Claims through `service`, which outlives the component. Throws
  // EMultiSingleInstance while another component exists.
  explicit TSingleInstance(platform::SingleInstance& service);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  std::string UniqueName;  // letters, digits, '-' and '_'
  TDupInstAction DupInstAction = diActivateFirst;
  Cp932String ErrorMessage;  // "すでに起動されています"
  // Called in a second copy before its action.
  std::function<void()> OnDuplicate;

  // The component's loading: claims UniqueName. True: this is the first
  // copy, and `on_activate` runs whenever a later copy starts. False: another
  // copy holds the name, OnDuplicate has run, and this copy is to end
  // (diActivateFirst: the running copy was asked to come forward;
  // diTerminate). diException raises EMultiAppInstance instead.
  bool Loaded(std::function<void()> on_activate = {});

 private:
  platform::SingleInstance& service_;
};

}  // namespace app
