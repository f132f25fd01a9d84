#pragma once
// The search result on paper: reports/journal/voucher_search.json
// "仕訳検索一覧表" over the result table wdenpyo in the order the search
// chose, with the corporation's name. The list tab prints its own rows with
// the same layout.

#include "platform/report/report.h"

class QWidget;

namespace platform {
class TDataSet;
}

namespace app {

class TProgram;
class VoucherSearchModel;

// The pages of `rows` (voucher lines with the four names: Lkamokumei,
// Rkamokumei, LHkamokumei, RHkamokumei).
platform::TPreparedReport PrepareVoucherLineList(platform::TDataSet& rows, TProgram& program);
// The pages of the search's result table as it stands.
platform::TPreparedReport PrepareVoucherSearch(VoucherSearchModel& model, TProgram& program);
// Shows them in the report preview, from which the user prints or exports.
void PreviewVoucherSearch(VoucherSearchModel& model, TProgram& program, QWidget* owner);

}  // namespace app
