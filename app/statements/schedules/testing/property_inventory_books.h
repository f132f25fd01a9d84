#pragma once
// Book A with the accounts the property inventories and the fixed-asset
// schedule need, for their model, print and view tests.

#include <string>

#include "app/testing/books.h"

namespace app::testing {

// Book A with a liabilities section under 30000: 未払金 of 150,000 and the
// total 負債の部合計 (FlgA 4, credit side).
TBook InventoryBook();

// Book A with fixed assets: a building of 10,000,000 with its accumulated
// depreciation of −4,000,000, a small item 構築物 (FlgE 1) of 300,000 after
// it, and securities with three sub-accounts (1,000,000, 200,000, 30,000).
TBook InventoryItemsBook();

// Book A with tangible fixed assets under the optional total 有形固定資産
// (FlgA 2): a building of 10,000,000 with −4,000,000 accumulated
// depreciation after it, and equipment of 500,000 bought up by 100,000 in
// May. The current assets before the total form group 0.
TBook FixedAssetScheduleBook();

// `text` without blanks (ASCII and ideographic): pdftotext spaces the
// letters of spaced captions apart, so the prints' texts are compared so.
std::string WithoutBlanks(std::string text);

}  // namespace app::testing
