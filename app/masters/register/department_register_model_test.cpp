/*
 * Runs the register model against a real book folder and reads the results back with SQL. Message
 * boxes are answered from a queue filled beforehand, and their texts are kept for checking. Most
 * move tests compare a snapshot of the departments taken before the operation with one taken after
 * it. SetUp gives each department recognisable data, so a row that lands in the wrong department,
 * or stays behind, shows up as a difference. The remaining tests cover the template copy, the grid
 * edits, cancelling, and the way on into the chart screen.
 */
#include "app/masters/register/department_register_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/masters/charts/chart_screen_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::mrNo;
using platform::mrYes;
using testing::RunSql;

// What a department holds: its name and class, the marker budget of its
// chart rows, how many chart rows it has, and its voucher lines as
// "number:description".
struct TDeptHolding {
  std::string name;
  std::string kind;
  // The budget of account 50100 as text; SetUp makes it equal to the department's number, so it
  // shows whose chart rows these were.
  std::string marker;
  int chart_rows = 0;
  std::vector<std::string> lines;
  // Compares every field, so a move that carries the name but leaves the chart or the vouchers
  // behind is not equal.
  friend bool operator==(const TDeptHolding&, const TDeptHolding&) = default;
};

using TSnapshot = std::map<int, TDeptHolding>;

// Base for the tests below: builds the book, switches the voucher numbering, and turns the folder
// into comparable snapshots.
class DepartmentRegisterTest : public testing::MastersFolderTest {
 protected:
  // Departments 1 to 20 named "会計d", each with a marker budget d on one
  // account and one voucher numbered d × 10000 + 12 described "d";
  // department 0 holds a common voucher 7.
  void SetUp() override {
    testing::TBook book = testing::ChartBook();
    book.departments.clear();
    for (int d = 1; d <= 20; ++d) book.departments[d] = "会計" + std::to_string(d);
    book.lines.clear();
    for (int d = 0; d <= 20; ++d) {
      testing::TBookLine line;
      // Department 3 gets voucher 30012 and department 20 gets 200012; the last four digits, 0012,
      // are the same in each, so just the department part tells them apart.
      line.SNo = d == 0 ? 7 : d * 10000 + 12;
      line.date = "2024-05-01";
      line.Lcode = "50100";
      line.Rcode = "10110";
      line.Lkingaku = line.Rkingaku = 1000 + d;
      // The description is the original department's number and is not rewritten by a move, so a
      // line can be traced to its origin after its number has changed.
      line.tekiyou1 = std::to_string(d);
      line.FlgT = d;
      book.lines.push_back(line);
    }
    Write(book);
    // Sets the budgets once the book is written, since an UPDATE needs the chart rows to exist.
    for (int d = 1; d <= 20; ++d)
      RunSql("AAA", "UPDATE Mkamoku SET 予算 = " + std::to_string(d) + " WHERE B_ID = " + std::to_string(d) +
                        " AND code = '50100'");
    // Numbering per department is the starting state; a test that needs one sequence switches it
    // off itself.
    PerDepartmentNumbers(true);
  }

  void PerDepartmentNumbers(bool on) {
    // Keeps the fiscal start and changes the numbering alone. The model reads the settings at each
    // move, so this also takes effect on a model that already exists.
    Program().ReloadFiscalSettings(on ? 1 : 0, 0, Program().Settings().FiscalStart);
  }

  TSnapshot Snapshot() {
    TSnapshot out;
    // This query has to come first: it assigns whole holdings, which would wipe out the marker,
    // chart count and lines that the later queries fill in.
    for (const auto& row : Rows("AAA", "SELECT code, Bumonmei, F1 FROM BUMON"))
      out[std::stoi(row[0])] = {row[1], row[2], "", 0, {}};
    for (const auto& row : Rows("AAA", "SELECT B_ID, 予算 FROM Mkamoku WHERE code = '50100'"))
      out[std::stoi(row[0])].marker = row[1];
    for (const auto& row : Rows("AAA", "SELECT B_ID, COUNT(*) FROM Mkamoku GROUP BY B_ID"))
      out[std::stoi(row[0])].chart_rows = std::stoi(row[1]);
    // A fixed order keeps the line vectors comparable between two snapshots.
    for (const auto& row : Rows("AAA", "SELECT FlgT, SNo, tekiyou1 FROM denpyou1 ORDER BY SNo"))
      out[std::stoi(row[0])].lines.push_back(row[1] + ":" + row[2]);
    return out;
  }

  // What department `origin` held, renumbered as department `now`.
  static TDeptHolding Moved(const TSnapshot& before, int origin, int now) {
    TDeptHolding held = before.at(origin);
    for (std::string& line : held.lines) {
      const int sno = std::stoi(line.substr(0, line.find(':')));
      // Keeps the last four digits and replaces the department part: "50012:5" moved to department
      // 3 becomes 12 + 30000, giving "30012:5". The name, class, marker and chart count travel
      // unchanged.
      line = std::to_string(sno % 10000 + now * 10000) + line.substr(line.find(':'));
    }
    return held;
  }
};

// Each operation: what it does, and for each department that changes the
// department whose data it holds afterwards (0: it is left empty).
struct TMoveCase {
  const char* what;
  std::function<void(DepartmentRegisterModel&)> run;
  // Keyed by the department that receives the data. A department not listed is expected to stay as
  // it was, so a refused case has an empty map.
  std::map<int, int> origins;
  const char* message;  // "" when the move is done
};

// Lets GoogleTest print the case by its description when a test fails, instead of dumping the
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TMoveCase& c) { return out << c.what; }

const char kSettingsMessage[] = "設定に間違いがありますので、処理を中断します。";

// An insertion rotates the tail: at 18, department 20's data lands in 18 while 18 and 19 each move
// up by one. A deletion pulls the later departments down and leaves 20 empty. The refused cases
// cover both sides of the range 1 to 20 and a text that is not a number.
const TMoveCase kMoveCases[] = {
    {"swap 3 and 5", [](auto& m) { m.Button3Click(Cp932String("3"), Cp932String("5")); }, {{3, 5}, {5, 3}}, ""},
    {"insert at 18 with 20 used", [](auto& m) { m.Button6Click(18); }, {{18, 20}, {19, 18}, {20, 19}}, ""},
    {"insert at 1", [](auto& m) { m.Button6Click(1); },
     {{1, 20}, {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {8, 7},   {9, 8},   {10, 9},
      {11, 10}, {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 16}, {18, 17}, {19, 18}, {20, 19}},
     ""},
    {"delete 7", [](auto& m) { m.Button5Click(7); },
     {{7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17}, {17, 18},
      {18, 19}, {19, 20}, {20, 0}},
     ""},
    {"delete 20", [](auto& m) { m.Button5Click(20); }, {{20, 0}}, ""},
    {"swap 0 and 4", [](auto& m) { m.Button3Click(Cp932String("0"), Cp932String("4")); }, {}, kSettingsMessage},
    {"swap 4 and 21", [](auto& m) { m.Button3Click(Cp932String("4"), Cp932String("21")); }, {}, kSettingsMessage},
    {"swap 4 and a text", [](auto& m) { m.Button3Click(Cp932String("4"), Cp932String("x")); }, {}, kSettingsMessage},
};

// Adds the case parameter to the fixture; SetUp runs anew for each case, so no case sees the
// result of another.
class DepartmentMoveCaseTest : public DepartmentRegisterTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(DepartmentMoveCaseTest, MovesEveryDepartmentKeyedRowTogether) {
  const TMoveCase& c = GetParam();
  const TSnapshot before = Snapshot();
  DepartmentRegisterModel model(Program());
  model.FormActivate();
  // One Yes is enough: each operation asks a single question, and a refusal afterwards is a plain
  // message.
  boxes_.Answer(mrYes);
  c.run(model);
  const std::vector<std::string> texts = boxes_.texts();
  // A non-empty message marks a refusal, which shows two boxes, the question and the message; a
  // completed move shows the question alone.
  if (*c.message) {
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.back(), c.message);
  } else {
    EXPECT_EQ(texts.size(), 1u);
  }
  TSnapshot expected = before;
  // Origins are read from `before`, not from the map being built, so in a chain such as 7 from 8
  // and 8 from 9 no entry picks up data that has already been moved.
  for (const auto& [now, origin] : c.origins)
    expected[now] = origin == 0 ? TDeptHolding{} : Moved(before, origin, now);
  const TSnapshot after = Snapshot();
  // Starts at 0 to show that the common voucher and department 0 stay untouched. at() throws for a
  // missing key, so an emptied department must still have its `BUMON` record, with a blank name
  // and class.
  for (int d = 0; d <= 20; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(after.at(d), expected.at(d));
  }
  EXPECT_FALSE(TableExists("AAA", "WTBL7"));
}

INSTANTIATE_TEST_SUITE_P(Moves, DepartmentMoveCaseTest, ::testing::ValuesIn(kMoveCases));

// States the swap in plain values, without Snapshot and Moved, so a mistake in those helpers could
// not hide one in the move.
TEST_F(DepartmentRegisterTest, SwapThreeAndFiveRenumbersTheirVouchers) {
  DepartmentRegisterModel model(Program());
  model.FormActivate();
  boxes_.Answer(mrYes);
  model.Button3Click(Cp932String("3"), Cp932String("5"));
  EXPECT_EQ(Value("AAA", "SELECT tekiyou1 FROM denpyou1 WHERE SNo = 50012"), "3");
  EXPECT_EQ(Value("AAA", "SELECT FlgT FROM denpyou1 WHERE SNo = 50012"), "5");
  EXPECT_EQ(Value("AAA", "SELECT tekiyou1 FROM denpyou1 WHERE SNo = 30012"), "5");
  EXPECT_EQ(Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 5"), "会計3");
  // One completed move sends the grid back to its first row once.
  EXPECT_EQ(model.GridResets(), 1);
}

// With one sequence, voucher 30012 keeps its number and just its department changes from 3 to 5.
// FormActivate is not called: a move works from the tables, not from the loaded rows.
TEST_F(DepartmentRegisterTest, WithOneSequenceOnlyTheDepartmentMovesNotTheNumber) {
  PerDepartmentNumbers(false);
  DepartmentRegisterModel model(Program());
  boxes_.Answer(mrYes);
  model.Button3Click(Cp932String("3"), Cp932String("5"));
  EXPECT_EQ(Value("AAA", "SELECT FlgT FROM denpyou1 WHERE SNo = 30012"), "5");
  EXPECT_EQ(Value("AAA", "SELECT FlgT FROM denpyou1 WHERE SNo = 50012"), "3");
}

TEST_F(DepartmentRegisterTest, AFailureAtAnyStepLeavesTheFolderAsBefore) {
  // Three steps under two numbering modes make six rounds in one folder; each can start from the
  // same data because the round before it must have left the folder unchanged.
  for (const char* failing : {"charts", "journal", "departments"}) {
    for (const bool numbers : {true, false}) {
      SCOPED_TRACE(std::string(failing) + (numbers ? " per department" : " one sequence"));
      PerDepartmentNumbers(numbers);
      const TSnapshot before = Snapshot();
      DepartmentRegisterModel model(Program());
      // Throws when the move announces the chosen step, so earlier steps have already run and
      // their work has to be undone.
      model.OnMoveStep = [failing](std::string_view step) {
        if (step == failing) throw std::runtime_error("disk full");
      };
      boxes_.Answer(mrYes);
      model.Button3Click(Cp932String("3"), Cp932String("5"));
      // The box shows a general sentence, and the exception's own text is expected in its details.
      EXPECT_EQ(boxes_.texts().back(), "処理中にエラーが発生しました。もう一度実行しても直らないときは、"
                                       "「詳細」の内容をヴェルミドにお知らせください。");
      EXPECT_EQ(boxes_.boxes().back().Details.ToUtf8(), "disk full") << "the failure's own words behind 詳細";
      EXPECT_EQ(Snapshot(), before);
      EXPECT_FALSE(TableExists("AAA", "WTBL7"));
      // The steps after the failing one: an insertion and a deletion too.
      boxes_.Answer(mrYes);
      model.Button6Click(2);
      boxes_.Answer(mrYes);
      model.Button5Click(2);
      EXPECT_EQ(Snapshot(), before);
      // The insertion and the deletion both failed, so neither may have taken Cancel away.
      EXPECT_TRUE(model.CancelEnabled());
    }
  }
}

TEST_F(DepartmentRegisterTest, NumbersThatWouldCollideRefuseTheMoveNamingTheDepartment) {
  // Department 3 holds voucher 12 besides 30012: both would become 50012.
  RunSql("AAA",
         "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, FlgT, tekiyou1) "
         "VALUES (12, 1, '2024-05-02', '50100', '10110', 3, 'x')");
  // Taken after the extra voucher is inserted, so it has to survive the refused move as well.
  const TSnapshot before = Snapshot();
  DepartmentRegisterModel model(Program());
  boxes_.Answer(mrYes);
  model.Button3Click(Cp932String("3"), Cp932String("5"));
  EXPECT_EQ(boxes_.texts().back(), "会計 3 の伝票番号が移動後に重複しますので、処理を中断します。");
  EXPECT_EQ(Snapshot(), before);
  // With one sequence the numbers stay, so nothing collides.
  PerDepartmentNumbers(false);
  boxes_.Answer(mrYes);
  model.Button3Click(Cp932String("3"), Cp932String("5"));
  EXPECT_EQ(Value("AAA", "SELECT FlgT FROM denpyou1 WHERE SNo = 12"), "5");
}

TEST_F(DepartmentRegisterTest, NoLeavesEverythingAsItWas) {
  const TSnapshot before = Snapshot();
  DepartmentRegisterModel model(Program());
  // One No for each of the three operations below.
  for (int i = 0; i < 3; ++i) boxes_.Answer(mrNo);
  model.Button3Click(Cp932String("3"), Cp932String("5"));
  model.Button6Click(3);
  model.Button5Click(3);
  EXPECT_EQ(Snapshot(), before);
  // A count of zero shows that the model stopped at the question, since even a failed move raises
  // it.
  EXPECT_EQ(model.GridResets(), 0);
}

// No answer is queued because a chart with rows skips the template question; what remains is the
// notice about the next screen.
TEST_F(DepartmentRegisterTest, RunInAUsedFolderCopiesNothingAndAsksForTheChartScreen) {
  const std::string accounts = Value("AAA", "SELECT COUNT(*) FROM kamoku");
  DepartmentRegisterModel model(Program());
  model.FormActivate();
  EXPECT_FALSE(model.TemplateChoiceEnabled());
  model.Button2Click();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku"), accounts);
  EXPECT_EQ(boxes_.texts().back(),
            "次に”勘定科目設定”の画面に入りますが、科目変更をしない場合はそのまま閉じてください。");
  EXPECT_TRUE(model.ChartScreenRequested());
  EXPECT_TRUE(model.CloseRequested());
}

TEST_F(DepartmentRegisterTest, RunInAnEmptyFolderCopiesTheChosenTemplate) {
  // Template 2 is this book's chart; the data folder's chart is emptied.
  const std::filesystem::path data = Program().Folders().DataPath;
  const std::filesystem::path folder = std::filesystem::path(Program().Folders().ProgramDir) / "Data2";
  std::filesystem::create_directories(folder);
  // Copies whatever files belong to the three charts, before the data folder is emptied. Names are
  // compared in lower case, so the case used on disk does not matter.
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    std::string stem = entry.path().stem().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (stem == "kamoku" || stem == "kamoku2" || stem == "hojokamoku")
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  // Read before the deletion below; afterwards these rows can come back only through the template
  // copy.
  const auto accounts = Rows("AAA", "SELECT code, 科目名, FlgA, FlgH FROM kamoku ORDER BY code");
  const auto fund_lines = Rows("AAA", "SELECT SNo, code, 科目名 FROM kamoku2 ORDER BY SNo");
  const auto subs = Rows("AAA", "SELECT kamoku_CD, hojo_CD, 補助科目名 FROM hojokamoku ORDER BY kamoku_CD, hojo_CD");
  RunSql("AAA", "DELETE FROM kamoku");
  RunSql("AAA", "DELETE FROM kamoku2");
  RunSql("AAA", "DELETE FROM hojokamoku");

  DepartmentRegisterModel model(Program());
  model.FormActivate();
  EXPECT_TRUE(model.TemplateChoiceEnabled());
  // Choice 1 stands for template 2, the "Data2" folder prepared above.
  model.SetTemplateChoice(1);
  // Declining comes first, to show that a No copies nothing and requests no screen, and that the
  // same model can then be run again.
  boxes_.Answer(mrNo);
  model.Button2Click();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku"), "0");
  EXPECT_FALSE(model.ChartScreenRequested());

  boxes_.Answer(mrYes);
  model.Button2Click();
  EXPECT_EQ(Rows("AAA", "SELECT code, 科目名, FlgA, FlgH FROM kamoku ORDER BY code"), accounts);
  EXPECT_EQ(Rows("AAA", "SELECT SNo, code, 科目名 FROM kamoku2 ORDER BY SNo"), fund_lines);
  EXPECT_EQ(Rows("AAA", "SELECT kamoku_CD, hojo_CD, 補助科目名 FROM hojokamoku ORDER BY kamoku_CD, hojo_CD"), subs);
  // A successful copy puts the choice back to the first template.
  EXPECT_EQ(model.TemplateChoice(), 0);
  EXPECT_TRUE(model.ChartScreenRequested());
}

// Yes is given to the template question, but the copy stops at the missing folder, before either
// flag is set, so the dialog would stay open.
TEST_F(DepartmentRegisterTest, AMissingTemplateCopiesNothingAndStaysOpen) {
  RunSql("AAA", "DELETE FROM kamoku");
  DepartmentRegisterModel model(Program());
  model.FormActivate();
  boxes_.Answer(mrYes);
  model.Button2Click();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku"), "0");
  EXPECT_FALSE(model.ChartScreenRequested());
  EXPECT_FALSE(model.CloseRequested());
}

TEST_F(DepartmentRegisterTest, ActivationNamesTheWholeCorporationAndCancelForgetsTheTemplateFolder) {
  RunSql("AAA", "UPDATE BUMON SET Bumonmei = '' WHERE code = 0");
  DepartmentRegisterModel model(Program());
  model.FormActivate();
  EXPECT_EQ(Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 0"), "合　計");
  // Index 2 is department 3.
  EXPECT_EQ(model.Rows()[2].Bumonmei.ToUtf8(), "会計3");
  EXPECT_EQ(model.Rows()[2].F1, 1);
  // Sets a folder first, so the empty value checked below can come only from the cancel.
  Program().ChooseDeptDataDir("/somewhere/Data1/");
  model.BitBtn1Click();
  EXPECT_EQ(Program().Folders().DeptDataDir, "");
  EXPECT_FALSE(model.ChartScreenRequested());
  EXPECT_TRUE(model.CloseRequested());
}

TEST_F(DepartmentRegisterTest, GridEditsAreStoredAndOverlongNamesRefused) {
  DepartmentRegisterModel model(Program());
  model.FormActivate();
  EXPECT_TRUE(model.SetName(4, Cp932String::FromUtf8("新しい会計")));
  EXPECT_TRUE(model.SetKind(4, 2));
  EXPECT_EQ(Rows("AAA", "SELECT Bumonmei, F1 FROM BUMON WHERE code = 4"),
            (std::vector<std::vector<std::string>>{{"新しい会計", "2"}}));
  // The 21 single-byte letters leave 19 bytes, and the full-width characters, two bytes each, need
  // more. Counted in characters the name would fit, so this shows that the limit is in bytes.
  EXPECT_FALSE(model.SetName(4, Cp932String::FromUtf8(std::string(21, 'x') + "あああああああああああ")));
  EXPECT_EQ(Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 4"), "新しい会計");
  // The nearest codes outside the range on either side; department 0 cannot be renamed through the
  // grid.
  EXPECT_FALSE(model.SetName(0, Cp932String("x")));
  EXPECT_FALSE(model.SetName(21, Cp932String("x")));
}

// From an empty folder to charts in every named department: the register
// names departments 1 to 3 and takes template 1, the chart screen adds an
// account, and its close gives each named department the whole chart.
TEST_F(DepartmentRegisterTest, AnEmptyFolderEndsWithAChartInEveryNamedDepartment) {
  const std::filesystem::path folder = std::filesystem::path(Program().Folders().ProgramDir) / "Data1";
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(Program().Folders().DataPath)) {
    std::string stem = entry.path().stem().string();
    for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (stem == "kamoku" || stem == "kamoku2" || stem == "hojokamoku")
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  for (const char* table : {"kamoku", "kamoku2", "hojokamoku", "Mkamoku", "Mkamoku2", "Mhojokamoku", "denpyou1"})
    RunSql("AAA", std::string("DELETE FROM ") + table);
  // Clearing the names makes the three set below the only named departments, and the empty class
  // also exercises loading a null as 0.
  RunSql("AAA", "UPDATE BUMON SET Bumonmei = NULL, F1 = NULL WHERE code > 0");
  Program().ChooseDepartment(-1, {});

  DepartmentRegisterModel model(Program());
  model.FormActivate();
  ASSERT_TRUE(model.TemplateChoiceEnabled());
  for (int d = 1; d <= 3; ++d) {
    ASSERT_TRUE(model.SetName(d, Cp932String::FromUtf8("会計" + std::to_string(d))));
    ASSERT_TRUE(model.SetKind(d, 1));
  }
  boxes_.Answer(mrYes);
  model.Button2Click();
  ASSERT_TRUE(model.ChartScreenRequested());

  // A second model over the same program takes over, as the chart screen would after the register
  // closes.
  ChartScreenModel chart(Program());
  ASSERT_TRUE(chart.FormActivate());
  TKamokuRow account;
  account.code = Cp932String("50230");
  account.name = Cp932String::FromUtf8("研修費");
  account.flags[0] = 0;
  account.flags[1] = 2;
  ASSERT_TRUE(chart.PostAccount(-1, account));
  ASSERT_EQ(chart.FormClose(), TChartSyncResult::Done);

  const std::string accounts = Value("AAA", "SELECT COUNT(*) FROM kamoku");
  const std::string fund_lines = Value("AAA", "SELECT COUNT(*) FROM kamoku2");
  // Department 0 is included: it receives the chart along with the three named ones.
  for (int d = 0; d <= 3; ++d) {
    SCOPED_TRACE(d);
    const std::string id = std::to_string(d);
    EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE B_ID = " + id), accounts);
    EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku2 WHERE B_ID = " + id), fund_lines);
    // Exactly one row per department: the new account is neither missing nor doubled.
    EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE code = '50230' AND B_ID = " + id), "1");
  }
  // Department 4 was left unnamed, so it gets no chart.
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE B_ID = 4"), "0");
}

}  // namespace
}  // namespace app
