#pragma once
// The progress gauge as a Qt window.

#include <memory>

#include "platform/ui/progress_gauge.h"

namespace platform {

// The gauge window ("GaugeView": dialog border, centred, a lime bar, a
// cancel button), titled with the caption its work started with. Each step
// lets the window paint and take the cancel click.
class QtProgressGauge : public ProgressGauge {
 public:
  explicit QtProgressGauge(QWidget* owner = nullptr);
  ~QtProgressGauge() override;
  void Start(const Cp932String& caption, int maximum) override;
  void SetCaption(const Cp932String& caption) override;
  void Step(int steps) override;
  bool Cancelled() override;
  void Finish() override;
  QWidget* window() const;

 private:
  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
  bool cancelled_ = false;
};

}  // namespace platform
