/*
 * Keeps the gauge in use in one slot and ties a run of it to a scope.
 */
#include "platform/ui/progress_gauge.h"

#include <stdexcept>

#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<ProgressGauge> progress_gauge_slot("progress gauge");
}  // namespace

ProgressGauge& CurrentProgressGauge() {
  return progress_gauge_slot.Get();
}

ProgressGauge* SetProgressGauge(ProgressGauge* gauge) {
  return progress_gauge_slot.Set(gauge);
}

// The reference is taken once, so Finish reaches the gauge that was started even when another is
// installed meanwhile.
ScopedProgress::ScopedProgress(const Cp932String& caption, int maximum) : gauge_(CurrentProgressGauge()) {
  gauge_.Start(caption, maximum);
}

ScopedProgress::~ScopedProgress() { gauge_.Finish(); }

}  // namespace platform
