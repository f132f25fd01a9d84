#include "app/shell/main_window_model.h"

// The main menu's breakdown button on the offscreen platform: after a
// consolidation run it shows the breakdown dialog, and only a run opens the
// statement.

#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/shell/pass_chk_model.h"
#include "app/tables/make_table.h"
#include "app/testing/books.h"
#include "app/totals/breakdown_dialog_view.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Runs `work` on the visible top-level dialog named `name` once it shows.
void WhenDialogShown(const char* name, std::function<void(QDialog&)> work) {
  QTimer::singleShot(0, [name, work] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog && dialog->isVisible() && dialog->objectName() == name) return work(*dialog);
    }
    ADD_FAILURE() << name << " is not shown";
  });
}

class BreakdownMenuViewTest : public testing::TotalsFolderTest {
 protected:
  BreakdownMenuViewTest() {
    QApplication& application = platform::testing::TestQtApplication();
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
      if (QFontDatabase::hasFamily(family)) {
        QFont font(family);
        font.setPointSize(10);
        application.setFont(font);
        break;
      }
    }
    Write(testing::BookD());
    books_.Program().ChooseDepartment(0, Cp932String::FromUtf8("学園合計"));
    books_.Program().SetDeptColumns(ReadConsolidationColumns().Columns);
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedProgressGauge gauge_;
  BreakdownDialogModel model_{books_.Program()};
};

// The main menu: after a consolidation run the breakdown button shows the
// dialog; Cancel opens no statement, a run opens it.
TEST_F(BreakdownMenuViewTest, TheBreakdownButtonLeadsThroughTheDialog) {
  // The list and the statement close themselves as soon as they show.
  platform::QtModalScreens screens;
  int statements = 0;
  auto closing_dialog = [](QWidget* owner, const char* name, int result) {
    auto dialog = std::make_unique<QDialog>(owner);
    dialog->setObjectName(name);
    QTimer::singleShot(0, dialog.get(), [shown = dialog.get(), result] { shown->done(result); });
    return dialog;
  };
  screens.Register("Theigou", [closing_dialog](QWidget* owner) -> std::unique_ptr<QDialog> {
    return closing_dialog(owner, "Theigou", QDialog::Accepted);
  });
  screens.Register(kBreakdownScreen, [closing_dialog, &statements](QWidget* owner) -> std::unique_ptr<QDialog> {
    ++statements;
    return closing_dialog(owner, kBreakdownScreen, QDialog::Rejected);
  });
  RegisterBreakdownScreens(screens, model_);
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  TMakeTable make_table(books_.Program());
  TPassChk pass_chk(books_.Program());
  MainWindowModel menu(books_.Program(), make_table, pass_chk);

  menu.Button26Click();
  ASSERT_TRUE(menu.Button("Button27").Visible);
  ASSERT_TRUE(menu.Opens("Button27"));

  bool shown = false;
  WhenDialogShown(kBreakdownDialogScreen, [&shown](QDialog& dialog) {
    shown = true;
    static_cast<Tkikan3C&>(dialog).CancelButton()->click();
  });
  menu.ReportButtonClick("Button27");
  EXPECT_TRUE(shown);
  EXPECT_EQ(statements, 0);

  WhenDialogShown(kBreakdownDialogScreen, [](QDialog& dialog) {
    auto& breakdown = static_cast<Tkikan3C&>(dialog);
    breakdown.Box(3)->setValue(2025);
    breakdown.Box(4)->setValue(3);
    breakdown.Box(5)->setValue(31);
    breakdown.Button1()->click();
  });
  menu.ReportButtonClick("Button27");
  EXPECT_EQ(statements, 1);
  platform::SetModalScreenService(previous);
}

}  // namespace
}  // namespace app
