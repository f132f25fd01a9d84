/*
 * Drives the consolidation list model through opening, grid keys and closing on a freshly written
 * book, without a form. Each test changes rows through the model's own table, then checks the
 * outcome in the program's department state or by reading the stored tables again. Opening has to
 * come first, since it sets the filter and the limits on `F1`; closing is what hands the marks and
 * the name on.
 */
#include "app/totals/consolidation_list_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::Cp932String;

// A field of the data folder's BUMON row `code`, as text (UTF-8).
std::string BumonText(int code, const char* field) {
  // A table of its own, without the model's `code>0` filter, so that row 0 can be read too and
  // only posted values count. A missing row gives "?".
  kura::TKuraTable bumon;
  bumon.SetSessionName("BBB");
  bumon.SetDatabaseName("AAA");
  bumon.SetTableName("BUMON");
  bumon.Open();
  std::string text = "?";
  if (bumon.FindKey({platform::TVariant(code)})) text = bumon.FieldByName(field)->AsString().ToUtf8();
  bumon.Close();
  return text;
}

std::string WorkFacilityName(TDM& dm) {
  dm.DispHead->Open();
  const std::string name = dm.DispHead->FieldByName(Cp932String::FromUtf8("施設名").bytes())->AsString().ToUtf8();
  dm.DispHead->Close();
  return name;
}

class ConsolidationListModelTest : public testing::TotalsFolderTest {
 protected:
  void SetUp() override {
    Write(testing::BookD());
    // Row 0 starts unmarked, so a 1 found there later proves that opening wrote it. The other rows
    // start null, so only the departments a test marks can become columns.
    testing::RunSql("AAA", "UPDATE BUMON SET F1 = 0 WHERE code = 0");
    testing::RunSql("AAA", "UPDATE BUMON SET F1 = NULL WHERE code > 0");
  }
  TProgram& Program() { return books_.Program(); }
  static void Set(ConsolidationListModel& model, int code, const char* field, int value) {
    kura::TKuraTable& bumon = model.BumonTB();
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(bumon.Locate("code", platform::TVariant(code), 0));
    bumon.Edit();
    bumon.FieldByName(field)->SetAsInteger(value);
    bumon.Post();
  }
};

TEST_F(ConsolidationListModelTest, OpeningMarksTheWholeCorporationAndListsDepartmentsOneToTwenty) {
  ConsolidationListModel model(Program());
  model.FormActivate();
  EXPECT_EQ(model.Caption, "データパス名【" + Program().Folders().DataPath + "】");
  EXPECT_EQ(BumonText(0, "F1"), "1");
  kura::TKuraTable& bumon = model.BumonTB();
  EXPECT_EQ(bumon.FieldByName("code")->AsInteger(), 1);
  int rows = 0;
  for (bumon.First(); !bumon.Eof(); bumon.Next()) ++rows;
  EXPECT_EQ(rows, 20);
  // The name box: the name as it stands, a department's name on a double
  // click; Enter moves on.
  Program().ChooseDepartment(0, Cp932String::FromUtf8("法人合計"));
  model.FormShow();
  EXPECT_EQ(model.Edit1.ToUtf8(), "法人合計");
  // From department 1, Enter moves to department 2 and 'a' moves nothing, so the double click
  // takes department 2's name.
  bumon.First();
  EXPECT_TRUE(model.FixDBGrid1KeyPress('\r'));
  EXPECT_FALSE(model.FixDBGrid1KeyPress('a'));
  model.FixDBGrid1DblClick();
  EXPECT_EQ(model.Edit1.ToUtf8(), "中学校");
}

TEST_F(ConsolidationListModelTest, RowsCannotBeAddedOrDeletedAndF1StaysInItsRange) {
  ConsolidationListModel model(Program());
  model.FormActivate();
  kura::TKuraTable& bumon = model.BumonTB();
  EXPECT_THROW(bumon.Append(), platform::EAbort);
  EXPECT_THROW(bumon.Insert(), platform::EAbort);
  bumon.First();
  EXPECT_THROW(bumon.Delete(), platform::EAbort);
  bumon.Edit();
  // A refused value leaves the row in edit, so the 3 below can still be set and posted without a
  // new `Edit`.
  EXPECT_THROW(bumon.FieldByName("F1")->SetAsInteger(4), std::exception);
  EXPECT_THROW(bumon.FieldByName("F1")->SetAsInteger(-1), std::exception);
  bumon.FieldByName("F1")->SetAsInteger(3);
  bumon.Post();
  model.FormClose();
  EXPECT_EQ(BumonText(1, "F1"), "3");
  EXPECT_EQ(BumonText(20, "code"), "20");
  EXPECT_EQ(BumonText(21, "code"), "?");
}

TEST_F(ConsolidationListModelTest, ClosingAppliesTheColumnsAndTheName) {
  Program().ChooseDepartment(0, Cp932String());
  ConsolidationListModel model(Program());
  model.FormActivate();
  // Departments 3, 7 and 9 become the three columns, four with the total; department 4's 0 gives
  // it none. Department 7 is the second, found at `DeptColumns[2]`.
  Set(model, 3, "F1", 1);
  Set(model, 7, "F1", 2);
  Set(model, 9, "F1", 1);
  Set(model, 9, "F3", 1);
  Set(model, 4, "F1", 0);
  model.Edit1 = Cp932String::FromUtf8("学校法人合計");
  model.FormClose();
  model.FormClose();  // a second close changes nothing

  const TDepartmentChoice& dept = Program().Department();
  EXPECT_EQ(dept.Columns.DeptColumnCount, 3);
  EXPECT_EQ(dept.Columns.DeptColumnCountWithTotal, 4);
  EXPECT_EQ(dept.Columns.DeptColumnCountF3, 3);
  EXPECT_EQ(dept.Columns.DeptColumns[2][0].ToUtf8(), "7");
  EXPECT_EQ(dept.Columns.DeptColumns[2][2].ToUtf8(), "2");
  EXPECT_EQ(dept.Columns.DeptColumnHidden[2], 1);
  // Row 0 holds `F1` 1, but the filter keeps it out of the list the columns are built from, so its
  // kind is not 1.
  EXPECT_EQ(dept.DeptKinds[0], -1);
  EXPECT_EQ(dept.DeptKinds[4], 0);
  EXPECT_EQ(dept.DeptKinds[7], 2);
  EXPECT_EQ(dept.DeptName.ToUtf8(), "学校法人合計");
  EXPECT_EQ(BumonText(0, "Bumonmei"), "学校法人合計");
  EXPECT_EQ(WorkFacilityName(DM()), "学校法人合計");
  EXPECT_FALSE(model.BumonTB().Active());
}

}  // namespace
}  // namespace app
