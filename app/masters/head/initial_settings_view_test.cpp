// The initial settings typed into the real screen: stamp names typed and left
// by Enter, Tab, a click and Escape, twice in a row, reach the data folder's
// Head row; a name too long is refused and kept to be mended; a third opening with nothing typed keeps them and writes nothing.

#include <QApplication>
#include <QLineEdit>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/masters/head/initial_settings_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/disk_sync.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

class InitialSettingsViewTest : public testing::MastersFolderTest {
 protected:
  InitialSettingsViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    Write(testing::ChartBook());
  }

  static TRows Stamps() { return Rows("AAA", "SELECT 職印１, 職印２, 職印３ FROM Head"); }
};

TEST_F(InitialSettingsViewTest, StampsTypedTwiceInARowAreStored) {
  {
    Thead screen(Program());
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    input.ClickButton("DBEdit2");
    input.Type("理事長印");
    input.Enter();  // on to 職印２
    input.Type("校長印");
    input.Tab();
    input.ClickButton("DBEdit4");
    input.Type("事務長印");
    input.Escape();  // closes the screen, keeping what was typed
    EXPECT_FALSE(screen.isVisible());
  }
  EXPECT_EQ(Stamps(), (TRows{{"理事長印", "校長印", "事務長印"}}));

  {
    Thead screen(Program());
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    EXPECT_EQ(screen.findChild<QLineEdit*>("DBEdit2")->text().toStdString(), "理事長印");
    input.ClickButton("DBEdit3");
    input.Press(Qt::Key_A, Qt::ControlModifier);
    input.Type("学園長印");
    input.Enter();  // on to 職印３, whose text it selects
    input.Type("経理責任者印");
    input.ClickButton("BitBtn1");  // 閉じる: refused, the screen stays
    ASSERT_EQ(boxes_.texts().size(), 1u);
    EXPECT_EQ(boxes_.texts().front(), "職印の名称は全角４文字（半角８文字）までです。");
    EXPECT_TRUE(screen.isVisible());
    input.ClickButton("DBEdit4");
    input.Press(Qt::Key_A, Qt::ControlModifier);
    input.Type("会計長印");
    platform::testing::SaveScreenshot(screen, "initial_settings_typed.png");
    input.ClickButton("BitBtn1");
    EXPECT_FALSE(screen.isVisible());
  }
  EXPECT_EQ(Stamps(), (TRows{{"理事長印", "学園長印", "会計長印"}}));

  const std::uint64_t syncs = platform::DiskSyncsMade();
  {
    Thead screen(Program());
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    EXPECT_TRUE(input.Close());
  }
  EXPECT_EQ(Stamps(), (TRows{{"理事長印", "学園長印", "会計長印"}}));
  EXPECT_EQ(platform::DiskSyncsMade(), syncs) << "nothing typed, nothing written";
  EXPECT_EQ(boxes_.texts().size(), 1u) << "only the refusal";
}

}  // namespace
}  // namespace app
