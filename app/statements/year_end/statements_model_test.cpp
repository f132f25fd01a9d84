// The statements screen without widgets over Book A: its four grids and
// their zero-amount choice, the notes button per tab, the notes editor's
// file (department file, template, none, empty) written back on close, and
// the screens its buttons open by name with what they are handed.

#include "app/statements/year_end/statements_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/program/program.h"
#include "app/core/failure_message.h"
#include "app/statements/year_end/statement_notes.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Sjis(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

class StatementsModelTest : public platform::testing::TempFolderTest {
 protected:
  StatementsModelTest() : books_(Folder(), testing::TBookName::A) { EXPECT_TRUE(books_.RunPeriod({})); }

  std::set<std::string> Codes(int tab) {
    platform::TDataSet& rows = model_.DataSet(tab);
    std::set<std::string> codes;
    for (rows.First(); !rows.Eof(); rows.Next()) codes.insert(rows.FieldByName("code")->AsString().bytes());
    return codes;
  }

  TProgram& Program() { return books_.Program(); }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TStatementsRequest request_;
  StatementsModel model_{books_.Program(), &request_};
};

TEST_F(StatementsModelTest, FourGridsAndTheZeroChoice) {
  model_.FormActivate();
  EXPECT_EQ(model_.Caption(), "データパス名【" + books_.Books().DataDir() + "】本部");
  EXPECT_EQ(model_.PeriodFrom(), "2024/04/01");
  EXPECT_EQ(model_.PeriodTo(), "2024/06/30");
  EXPECT_TRUE(Codes(0).count("10200"));  // 未収入金: no amounts at all
  EXPECT_TRUE(Codes(1).count("40200"));  // 会費: no amounts
  model_.RadioGroup1Click(1);
  EXPECT_FALSE(Codes(0).count("10200"));
  EXPECT_TRUE(Codes(0).count("10110"));
  EXPECT_FALSE(Codes(1).count("40200"));
  EXPECT_TRUE(Codes(1).count("40100"));
  model_.RadioGroup1Click(0);
  EXPECT_TRUE(Codes(0).count("10200"));
}

TEST_F(StatementsModelTest, ZeroChoiceKeepsABalanceSheetRowWithAnOpeningOnly) {
  // 期首繰越 without a balance now: kept under しない.
  testing::RunSql("WWW", "UPDATE kamoku SET 期首繰越 = 10, 残高合計 = 0 WHERE code = '10200'");
  // A personnel row with nothing: the personnel tab keeps it.
  testing::RunSql("WWW", "INSERT INTO kamoku2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgG) VALUES "
                         "(20, '', '教員人件費支出', 0, 2, 0, 501)");
  model_.FormActivate();
  model_.RadioGroup1Click(1);
  EXPECT_TRUE(Codes(0).count("10200"));
  platform::TDataSet& personnel = model_.DataSet(StatementsModel::kPersonnelTab);
  personnel.First();
  ASSERT_FALSE(personnel.Eof());
  EXPECT_EQ(personnel.FieldByName("FlgG")->AsInteger(), 501);
}

TEST_F(StatementsModelTest, NotesButtonFollowsTheTab) {
  const struct {
    int tab;
    const char* caption;
    bool visible;
  } tabs[] = {{0, "貸借対照表脚注", true}, {1, "消費収支脚注", true}, {2, "資金収支脚注", true}, {3, "資金収支脚注", false},
              {0, "貸借対照表脚注", true}};
  EXPECT_EQ(model_.NotesButtonCaption(), "貸借対照表脚注");
  for (const auto& t : tabs) {
    model_.PageControl1Change(t.tab);
    EXPECT_EQ(model_.NotesButtonVisible(), t.visible) << t.tab;
    if (t.visible) {
      EXPECT_EQ(model_.NotesButtonCaption(), t.caption) << t.tab;
    }
  }
}

TEST_F(StatementsModelTest, NotesEditorOpensOnTheDepartmentFileTheTemplateOrNothing) {
  const struct {
    const char* what;
    int tab;
    const char* own;       // nullptr: no department file
    const char* model;     // nullptr: no template
    const char* shown;     // the text the editor opens with
  } cases[] = {
      {"department file wins", 0, "自分の注記\r\n", "ひな形\r\n", "自分の注記\r\n"},
      {"template when the department has none", 1, nullptr, "ひな形一\r\nひな形二", "ひな形一\r\nひな形二\r\n"},
      {"nothing at all", 2, nullptr, nullptr, ""},
      {"an empty department file beats the template", 0, "", "ひな形\r\n", ""},
  };
  const char* headings[] = {"貸借対照表の脚注", "消費収支計算書の脚注", "資金収支計算書の脚注"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = DeptNotesPath(Program(), c.tab);
    const std::string model = NotesTemplatePath(Program(), c.tab);
    std::remove(own.c_str());
    std::remove(model.c_str());
    if (c.own) WriteBytes(own, Sjis(c.own));
    if (c.model) WriteBytes(model, Sjis(c.model));
    std::string seen;
    screens_.OnShow("Tcyuki", [&] {
      seen = request_.Notes.bytes();
      return platform::mrCancel;
    });
    model_.PageControl1Change(c.tab);
    model_.Button17Click();
    EXPECT_EQ(seen, Sjis(c.shown));
    EXPECT_EQ(request_.NotesHeading, headings[c.tab]);
    // Closed unchanged: the text is now the department's own file.
    EXPECT_EQ(FileBytes(own), Sjis(c.shown));
  }
}

TEST_F(StatementsModelTest, NotesFileNameAndEditedTextInCp932WithCrLf) {
  EXPECT_EQ(DeptNotesPath(Program(), 1), books_.Books().DataDir() + "cyuki21.txt");
  EXPECT_EQ(NotesStem(3), "");
  screens_.OnShow("Tcyuki", [&] {
    request_.Notes = Cp932String::FromUtf8("一行目\n二行目①");
    return platform::mrOk;
  });
  model_.PageControl1Change(2);
  model_.Button17Click();
  EXPECT_EQ(FileBytes(books_.Books().DataDir() + "cyuki31.txt"), Sjis("一行目\r\n二行目①\r\n"));
  // The template is untouched by an edit.
  EXPECT_FALSE(std::ifstream(NotesTemplatePath(Program(), 2)).good());
}

// Notes that cannot be saved are told by the system's reason in Japanese,
// naming the file; the system's own words stay behind 詳細.
TEST_F(StatementsModelTest, NotesThatCannotBeSavedAreToldByTheReason) {
  const std::string own = DeptNotesPath(Program(), 0);
  std::filesystem::remove(own);
  std::filesystem::create_directory(own);  // a folder where the notes file belongs
  screens_.OnShow("Tcyuki", [&] { return platform::mrOk; });
  model_.PageControl1Change(0);
  TFailureMessage failure;
  try {
    model_.Button17Click();
    ADD_FAILURE() << "saved";
  } catch (const std::exception& error) {
    failure = DescribeFailure(error);
  }
  std::filesystem::remove(own);
  EXPECT_EQ(failure.Cause, "注記を保存できません。「" + own + "」はファイルではなくフォルダーです。");
  EXPECT_NE(failure.Details.find(own), std::string::npos);
}

TEST_F(StatementsModelTest, ButtonsOpenTheirScreensByName) {
  model_.FormActivate();
  model_.PageControl1Change(2);
  int handed = -1;
  screens_.OnShow("TkessansyoPForm", [&] {
    handed = request_.Statement;
    return platform::mrCancel;
  });
  model_.Button5Click();
  EXPECT_EQ(handed, 2);
  // The period dialog again, answered Cancel: the grids show the views.
  screens_.Answer("Tkikan", platform::mrCancel);
  model_.Button1Click();
  EXPECT_TRUE(Codes(0).count("10110"));
  for (const char* screen : {kPropertyInventoryScreen, kPropertyInventory2Screen, kFixedAssetScheduleScreen, kBorrowingScheduleScreen,
                             kBasicFundScheduleScreen, kBasicFundJournalScreen}) {
    screens_.Answer(screen, platform::mrCancel);
    model_.OpenSchedule(screen);
  }
  std::vector<std::string> names;
  for (const auto& shown : screens_.shown()) names.push_back(shown.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"TkessansyoPForm", "Tkikan", "Tzaisan", "TZaisan2", "Tkoteimeisai",
                                             "Tkariiremeisai", "Tkihonkinmeisai", "Tkihonmeisai"}));
}

}  // namespace
}  // namespace app
