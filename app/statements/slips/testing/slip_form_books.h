#pragma once
// The slip prints' fixtures: a small journal over the shared chart whose
// lines show each slip kind, and the slip table `Cyosyo` in the work folder
// with the fields the slip settings screen creates it with (the same names,
// types and order), written from hand-made rows, behind a dataset with the
// screen's lookup and calculated fields that the layouts print.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/books.h"

namespace kura {
class TKuraTable;
}

namespace app::testing {

// Book A's chart and departments 1 to 5, with the lines:
//  1-1 現金 / 授業料 300,000 (income); 2-1 人件費 / 普通預金 (Ａ銀行) 1,200,000
//  (payment); 3-1 消耗品費 (`FlgE` 1) / 現金 54,000 and 3-2 消耗品費 / 現金
//  11,000 (payment); 4-1 現金 / 普通預金 100,000 (neither); 5-1 an account
//  the chart lacks / 現金 8,000 (neither); 6-1 消耗品費 20,000 on the debit
//  side only and 6-2 現金 20,000 on the credit side only (a compound voucher).
TBook SlipJournalBook();

// One row of `Cyosyo` as a builder writes it; texts UTF-8.
struct TCyosyoRow {
  int SNo = 0;
  int SubNo = 1;
  std::string hiduke = "2024-04-10";
  int bumon = 1;
  std::optional<int> kubun;
  std::string kan, kou, moku, setu;
  std::optional<double> kin;
  std::string teki1, teki2;
  std::string yobi1;
  std::string Lcode, Rcode;
  std::optional<double> Lkin, Rkin;
  std::string Lteki1, Rteki1;
  std::string kamokumei, kamokumei1, Lkamokumei, Rkamokumei;
};

// Appends `rows` to the slip table `Cyosyo` of the work folder.
void WriteCyosyo(const std::vector<TCyosyoRow>& rows);

}  // namespace app::testing
