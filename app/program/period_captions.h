#pragma once
// The captions of the fiscal period on report headings and screens: the date
// formats the work header's dates print with, and a period bound as text.
// Era or western years follow the data folder's date display mode (0 era,
// 1 western); the sibling product "vesW8K3" writes (自)/(至) before the
// bounds instead of から/まで after them. One-digit months and days get a
// blank before them, so that captions line up.

#include "app/program/data_module.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// The sibling product whose period captions read (自) ... and (至) ....
inline constexpr char kProductCodeW8K3[] = "vesW8K3";

// The formats of `会計期首`, `自期日` and `至期日` for a period from `start` to
// `end`; `mode` 1 gives `至期日` the plain full-date format.
THeadDateFormats MakeHeadDateFormats(int mode, int date_display_mode, const platform::Cp932String& product_code,
                                     platform::TDateTime start, platform::TDateTime end);

// `date` as text into `text`: kind 0 the full date, 1 a period start
// ("…日から"), 2 a period end ("…日まで"). Another kind or display mode leaves
// `text` as it was.
void FormatPeriodDate(int kind, platform::Cp932String& text, platform::TDateTime date, int date_display_mode,
                      const platform::Cp932String& product_code);

}  // namespace app
