#pragma once
// The work folder's report period (`head.自期日`, `head.至期日`), which the
// period dialogs propose, set back to the whole fiscal year of the data
// folder: done when the program moves to another data folder or to the new
// fiscal year, so that no report is headed with an old year's dates.

#include "platform/data/date_time.h"

namespace app {

class TDM;

// The last day of the fiscal year that starts on `start`: the day before
// the same day a year on (a start on 29 February runs to 28 February).
platform::TDateTime FiscalYearEnd(platform::TDateTime start);

// The work period from the data folder's `Head.会計期首` to the end of its
// fiscal year. Engine errors propagate; the tables are closed again.
void ResetWorkPeriod(TDM& dm);

}  // namespace app
