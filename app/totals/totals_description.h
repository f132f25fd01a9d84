#pragma once
// The description under which the totals by description (`WTBL7`) count a
// journal line.

#include "platform/os/cp932.h"

namespace app {

// `tekiyou1` up to its first "／" (a match that would start on a trail byte
// is no match), cut to 40 bytes on a character boundary (39 when byte 40
// would be the first half of a character); "その他" when nothing is left.
// CP932 in and out.
platform::Cp932String TotalsDescription(const platform::Cp932String& tekiyou1);

}  // namespace app
