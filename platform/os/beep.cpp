/*
 * Plays an installed sound or else the terminal bell, with one mutex guarding the stored function.
 */
#include "platform/os/beep.h"

#include <unistd.h>

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex beep_mutex;
std::function<void()> beep_sound;

void TerminalBell() {
  if (isatty(STDERR_FILENO)) {
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, "\a", 1);
  }
}

}  // namespace

void MessageBeep() {
  std::function<void()> sound;
  {
    std::lock_guard lock(beep_mutex);
    // Copied out so that the sound runs without the lock; one that calls SetBeepSound would
    // otherwise deadlock.
    sound = beep_sound;
  }
  if (sound) {
    sound();
  } else {
    TerminalBell();
  }
}

std::function<void()> SetBeepSound(std::function<void()> sound) {
  std::lock_guard lock(beep_mutex);
  return std::exchange(beep_sound, std::move(sound));
}

}  // namespace platform
