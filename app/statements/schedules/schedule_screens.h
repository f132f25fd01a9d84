#pragma once
// The names the inventories and schedules register under, which the
// statements screen's buttons open.

namespace app {

inline constexpr char kPropertyInventoryScreen[] = "Tzaisan";
inline constexpr char kPropertyInventory2Screen[] = "TZaisan2";
inline constexpr char kFixedAssetScheduleScreen[] = "Tkoteimeisai";
inline constexpr char kBorrowingScheduleScreen[] = "Tkariiremeisai";
inline constexpr char kBasicFundScheduleScreen[] = "Tkihonkinmeisai";
inline constexpr char kBasicFundJournalScreen[] = "Tkihonmeisai";

}  // namespace app
