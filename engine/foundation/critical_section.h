#pragma once
// The engine's critical sections: recursive mutexes behind the six routines
// the engine calls, so that a thread may enter a section it already holds.

#include <mutex>
#include <optional>

namespace kura {

class TCriticalSection {
 public:
  std::optional<std::recursive_mutex> Mutex;
};

// A new, not yet initialised critical section.
TCriticalSection* NewCriticalSection();
// Makes the section usable.
void InitCriticalSection(TCriticalSection* section);
void EnterCritical(TCriticalSection* section);
void LeaveCritical(TCriticalSection* section);
// Ends the section's use; it must not be held.
void DoneCriticalSection(TCriticalSection* section);
// Frees the section and clears the reference.
void FreeCriticalSection(TCriticalSection*& section);

// A critical section made and freed with its owner.
class TOwnedCriticalSection {
 public:
  TOwnedCriticalSection() : section_(NewCriticalSection()) { InitCriticalSection(section_); }
  ~TOwnedCriticalSection() {
    DoneCriticalSection(section_);
    FreeCriticalSection(section_);
  }
  TOwnedCriticalSection(const TOwnedCriticalSection&) = delete;
  TOwnedCriticalSection& operator=(const TOwnedCriticalSection&) = delete;

  void Enter() { EnterCritical(section_); }
  void Leave() { LeaveCritical(section_); }

 private:
  TCriticalSection* section_;
};

// Holds a critical section for the lifetime of the guard.
class TCriticalGuard {
 public:
  explicit TCriticalGuard(TOwnedCriticalSection& section) : section_(section) { section_.Enter(); }
  ~TCriticalGuard() { section_.Leave(); }
  TCriticalGuard(const TCriticalGuard&) = delete;
  TCriticalGuard& operator=(const TCriticalGuard&) = delete;

 private:
  TOwnedCriticalSection& section_;
};

}  // namespace kura
