/*
 * Runs the new-year model against small books written to disk and checks what each run leaves
 * behind: tables, copied files, the program's data path, the register and the message boxes. The
 * fixture writes the books, and answers to message boxes are queued before the click that shows
 * them. The helpers reopen tables through the alias "AAA", which follows the program's data
 * folder, so after a successful run they read the new year's tables and after a refusal the old
 * ones. Tests of refusal, failure and cancelling compare folder fingerprints from before and after
 * the run.
 */
#include "app/upkeep/new_fiscal_year_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/folders.h"
#include "app/program/program.h"
#include "app/totals/period_dialog_model.h"
#include "app/tables/table_access.h"
#include "platform/os/testing/temp_folder.h"
#include "app/testing/books.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/upkeep/testing/upkeep_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::TBook;
using testing::TBookLine;
using testing::Yen;

std::string NewYearUtf8Of(const Cp932String& text) { return text.ToUtf8(); }

// BalancedLine takes no department, so it is put into FlgT afterwards; callers that leave it out
// get department 1.
TBookLine NewYearLine(int sno, const char* date, const char* debit, const char* credit, Yen amount, int dept = 1) {
  TBookLine line = testing::BalancedLine(sno, date, debit, credit, amount, "");
  line.FlgT = dept;
  return line;
}

// Book A (department 1; 現金 closes the year at 530,000 and 普通預金 at
// 3,400,000), a department 20 without vouchers, two vouchers of the new
// year, a next-year budget for 人件費.
TBook NewYearTestBook() {
  TBook book = testing::BookA();
  book.departments = {{1, "本部"}, {20, "分校"}};
  // The current budget of 1,200,000 differs from the next-year budget of 1,300,000 set by the
  // fixture, so a run that mixed up the two columns would show.
  book.budgets = {{"50100", 1200000}};
  // Both vouchers are dated after 31 March 2025 and must stay out of the carried-over openings. If
  // they were counted, 10110 would open at 530,000 + 20,000 - 3,000 = 547,000 instead of 530,000.
  book.lines.push_back(NewYearLine(40, "2025-04-01", "10110", "10120", 20000));
  book.lines.push_back(NewYearLine(41, "2025-04-03", "50210", "10110", 3000));
  return book;
}

// One cell of a department's chart row in the data folder: nullopt empty.
std::optional<Yen> NewYearDeptCell(int dept, const char* code, const char* column) {
  kura::TKuraTable chart;
  PointTable(chart, "AAA", "Mkamoku");
  chart.Open();
  std::optional<Yen> value;
  // Chart rows are keyed by department first and account code second, in the order the values are
  // given here.
  if (chart.FindKey({platform::TVariant(dept), platform::TVariant(Cp932String(code))})) {
    const platform::TField* field = chart.FieldByName(Cp932Name(column));
    // AsCurrency gives the amount scaled by kCurrencyScale; dividing brings it back to yen, so it
    // compares directly with the figures in the tests.
    if (!field->IsNull()) value = field->AsCurrency() / platform::kCurrencyScale;
  } else {
    // A missing row also returns nullopt, which some tests expect for an empty cell. The recorded
    // failure keeps the two apart.
    ADD_FAILURE() << "no row " << dept << "/" << code;
  }
  chart.Close();
  return value;
}

void SetNewYearBudget(int dept, const char* code, Yen amount) {
  kura::TKuraTable chart;
  PointTable(chart, "AAA", "Mkamoku");
  chart.Open();
  // ASSERT_TRUE returns from this helper only, which is why the function must be void. The caller
  // goes on after a missing row, with the test already marked as failed.
  ASSERT_TRUE(chart.FindKey({platform::TVariant(dept), platform::TVariant(Cp932String(code))}));
  chart.Edit();
  // The inverse of the scaling in NewYearDeptCell: yen go in, the scaled amount is stored. The
  // field can be set only between Edit and Post.
  chart.FieldByName(Cp932Name("次年度予算"))->SetAsCurrency(amount * platform::kCurrencyScale);
  chart.Post();
  chart.Close();
}

std::string NewYearStartText() {
  kura::TKuraTable head;
  PointTable(head, "AAA", "head");
  head.Open();
  // No search is needed: the date comes from the record the table stands on after Open.
  const std::string text = platform::FormatDateTime("yyyy/mm/dd", head.FieldByName(Cp932Name("会計期首"))->AsDateTime());
  head.Close();
  return text;
}

// Fixture whose books are ready for a run: vouchers on both sides of the year's end, and a
// next-year budget in department 0 as well as in the real departments 1 and 20.
class NewFiscalYearModelTest : public upkeep_testing::UpkeepTest {
 protected:
  NewFiscalYearModelTest() {
    // The books come first, because SetNewYearBudget edits chart rows and fails when they do not
    // exist yet.
    Write(NewYearTestBook());
    for (int dept : {0, 1, 20}) SetNewYearBudget(dept, "50100", 1300000);
  }

  // Everything the run could change: the data, program and work folders.
  std::map<std::string, std::size_t> Everything() { return upkeep_testing::FolderFingerprint(Folder()); }

  // The screen as opened, the new path typed, "実    行" answered Yes.
  bool Run(NewFiscalYearModel& model, const std::string& typed) {
    // FormShow fills in the proposed path and boundary, so the typed path has to be set after it.
    // The answer is queued before the click because the question appears inside BitBtn1Click.
    model.FormShow();
    model.SetNewPath(Cp932String::FromUtf8(typed));
    boxes_.Answer(platform::mrYes);
    return model.BitBtn1Click();
  }
};

// The proposed folder is one the run accepts, and the run takes it as it
// stands.
TEST_F(NewFiscalYearModelTest, TheScreenProposesANewFolderAndTheDayBeforeTheNextFiscalStart) {
  NewFiscalYearModel model(Program());
  model.FormShow();
  EXPECT_EQ(model.Caption(), "データパス名【" + DataDir() + "】");
  EXPECT_EQ(NewYearUtf8Of(model.CurrentPath()), DataDir());
  const std::string proposed = ProposedNewYearFolder(DataDir(), 2024, 2025);
  EXPECT_EQ(NewYearUtf8Of(model.NewPath()), proposed);
  EXPECT_NE(proposed, DataDir());
  // The fiscal year starts on 2024/04/01, the next one on 2025/04/01, and the proposed boundary is
  // the day before that: 2025/03/31.
  EXPECT_EQ(model.Year(), 2025);
  EXPECT_EQ(model.Month(), 3);
  EXPECT_EQ(model.Day(), 31);
  boxes_.Answer(platform::mrYes);
  ASSERT_TRUE(model.BitBtn1Click()) << boxes_.texts().back();
  EXPECT_EQ(Program().Folders().DataPath, proposed);
}

TEST(ProposedNewYearFolderTest, TheNewYearTakesTheOldOnesPlaceOrFollowsTheName) {
  platform::testing::TempFolder root;
  // Only this target exists beforehand, so only the last case has to fall back to the "(2)"
  // suffix.
  fs::create_directories(root.File("taken/2025"));
  const struct {
    const char* name;
    std::string data_path, expected;
  } cases[] = {
      {"a folder named by its year", root.File("books/2024/"), root.File("books/2025/")},
      {"the year inside the name", root.File("学校会計2024年度/"), root.File("学校会計2025年度/")},
      {"without a final separator", root.File("2024"), root.File("2025/")},
      {"a name without the year", root.File("data/"), root.File("data_2025/")},
      {"the new name taken", root.File("taken/2024/"), root.File("taken/2025(2)/")},
  };
  for (const auto& c : cases) EXPECT_EQ(ProposedNewYearFolder(c.data_path, 2024, 2025), c.expected) << c.name;
}

TEST_F(NewFiscalYearModelTest, ANewYearCarriesEveryDepartmentIntoACompleteNewFolder) {
  // More entries than a fixed list would take; a sub-folder is not part
  // of a data folder's copy.
  for (int i = 0; i < 110; ++i) std::ofstream(DataDir() + "note" + std::to_string(i) + ".txt") << i;
  // Made before the fingerprint is taken, so the sub-folder and the 110 notes count as part of the
  // old folder that must stay unchanged.
  fs::create_directories(DataDir() + "sub/");
  const auto old_folder = upkeep_testing::FolderFingerprint(DataDir());
  // Whatever the work folder held last must not reach department 0.
  DM().LoadDeptChart(20);
  // Leaves department 20's chart and journal in the work folder. Department 20 has no vouchers, so
  // a run that reused these leftovers would give department 0 wrong openings.
  DM().BuildWorkJournal(20);
  NewFiscalYearModel model(Program());
  const std::string new_folder = Folder() + "next/2025/";
  // The path is typed without a final separator and its parent "next" does not exist either; the
  // run adds the separator and creates both levels.
  ASSERT_TRUE(Run(model, Folder() + "next/2025"));
  // The one box is the question itself; a successful run reports nothing further.
  EXPECT_TRUE(boxes_.texts().size() == 1) << boxes_.texts().back();

  EXPECT_EQ(upkeep_testing::FolderFingerprint(DataDir()), old_folder);
  EXPECT_TRUE(fs::exists(new_folder + "note109.txt"));
  EXPECT_FALSE(fs::exists(new_folder + "sub"));
  EXPECT_EQ(Program().Folders().DataPath, new_folder);
  EXPECT_EQ(HeadMText("PathName1"), new_folder);
  // The label is built from the path as typed, without the final separator, while the path stored
  // beside it has one.
  EXPECT_EQ(Register(), std::vector<std::string>{"1|" + Folder() + "next/2025 年度会計|" + new_folder});
  EXPECT_EQ(NewYearStartText(), "2025/04/01");

  struct TCase {
    int dept;
    const char* code;
    const char* column;
    std::optional<Yen> value;
  };
  // Closing balances become openings and the balance column is emptied. Budgets move along by one
  // year: 1,200,000 goes from 予算 to 前年度予算, 1,300,000 from 次年度予算 to 予算, and 次年度予算 is left empty. In
  // department 20 nothing was posted, so its closing balances equal its old openings of 500,000
  // and 2,000,000.
  const std::vector<TCase> cells = {
      {1, "10110", "期首繰越", 530000},   {1, "10120", "期首繰越", 3400000},  {1, "30100", "期首繰越", 2500000},
      {1, "10110", "残高合計", std::nullopt}, {1, "50100", "前年度予算", 1200000}, {1, "50100", "予算", 1300000},
      {1, "50100", "次年度予算", std::nullopt},
      // Department 0 from its own rows over the whole journal.
      {0, "10110", "期首繰越", 530000},   {0, "10120", "期首繰越", 3400000},  {0, "50100", "予算", 1300000},
      // A department without vouchers carries its openings and budgets.
      {20, "10110", "期首繰越", 500000},  {20, "10120", "期首繰越", 2000000}, {20, "50100", "予算", 1300000},
  };
  for (const TCase& c : cells) {
    SCOPED_TRACE(std::to_string(c.dept) + "/" + c.code + " " + c.column);
    EXPECT_EQ(NewYearDeptCell(c.dept, c.code, c.column), c.value);
  }

  kura::TKuraTable journal;
  PointTable(journal, "AAA", "denpyou1");
  journal.Open();
  std::vector<std::string> lines;
  for (journal.First(); !journal.Eof(); journal.Next())
    lines.push_back(std::to_string(journal.FieldByName("SNo")->AsInteger()) + " " +
                    journal.FieldByName("Lcode")->AsString().ToUtf8());
  journal.Close();
  // Of the whole journal only vouchers 40 and 41 lie after the boundary. They are kept in order
  // and renumbered from 1.
  EXPECT_EQ(lines, (std::vector<std::string>{"1 10110", "2 50210"}));
  EXPECT_FALSE(TableExists("AAA", "w$$$"));
  // The department part of the run advances the gauge once for each number from 0 to MaxDeptCount,
  // which makes MaxDeptCount + 1 steps.
  EXPECT_EQ(gauge_.position(), TProgram::MaxDeptCount + 1);
  // A finished run leaves tables in the new folder: a journal there is a
  // table's own (the books keep theirs, emptied, between commits), none is
  // left of the new journal's making under its working name.
  std::vector<std::string> ownerless;
  for (const auto& entry : fs::directory_iterator(new_folder)) {
    const fs::path name = entry.path().filename();
    if (name.extension() == ".JNL" && !fs::exists(new_folder + name.stem().string() + ".DAT"))
      ownerless.push_back(name.string());
  }
  EXPECT_EQ(ownerless, std::vector<std::string>{});
}

TEST_F(NewFiscalYearModelTest, ThePeriodDialogsProposeTheNewYearAfterTheRun) {
  TCalc1 calc1(DM());
  TCalc2 calc2(DM());
  // The same dialog object is used before and after the run, so the second FormActivate must
  // replace the March dates it still holds from the first report.
  PeriodDialogModel dialog(Program(), TPeriodDialogKind::Tkikan1B, calc1, calc2);
  // The old year's last report was for March.
  dialog.FormActivate();
  dialog.Start = {2025, 3, 1};
  dialog.End = {2025, 3, 31};
  ASSERT_EQ(dialog.Button1Click(), TPeriodRun::Ok);
  dialog.FormClose();

  NewFiscalYearModel model(Program());
  ASSERT_TRUE(Run(model, Folder() + "next/2025"));
  dialog.FormActivate();
  EXPECT_EQ(dialog.FiscalStartLabel().ToUtf8(), "会計期首　2025/04/01");
  EXPECT_EQ((std::vector<int>{dialog.Start.Year, dialog.Start.Month, dialog.Start.Day}), (std::vector<int>{2025, 4, 1}));
  // The proposed end is the last day of the new fiscal year, not of a single month as in the
  // report run before.
  EXPECT_EQ((std::vector<int>{dialog.End.Year, dialog.End.Month, dialog.End.Day}), (std::vector<int>{2026, 3, 31}));
  dialog.FormClose();
}

TEST_F(NewFiscalYearModelTest, RefusalsChangeNoFolderNorTheSettingsNorTheRegister) {
  fs::create_directories(Folder() + "taken/");
  // Taken after "taken/" is created, so that folder belongs to the expected state. Since no case
  // may change anything, one fingerprint serves them all.
  const auto before = Everything();
  struct TCase {
    const char* name;
    std::string typed;
    platform::TModalResult answer;
    int year, month, day;
    TFileCopier copy;
    std::string message;  // the start of the last message
  };
  const TFileCopier copy_fails_on_kamoku = [](const Cp932String& from, const Cp932String& to,
                                              const Cp932String& name) {
    // The other files are really copied, so this failure can leave a partly filled folder, which
    // the run then has to remove.
    if (name.ToUtf8().find("kamoku") != std::string::npos) return false;
    return CopyFileToFolder(from, to, name);
  };
  const std::string fresh = Folder() + "new/2025";
  const std::vector<TCase> cases = {
      {"the question answered No", fresh, platform::mrNo, 2025, 3, 31, {}, "新年度更新処理を実行しますが"},
      {"an empty path", "", platform::mrYes, 2025, 3, 31, {}, "データパス名に誤りがあります"},
      {"a star", Folder() + "new*", platform::mrYes, 2025, 3, 31, {}, "データパス名に誤りがあります"},
      {"a semicolon", Folder() + "a;b", platform::mrYes, 2025, 3, 31, {}, "データパス名に誤りがあります"},
      {"angle brackets", Folder() + "<a>", platform::mrYes, 2025, 3, 31, {}, "データパス名に誤りがあります"},
      {"a question mark", Folder() + "a?", platform::mrYes, 2025, 3, 31, {}, "データパス名に誤りがあります"},
      {"longer than the register holds", Folder() + std::string(100, 'x'), platform::mrYes, 2025, 3, 31, {},
       "データパス名に誤りがあります"},
      {"the current folder", DataDir(), platform::mrYes, 2025, 3, 31, {}, "同名のデータフォルダが既に存在します"},
      {"an existing folder", Folder() + "taken", platform::mrYes, 2025, 3, 31, {},
       "同名のデータフォルダが既に存在します"},
      {"30 February", fresh, platform::mrYes, 2025, 2, 30, {}, "会計期末期日が正しくありません"},
      {"a file that cannot be copied", fresh, platform::mrYes, 2025, 3, 31, copy_fails_on_kamoku,
       "ファイル「"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewFiscalYearModel model(Program(), c.copy);
    model.FormShow();
    model.SetNewPath(Cp932String::FromUtf8(c.typed));
    // Set after FormShow, which would otherwise leave its own proposal of 2025/03/31 in place of
    // the case's date.
    model.SetBoundary(c.year, c.month, c.day);
    // A refusal comes before the question: only what passes the checks is
    // asked for.
    const bool asked = c.answer == platform::mrNo || c.copy != nullptr;
    // The boxes are shared by all cases, so the count before the click is needed to tell which
    // ones this case showed.
    const std::size_t shown = boxes_.texts().size();
    if (asked) boxes_.Answer(c.answer);
    // The box about a wrong path takes an answer of its own although the question is never
    // reached. The check for unused answers at the end of the loop confirms that it is consumed.
    if (c.message.rfind("データパス名に誤り", 0) == 0) boxes_.Answer(platform::mrYes);
    EXPECT_FALSE(model.BitBtn1Click());
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_EQ(boxes_.texts().back().rfind(c.message, 0), 0u) << boxes_.texts().back();
    // Two boxes appear only when the question is answered Yes and the run fails afterwards: the
    // question, then the error. Answering No leaves just the question, and an early refusal just
    // its message.
    EXPECT_EQ(boxes_.texts().size() - shown, asked && c.answer == platform::mrYes ? 2u : 1u);
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(Program().Folders().DataPath, DataDir());
    EXPECT_EQ(boxes_.unused_answers(), 0u);
  }
}

TEST_F(NewFiscalYearModelTest, AFailedCopyNamesTheFile) {
  NewFiscalYearModel model(Program(), [](const Cp932String& from, const Cp932String& to, const Cp932String& name) {
    // The comparison short-circuits, so Head.DAT is never written and only the other files reach
    // the new folder.
    return name.ToUtf8() != "Head.DAT" && CopyFileToFolder(from, to, name);
  });
  EXPECT_FALSE(Run(model, Folder() + "2025"));
  EXPECT_EQ(boxes_.texts().back(), "ファイル「Head.DAT」をコピーできませんでした。新年度のデータフォルダは作成されませんでした。");
  EXPECT_FALSE(fs::exists(Folder() + "2025"));
}

TEST_F(NewFiscalYearModelTest, AnEngineErrorInTheCarryOverSwitchesBackAndRemovesTheNewFolder) {
  auto before = Everything();
  // The copy of the journal arrives damaged (cut short), so the carry-over
  // fails on it.
  NewFiscalYearModel model(Program(), [](const Cp932String& from, const Cp932String& to, const Cp932String& name) {
    if (!CopyFileToFolder(from, to, name)) return false;
    // The copier still returns true, so the damage surfaces only when the carry-over reads the
    // table, after the copying is done. The path is joined without a separator because the target
    // folder already ends in one.
    if (name.ToUtf8() == "denpyou1.DAT") fs::resize_file(to.ToUtf8() + name.ToUtf8(), 100);
    return true;
  });
  EXPECT_FALSE(Run(model, Folder() + "next/2025"));
  EXPECT_EQ(boxes_.texts().back().rfind("新年度の繰越処理ができませんでした。", 0), 0u) << boxes_.texts().back();
  // The work folder is scratch that every totals run refills; everything
  // else is as it was.
  auto after = Everything();
  // The same entries are dropped from both maps, as the scratch files may differ in content as
  // well as in number.
  std::erase_if(after, [](const auto& file) { return file.first.rfind("program/WKData/", 0) == 0; });
  std::erase_if(before, [](const auto& file) { return file.first.rfind("program/WKData/", 0) == 0; });
  EXPECT_EQ(after, before);
  EXPECT_EQ(Program().Folders().DataPath, DataDir());
  // The parent "next" was created by the run too, so removing only "next/2025" would not be
  // enough.
  EXPECT_FALSE(fs::exists(Folder() + "next"));
}

// Stopped with the gauge's cancel button at the first file copied, in the
// middle of the carry-over or at its last department, the run leaves every
// folder as it was and the program in the old folder.
TEST_F(NewFiscalYearModelTest, AStoppedRunLeavesTheBooksAsTheyWere) {
  // The gauge makes one step for each file copied before it counts departments, so the step
  // numbers below are offset by this count. It stays valid through the loop because each stopped
  // run leaves the folder unchanged.
  const int files = static_cast<int>(std::distance(fs::directory_iterator(DataDir()), fs::directory_iterator()));
  const struct {
    const char* name;
    int steps;
  } cases[] = {{"the first file", 1},
               {"a department in the middle", files + 10},
               {"the last department", files + TProgram::MaxDeptCount + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedProgressGauge gauge;
    gauge.CancelAfter(c.steps);
    auto before = Everything();
    NewFiscalYearModel model(Program());
    EXPECT_FALSE(Run(model, Folder() + "next/2025"));
    // The run must stop at the very step that was cancelled; a higher count would mean that work
    // went on after it.
    EXPECT_EQ(gauge.steps_made(), c.steps);
    EXPECT_EQ(boxes_.texts().back(), "新年度更新処理を中止しました。新年度のデータフォルダは作成されませんでした。");
    auto after = Everything();
    std::erase_if(after, [](const auto& file) { return file.first.rfind("program/WKData/", 0) == 0; });
    std::erase_if(before, [](const auto& file) { return file.first.rfind("program/WKData/", 0) == 0; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(Program().Folders().DataPath, DataDir());
    EXPECT_EQ(Register(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(Folder() + "next"));
  }
}

TEST_F(NewFiscalYearModelTest, VouchersPerDepartmentThatCannotBeNumberedRefuseTheRun) {
  std::vector<TBookLine> lines;
  // Department 21 is not among the books' departments, 1 and 20, and the message has to name it.
  lines.push_back(NewYearLine(50, "2025-04-02", "50100", "10110", 100, 21));
  testing::WriteJournal(lines);
  // The refusal is tested with PM1 set to 1; it must be in the table before the fingerprint is
  // taken.
  testing::RunSql("AAA", "UPDATE head SET PM1 = 1");
  const auto before = Everything();
  NewFiscalYearModel model(Program());
  model.FormShow();
  model.SetNewPath(Cp932String::FromUtf8(Folder() + "2025"));
  // Refused before the question is asked.
  EXPECT_FALSE(model.BitBtn1Click());
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_NE(boxes_.texts().back().find("部門番号が21"), std::string::npos) << boxes_.texts().back();
  EXPECT_EQ(Everything(), before);
}

// A relative path is resolved against the program folder for the data path in use, but the
// settings and the register keep it relative. With no earlier entries, the new one gets number 1.
TEST_F(NewFiscalYearModelTest, AnEmptyRegisterAndARelativePath) {
  NewFiscalYearModel model(Program());
  ASSERT_TRUE(Run(model, "2025"));
  EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "2025/");
  EXPECT_EQ(HeadMText("PathName1"), "2025/");
  EXPECT_EQ(Register(), std::vector<std::string>{"1|2025 年度会計|2025/"});
}

TEST(NewFiscalYearTextTest, LabelsAddressesAndTheNextStart) {
  EXPECT_EQ(FiscalYearLabel(Cp932String("/a/2025")).ToUtf8(), "/a/2025 年度会計");
  // The label holds 50 bytes: 43 bytes of path keep " 年度会", 44 keep
  // " 年度" (a double-byte character is never cut in half).
  const struct {
    std::size_t path_bytes;
    const char* kept;
  } cuts[] = {{41, " 年度会計"}, {43, " 年度会"}, {44, " 年度"}, {50, ""}, {60, ""}};
  // The suffix takes 9 bytes, a space and four double-byte characters, so 41 bytes of path fit
  // exactly. At 44 only 6 bytes remain: the space and two characters use 5, and the last byte
  // stays free. From 50 bytes on no suffix remains, and a path of 60 is itself cut to 50.
  for (const auto& cut : cuts) {
    const std::string path(cut.path_bytes, 'x');
    EXPECT_EQ(FiscalYearLabel(Cp932String(path)).bytes(),
              path.substr(0, 50) + Cp932String::FromUtf8(cut.kept).bytes());
  }
  EXPECT_EQ(NewFiscalYearManualAddress(Cp932String("https://example.jp")).bytes(),
            "https://example.jp/ves_shinnendo.pdf");
  // A final slash in the address is not doubled; both forms give one slash before the file name.
  EXPECT_EQ(NewFiscalYearManualAddress(Cp932String("https://example.jp/doc/")).bytes(),
            "https://example.jp/doc/ves_shinnendo.pdf");
  struct TCase {
    int year, month, day, next_year, next_month, next_day;
  };
  // 29 February has no counterpart in 2025 and falls back to the 28th. From 1 March 2023 the step
  // is 366 days, because 29 February 2024 lies between; adding a fixed 365 would be a day short.
  for (const TCase& c : std::vector<TCase>{{2024, 4, 1, 2025, 4, 1}, {2024, 2, 29, 2025, 2, 28}, {2023, 3, 1, 2024, 3, 1}}) {
    platform::TDateTime start = 0, expected = 0;
    ASSERT_TRUE(platform::TryEncodeDate(c.year, c.month, c.day, start));
    ASSERT_TRUE(platform::TryEncodeDate(c.next_year, c.next_month, c.next_day, expected));
    EXPECT_EQ(NextFiscalStart(start), expected);
  }
}

TEST_F(NewFiscalYearModelTest, TheManualOpensOnlyFromTheSettingsHttpsSite) {
  NewFiscalYearModel model(Program());
  model.ManualLabelDblClick();
  EXPECT_TRUE(desktop_.opened().empty());
  TInstallationSettings settings;
  settings.HomePageAddress = Cp932String("https://example.jp/");
  Program().ReloadInstallation(settings);
  // The same model object now opens the manual, so the address is read at the click and not kept
  // from construction.
  model.ManualLabelDblClick();
  EXPECT_EQ(desktop_.opened(), std::vector<std::string>{"https://example.jp/ves_shinnendo.pdf"});
}

}  // namespace
}  // namespace app
