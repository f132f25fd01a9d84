#pragma once
// The kind marks of the slip with receipt, payment and transfer marks as a
// report object ("voucherMark"): an ellipse drawn only where the voucher the
// rows dataset stands on has its mark. The marks are worked out by the
// program before the run (`voucher_marks.h`) and handed to the layout's
// marks by name.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TReport;
}

namespace app {

void RegisterVoucherMarkObject();

// Hands `marks` (mark bits by voucher number) to the marks named `names`;
// EReportError for a name that is not a mark.
void SetVoucherMarks(platform::TReport& report, const std::vector<std::string>& names,
                     std::shared_ptr<const std::map<int, unsigned>> marks);

}  // namespace app
