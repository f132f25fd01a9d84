#pragma once
// The fixed-asset schedule on paper: reports/statements/fixed_asset_schedule.json,
// A4 landscape, over the rows of `koteimeisai` the screen shows less the
// group totals, grouped by `kubun` with a "計" row per group and the
// "合　　　　　計" row at the end; an asset without depreciation account
// gets a diagonal in its 累計 cell.

#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;
class FixedAssetScheduleModel;

platform::TPreparedReport PrepareFixedAssetSchedule(TProgram& program, FixedAssetScheduleModel& model);
// Shows the pages in the report preview, from which the user prints or exports.
void PreviewFixedAssetSchedule(TProgram& program, FixedAssetScheduleModel& model, QWidget* owner);

}  // namespace app
