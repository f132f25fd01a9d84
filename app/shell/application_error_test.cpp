#include "app/shell/application_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/handler_guard.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// An exception that leaves a screen's handler reaches the program's handler
// as in the running program: the box says what happened in Japanese and
// keeps the failure's own words behind 詳細.
class ApplicationErrorTest : public platform::testing::TempFolderTest {
 protected:
  ApplicationErrorTest() { platform::SetApplicationExceptionHandler(ShowApplicationError); }
  ~ApplicationErrorTest() override {
    platform::SetApplicationExceptionHandler(nullptr);
    kura::FinalizeSessions();
  }

  // A sub-account table without the field a filter names, opened with it:
  // the engine's filter error.
  void OpenWithABadFilter() {
    std::string folder = Folder();
    folder.pop_back();
    kura::TKuraTable table;
    table.SetDatabaseName(folder);
    table.SetTableName("Mhojokamoku");
    if (!table.Exists()) {
      table.FieldDefs().Add("B_ID", platform::ftInteger, 0);
      table.FieldDefs().Add("kamoku_CD", platform::ftString, 5);
      table.IndexDefs().Add("", "B_ID", platform::ixPrimary | platform::ixUnique);
      table.CreateTable();
    }
    table.SetFilterText(platform::Cp932String("FlgB=1"));
    table.SetFiltered(true);
    table.Open();
  }

  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(ApplicationErrorTest, NoEngineOrConversionTextReachesTheBox) {
  struct Case {
    const char* Situation;
    std::function<void()> Handler;
    std::string Shown;
    std::string Details;  // a part of the details; empty: none
  };
  const std::vector<Case> cases = {
      {"an engine error of a bad filter", [this] { OpenWithABadFilter(); },
       "テーブル「Mhojokamoku」からデータを読み出せませんでした（読み出す条件が表の形と合いません）。"
       "プログラムを起動し直してもう一度実行してください。直らないときは、「詳細」の内容をヴェルミドにお知らせください。",
       "Kura Engine Error # 10051"},
      {"a conversion of a typed text", [] { throw std::runtime_error("'１５' is not a valid integer value"); },
       "入力された「１５」は数値として読めません。半角の数字で入力し直してください。",
       "'１５' is not a valid integer value"},
      {"the program's own Japanese message", [] { throw std::runtime_error("科目が選ばれていません。"); },
       "科目が選ばれていません。", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Situation);
    const std::size_t before = boxes_.boxes().size();
    Guarded(c.Handler);
    ASSERT_EQ(boxes_.boxes().size(), before + 1);
    const platform::MessageRequest& box = boxes_.boxes().back();
    EXPECT_EQ(box.Text.ToUtf8(), c.Shown);
    EXPECT_EQ(box.Type, platform::TMsgDlgType::mtError);
    if (c.Details.empty()) EXPECT_TRUE(box.Details.empty());
    else EXPECT_NE(box.Details.ToUtf8().find(c.Details), std::string::npos) << box.Details.ToUtf8();
  }
  // The silent stop of an operation is no failure to tell.
  const std::size_t before = boxes_.boxes().size();
  Guarded([] { platform::Abort(); });
  EXPECT_EQ(boxes_.boxes().size(), before);
}

}  // namespace
}  // namespace app
