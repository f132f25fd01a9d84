// The two statement print dialogs as a person sees them: the kind's options
// shown and hidden, the boxes filled from the stored options, a wrong box
// stopping a print. Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb)
// they also leave budget_statement_form.png and revised_budget_form.png in
// the working folder.

#include "app/masters/budget/budget_statement_view.h"
#include "app/masters/budget/revised_budget_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/masters/budget/budget_screens_view.h"
#include "app/masters/budget/testing/budget_fixture.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Each test starts from the data folder written by WriteBudgetBook and a print request for
// department 1; a test sets the statement number it needs before it builds its dialog.
class StatementFormsViewTest : public testing::BudgetFolderTest {
 protected:
  StatementFormsViewTest() {
    // TestQtApplication() is evaluated first, so the application object exists before a test
    // builds a widget, as Qt requires.
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteBudgetBook();
    request_.Dept = 1;
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  static void Shoot(QWidget& window, const char* file) {
    // grabWindow copies what is on the screen, so the window must be shown and settled first.
    // Under another platform plugin the picture is skipped and the other checks still run.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_TRUE(shot.save(file, "PNG"));
  }

  TBudgetPrintRequest request_;
};

TEST_F(StatementFormsViewTest, TheBudgetStatementsFormShowsTheKindsOptions) {
  request_.StatementKind = 1;
  TyosanPForm form(Program(), request_);
  form.show();
  Settle(form);
  Shoot(form, "budget_statement_form.png");
  EXPECT_TRUE(form.findChild<QRadioButton*>("Kind1")->isChecked());
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit3")->text().toStdString(), "20");
  EXPECT_FALSE(form.findChild<QGroupBox*>("RadioGroup8")->isVisible()) << "大科目の印刷 waits for しない";
  struct Case {
    int kind;
    bool print_b, detail, notes;
  };
  // The kinds are clicked one after another on the same form: kind 0 shows all three parts, kind 2
  // takes away Button2, and kind 5 takes away both groups as well. isVisible() is true only inside
  // a shown window, which is why the form is shown above.
  const Case cases[] = {{0, true, true, true}, {2, false, true, true}, {5, false, false, false}};
  for (const Case& c : cases) {
    form.findChild<QRadioButton*>(QString("Kind%1").arg(c.kind))->click();
    EXPECT_EQ(form.findChild<QPushButton*>("Button2")->isVisible(), c.print_b) << c.kind;
    EXPECT_EQ(form.findChild<QGroupBox*>("RadioGroup2")->isVisible(), c.detail) << c.kind;
    EXPECT_EQ(form.findChild<QGroupBox*>("RadioGroup9")->isVisible(), c.notes) << c.kind;
  }
  // The form is still on kind 5 here. Index 1 is the group's second radio button, the choice
  // RadioGroup8 waits for.
  form.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>()[1]->click();
  EXPECT_TRUE(form.findChild<QGroupBox*>("RadioGroup8")->isVisible());

  // A row spacing that is not a whole number stops the print with a message.
  form.findChild<QLineEdit*>("Edit1")->setText("x");
  // The answer is set before the click because click() runs the print handler before it returns,
  // and the message comes up inside it.
  boxes_.Answer(platform::mrOk);
  form.findChild<QPushButton*>("Button1")->click();
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_NE(boxes_.texts()[0].find("行間隔"), std::string::npos);
  form.done(QDialog::Accepted);
}

TEST_F(StatementFormsViewTest, TheRevisedBudgetDialogShowsAndStoresItsOptions) {
  request_.RevisedStatement = 1;
  {
    // This dialog is closed and destroyed at the end of the block, so the values checked further
    // down are read by a newly built dialog and not left over in these widgets.
    TyosanPForm2 dialog(Program(), request_);
    dialog.show();
    Settle(dialog);
    Shoot(dialog, "revised_budget_form.png");
    EXPECT_EQ(dialog.Model().Options.Statement, 1);
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("RadioGroup8")->isVisible());
    dialog.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>()[1]->click();
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("RadioGroup8")->isVisible());
    dialog.findChild<QLineEdit*>("Edit3")->setText("25");
    dialog.done(QDialog::Accepted);
  }
  TyosanPForm2 again(Program(), request_);
  again.show();
  Settle(again);
  EXPECT_EQ(again.findChild<QLineEdit*>("Edit3")->text().toStdString(), "25");
  // 1 is the index of the second radio button clicked in the first dialog.
  EXPECT_EQ(again.Model().Options.ZeroRows, 1);
  again.done(QDialog::Rejected);
}

TEST_F(StatementFormsViewTest, TheBudgetScreensNamesOpenTheRealDialogs) {
  platform::QtModalScreens screens;
  RegisterBudgetScreens(screens, Program());
  const std::pair<const char*, const char*> names[] = {{"TyosanPForm", "yosanPForm"}, {"TyosanPForm2", "yosanPForm2"}};
  for (const auto& [name, object] : names) {
    std::string opened;
    // ShowModal blocks until the dialog closes, so the closing step is queued beforehand and runs
    // in the dialog's own event loop. With no modal dialog up, `opened` stays empty and the
    // comparison fails under the screen's name.
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      opened = dialog->objectName().toStdString();
      static_cast<QDialog*>(dialog)->reject();
    });
    screens.ShowModal(name, nullptr);
    EXPECT_EQ(opened, object) << name;
  }
}

}  // namespace
}  // namespace app
