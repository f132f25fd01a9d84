/*
 * Tests the login at two levels. The decision tests call DecideLogin directly with typed texts,
 * stored numbers and settings, so they need neither tables nor screens. The fixture tests run the
 * whole of Login: values are put into headM beforehand, scripted handlers take the place of the
 * screens, and the assertions look at the screens shown, the message texts and the program's login
 * state.
 */
#include "app/shell/pass_chk_model.h"

#include <gtest/gtest.h>

#include "app/core/password_hash.h"
#include "app/shell/set_uphoujinmei_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using shell_testing::ShellTest;

TEST(LoginDecisionTest, TypedTextAgainstTheStoredPasswords) {
  struct Case {
    const char* Typed;
    int Pm5;
    int Pm4;
    TLoginAccess Expected;
  };
  // In the row with 12345 the four-digit format pads but does not cut, so the typed text equals
  // both stored passwords, and the expected Full proves the order of the tests.
  const Case cases[] = {
      {"6093", 0, 0, TLoginAccess::Full},         // the default while none is stored
      {"0000", 0, 0, TLoginAccess::Refused},      // "no password" is no password
      {"6093", 123, 0, TLoginAccess::Refused},    // a stored one replaces the default
      {"0123", 123, 0, TLoginAccess::Full},       // four digits with leading zeros
      {"123", 123, 0, TLoginAccess::Refused},
      {"00000", 0, 0, TLoginAccess::Refused},     // 0 stores no view-only password
      {"00000", 123, 0, TLoginAccess::Refused},
      {"54321", 0, 54321, TLoginAccess::ViewOnly},
      {"04321", 0, 4321, TLoginAccess::ViewOnly},  // five digits with leading zeros
      {"4321", 0, 4321, TLoginAccess::Refused},
      {"12345", 12345, 12345, TLoginAccess::Full},  // full access is tested first
      {" 6093", 0, 0, TLoginAccess::Refused},      // no trimming
      {"", 0, 0, TLoginAccess::Refused},
  };
  // The rows with Pm5 0 rely on the default-constructed settings, whose default password is
  // "6093".
  const TInstallationSettings settings;
  for (const Case& c : cases) {
    EXPECT_EQ(DecideLogin(Cp932String(c.Typed), c.Pm5, c.Pm4, settings), c.Expected)
        << "'" << c.Typed << "' PM5 " << c.Pm5 << " PM4 " << c.Pm4;
  }
}

TEST(LoginDecisionTest, InstallationSettingsGiveTheDefaultAndTheAdministrator) {
  TInstallationSettings settings;
  EXPECT_EQ(DecideLogin(Cp932String("admin"), 0, 0, settings), TLoginAccess::Refused) << "no administrator by default";
  settings.DefaultPassword = Cp932String("1111");
  settings.AdministratorPasswordHash = MakePasswordHash("kanri");
  EXPECT_EQ(DecideLogin(Cp932String("1111"), 0, 0, settings), TLoginAccess::Full);
  EXPECT_EQ(DecideLogin(Cp932String("6093"), 0, 0, settings), TLoginAccess::Refused);
  // With PM5 at 4321 the stored full-access text is "4321", so "kanri" can get in only through the
  // hash; the next line shows that the hash comparison respects case.
  EXPECT_EQ(DecideLogin(Cp932String("kanri"), 4321, 0, settings), TLoginAccess::Full);
  EXPECT_EQ(DecideLogin(Cp932String("Kanri"), 4321, 0, settings), TLoginAccess::Refused);
}

class LoginTest : public ShellTest {};

TEST_F(LoginTest, FirstRunLogsInWithTheDefaultAndAsksForTheName) {
  // The handler runs while Login is inside ShowModalScreen, so it sees the prompt's state after
  // Reset and before Login reads and clears the text.
  screens_.OnShow("TPW", [&] {
    EXPECT_EQ(Forms().PassChk.PW().Hint().ToUtf8(), "ユーザーパスワードの既定値は'6093'です。");
    EXPECT_EQ(Forms().PassChk.PW().InitialText().bytes(), "6093");
    return platform::mrOk;  // the edit's text stays the default it started with
  });
  screens_.OnShow("TSetUphoujinmei", [&] {
    SetUphoujinmeiModel model(Program());
    model.FormActivate();
    model.Table1().FieldByName(Cp932String::FromUtf8("法人名").bytes())->SetAsString(
        Cp932String::FromUtf8("学校法人 さくら学園"));
    EXPECT_TRUE(model.OKClick());
    return platform::mrOk;
  });
  ASSERT_TRUE(Forms().PassChk.Login());
  ASSERT_EQ(screens_.shown().size(), 2u);
  EXPECT_EQ(screens_.shown()[0].Name, "TPW");
  EXPECT_EQ(screens_.shown()[1].Name, "TSetUphoujinmei");
  EXPECT_EQ(Program().Login().ViewOnly, 0);
  EXPECT_EQ(Program().Login().LoginText.bytes(), "6093");
  // The name was entered with a space: the settings hold it without the space, while headM keeps
  // it as entered.
  EXPECT_EQ(Program().Settings().CorporationName.ToUtf8(), "学校法人さくら学園");
  EXPECT_EQ(HeadMText("法人名"), "学校法人 さくら学園");
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(LoginTest, ViewOnlyPasswordAndARegisteredCorporation) {
  SetHeadMText("法人名", "学校法人もみじ学園");
  SetHeadMText("代表者", "山田太郎");
  SetHeadM("PM5", 1234);
  SetHeadM("PM4", 54321);
  // PM5 makes "1234" the full-access text, so "54321" fails that test and matches only PM4.
  ScriptLogin("54321");
  ASSERT_TRUE(Forms().PassChk.Login());
  ASSERT_EQ(screens_.shown().size(), 1u) << "no first-run screen once a name is registered";
  EXPECT_EQ(Program().Login().ViewOnly, 1);
  EXPECT_EQ(Program().Settings().CorporationName.ToUtf8(), "学校法人もみじ学園");
  EXPECT_EQ(Program().Settings().RepresentativeName.ToUtf8(), "山田太郎");
}

TEST_F(LoginTest, AWrongPasswordEndsWithItsMessageAndKeepsNoText) {
  SetHeadM("PM5", 1234);
  // The default opens the books only while PM5 is 0; here the stored 1234 has replaced it.
  ScriptLogin("6093");
  EXPECT_FALSE(Forms().PassChk.Login());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"ユーザーパスワードが違いますので、終了します。"});
  EXPECT_TRUE(Program().Login().LoginText.empty());
  // Only the prompt was shown, because a refusal returns before Login looks for a missing
  // corporation name.
  EXPECT_EQ(screens_.shown().size(), 1u);
  EXPECT_TRUE(Forms().PassChk.PW().Text().empty()) << "the prompt keeps no copy of what was typed";
}

}  // namespace
}  // namespace app
