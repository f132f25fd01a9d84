#pragma once
// The list tab on paper: the search's layout "仕訳検索一覧表"
// (reports/journal/voucher_search.json) over the list's own query, in its
// order and filter as shown.

#include "platform/report/report.h"

class QWidget;

namespace kura {
class TKuraQuery;
}

namespace app {

class TProgram;

inline constexpr char kVoucherListLayout[] = "journal/voucher_search.json";
// The layout's dataset of lines.
inline constexpr char kVoucherListDataSet[] = "frxDBDataset1";

platform::TPreparedReport PrepareVoucherList(kura::TKuraQuery& list, TProgram& program);
void PreviewVoucherList(kura::TKuraQuery& list, TProgram& program, QWidget* owner);

}  // namespace app
