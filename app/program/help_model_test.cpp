/*
 * Runs ShowHelp against scripted screens instead of a real window. The text must be readable while
 * the screen is open, the screen's result must come back to the caller, and listeners must hear of
 * exactly one change.
 */
#include "app/program/help_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/program/program.h"
#include "engine/components/kura_session.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

TEST(HelpModelTest, TheOpenerHandsTheTextOverAndOpensTheScreenByName) {
  {
    // The inner block destroys the program before the sessions are finalized.
    TProgram program("/home/u/.local/share/kura-accounting/");
    std::vector<TProgramChange> changes;
    program.AddListener([&](TProgramChange change) { changes.push_back(change); });
    platform::testing::ScriptedModalScreens screens;
    const Cp932String text = Cp932String::FromUtf8("科目コードは５桁です。\r\n補助科目は３桁です。");
    screens.OnShow("THelp", [&] {
      EXPECT_EQ(THelpModel(program).Text(), text);
      return platform::mrOk;
    });
    EXPECT_EQ(ShowHelp(program, text, nullptr), platform::mrOk);
    ASSERT_EQ(screens.shown().size(), 1u);
    EXPECT_EQ(screens.shown()[0].Name, "THelp");
    EXPECT_EQ(changes, std::vector<TProgramChange>{TProgramChange::HelpText});
  }
  kura::FinalizeSessions();
}

}  // namespace
}  // namespace app
