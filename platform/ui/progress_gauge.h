#pragma once
// The progress gauge of long operations: shown without blocking, advanced
// step by step, with a caption and a cancel button that the operation polls.

#include "platform/os/cp932.h"

class QWidget;

namespace platform {

class ProgressGauge {
 public:
  virtual ~ProgressGauge() = default;
  // Shows the gauge at 0 of `maximum` steps with `caption`.
  virtual void Start(const Cp932String& caption, int maximum) = 0;
  virtual void SetCaption(const Cp932String& caption) = 0;
  // Advances by `steps` (never beyond the maximum).
  virtual void Step(int steps = 1) = 0;
  // True once the user asked to cancel; the operation stops at its next poll.
  virtual bool Cancelled() = 0;
  // Hides the gauge.
  virtual void Finish() = 0;
};

// The gauge in use. Throws std::logic_error when none is installed.
ProgressGauge& CurrentProgressGauge();
// Installs `gauge` (nullptr removes it); returns the previous one.
ProgressGauge* SetProgressGauge(ProgressGauge* gauge);

// Finishes the current gauge when the operation leaves its scope, however.
class ScopedProgress {
 public:
  ScopedProgress(const Cp932String& caption, int maximum);
  ~ScopedProgress();
  ScopedProgress(const ScopedProgress&) = delete;
  ScopedProgress& operator=(const ScopedProgress&) = delete;
  ProgressGauge& gauge() { return gauge_; }

 private:
  ProgressGauge& gauge_;
};

}  // namespace platform
