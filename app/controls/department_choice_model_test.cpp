/*
 * Takes the department choice through its model on a BUMON table of five rows: open, list, mark,
 * close, then read the table back past the filter.
 */
#include "app/controls/department_choice_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/testing/work_books.h"
#include "app/program/program.h"
#include "platform/data/field.h"

namespace app {
namespace {

class DepartmentChoiceModelTest : public testing::WorkBooksTest {
 protected:
  DepartmentChoiceModelTest() {
    AddRows("AAA", "BUMON",
            {{{"code", "0"}, {"Bumonmei", "法人全体"}, {"F1", "0"}},
             {{"code", "1"}, {"Bumonmei", "高等学校"}, {"F1", "1"}},
             {{"code", "2"}, {"Bumonmei", "学校計"}, {"F1", "2"}},
             {{"code", "3"}, {"Bumonmei", "法人計"}, {"F1", "3"}},
             {{"code", "4"}, {"Bumonmei", "幼稚園"}, {"F1", "0"}}});
  }
};

TEST_F(DepartmentChoiceModelTest, ListsOrdinaryDepartmentsStoresTheMarksAndTheCheckBox) {
  struct Case {
    bool ticked;
    int expected;
  };
  // Both rounds work on the same table, so the second finds code 4 already marked and writes 1
  // again.
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    Theigou4Model model(*program_);
    model.FormActivate();
    std::vector<std::string> listed;
    for (model.Table1().First(); !model.Table1().Eof(); model.Table1().Next())
      listed.push_back(model.Table1().FieldByName("Bumonmei")->AsString().ToUtf8());
    EXPECT_EQ(listed, (std::vector<std::string>{"高等学校", "幼稚園"})) << "no subtotals, no department 0";

    // The user includes the kindergarten and leaves the row open.
    model.Table1().Last();
    // Last stands on code 4, the last row the filter lets through. Nothing here posts the edit, so
    // the mark reaches the table through FormClose.
    model.Table1().Edit();
    model.Table1().FieldByName("F1")->SetAsInteger(1);
    model.CheckBox1 = c.ticked;
    model.FormClose();
    EXPECT_EQ(program_->VoucherModes().IncludeApportionedVouchers, c.expected);
    EXPECT_FALSE(model.Table1().Active());
    EXPECT_FALSE(model.Table1().Filtered());
  }
  // Code 4 alone went from 0 to 1; the rows hidden by the filter keep their 0, 2 and 3.
  EXPECT_EQ(Column("AAA", "BUMON", "F1"), (std::vector<std::string>{"0", "1", "2", "3", "1"}));
}

}  // namespace
}  // namespace app
