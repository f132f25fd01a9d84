#pragma once
// The voucher print on paper: the voucher form over the print table the
// voucher print dialog built, titled by each page's kind.

#include "app/journal/print/voucher_print_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

// The layout file of a layout choice (relative to reports/).
const char* VoucherLayoutFile(int layout);

platform::TPreparedReport PrepareVoucherPrint(const TVoucherPreview& preview, TProgram& program);
void PreviewVoucherPrint(const TVoucherPreview& preview, TProgram& program, QWidget* owner);

}  // namespace app
