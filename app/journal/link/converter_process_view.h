#pragma once
// The converter started as a program of its own: no shell, no arguments, in
// the run folder, waited for under a progress window with a cancel button
// and a time limit.

#include <string>

#include "app/journal/link/link_d_model.h"

class QWidget;

namespace app {

inline constexpr int kConverterTimeLimitMs = 10 * 60 * 1000;

TConverterOutcome RunConverterProcess(QWidget* owner, const std::string& program, const std::string& run_folder,
                                      int time_limit_ms = kConverterTimeLimitMs);

}  // namespace app
