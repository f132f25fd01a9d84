/*
 * Drives the first-run model against a real headM, from activation through refused and accepted
 * names to closing, then compares the program's setting with the stored text.
 */
#include "app/shell/set_uphoujinmei_model.h"

#include <gtest/gtest.h>

#include "app/shell/testing/shell_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

class SetUphoujinmeiTest : public shell_testing::ShellTest {};

TEST_F(SetUphoujinmeiTest, OnlyBlanksKeepTheScreenOpenAndTheNameIsStoredAsTyped) {
  SetUphoujinmeiModel model(Program());
  const auto labels = model.ExampleLabels();
  EXPECT_EQ(labels[0].ToUtf8(), "学校法人○○学園");
  EXPECT_TRUE(labels[1].empty());
  EXPECT_TRUE(labels[2].empty());

  model.FormActivate();
  platform::TField* name = model.Table1().FieldByName(Cp932String::FromUtf8("法人名").bytes());
  // The third case mixes full-width and ordinary spaces; both count as blanks.
  for (const char* blanks : {"", " ", "　 　"}) {
    name->SetAsString(Cp932String::FromUtf8(blanks));
    EXPECT_FALSE(model.OKClick()) << "'" << blanks << "'";
  }
  name->SetAsString(Cp932String::FromUtf8("　学校法人 みどり学園 "));
  EXPECT_TRUE(model.OKClick());
  model.FormClose();
  EXPECT_EQ(Program().Settings().CorporationName.ToUtf8(), "学校法人みどり学園");
  // The leading full-width space and the inner space survive; the trailing ordinary space is not
  // in what is read back.
  EXPECT_EQ(HeadMText("法人名"), "　学校法人 みどり学園");
}

}  // namespace
}  // namespace app
