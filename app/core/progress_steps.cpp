/*
 * Turns step counts into gauge movement, dropping the calls that bring no new hundredth.
 */
#include "app/core/progress_steps.h"

#include <memory>

#include "platform/ui/progress_gauge.h"

namespace app {

TProgressStep GaugeSteps(platform::ProgressGauge& gauge, const platform::Cp932String& caption) {
  struct TShown {
    int total = -1;
    int done = 0;
    int hundredth = -1;
  };
  // Copying a std::function copies its captures; the shared pointer lets the copies go on from one
  // state.
  auto shown = std::make_shared<TShown>();
  return [&gauge, caption, shown](int done, int total) {
    if (total != shown->total) {
      gauge.Start(caption, total);
      *shown = TShown{total, 0, -1};
    }
    const int hundredth = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
    // Of 1000 steps, 11 to 19 stay at hundredth 1 and return here; step 20 then advances the gauge
    // by 10.
    if (hundredth == shown->hundredth && done != total) return true;
    shown->hundredth = hundredth;
    if (done > shown->done) gauge.Step(done - shown->done);
    shown->done = done;
    return !gauge.Cancelled();
  };
}

}  // namespace app
