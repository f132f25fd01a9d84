#pragma once
// The slip layouts of formats 4 and 6 to 10 on paper: reports/statements/
// slip_4_income.json, slip_4_payment.json, slip_6.json, slip_6_transfer.json,
// slip_7_single.json, slip_7_multi.json, slip_8.json, slip_9.json and
// slip_10.json over the settings screen's dataset on the slip table
// `Cyosyo` ("frxDBDataset1") and the work header ("frxDBDatasetHead"), with
// the screen's texts. Each print starts from the layout as loaded and leaves
// the dataset's filter as it found it.

#include <optional>
#include <string>
#include <vector>

#include "app/statements/slips/slip_layout_texts.h"
#include "platform/report/report.h"

class QWidget;

namespace platform {
class TDataSet;
}

namespace app {

class TProgram;

struct TSlipLayoutPages {
  std::string Layout;
  std::optional<TSlipKind> Kind;
  platform::TPreparedReport Pages;
};

// The prints of format request.RadioGroup1 over `cyosyo` (the table just
// built, with its lookup and calculated fields); a kind without rows is left
// out, formats 8 to 10 print also when the table is empty.
std::vector<TSlipLayoutPages> PrepareSlipLayouts(TProgram& program, const TSlipRequest& request,
                                                 platform::TDataSet& cyosyo);
// Shows each print in the report preview in turn.
void PreviewSlipLayouts(TProgram& program, const TSlipRequest& request, platform::TDataSet& cyosyo, QWidget* owner);

}  // namespace app
