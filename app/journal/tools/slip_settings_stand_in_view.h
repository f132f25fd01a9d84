#pragma once
// Tcyosyosettei, the slip settings 調書作成 that the statements build, stands
// in by name until it is registered: it shows the voucher-number range it is
// given (Edit2 ～ Edit3, both the number on the voucher screen,
// TAccountPick::CurrentVoucherNo) and says it is not there yet. A screen
// registered under the name, before or after, takes its place.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

inline constexpr char kSlipSettingsScreen[] = "Tcyosyosettei";

void RegisterSlipSettingsStandIn(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
