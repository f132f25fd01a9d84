// The lists, labels and department choice as screens: opened by name, the
// keys reach the model through the grid, and closing stores the choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

#include "app/controls/account_list_view.h"
#include "app/controls/controls_screens_view.h"
#include "app/controls/department_choice_view.h"
#include "app/controls/index_labels_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/controls/testing/work_books.h"
#include "app/program/program.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FrequentAccountsViewTest : public testing::WorkBooksTest {
 protected:
  // The rows are chosen for the tests below: two accounts whose codes start with different digits,
  // a learned list that ends with 1110, and one ordinary department beside one subtotal.
  FrequentAccountsViewTest() {
    // The QApplication has to exist before a test creates its first widget.
    platform::testing::TestQtApplication();
    AddRows("WWW", "kamoku", {{{"code", "1110"}, {"科目名", "現金"}}, {{"code", "5110"}, {"科目名", "教員人件費"}}});
    AddRows("WWW", "WKTBL0", {{{"renNo", "1"}, {"code1", "5110"}}, {{"renNo", "2"}, {"code1", "1110"}}});
    AddRows("AAA", "BUMON", {{{"code", "1"}, {"Bumonmei", "高等学校"}, {"F1", "1"}},
                             {{"code", "2"}, {"Bumonmei", "学校計"}, {"F1", "2"}}});
  }

  static void Press(QWidget* widget, Qt::Key key, const QString& text = {}) {
    // sendEvent delivers the key before it returns, so an event on the stack is enough and its
    // effects can be checked straight away.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
  }

  // Runs `work` on the top-level dialog of type T once it shows.
  template <class T>
  static void WhenShown(std::function<void(T&)> work) {
    // Call this before ShowModal: the timer fires inside the modal event loop, while ShowModal
    // itself is still blocking. The work is copied into the timer, but locals it captures by
    // reference must live until then. It has to close the dialog, or ShowModal does not return.
    QTimer::singleShot(0, [work] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Dialogs of the type that exist but are hidden are passed over.
        if (auto* dialog = dynamic_cast<T*>(widget); dialog && dialog->isVisible()) work(*dialog);
      }
    });
  }
};

TEST_F(FrequentAccountsViewTest, TheDebitListOpensByNameAndEnterOnARowPicksIt) {
  platform::QtModalScreens screens;
  RegisterControlsScreens(screens, *program_);
  for (const char* name : {"TWKTBL0", "TWKTBL1", "Tkamoku_SEL", "TIndex", "Theigou4"})
    EXPECT_TRUE(screens.Has(name)) << name;
  std::string caption;
  WhenShown<TWKTBL>([&](TWKTBL& list) {
    caption = list.windowTitle().toStdString();
    // The last row has code1 1110, so the picked name has to come from the matching kamoku row,
    // 現金. Staying on the first row would give 5110 instead.
    list.Model().Table1().Last();
    QApplication::processEvents();
    // Under Xvfb (QT_QPA_PLATFORM=xcb) this is the screen as a person sees it.
    if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) {
      // Gives the window up to 20 short rounds of events to finish painting before it is grabbed.
      for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
      list.screen()->grabWindow(list.winId()).save(QString(keep) + "/wktbl0.png", "PNG");
    }
    Press(list.DBGrid1(), Qt::Key_Return);
  });
  EXPECT_EQ(screens.ShowModal("TWKTBL0", nullptr), platform::mrOk);
  EXPECT_EQ(caption, "借方科目の自動学習テーブル");
  EXPECT_EQ(program_->Pick().PickCode.ToUtf8(), "1110");
  EXPECT_EQ(program_->Pick().PickName.ToUtf8(), "現金");
}

TEST_F(FrequentAccountsViewTest, TypedDigitsOpenThePickerAndEscapeClears) {
  platform::QtModalScreens screens;
  RegisterControlsScreens(screens, *program_);
  // The list opens the account picker through this global service, so it must point at the local
  // screens for the length of the test.
  platform::SetModalScreenService(&screens);
  std::string picker_row;
  WhenShown<TWKTBL>([&](TWKTBL& list) {
    // Queued before the keys are sent, because the press that opens the picker blocks in a second
    // modal loop until accept ends it.
    WhenShown<Tkamoku_SEL>([&](Tkamoku_SEL& picker) {
      // Read while the picker is still open; the typed 5 should have brought it to 5110 rather
      // than 1110.
      picker_row = AccountPickerInUse()->Table1().FieldByName("code")->AsString().ToUtf8();
      picker.accept();
    });
    Press(list.DBGrid1(), Qt::Key_5, "5");
    Press(list.DBGrid1(), Qt::Key_Enter);
  });
  EXPECT_EQ(screens.ShowModal("TWKTBL1", nullptr), platform::mrOk);
  EXPECT_EQ(picker_row, "5110");
  EXPECT_EQ(program_->Pick().PickCode2.ToUtf8(), "5110");

  // PickCode2 still holds 5110 from the first round, so the empty result below shows that Escape
  // cleared it.
  WhenShown<TWKTBL>([&](TWKTBL& list) { Press(list.DBGrid1(), Qt::Key_Escape); });
  screens.ShowModal("TWKTBL1", nullptr);
  EXPECT_EQ(program_->Pick().PickCode2.ToUtf8(), "");
  // The service is reset before the local screens object goes out of scope, so no dangling pointer
  // is left for later tests.
  platform::SetModalScreenService(nullptr);
}

TEST_F(FrequentAccountsViewTest, TheDepartmentChoiceStoresItsCheckBoxWhenClosed) {
  Theigou4 choice(*program_);
  choice.show();
  QApplication::processEvents();
  // BUMON has two rows, and the one with F1 = 2 is filtered out.
  EXPECT_EQ(choice.DBGrid1()->model()->rowCount(), 1) << "the subtotal department is not listed";
  choice.CheckBox1()->setChecked(false);
  choice.CloseButton()->click();
  // The unticked box arrives as 0 in the program's modes once the dialog is closed, and the
  // model's table is closed with it.
  EXPECT_EQ(program_->VoucherModes().IncludeApportionedVouchers, 0);
  EXPECT_FALSE(choice.Model().Table1().Active());
}

TEST_F(FrequentAccountsViewTest, TheFundChartHidesAndUnticksAssetsAndLiabilities) {
  // The constructor argument is the chart choice, checked below as ChartChoice 1.
  TIndex labels(1);
  labels.show();
  QApplication::processEvents();
  // Both conditions matter: a box that was hidden but still ticked could go on counting as a
  // chosen level.
  for (int box : {4, 5}) {
    EXPECT_FALSE(labels.CheckBox(box)->isVisible()) << box;
    EXPECT_FALSE(labels.CheckBox(box)->isChecked()) << box;
  }
  EXPECT_TRUE(labels.CheckBox(6)->isChecked());
  EXPECT_EQ(labels.Model().ChartChoice, 1);
  if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) labels.grab().save(QString(keep) + "/index.png", "PNG");

  // No level ticked: refused with our message, nothing printed.
  platform::testing::ScriptedMessageBoxes boxes;
  // Box 3 is the last level still ticked here, so clearing it leaves Run with nothing to print.
  labels.CheckBox(3)->setChecked(false);
  // A printer that fails the test as soon as it is called, which proves that the refusal comes
  // before printing.
  struct NoPrint : TIndexLabelPrinter {
    void PrintLabels(platform::TDataSet&, TIndexSheet) override { ADD_FAILURE() << "printed"; }
  } printer;
  EXPECT_FALSE(labels.Run(printer));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{NoLevelChosenMessage().ToUtf8()});
}

}  // namespace
}  // namespace app
