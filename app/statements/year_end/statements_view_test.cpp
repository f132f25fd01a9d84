// The statements screen, its notes editor and its print form as dialogs on
// the offscreen platform (or an X server): the four tabs over Book A, the
// notes button per tab, the notes edited per department through the editor,
// and the print form's options by statement. With KURA_SCREENSHOT_DIR set
// the screens are saved there as statements_<tab>.png, statement_notes.png
// and statements_print_<statement>.png.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/statements/year_end/statement_notes.h"
#include "app/statements/year_end/statements_print_view.h"
#include "app/statements/year_end/statements_view.h"
#include "app/testing/fixture_books.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

class StatementsViewTest : public platform::testing::TempFolderTest {
 protected:
  // The base class is constructed before books_, so Folder() can already be used here. The
  // application is set up in the body, which still runs ahead of each test body, because Qt needs
  // a QApplication before the first widget is created.
  StatementsViewTest() : books_(Folder(), testing::TBookName::A) {
    QApplication& application = platform::testing::TestQtApplication();
    platform::UseIpaScreenFont(application);
    // An EXPECT in a constructor marks the test as failed but does not stop it, so the test body
    // still runs after a failed period run.
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  // Members are built in declaration order and destroyed in reverse, so the message boxes and the
  // cursor exist before books_ and outlast it.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(StatementsViewTest, FourTabsAndTheNotesButton) {
  platform::testing::ScriptedModalScreens screens;
  Tkessansyo1 dialog(books_.Program());
  dialog.resize(1024, 640);
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + books_.Books().DataDir() + "】本部"));
  auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 4);
  auto* notes = dialog.findChild<QPushButton*>("Button17");
  // Indexed by tab number, so the rows must stay in the order of the pages.
  const struct {
    const char* caption;
    const char* notes;  // nullptr: hidden
    const char* amount_title;
  } tabs[] = {{"貸借対照表", "貸借対照表脚注", "期    末"},
              {"消費収支計算書", "消費収支脚注", "予    算"},
              {"資金収支計算書", "資金収支脚注", "予算"},
              {"人件費内訳表", nullptr, "予算"}};
  // One dialog goes through all the tabs, so the single notes button has to change its caption,
  // and finally its visibility, on each switch.
  for (int tab = 0; tab < 4; ++tab) {
    SCOPED_TRACE(tab);
    pages->setCurrentIndex(tab);
    platform::testing::SettleEvents();
    EXPECT_EQ(pages->tabText(tab), platform::CaptionText(tabs[tab].caption));
    EXPECT_EQ(dialog.Grid(tab).model()->headerData(2, Qt::Horizontal).toString(),
              platform::CaptionText(tabs[tab].amount_title));
    EXPECT_EQ(dialog.Grid(tab).model()->headerData(0, Qt::Horizontal).toString(), platform::CaptionText("コード"));
    EXPECT_TRUE(testing::FieldNameTitles(dialog.Grid(tab)).isEmpty())
        << testing::FieldNameTitles(dialog.Grid(tab)).join(",").toStdString();
    // isVisible() is true only when the parents are shown too, which is why the dialog is shown
    // before the loop.
    EXPECT_EQ(notes->isVisible(), tabs[tab].notes != nullptr);
    if (tabs[tab].notes) {
      EXPECT_EQ(notes->text(), platform::CaptionText(tabs[tab].notes));
    }
    platform::testing::SaveScreenshot(dialog, QString("statements_%1.png").arg(tab));
  }
  // 現金's closing balance with thousands separators.
  TLibXGrid& grid = dialog.Grid(0);
  // Row 0 is a valid hit, so -1 stands for not found, and the ASSERT below stops the test before
  // that value is used as a row.
  int cash = -1;
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == "10110") cash = row;
  ASSERT_GE(cash, 0);
  EXPECT_EQ(grid.model()->index(cash, 2).data().toString(), "530,000");
  EXPECT_EQ(grid.model()->index(cash, 3).data().toString(), "500,000");
  dialog.reject();
  EXPECT_TRUE(boxes_.texts().empty());
}

// Both editors hold a reference to the same request, so the second starts from the text the first
// one wrote back.
TEST_F(StatementsViewTest, NotesEditedPerDepartment) {
  TStatementsRequest request;
  request.NotesHeading = "消費収支計算書の脚注";
  request.Notes = Cp932String::FromUtf8("一行目\r\n二行目\r\n");
  Tcyuki editor(request);
  editor.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(editor.findChild<QLabel*>("Label1")->text(), platform::CaptionText("消費収支計算書の脚注"));
  auto* memo = editor.findChild<QPlainTextEdit*>("Memo1");
  // The CRLF pairs arrive as plain line breaks and the final one is dropped, so the memo shows two
  // lines without an empty third.
  EXPECT_EQ(memo->toPlainText(), platform::CaptionText("一行目\n二行目"));
  memo->setPlainText(platform::CaptionText("一行目\n二行目\n三行目"));
  platform::testing::SaveScreenshot(editor, "statement_notes.png");
  editor.findChild<QPushButton*>("BitBtn1")->click();
  platform::testing::SettleEvents();
  EXPECT_FALSE(editor.isVisible());
  // Every line comes back ended by a single \n, including the last, which had no line break in the
  // memo.
  EXPECT_EQ(request.Notes.ToUtf8(), "一行目\n二行目\n三行目\n");

  // A character the note file cannot hold keeps the editor open.
  Tcyuki again(request);
  again.show();
  platform::testing::SettleEvents();
  again.findChild<QPlainTextEdit*>("Memo1")->setPlainText(QString::fromUtf8("絵文字😀"));
  // reject() goes through done(), which refuses the emoji: the editor stays visible and the
  // request keeps the three lines from the first editor.
  again.reject();
  platform::testing::SettleEvents();
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(request.Notes.ToUtf8(), "一行目\n二行目\n三行目\n");
  // An emptied memo is accepted and gives an empty note, not a lone line break.
  again.findChild<QPlainTextEdit*>("Memo1")->setPlainText("");
  again.reject();
  EXPECT_TRUE(request.Notes.empty());
}

TEST_F(StatementsViewTest, PrintFormShowsTheOptionsOfTheStatement) {
  TkessansyoPForm dialog(books_.Program(), 1);
  dialog.show();
  platform::testing::SettleEvents();
  auto visible = [&dialog](const char* name) { return dialog.findChild<QWidget*>(name)->isVisible(); };
  // Buttons are picked by their position among the group's children, not by caption, so creating
  // them in another order would change what an index selects.
  auto radio = [&dialog](const char* group, int index) {
    dialog.findChild<QGroupBox*>(group)->findChildren<QRadioButton*>().at(index)->click();
    platform::testing::SettleEvents();
  };
  // The first case is the statement the form was opened with. The order makes each later step
  // change something: 1 to 0 swaps the page break for the asset method, 0 to 2 swaps them back and
  // hides Button2 and Button3, and 2 to 3 hides the page break.
  const struct {
    int statement;
    bool b_and_c, page_break, asset_method;
  } cases[] = {{1, true, true, false}, {0, true, false, true}, {2, false, true, false}, {3, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    radio("RadioGroup3", c.statement);
    EXPECT_TRUE(visible("Button1"));
    EXPECT_EQ(visible("Button2"), c.b_and_c);
    EXPECT_EQ(visible("Button3"), c.b_and_c);
    EXPECT_EQ(visible("RadioGroup4"), c.page_break);
    EXPECT_EQ(visible("RadioGroup6"), c.asset_method);
    platform::testing::SaveScreenshot(dialog, QString("statements_print_%1.png").arg(c.statement));
  }
  // 大科目の0円 only while zero accounts are left out; the start page only
  // with page numbers.
  EXPECT_TRUE(visible("RadioGroup1B"));
  radio("RadioGroup1", 0);
  EXPECT_FALSE(visible("RadioGroup1B"));
  EXPECT_FALSE(visible("Panel1"));
  radio("RadioGroup5", 0);
  EXPECT_TRUE(visible("Panel1"));
  dialog.reject();
  // A fresh model on the same program, opened for statement 0 although the form was last on 3,
  // still reads index 0 for both options clicked above, so these choices outlive the form and do
  // not depend on the statement.
  StatementsPrintModel again(books_.Program(), 0);
  again.FormShow();
  EXPECT_EQ(again.Options().ZeroAccounts, 0);
  EXPECT_EQ(again.Options().PageNumbers, 0);
}

}  // namespace
}  // namespace app
