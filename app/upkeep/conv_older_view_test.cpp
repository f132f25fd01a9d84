#include "app/upkeep/conv_older_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "app/testing/book_program.h"
#include "engine/components/kura_session.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

void DoubleClick(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

class ConvOlderViewTest : public platform::testing::TempFolderTest {
 protected:
  ConvOlderViewTest() { platform::testing::TestQtApplication(); }
  ~ConvOlderViewTest() override { kura::FinalizeSessions(); }
};

TEST_F(ConvOlderViewTest, TheConverterButtonsShowOnlyAfterTheirLabelsAreDoubleClicked) {
  const struct {
    const char* label;
    bool button1, btn12;
  } cases[] = {{"Label7", true, true}, {"Label9", true, true}, {"Label11", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TProgram program(Folder());
    program.OpenDataFolder(Folder() + "2026/", Folder() + "WKData/");
    TProgramForms forms(program);
    Tmain window(program, forms);
    auto* button1 = window.findChild<QPushButton*>("Button1");
    auto* btn12 = window.findChild<QPushButton*>("Btn12");
    EXPECT_TRUE(button1->isHidden());
    EXPECT_TRUE(btn12->isHidden());
    DoubleClick(window.findChild<QLabel*>(c.label));
    EXPECT_EQ(!button1->isHidden(), c.button1);
    EXPECT_EQ(!btn12->isHidden(), c.btn12);

    platform::testing::ScriptedModalScreens screens;
    screens.Answer("TConvVtoX", platform::mrOk);
    screens.Answer("TConvWtoX", platform::mrOk);
    btn12->click();
    if (c.button1) button1->click();
    ASSERT_FALSE(screens.shown().empty());
    EXPECT_EQ(screens.shown().front().Name, "TConvWtoX");
    if (c.button1) EXPECT_EQ(screens.shown().back().Name, "TConvVtoX");
  }
}

TEST_F(ConvOlderViewTest, TheScreensProposeTheirFoldersAndCloseAfterARefusal) {
  testing::TBookProgram books(Folder());
  platform::testing::ScriptedMessageBoxes boxes;
  TConvWtoX w9(books.Program());
  EXPECT_EQ(w9.Edit1()->text(), QString());
  EXPECT_EQ(w9.Edit2()->text(), QString::fromUtf8("/opt/学校法人ぽるて会計W9"));
  w9.show();
  w9.BitBtn1()->click();
  EXPECT_EQ(w9.result(), QDialog::Accepted);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "変換元のデータの場所を入力してください。");

  TConvVtoX v9(books.Program());
  EXPECT_EQ(v9.Edit1()->text(), QString::fromUtf8("/home/share/17nen/"));
  v9.Edit1()->setText(QString::fromStdString(Folder() + "none/"));
  v9.show();
  v9.BitBtn1()->click();
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_NE(boxes.texts()[1].find("kamoku.DB が見つからないか、読めません。"), std::string::npos) << boxes.texts()[1];
  // The field shows the folder as it was used, without the final '/'.
  EXPECT_EQ(v9.Edit1()->text(), QString::fromStdString(Folder() + "none"));
}

// The W9 screen as a person sees it, saved as conv_w_to_x.png (run under
// xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(ConvOlderViewTest, Screenshot) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
  PrepareApplication(platform::testing::TestQtApplication());
  testing::TBookProgram books(Folder());
  for (int which = 0; which < 2; ++which) {
    std::unique_ptr<QDialog> screen;
    if (which == 0) screen = std::make_unique<TConvWtoX>(books.Program());
    else screen = std::make_unique<TConvVtoX>(books.Program());
    screen->show();
    platform::testing::WaitUntilShown(*screen);
    const QPixmap shot = screen->screen()->grabWindow(screen->winId());
    EXPECT_TRUE(shot.save(which == 0 ? "conv_w_to_x.png" : "conv_v_to_x.png", "PNG"));
  }
}

}  // namespace
}  // namespace app
