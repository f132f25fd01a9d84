#pragma once
// The small book the voucher screen's view tests stand on: departments 本部,
// 中学 and 高校 on the shared chart, a fiscal year from 2024-04-01, the
// program on 高校 and ready for a new voucher.

#include <vector>

#include "app/masters/testing/masters_fixture.h"

namespace app::testing {

// A single-line entry of 高校 (department 3): one amount on both sides.
TBookLine HighSchoolLine(int sno, int sub_no, const char* date, const char* debit, const char* credit, Yen amount,
                         const char* text);

class EntryScreenFolderTest : public MastersFolderTest {
 protected:
  // Writes the book with `lines` (and `sub_accounts`) and sets the program on
  // 高校 in new-voucher mode.
  void WriteEntryScreenBook(const std::vector<TBookLine>& lines,
                            const std::vector<TBookSubAccount>& sub_accounts = {});
};

}  // namespace app::testing
