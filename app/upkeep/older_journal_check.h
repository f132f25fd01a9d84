#pragma once
// The converted journal held against the books' rules. The older
// generations kept none of them, and their vouchers are the school's own
// earlier books, so the converters keep every line as it was; but each line
// that breaks a rule is listed after the conversion, so that none passes
// unseen and the user can mend it on the voucher screen.

#include <cstddef>
#include <string>

namespace app {

struct TOlderJournalBreaches {
  std::size_t Count = 0;
  // The first breaches and how many more (UTF-8); empty when none.
  std::string Listed;
  // Every breach, one a line (UTF-8).
  std::string All;
};

// The breaches of the data folder's journal (session "BBB", database
// "AAA") against its chart and fiscal start.
TOlderJournalBreaches ConvertedJournalBreaches();

}  // namespace app
