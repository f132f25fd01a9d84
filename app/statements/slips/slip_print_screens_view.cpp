#include "app/statements/slips/slip_print_screens_view.h"

#include <QDialog>
#include <QTimer>
#include <exception>

#include "app/core/failure_message.h"
#include "app/statements/slips/slip_form_model.h"
#include "app/statements/slips/slip_form_print.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

namespace {

// A form without a window of its own: shown, it runs its preview and ends.
class TSlipFormRun : public QDialog {
 public:
  TSlipFormRun(TProgram& program, TSlipForm form, std::shared_ptr<const TSlipRequest> request, QWidget* owner)
      : QDialog(owner), program_(program), form_(form), request_(std::move(request)) {
    setWindowTitle(QString::fromUtf8(SlipFormInfo(form).Caption));
    setWindowOpacity(0);
    resize(1, 1);
    QTimer::singleShot(0, this, [this] { Run(); });
  }

 private:
  void Run() {
    // The preview is owned by the form's owner, as the form is never seen.
    // An engine or layout error is shown, and the form ends without a print.
    try {
      PreviewSlipForm(program_, form_, *request_, parentWidget());
    } catch (const std::exception& error) {
      ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
      done(QDialog::Rejected);
      return;
    }
    done(QDialog::Accepted);
  }

  TProgram& program_;
  TSlipForm form_;
  std::shared_ptr<const TSlipRequest> request_;
};

}  // namespace

void RegisterSlipPrintScreens(platform::QtModalScreens& screens, TProgram& program,
                              std::shared_ptr<const TSlipRequest> request) {
  for (TSlipForm form : {TSlipForm::Form1, TSlipForm::Form2, TSlipForm::Form3, TSlipForm::Form5, TSlipForm::Form11}) {
    screens.Register(SlipFormInfo(form).Screen, [&program, form, request](QWidget* owner) -> std::unique_ptr<QDialog> {
      return std::make_unique<TSlipFormRun>(program, form, request, owner);
    });
  }
}

}  // namespace app
