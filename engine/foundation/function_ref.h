#pragma once

// A callable passed down a call and not kept: a pointer to it and to a
// function that calls it. Where std::function would copy a lambda that
// captures more than two references onto the heap on every call, this
// copies nothing, so a search run for every keyed read allocates nothing.

#include <memory>
#include <type_traits>
#include <utility>

namespace kura {

template <typename Signature>
class TFunctionRef;

template <typename Result, typename... Args>
class TFunctionRef<Result(Args...)> {
 public:
  // The callable must outlive every call made through this reference: pass
  // it as an argument, never store the reference.
  template <typename Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>, TFunctionRef> &&
             std::is_invocable_r_v<Result, Callable&, Args...>)
  TFunctionRef(Callable&& callable)  // NOLINT(google-explicit-constructor): passed as a lambda
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* object, Args... args) -> Result {
          return (*static_cast<std::remove_reference_t<Callable>*>(object))(
              std::forward<Args>(args)...);
        }) {}

  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  Result (*call_)(void*, Args...);
};

}  // namespace kura
