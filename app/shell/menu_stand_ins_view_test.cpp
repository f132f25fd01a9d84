#include "app/ledgers/ledgers_screens_view.h"
#include "app/shell/menu_stand_ins_view.h"

#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/controls_screens_view.h"
#include "app/journal/journal_screens_view.h"
#include "app/masters/masters_screens_view.h"
#include "app/shell/main_window_view.h"
#include "app/shell/menu_stand_ins.h"
#include "app/shell/shell_screens_view.h"
#include "app/shell/testing/shell_fixture.h"
#include "app/statements/statements_screens_view.h"
#include "app/tables/table_access.h"
#include "app/totals/consolidation_screens_view.h"
#include "app/upkeep/conv_older_view.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Stands between the window and the program's registered screens: records
// each name, says whether the running program would show something for
// it, and answers without showing (OK for the period dialogs, so that the
// report behind them is reached too).
class RegisteredScreensProbe : public platform::ModalScreenService {
 public:
  // Constructing the probe makes it the current service and keeps the previous one, which the
  // destructor puts back. It should therefore live no longer than the click it watches, and the
  // registry it refers to must outlive it.
  explicit RegisteredScreensProbe(const platform::QtModalScreens& registered)
      : registered_(registered), previous_(platform::SetModalScreenService(this)) {}
  ~RegisteredScreensProbe() override { platform::SetModalScreenService(previous_); }
  // A click on Button22 asks for Tkikan1B, gets OK and goes on to Tmotocyou, which gets Cancel;
  // both names end up in `shown`. A name without a registration is also noted in `missing`, but is
  // answered all the same so that the path continues.
  platform::TModalResult ShowModal(std::string_view name, QWidget*) override {
    shown.emplace_back(name);
    if (!registered_.Has(name)) missing.emplace_back(name);
    const std::set<std::string_view> dialogs = {"Tkikan", "Tkikan1B", "TkikanD", "Tkikan3C"};
    return dialogs.count(name) ? platform::mrOk : platform::mrCancel;
  }
  std::vector<std::string> shown;
  std::vector<std::string> missing;

 private:
  const platform::QtModalScreens& registered_;
  platform::ModalScreenService* previous_;
};

class MenuStandInsViewTest : public shell_testing::ShellTest {
 protected:
  // Qt needs its application object before the first widget is created, so it is obtained here,
  // ahead of the test bodies.
  MenuStandInsViewTest() { platform::testing::TestQtApplication(); }

  // The screens as main() registers them.
  void RegisterAll() {
    RegisterMastersScreens(screens_registered_, Program());
    RegisterJournalScreens(screens_registered_, Program());
    RegisterControlsScreens(screens_registered_, Program());
    RegisterConsolidationScreens(screens_registered_, Program());
    RegisterLedgersScreens(screens_registered_, Program());
    RegisterStatementsScreens(screens_registered_, Program());
    RegisterShellScreens(screens_registered_, Program(), Forms());
    RegisterUpkeepScreens(screens_registered_, Program());
  }

  platform::QtModalScreens screens_registered_;
};

TEST_F(MenuStandInsViewTest, EveryButtonOfTheRunningWindowReachesItsScreenOrStandIn) {
  RegisterAll();
  std::filesystem::create_directories(ProgramDir() + "2026/");
  SetHeadMText("PathName1", "2026/");
  // The login answer must be scripted before FormActivate asks for it.
  ScriptLogin("6093");
  Tmain window(Program(), Forms());
  window.show();
  ASSERT_TRUE(window.FormActivate());
  {
    kura::TKuraTable bumon;
    PointTable(bumon, "AAA", "BUMON");
    bumon.Open();
    ASSERT_TRUE(bumon.FindKey({platform::TVariant(1)}));
    bumon.Edit();
    bumon.FieldByName("Bumonmei")->SetAsString(Cp932String::FromUtf8("中学校"));
    bumon.Post();
    bumon.Close();
  }
  platform::testing::CountingBusyCursor cursor;
  platform::testing::ScriptedProgressGauge gauge;
  for (const TMainButtonSpec& spec : kMainButtons) {
    const std::string name = spec.Name;
    // These three are not clicked, so the test says nothing about them.
    if (name == "BtnHP" || name == "BtnUP" || name == "BtnREM") continue;
    SCOPED_TRACE(name);
    // Each click starts from department 1 chosen and the hidden buttons shown.
    window.Model().Init();
    // The Init before this leaves no department selected, and the guarded buttons would then
    // refuse instead of opening a screen.
    window.Model().RadioGroup1Click(1);
    window.Model().RadioGroup1Exit();
    window.Model().Label7DblClick();
    window.Model().Label23DblClick();
    auto* button = window.findChild<QPushButton*>(spec.Name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // A new probe for each button keeps its lists to this one click, and it is in place only after
    // the preparations above.
    RegisteredScreensProbe probe(screens_registered_);
    if (name == "BitBtn31") boxes_.Answer(platform::mrYes);
    button->click();
    // The repair asks a question and reports by message box, without opening a screen, so its
    // closing message is checked and the probe's lists are passed over.
    if (name == "BitBtn31") {
      EXPECT_EQ(boxes_.texts().back(), "データ修復及びインデックスの再構築が終わりました。");
      continue;
    }
    EXPECT_FALSE(probe.shown.empty()) << "the click reached no screen";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(probe.missing.empty()) << "not registered: " << probe.missing.front();
    // Button21 hides the window during the entry, so this also checks that it has come back.
    EXPECT_TRUE(window.isVisible());
  }
  window.close();
}

TEST_F(MenuStandInsViewTest, AStandInShowsAndARealScreenTakesItsPlace) {
  platform::QtModalScreens screens;
  screens.Register("Tyosan", [](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto dialog = std::make_unique<QDialog>(owner);
    dialog->setObjectName("RealBudget");
    return dialog;
  });
  RegisterMenuStandIns(screens);
  for (const char* name : kMenuStandInNames) EXPECT_TRUE(screens.Has(name)) << name;

  // A real screen registered after the stand-in replaces it too.
  screens.Register("Tkikan3C", [](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto dialog = std::make_unique<QDialog>(owner);
    dialog->setObjectName("RealBreakdownDialog");
    return dialog;
  });
  struct Case {
    const char* Name;
    const char* Shown;
    bool Ok;
    platform::TModalResult Result;
  };
  for (const Case& c : {Case{"Tyosan", "RealBudget", false, platform::mrCancel},
                        Case{"Tkikan3C", "RealBreakdownDialog", true, platform::mrOk},
                        Case{"Tkamoku", "Tkamoku", true, platform::mrOk},
                        Case{"TShinnendo", "TShinnendo", false, platform::mrCancel}}) {
    SCOPED_TRACE(c.Name);
    std::string shown;
    // Queued before ShowModal, which does not return until the dialog closes; the timer fires
    // inside the dialog's own event loop and closes it from there.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      shown = dialog->objectName().toStdString();
      if (c.Ok) dialog->accept();
      else dialog->reject();
    });
    // accept() must come back as mrOk and reject() as mrCancel, the values the menu's paths branch
    // on.
    EXPECT_EQ(screens.ShowModal(c.Name, nullptr), c.Result);
    EXPECT_EQ(shown, c.Shown);
  }
}

}  // namespace
}  // namespace app
