// The learning box without widgets, on a fresh work folder with texts of the
// pair (50220, 10110) and the UI services scripted.

#include "app/journal/learning/learning_box_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::RunSql;
using TRows = std::vector<std::vector<std::string>>;

// One box serves a whole test, and several tests open it more than once. They rely on FormShow
// starting anew from the pick, the scope and the table as they stand at that moment, so a test
// prepares these first and calls Open last.
class LearningBoxTest : public testing::MastersFolderTest {
 protected:
  LearningBoxTest() {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    // Two departments, so that a pair can hold texts of both and the per-department scope has
    // something to hide.
    book.departments = {{1, "本部"}, {2, "中学"}};
    book.accounts = testing::SharedChart();
    Write(book);
  }

  // Sets the scope FormShow reads, so it has to run before Open; a box already open keeps the
  // scope it started with.
  void Scope(int pm15) {
    kura::TKuraTable& head = *DM().HeadM;
    head.Open();
    // The table may hold no record yet; then one is appended, otherwise the present record is
    // edited and keeps its other fields.
    if (head.Eof()) head.Append(); else head.Edit();
    head.FieldByName("PM15")->SetAsInteger(pm15);
    head.Post();
    head.Close();
  }

  // The values are pasted into the SQL between quotes, so a text with a single quote in it would
  // break the statement.
  static void Seed(const char* code1, const char* code2, int ren_no, const char* text, int dept) {
    RunSql("WWW", std::string("Insert Into tekiyou (code1, code2, RenNo, 摘要名, BMNFlg) Values ('") + code1 +
                      "', '" + code2 + "', " + std::to_string(ren_no) + ", '" + text + "', " + std::to_string(dept) +
                      ")");
  }

  // Opens the box for a pair in department `dept`.
  void Open(const char* code1, const char* code2, int dept) {
    // The department and the pick are the box's input, so both are set before FormShow looks up
    // the pair.
    Program().ChooseDepartment(dept, Cp932String());
    TAccountPick pick;
    pick.PickCode = Cp932String(code1);
    pick.PickCode2 = Cp932String(code2);
    // An earlier choice is left in the pick on purpose. A test that expects an empty Picked()
    // thereby shows that the box cleared the text, not that it was empty from the start.
    pick.PickText = Cp932String::FromUtf8("前の選択");
    Program().SetPick(pick);
    box_.FormShow();
  }

  // What the grid would show, in its order; compared with Stored() it tells a filtered list from
  // what the table holds.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const TLearnedText& row : box_.GridRows()) texts.push_back(row.Text.ToUtf8());
    return texts;
  }
  // Reads the table and not the model, so it proves what was written. Sorting by RenNo makes a
  // wrong number show up as a wrong order too.
  static TRows Stored() {
    return Rows("WWW", "Select code1, code2, RenNo, 摘要名, BMNFlg From tekiyou Order By code1, code2, RenNo");
  }
  std::string Picked() { return Program().Pick().PickText.ToUtf8(); }

  // A member initialiser runs before the constructor's body, so the model exists before the book
  // is written and its constructor must not count on the book's data.
  LearningBoxModel box_{Program()};
};

// Choosing grid row 2 of five makes the old number 3 the new 1, shifts 1 and 2 to 2 and 3, and
// leaves 4 and 5. Under per-department scope grid row 1 of department 2 is the pair's fifth text,
// so the grid's index has to be turned into the pair's before the move, and the hidden rows of
// department 1 are renumbered with the rest.
TEST_F(LearningBoxTest, ChoosingMovesTheTextToTheFrontOfItsPair) {
  struct Case {
    const char* name;
    int pm15;
    int dept;
    std::vector<std::string> shown;
    int choose;  // the row of the grid
    std::string picked;
    TRows stored;
  } cases[] = {
      {"the third of five", 0, 1, {"電気代", "ガス代", "水道代／", "電話代", "灯油代"}, 2, "水道代／",
       {{"50220", "10110", "1", "水道代／", "1"}, {"50220", "10110", "2", "電気代", "1"},
        {"50220", "10110", "3", "ガス代", "2"}, {"50220", "10110", "4", "電話代", "1"},
        {"50220", "10110", "5", "灯油代", "2"}}},
      {"per department: its own texts, every row renumbered", 1, 2, {"ガス代", "灯油代"}, 1, "灯油代",
       {{"50220", "10110", "1", "灯油代", "2"}, {"50220", "10110", "2", "電気代", "1"},
        {"50220", "10110", "3", "ガス代", "2"}, {"50220", "10110", "4", "水道代／", "1"},
        {"50220", "10110", "5", "電話代", "1"}}},
      {"the first stays first", 0, 1, {"電気代", "ガス代", "水道代／", "電話代", "灯油代"}, 0, "電気代",
       {{"50220", "10110", "1", "電気代", "1"}, {"50220", "10110", "2", "ガス代", "2"},
        {"50220", "10110", "3", "水道代／", "1"}, {"50220", "10110", "4", "電話代", "1"},
        {"50220", "10110", "5", "灯油代", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one work folder, so rows left by the case before would join the pair.
    RunSql("WWW", "Delete From tekiyou");
    Seed("50220", "10110", 1, "電気代", 1);
    Seed("50220", "10110", 2, "ガス代", 2);
    Seed("50220", "10110", 3, "水道代／", 1);
    Seed("50220", "10110", 4, "電話代", 1);
    Seed("50220", "10110", 5, "灯油代", 2);
    Scope(c.pm15);
    Open("50220", "10110", c.dept);
    EXPECT_EQ(Shown(), c.shown);
    box_.SetCurrent(c.choose);
    box_.DBGrid1Enter();
    EXPECT_TRUE(box_.CloseRequested());
    EXPECT_EQ(Picked(), c.picked);
    EXPECT_EQ(Stored(), c.stored);
  }
}

// The pick gets the text as typed while the table gets the cut one: "水道代／６月分" is returned whole
// and remembered as "水道代／".
TEST_F(LearningBoxTest, ATextIsRememberedUpToItsSlashAndReturnedWhole) {
  struct Case {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"水道代／６月分", "水道代／"},
      {"電話代", "電話代"},
      // "メ" ends in 0x81 and "^" is 0x5E: together they are no "／".
      {"メ^７月", "メ^７月"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    RunSql("WWW", "Delete From tekiyou");
    Open("50220", "10110", 1);
    box_.Button2Click();  // 挿入: an empty row on top, typed into
    box_.SetCurrentText(Cp932String::FromUtf8(c.typed));
    box_.DBGrid1Enter();
    EXPECT_EQ(Picked(), c.typed);
    // The new row takes the pair's codes from the pick, number 1 as the sole row, and the
    // department given to Open.
    EXPECT_EQ(Stored(), (TRows{{"50220", "10110", "1", c.stored, "1"}}));
  }
  EXPECT_EQ(CutAtSlash(Cp932String("\x83\x81^")).bytes(), "\x83\x81^");
  // Here "a" is a whole character of one byte, so 0x81 starts the next one and 0x81 0x5E is a real
  // "／"; the "b" after it is cut off.
  EXPECT_EQ(CutAtSlash(Cp932String("a\x81^b")).bytes(), "a\x81^");
}

// Escape does not undo 挿入: the empty row stays in the table as number 1 and the old text has moved
// to 2. The delete then has to close that gap.
TEST_F(LearningBoxTest, InsertEscapeEmptyListAndDelete) {
  Seed("50220", "10110", 1, "電気代", 1);
  Open("50220", "10110", 1);
  box_.Button2Click();
  box_.DBGrid1Escape();
  EXPECT_EQ(Picked(), "");
  EXPECT_EQ(Stored(), (TRows{{"50220", "10110", "1", "", "1"}, {"50220", "10110", "2", "電気代", "1"}}));

  Open("50220", "10110", 1);
  box_.SetCurrent(0);
  box_.Button1Click();  // the empty text goes, the rest is numbered from 1
  EXPECT_EQ(Stored(), (TRows{{"50220", "10110", "1", "電気代", "1"}}));

  // Enter on an empty list stores an empty text as the pair's first row.
  Open("", "40100", 1);
  // The pair has a credit code alone. One code is enough for the record rule, so Enter on the
  // empty list makes and stores a row.
  EXPECT_TRUE(box_.GridRows().empty());
  box_.DBGrid1Enter();
  EXPECT_EQ(Picked(), "");
  EXPECT_EQ(Rows("WWW", "Select code2, RenNo From tekiyou Where code2='40100'"), (TRows{{"40100", "1"}}));
  // A line with only a credit code finds its texts again.
  Open("", "40100", 1);
  // The row was written with an empty debit code, and the same pair must match it again when
  // reading; otherwise such texts would be stored and never offered.
  EXPECT_EQ(box_.GridRows().size(), 1u);
}

// With both codes empty the record rule refuses the row: the message appears, the box stays open
// and the table stays empty.
TEST_F(LearningBoxTest, ARowWithoutAccountCodesIsRefused) {
  Open("", "", 1);
  box_.DBGrid1Enter();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"エンターキーを押してください。"});
  EXPECT_FALSE(box_.CloseRequested());
  EXPECT_TRUE(Stored().empty());

  // A row appended in the grid and left without Enter is refused as well.
  Open("50220", "10110", 1);
  box_.AppendRow();
  box_.SetCurrentText(Cp932String::FromUtf8("未選択"));
  box_.LeaveRow();
  // The message list runs on through the test: one refusal from the first opening and one from
  // LeaveRow make two.
  EXPECT_EQ(boxes_.texts().size(), 2u);
  EXPECT_TRUE(Stored().empty());
  // The refusal left the appended row in place as the current one, so Enter can still choose it;
  // choosing gives it the pair's codes and number 1.
  box_.DBGrid1Enter();
  EXPECT_EQ(Picked(), "未選択");
  EXPECT_EQ(Stored(), (TRows{{"50220", "10110", "1", "未選択", "1"}}));
}

// "メ^" holds the bytes of "／" across two characters, so a search by bytes would find row 3 as well
// as row 2.
TEST_F(LearningBoxTest, SearchFindsWholeCharactersAndChoosingAResultWritesItBack) {
  Seed("50220", "10110", 1, "電気代", 1);
  Seed("50220", "10110", 2, "水道代／", 2);
  Seed("50220", "10110", 3, "メ^", 1);
  Scope(0);
  Open("50220", "10110", 1);
  box_.Edit1Enter(Cp932String::FromUtf8("／"));
  EXPECT_TRUE(box_.ShowingSearch());
  EXPECT_EQ(Shown(), std::vector<std::string>{"水道代／"});
  box_.SetCurrentText(Cp932String::FromUtf8("下水道代／"));
  box_.DBGrid1Enter();
  EXPECT_EQ(Picked(), "下水道代／");
  // The result is tied to its row in the pair: number 2 gets the new text, moves to 1 and keeps
  // its department 2, and no second copy appears.
  EXPECT_EQ(Stored(), (TRows{{"50220", "10110", "1", "下水道代／", "2"}, {"50220", "10110", "2", "電気代", "1"},
                             {"50220", "10110", "3", "メ^", "1"}}));

  Scope(1);
  Open("50220", "10110", 1);
  box_.Edit1Enter(Cp932String::FromUtf8("代"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"電気代"}) << "department 2's text is not searched";
}

// Up on row 1 is an ordinary move to row 0; the next Up, made on row 0, is the one that hands the
// focus to the search box.
TEST_F(LearningBoxTest, UpAndDownMoveBetweenTheSearchBoxAndTheGridAndEditsStayWhole) {
  Seed("50220", "10110", 1, "電気代", 1);
  Seed("50220", "10110", 2, "ガス代", 1);
  Open("50220", "10110", 1);
  box_.SetCurrent(1);
  box_.DBGrid1Up();
  EXPECT_EQ(box_.Current(), 0);
  EXPECT_EQ(box_.Focus(), TLearningFocus::Grid);
  box_.DBGrid1Up();
  EXPECT_EQ(box_.Focus(), TLearningFocus::Search);
  box_.Edit1Down();
  EXPECT_EQ(box_.Focus(), TLearningFocus::Grid);
  // 16 full-width characters are 32 bytes: the 30-byte edit keeps 15.
  box_.SetCurrentText(Cp932String::FromUtf8("あいうえおかきくけこさしすせそた"));
  EXPECT_EQ(box_.GridRows()[0].Text.ToUtf8(), "あいうえおかきくけこさしすせそ");
}

TEST_F(LearningBoxTest, ATextLeftWithoutEnterIsWrittenInItsPlace) {
  struct Case {
    const char* name;
    bool search;   // the row is a search result of "ガス"
    bool append;   // the row the grid appends below the last
    int row;
    const char* typed;
    bool stored;
    std::vector<std::string> texts;  // the pair's, by RenNo
  } cases[] = {
      {"a row of the pair, cut after its ／", false, false, 1, "ガス代／５月分", true, {"電気代", "ガス代／", "水道代／"}},
      {"a search result writes the table's row", true, false, 0, "都市ガス代", true, {"電気代", "都市ガス代", "水道代／"}},
      {"a row the grid appended has no codes", false, true, 3, "灯油代", false, {"電気代", "ガス代", "水道代／"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own message script, so a refusal is counted for the case that caused it.
    platform::testing::ScriptedMessageBoxes boxes;
    RunSql("WWW", "Delete From tekiyou");
    Seed("50220", "10110", 1, "電気代", 1);
    Seed("50220", "10110", 2, "ガス代", 1);
    Seed("50220", "10110", 3, "水道代／", 1);
    Open("50220", "10110", 1);
    // "ガス" is found in one text, which is row 0 of the result but number 2 of the pair; StoreText
    // has to write to the latter.
    if (c.search) box_.Edit1Enter(Cp932String::FromUtf8("ガス"));
    if (c.append) box_.AppendRow();
    EXPECT_EQ(box_.StoreText(c.row, Cp932String::FromUtf8(c.typed)), c.stored);
    EXPECT_EQ(boxes.texts(), c.stored ? std::vector<std::string>{} : std::vector<std::string>{"エンターキーを押してください。"});
    std::vector<std::string> texts;
    // Column 3 of Stored() is 摘要名.
    for (const auto& row : Stored()) texts.push_back(row[3]);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(Picked(), "") << "nothing is chosen";
  }
}

}  // namespace
}  // namespace app
