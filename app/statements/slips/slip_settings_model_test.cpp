// The slip settings over Book D: both settings records kept and read back,
// the issue date of every activation, the boxes each format shows, the
// slip table built and the prints opened by format, refused boxes, and the
// budget left for the row's department.

#include "app/statements/slips/slip_settings_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/slips/slip_builder_budget.h"
#include "app/statements/slips/slip_table.h"
#include "app/statements/slips/slip_table_fields.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Runs a statement straight on a database, past the model, so that a test can remove a table or a
// row. The text is given in UTF-8 and handed to the engine as CP932 bytes.
void RunSlipSql(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(Cp932String::FromUtf8(sql).bytes());
  query.ExecSQL();
}

// `Cyosyo` as "SNo/kubun/kin/yobi1" lines (empty values as "-").
std::vector<std::string> SlipRows() {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  // The fixed order lets the tests compare the rows as a plain list.
  query.SetSQL("SELECT * FROM Cyosyo ORDER BY SNo, SubNo");
  query.Open();
  std::vector<std::string> rows;
  // Reads from the row the query stands on at the time of the call, so one lambda serves the whole
  // loop.
  auto text = [&query](const char* name) {
    const platform::TField* field = query.FieldByName(name);
    return field->IsNull() ? std::string("-") : field->AsString().ToUtf8();
  };
  for (query.First(); !query.Eof(); query.Next())
    rows.push_back(text("SNo") + "/" + text("kubun") + "/" + text("kin") + "/" + text("yobi1"));
  query.Close();
  return rows;
}

// Worked out separately here, since the model's own helper is local to its source file.
platform::TDateTime Today() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  platform::TDateTime today = 0;
  platform::TryEncodeDate(now.Year, now.Month, now.Day, today);
  return today;
}

class SlipSettingsModelTest : public platform::testing::TempFolderTest {
 protected:
  // Makes the books on the first call and returns the same ones afterwards. The budget of 500000
  // for account 50220 is set before they are made, and the budget tests below count from it.
  testing::TFixtureBooks& Books() {
    if (!books_) {
      testing::TBook book = testing::MakeBook(testing::TBookName::D);
      book.budgets["50220"] = 500000;
      books_ = std::make_unique<testing::TFixtureBooks>(Folder(), book);
    }
    return *books_;
  }

  // Members are destroyed in reverse order, so the books go first and the scripted services are
  // still there while they close.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::ScriptedModalScreens screens_;
  std::unique_ptr<testing::TFixtureBooks> books_;
};

// One model saves and a second one loads, so the values checked below can only have come through
// the stored records.
TEST_F(SlipSettingsModelTest, SettingsAreKeptInBothRecordsAndTheIssueDateIsTodayOnActivation) {
  TProgram& program = Books().Program();
  {
    SlipSettingsModel model(program);
    model.FormShow();
    // Nothing has been saved yet, so these are the defaults: format 5, the constructor's text, and
    // the fiscal year that FormShow fills in for an empty box.
    EXPECT_EQ(model.Settings().Format, 5);
    EXPECT_EQ(model.Settings().Edit4.ToUtf8(), "現金");
    EXPECT_EQ(model.Settings().Edit1.ToUtf8(), std::to_string(platform::GetLocalTime().Year) + "年度");
    TSlipSettings& s = model.Settings();
    s.Edit1 = Cp932String::FromUtf8("2024年度");
    s.Edit4 = Cp932String::FromUtf8("小切手");
    s.Edit6 = Cp932String::FromUtf8("山田　殿");
    s.Edit17 = Cp932String();  // read back as the default wording
    // The first and last titles are set, and below them the last name, because a shifted column
    // number would show at the ends of the arrays.
    s.SealTitles[0] = Cp932String::FromUtf8("理事長");
    s.SealTitles[7] = Cp932String::FromUtf8("係");
    s.Edit15 = Cp932String("40000");
    s.Edit16 = Cp932String("49999");
    // The line break inside the text has to survive saving as well.
    s.Memo1 = Cp932String::FromUtf8("一行目\r\n二行目");
    s.Names[5] = Cp932String::FromUtf8("病院氏名");
    // A fixed date, so that the loaded value and the later reset can be told apart: FormShow
    // brings back 45000, and FormActivate then replaces it with today.
    s.IssueDate = 45000;
    s.CheckBox1 = s.CheckBox2 = true;
    // Format 8 differs from the default 5 and shows the names panel, which the activation below
    // has to bring up from the loaded value.
    s.Format = 8;
    s.RadioGroup2 = 1;
    s.RadioGroup3 = 1;
    model.FormClose();
  }
  SlipSettingsModel model(program);
  model.FormShow();
  const TSlipSettings& s = model.Settings();
  EXPECT_EQ(s.Edit1.ToUtf8(), "2024年度");
  EXPECT_EQ(s.Edit4.ToUtf8(), "小切手");
  EXPECT_EQ(s.Edit6.ToUtf8(), "山田　殿");
  EXPECT_EQ(s.Edit17.ToUtf8(), kSlipReceiptDefault);
  EXPECT_EQ(s.SealTitles[0].ToUtf8(), "理事長");
  EXPECT_EQ(s.SealTitles[7].ToUtf8(), "係");
  EXPECT_EQ(s.Edit15.bytes(), "40000");
  EXPECT_EQ(s.Edit16.bytes(), "49999");
  EXPECT_EQ(s.Memo1.ToUtf8(), "一行目\r\n二行目");
  EXPECT_EQ(s.Names[5].ToUtf8(), "病院氏名");
  EXPECT_EQ(s.IssueDate, 45000);
  EXPECT_TRUE(s.CheckBox1 && s.CheckBox2 && !s.CheckBox3);
  EXPECT_EQ(s.Format, 8);
  EXPECT_EQ(s.RadioGroup2, 1);
  EXPECT_EQ(s.RadioGroup3, 1);
  // Activation comes after the checks of the loaded values, because it overwrites the issue date.
  model.FormActivate();
  EXPECT_EQ(model.Settings().IssueDate, Today());
  EXPECT_TRUE(model.Visibility().NamesPanel);
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SlipSettingsModelTest, AFailedWriteOfTheDataFolderRecordIsToldAndTheProgramRecordStays) {
  TProgram& program = Books().Program();
  // With the table gone, FormClose fails on the second record after it has already written the
  // first.
  RunSlipSql("AAA", "DROP TABLE regist2");
  SlipSettingsModel model(program);
  model.Settings().Edit4 = Cp932String::FromUtf8("振込");
  model.FormClose();
  // Exactly one message is expected: the failure is told once and doesn't leave FormClose as an
  // exception.
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_NE(boxes_.texts()[0].find("調書作成の設定を保存できませんでした。"), std::string::npos);
  SlipSettingsModel again(program);
  EXPECT_THROW(again.FormShow(), std::exception);  // the data folder's record is gone
  // FormShow reads the program folder's record before it opens the missing table, so the saved
  // text is already in the settings when the exception leaves.
  EXPECT_EQ(again.Settings().Edit4.ToUtf8(), "振込");
}

// The values of each case follow the field order of TSlipVisibility: date panel, RadioGroup3,
// range panel, RadioGroup2, Memo1, names panel. A field added in the middle of the struct would
// shift them.
TEST_F(SlipSettingsModelTest, EachFormatShowsItsBoxes) {
  const struct {
    int format;
    TSlipVisibility v;
  } cases[] = {
      {0, {true, true, true, false, false, false}},  {1, {true, true, false, false, false, false}},
      {2, {false, false, false, false, false, false}}, {3, {true, false, false, false, false, false}},
      {4, {true, true, true, false, false, false}},  {5, {true, false, true, true, true, false}},
      {6, {true, false, false, true, false, false}}, {7, {true, false, false, false, false, true}},
      {8, {true, false, false, false, false, true}}, {9, {true, false, false, false, false, true}},
      {10, {true, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    const TSlipVisibility v = SlipVisibilityOf(c.format);
    EXPECT_EQ(v.DatePanel, c.v.DatePanel) << c.format;
    EXPECT_EQ(v.RadioGroup3, c.v.RadioGroup3) << c.format;
    EXPECT_EQ(v.RangePanel, c.v.RangePanel) << c.format;
    EXPECT_EQ(v.RadioGroup2, c.v.RadioGroup2) << c.format;
    EXPECT_EQ(v.Memo1, c.v.Memo1) << c.format;
    EXPECT_EQ(v.NamesPanel, c.v.NamesPanel) << c.format;
  }
}

TEST_F(SlipSettingsModelTest, PrintBuildsTheSlipTableAndOpensTheFormatsPrintsByName) {
  TProgram& program = Books().Program();
  // Three income rows (kubun 1) and one payment row (kubun 0) for vouchers 1 to 4. Both builders
  // must give the same four lines for these columns.
  const std::vector<std::string> built = {"1/1/1000000/40100", "2/1/500000/40100", "3/1/250000/40100",
                                          "4/0/100001/50220"};
  // The journal slip forms open by name; the other formats print the slip
  // table the screen just built.
  const struct {
    // `shown` lists the forms opened by name, and `builds` tells whether the slip table is filled
    // and printed. In each case exactly one of the two ways is used.
    int format, radio_group2;
    std::vector<std::string> shown;
    bool builds;
  } cases[] = {
      {0, 0, {"TCyosyoRep"}, false}, {1, 0, {"TCyosyoRep2"}, false}, {2, 0, {"TCyosyoRep3"}, false},
      {3, 0, {}, true},              {4, 0, {"TCyosyoRep5"}, false}, {5, 0, {}, true},
      {6, 0, {}, true},              {6, 1, {}, true},               {7, 0, {}, true},
      {8, 0, {}, true},              {9, 0, {}, true},               {10, 0, {"TCyosyoRep1"}, false},
  };
  for (const char* name : {"TCyosyoRep", "TCyosyoRep1", "TCyosyoRep2", "TCyosyoRep3", "TCyosyoRep5"})
    screens_.Answer(name, platform::mrOk);
  for (const auto& c : cases) {
    auto request = std::make_shared<TSlipRequest>();
    SlipSettingsModel model(program, request);
    // Counts the OnBuilt calls. One is expected even for the journal slip forms, because
    // BuildSlipTable also succeeds when the format has nothing to build.
    int builds = 0;
    model.OnBuilt = [&builds] { ++builds; };
    // What a print reads when it runs: the request is filled first.
    std::vector<int> table_prints;
    // The lambda reads the shared request at the moment of printing, so a request filled too late
    // would show a wrong format here.
    model.PrintSlipTable = [&table_prints, request] { table_prints.push_back(request->RadioGroup1); };
    model.FormShow();
    model.FormActivate();  // an empty slip table
    // Set after FormShow, which would otherwise load the stored settings over some of the values
    // below.
    model.Settings().Edit2 = Cp932String("1");
    model.Settings().Edit3 = Cp932String("4");
    model.Settings().RadioGroup2 = c.radio_group2;
    model.Settings().SealTitles[1] = Cp932String::FromUtf8("事務長");
    model.RadioGroup1Click(c.format);
    // The list of shown screens grows over all the cases, so only the entries added after this
    // point belong to the current one.
    const std::size_t before = screens_.shown().size();
    ASSERT_TRUE(model.Button3Click()) << c.format;
    std::vector<std::string> shown;
    for (std::size_t i = before; i < screens_.shown().size(); ++i) shown.push_back(screens_.shown()[i].Name);
    EXPECT_EQ(shown, c.shown) << c.format;
    EXPECT_EQ(table_prints, c.builds ? std::vector<int>{c.format} : std::vector<int>{}) << c.format;
    EXPECT_EQ(builds, 1) << c.format;
    EXPECT_EQ(request->RadioGroup1, c.format);
    EXPECT_EQ(request->RadioGroup2, c.radio_group2);
    EXPECT_EQ(request->Edit2.bytes(), "1");
    // The second title arrives as Edit8, since the titles start at Edit7.
    EXPECT_EQ(request->Edit8.ToUtf8(), "事務長");
    EXPECT_EQ(request->LastSlipAccount.bytes(), model.LastSlipAccount().bytes());
    // Formats 5 and 6 use the second builder, the only one that sets this text.
    if (c.format == 5 || c.format == 6) {
      EXPECT_EQ(model.LastSlipAccount().ToUtf8(), "50220 光熱水費") << c.format;
    }
    // The journal slip forms leave the table as FormActivate made it, that is, empty.
    EXPECT_EQ(SlipRows(), c.builds ? built : std::vector<std::string>{}) << c.format;
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SlipSettingsModelTest, ABoxThatIsNotAWholeNumberIsRefusedByNameBeforeAnythingIsBuilt) {
  TProgram& program = Books().Program();
  // Each case has one bad box, and the boxes checked before it are valid. In the second, voucher
  // numbers 1 and 4 pass and "4A" is the first to be refused.
  const struct {
    const char* edit2;
    const char* edit15;
    const char* edit16;
    const char* named;
  } cases[] = {
      {"x", "", "", "伝票番号（始め）"},
      {"1", "4A", "5", "科目コード（始め）"},
      {"1", "4", "5.5", "科目コード（終り）"},
  };
  for (const auto& c : cases) {
    SlipSettingsModel model(program);
    model.FormActivate();
    // Format 5 would fill the slip table, so the empty table at the end shows that the check came
    // before the build.
    model.RadioGroup1Click(5);
    model.Settings().Edit2 = Cp932String(c.edit2);
    model.Settings().Edit3 = Cp932String("4");
    model.Settings().Edit15 = Cp932String(c.edit15);
    model.Settings().Edit16 = Cp932String(c.edit16);
    const std::size_t shown = screens_.shown().size();
    EXPECT_FALSE(model.Button3Click()) << c.named;
    EXPECT_EQ(screens_.shown().size(), shown) << c.named;
    ASSERT_FALSE(boxes_.texts().empty());
    // Messages pile up over the cases, so the last one belongs to the current case.
    EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos) << boxes_.texts().back();
    EXPECT_TRUE(SlipRows().empty()) << c.named;
  }
}

// Department 1 has 500000 - 60001 = 439999 left and department 2 has 500000 - 40000 = 460000.
// Department 0 stands for the whole and carries the full line: 500000 - 100001 = 399999.
TEST_F(SlipSettingsModelTest, BudgetLeftCountsOnlyTheRowsDepartment) {
  Books();
  // The common utilities line of 100,001 is split 60/40: 60,001 and 40,000.
  RunSlipSql("AAA", "DELETE FROM Mkamoku WHERE B_ID=3 AND code='50220'");
  // The budget row of department 3 was deleted just above, which makes its case the one without a
  // budget.
  const struct {
    int dept;
    long long budget;
    std::optional<long long> left;
  } cases[] = {
      {1, 500000, 439999}, {2, 500000, 460000}, {0, 500000, 399999},
      {3, 0, 0},  // no budget row: 0, and nothing of its own spent
  };
  for (const auto& c : cases) {
    const TSlipBudget budget = SlipBudgetOf(c.dept, "50220");
    EXPECT_EQ(budget.Budget, c.budget) << c.dept;
    EXPECT_EQ(budget.Left, c.left) << c.dept;
  }
  // An income account (FlgC 1) counts the credit side.
  EXPECT_EQ(SlipBudgetOf(1, "40100").Left, -1000000);
  // Month and day are written without leading zeros here, unlike in SlipCreationDateText, which
  // pads both to two digits.
  platform::TDateTime date = 0;
  platform::TryEncodeDate(2024, 4, 5, date);
  EXPECT_EQ(SlipDateText(date).ToUtf8(), "2024年4月5日");
}

// Builds the table without printing and reads it back through the query that the prints use, once
// for the payment rows and once for the income rows.
TEST_F(SlipSettingsModelTest, TheSlipDataComputesNamesBudgetsAndDatesForEveryRow) {
  TProgram& program = Books().Program();
  SlipSettingsModel model(program);
  model.FormActivate();
  model.Settings().Edit2 = Cp932String("1");
  model.Settings().Edit3 = Cp932String("4");
  model.RadioGroup1Click(5);  // the second builder keeps both sides' codes
  ASSERT_TRUE(model.BuildSlipTable());
  kura::TKuraQuery data;
  // kubun 0 is the payment kind, which leaves only voucher 4 of the four.
  OpenSlipTableData(data, "kubun = 0");
  ASSERT_FALSE(data.IsEmpty());
  // Field names go through CP932 because some of the query's columns have Japanese names; plain
  // ASCII names come through unchanged.
  auto text = [&data](const char* name) {
    const platform::TField* field = data.FieldByName(Cp932String::FromUtf8(name).bytes());
    return field->IsNull() ? std::string("-") : field->AsString().ToUtf8();
  };
  data.First();
  EXPECT_EQ(text("SNo"), "4");
  EXPECT_EQ(text("Pbumonmei"), "法人全体");  // the common line: department 0
  EXPECT_EQ(text("Lkamoku"), "光熱水費");
  EXPECT_EQ(text("Rkamoku"), "普通預金");
  EXPECT_EQ(text("RHkamoku"), "Ａ銀行");
  // The debit side has no sub-account, so its name stays null and reads as "-".
  EXPECT_EQ(text("LHkamoku"), "-");
  EXPECT_EQ(text("Phiduke"), "2024年5月31日");
  // Dividing by the currency scale gives whole yen. The second figure is what remains after this
  // slip: 500000 - 100001 = 399999.
  EXPECT_EQ(data.FieldByName(Cp932String::FromUtf8("予算").bytes())->AsCurrency() / platform::kCurrencyScale, 500000);
  EXPECT_EQ(data.FieldByName(Cp932String::FromUtf8("執行後予算").bytes())->AsCurrency() / platform::kCurrencyScale,
            399999);
  data.Next();
  EXPECT_TRUE(data.Eof());
  // The same query is opened again with the other filter, and the lambda then reads the new rows,
  // as it holds the query by reference.
  OpenSlipTableData(data, "kubun = 1");
  data.First();
  EXPECT_EQ(text("Pbumonmei"), "高等学校");
  EXPECT_EQ(text("Phiduke"), "2024年4月10日");
  data.Close();
}

}  // namespace
}  // namespace app
