#pragma once
// Registers the voucher transfer screens by their type names: "TCSV_Out",
// "TCSV_denpyo", "TdenpyoReNo", "Tdenpyo_Load" and "Tdenpyo_Bhenkou", which
// the voucher tools window opens.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterTransferScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
