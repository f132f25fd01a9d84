#pragma once
// Long work reports each step it has done and learns whether to go on, so
// that the person at the screen sees it move and can stop it.

#include <functional>

#include "platform/os/cp932.h"

namespace platform {
class ProgressGauge;
}

namespace app {

// Called after `done` of `total` steps; false stops the work. An empty
// function lets the work run to its end.
using TProgressStep = std::function<bool(int done, int total)>;

// True when the work may go on after `done` of `total` steps.
inline bool GoOn(const TProgressStep& step, int done, int total) { return !step || step(done, total); }

// The steps shown on `gauge` under `caption`: the gauge is started with the
// work's total at the first step, advanced at each, and its cancel button
// stops the work. The gauge is polled once per hundredth of the work (and at
// the last step), so that long work is not slowed by the screen.
TProgressStep GaugeSteps(platform::ProgressGauge& gauge, const platform::Cp932String& caption);

}  // namespace app
