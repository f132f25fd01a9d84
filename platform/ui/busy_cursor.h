#pragma once
// The busy (hourglass) cursor around long operations. Nested scopes keep it
// until the outermost ends.

namespace platform {

class BusyCursor {
 public:
  virtual ~BusyCursor() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
};

// The cursor in use. Throws std::logic_error when none is installed.
BusyCursor& CurrentBusyCursor();
// Installs `cursor` (nullptr removes it); returns the previous one.
BusyCursor* SetBusyCursor(BusyCursor* cursor);

// Shows the busy cursor while it lives.
class ScopedBusyCursor {
 public:
  ScopedBusyCursor();
  ~ScopedBusyCursor();
  ScopedBusyCursor(const ScopedBusyCursor&) = delete;
  ScopedBusyCursor& operator=(const ScopedBusyCursor&) = delete;

 private:
  BusyCursor& cursor_;
};

}  // namespace platform
