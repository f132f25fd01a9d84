#pragma once
// What the general ledger's and the fund ledger's prints share: the period
// line, the month rows' shade, and the page options (a new page per
// ledger, page numbers, two-sided alignment through the group footer's
// empty child band).

#include <cstdint>

#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TReport;
}

namespace app {

class TProgram;

// The work head's period as the prints show it: kind 1 of 自期日, a blank,
// kind 2 of 至期日.
platform::Cp932String LedgerPeriodText(TProgram& program);

// Month rows (`Flg` 1) light grey ($00E0E0E0), every other row white.
inline constexpr std::uint32_t kMonthRowShade = 0xE0E0E0;
inline constexpr std::uint32_t kPlainRowShade = 0xFFFFFF;
std::uint32_t LedgerRowShade(const kura::TKuraTable& rows);

struct TLedgerPageOptions {
  bool NoBreak = false;      // ledgers follow each other on a page
  bool PageNumbers = true;   // SysMemo1 shows
  bool Duplex = false;       // every ledger starts on a front page
};

// GroupHeader1's page break, SysMemo1, and with Duplex the hook on
// GroupFooter1 that makes `child` start a new page after a ledger ending
// on a front page. `rows` must outlive the report's preparation.
void ApplyLedgerPageOptions(platform::TReport& report, const kura::TKuraTable& rows, const TLedgerPageOptions& options,
                            const char* child);

}  // namespace app
