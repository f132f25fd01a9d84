/*
 * Turns a message request into a modal QMessageBox and the user's answer into a result code. Show
 * picks icon and caption, adds the requested buttons from a fixed table, runs the box and looks up
 * which button was clicked. Two helpers adjust Qt: a translator supplies the details button's
 * captions, and an event filter keeps a yes/no question open until a button is pressed.
 */
#include "platform/ui/qt_message_boxes.h"

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QVariant>

#include "platform/ui/qt_owner_window.h"
#include "platform/ui/qt_text.h"

namespace platform {

namespace {

// The captions of Qt's own details button, which Qt sets again from its
// translations each time the button is pressed: Japanese whether or not
// Qt's translation files are installed.
class DetailCaptions : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // No catalogue file is loaded here, so the base class would call this translator empty although
  // it has texts to give.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    (void)disambiguation;
    (void)n;
    // A null string means no translation, and Qt then asks the other installed translators.
    if (std::strcmp(context, "QMessageBox") != 0) return {};
    if (std::strcmp(source, "Show Details...") == 0) return QString::fromUtf8("詳細を表示(&D)...");
    if (std::strcmp(source, "Hide Details...") == 0) return QString::fromUtf8("詳細を隠す(&D)...");
    return {};
  }
};

// Once per application, which owns the translator.
void InstallDetailCaptions() {
  QCoreApplication* application = QCoreApplication::instance();
  constexpr char kInstalled[] = "kuraDetailCaptions";
  // The flag sits on the application object, so a later application gets its own translator; a
  // static flag would miss that change.
  if (application->property(kInstalled).toBool()) return;
  QCoreApplication::installTranslator(new DetailCaptions(application));
  application->setProperty(kInstalled, true);
}

// A question answered by はい or いいえ alone: neither Escape nor the close
// box answers it, as neither says which was meant.
class AnswerByButtonOnly : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (event->type() == QEvent::Close) {
      // Returning true only keeps the event from the box; a close event left accepted would still
      // hide the window.
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
      event->accept();
      return true;
    }
    return false;
  }
};

}  // namespace

TModalResult QtMessageBoxes::Show(const MessageRequest& request) {
  if (QApplication::instance() == nullptr) {
    throw std::logic_error("message boxes need a QApplication");
  }
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (request.Type) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; break;
  }
  const Cp932String caption = request.Caption.empty() ? MessageBoxCaption(request.Type) : request.Caption;
  QMessageBox box(icon, ToQString(caption), ToQString(request.Text), QMessageBox::NoButton,
                  OwnerWindow(request.Owner));
  // Qt's own button shows and hides them.
  if (!request.Details.empty()) {
    InstallDetailCaptions();
    box.setDetailedText(ToQString(request.Details));
  }
  struct ButtonChoice {
    TMsgDlgButtons Flag;
    const char* Caption;
    QMessageBox::ButtonRole Role;
    TModalResult Result;
  };
  // The order matters: the first requested entry becomes the default button. With mbNo and
  // mbCancel requested, that is いいえ.
  static const ButtonChoice kMessageBoxButtons[] = {
      {mbYes, "はい(&Y)", QMessageBox::YesRole, mrYes},
      {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
      {mbNo, "いいえ(&N)", QMessageBox::NoRole, mrNo},
      {mbCancel, "キャンセル", QMessageBox::RejectRole, mrCancel},
  };
  std::vector<std::pair<QAbstractButton*, TModalResult>> buttons;
  for (const ButtonChoice& choice : kMessageBoxButtons) {
    if (request.Buttons & choice.Flag) {
      QPushButton* button = box.addButton(CaptionText(choice.Caption), choice.Role);
      buttons.emplace_back(button, choice.Result);
      if (buttons.size() == 1) box.setDefaultButton(button);
    }
  }
  // Declared after the box and so destroyed before it; Qt drops a destroyed filter by itself. With
  // mbCancel requested the filter stays off, as Escape then has a meaning.
  AnswerByButtonOnly by_button_only;
  if ((request.Buttons & mbYesNo) == mbYesNo && !(request.Buttons & mbCancel)) box.installEventFilter(&by_button_only);
  box.exec();
  // For buttons added with their own captions, the return value of exec is opaque, so the clicked
  // button is compared by pointer.
  for (const auto& [button, result] : buttons) {
    if (box.clickedButton() == button) return result;
  }
  // Reached when no button of the list was recorded as clicked. A request without a flag from the
  // table also ends here, as Qt then adds an OK button of its own.
  return MessageBoxEscapeResult(request.Buttons);
}

}  // namespace platform
