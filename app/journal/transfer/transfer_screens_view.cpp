/*
 * Ties five screen names to factories that build the matching dialog when its name is opened.
 * Registering builds no dialog: each factory keeps only a reference to the program and receives
 * the owner widget when it is called. The program must therefore outlive every use of these
 * factories.
 */
#include "app/journal/transfer/transfer_screens_view.h"

#include <memory>

#include "app/journal/transfer/code_replacement_view.h"
#include "app/journal/transfer/customer_csv_view.h"
#include "app/journal/transfer/voucher_csv_view.h"
#include "app/journal/transfer/voucher_load_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterTransferScreens(platform::QtModalScreens& screens, TProgram& program) {
  // The stated return type gives the factories one signature, a unique_ptr to QDialog, although
  // each builds a different class.
  screens.Register("TCSV_Out", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TCSV_Out>(program, owner);
  });
  screens.Register("TCSV_denpyo", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TCSV_denpyo>(program, owner);
  });
  screens.Register("TdenpyoReNo", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TdenpyoReNo>(program, owner);
  });
  screens.Register("Tdenpyo_Load", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tdenpyo_Load>(program, owner);
  });
  screens.Register("Tdenpyo_Bhenkou", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tdenpyo_Bhenkou>(program, owner);
  });
}

}  // namespace app
