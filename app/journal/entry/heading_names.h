#pragma once
// The names of the headings an account stands under in the chart, which the
// ledgers join into their titles: the large account, the middle heading, the
// account (for a small item, the account it belongs to) and the small item.

#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

class TDM;
using platform::Cp932String;

struct THeadingNames {
  Cp932String LargeHeadingName;
  Cp932String MiddleHeadingName;
  Cp932String AccountHeadingName;
  Cp932String SmallItemName;
  friend bool operator==(const THeadingNames&, const THeadingNames&) = default;
};

// A line of a chart as the walks read it, in chart order.
struct THeadingLine {
  Cp932String Name;  // 科目名
  int FlgA = 0;      // level: 0 posting, 1 mid-account, 2 optional total, 3 large account
  int FlgE = 0;      // 1 a small item
};

// The names for the line at `index` of `chart` (every name without its
// half-width and full-width spaces); all empty for an index outside it.
THeadingNames HeadingNamesAt(const std::vector<THeadingLine>& chart, int index);

// The heading-name module: reads the data folder's charts and leaves the
// four names for the ledgers, which read them right after the call.
class TFanc {
 public:
  explicit TFanc(TDM& dm) : dm_(dm) {}

  // The names of the account `code` of `kamoku`.
  const THeadingNames& kamokumei(const Cp932String& code);
  // The names of the fund line `SNo` = `number` (decimal text) of `kamoku2`.
  const THeadingNames& kamokumei2(const Cp932String& number);

  const THeadingNames& Names() const { return names_; }
  const Cp932String& LargeHeadingName() const { return names_.LargeHeadingName; }
  const Cp932String& MiddleHeadingName() const { return names_.MiddleHeadingName; }
  const Cp932String& AccountHeadingName() const { return names_.AccountHeadingName; }
  const Cp932String& SmallItemName() const { return names_.SmallItemName; }

 private:
  TDM& dm_;
  THeadingNames names_;
};

}  // namespace app
