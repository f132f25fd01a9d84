/*
 * Keeps a process-wide flag for the one live component and turns the service's answer to a claim
 * into true, false or an exception.
 */
#include "app/core/single_instance.h"

#include <atomic>
#include <utility>

#include "platform/ui/single_instance.h"

namespace app {
namespace {

// Whether a component exists: two would claim twice and answer differently.
std::atomic<bool> component_exists{false};

}  // namespace

EMultiAppInstance::EMultiAppInstance(const Cp932String& message)
    : std::runtime_error(message.ToUtf8()), message_(message) {}

TSingleInstance::TSingleInstance(platform::SingleInstance& service)
    : ErrorMessage(Cp932String::FromUtf8("すでに起動されています")), service_(service) {
  // exchange tests and sets in one step, so two threads cannot both pass. A constructor that
  // throws runs no destructor, so a refused component leaves the first one's flag set.
  if (component_exists.exchange(true)) throw EMultiSingleInstance();
}

TSingleInstance::~TSingleInstance() { component_exists = false; }

bool TSingleInstance::Loaded(std::function<void()> on_activate) {
  if (service_.Claim(UniqueName, std::move(on_activate))) return true;
  if (OnDuplicate) OnDuplicate();
  if (DupInstAction == diException) throw EMultiAppInstance(ErrorMessage);
  return false;
}

}  // namespace app
