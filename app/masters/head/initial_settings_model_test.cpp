/*
 * Drives the two settings models against real tables in test folders and checks what they leave
 * behind. Rows are prepared with SQL, a model is opened, edited and closed, and the result is read
 * back with SQL and from the shared program state. The table-driven close test covers one kind of
 * edit per case; the others cover reading, the end of the fiscal year and the department
 * passwords.
 */
#include "app/masters/head/initial_settings_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/masters/head/dept_access_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::RunSql;

Cp932String Text(const char* utf8) { return Cp932String::FromUtf8(utf8); }

class InitialSettingsTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    Write(testing::ChartBook());
    // A product code other than kNoCashBookProduct, so the cash-book choice is visible unless a
    // test sets another code.
    Program().SetProductCode(Cp932String("vesQ7K3"));
  }
  static std::string Date(const char* database, const char* field) {
    const std::string value = Value(database, std::string("SELECT ") + field + " FROM head");
    return value.substr(0, 10);
  }
};

// One close of the screen: the edits made, and what the folders and the
// shared state hold afterwards.
struct TCloseCase {
  const char* what;
  const char* product;
  std::function<void(InitialSettingsModel&)> edit;
  std::function<void(TProgram&)> check;
  // In "AAA|SELECT PM3 FROM Head", the part before the bar names the database and the rest is the
  // query.
  std::vector<std::pair<std::string, std::string>> values;  // (database|SQL, value)
};

// The cases run in sequence on the same folders, so one starts from what the one before it stored.
// The 2024/02/29 set by the second case, for example, is still the fiscal start in the later ones.
TEST_F(InitialSettingsTest, CloseStoresEveryStepInOrder) {
  const std::vector<TCloseCase> cases = {
      {"fiscal start 2024/04/01", "vesQ7K3",
       [](auto& m) { EXPECT_EQ(m.SetFiscalStart(Cp932String("2024/04/01")), TSettingsFault::None); },
       [](TProgram& p) { EXPECT_EQ(platform::FormatDateTime("yyyy/mm/dd", p.Settings().FiscalStart), "2024/04/01"); },
       {{"WWW|SELECT 自期日 FROM head", "2024/04/01"},
        {"WWW|SELECT 至期日 FROM head", "2025/03/31"},
        {"WWW|SELECT 会計期首 FROM head", "2024/04/01"},
        {"AAA|SELECT 会計期首 FROM Head", "2024/04/01"}}},
      {"fiscal start on 29 February", "vesQ7K3",
       [](auto& m) { EXPECT_EQ(m.SetFiscalStart(Cp932String("2024/02/29")), TSettingsFault::None); },
       [](TProgram&) {},
       {{"WWW|SELECT 自期日 FROM head", "2024/02/29"}, {"WWW|SELECT 至期日 FROM head", "2025/02/28"}}},
      {"simplified tax method", "vesQ7K3", [](auto& m) { m.SetTaxMethod(1); },
       [](TProgram& p) {
         EXPECT_EQ(p.Tax().TaxMethod, 1);
         // Both sets start from the loaded names, and method 0 is then applied to one of them. Had
         // the close loaded the names of method 0, the two would be equal and the check would
         // fail.
         TTaxClassNames simplified = p.Tax().TaxClassNames;
         TTaxClassNames standard = simplified;
         ApplyTaxClassNames(0, standard);
         EXPECT_NE(simplified, standard);
       },
       {{"AAA|SELECT PM3 FROM Head", "1"}}},
      {"western dates", "vesQ7K3", [](auto& m) { m.SetDateDisplay(1); },
       [](TProgram& p) { EXPECT_EQ(p.Settings().DateDisplayMode, 1); }, {{"AAA|SELECT PM2 FROM Head", "1"}}},
      {"cash-book button hidden", "vesQ7K3", [](auto& m) { m.SetCashBookButton(1); }, [](TProgram&) {},
       {{"HM|SELECT P1 FROM Regist WHERE ID = 400", "1"}}},
      {"sibling product keeps the cash-book row", "vesT7K3",
       [](auto& m) {
         // The setter still accepts the 1, but FormClose skips Regist for this product, so the row
         // keeps the 0 inserted before the case.
         EXPECT_FALSE(m.CashBookChoiceVisible());
         m.SetCashBookButton(1);
       },
       [](TProgram&) {}, {{"HM|SELECT P1 FROM Regist WHERE ID = 400", "0"}}},
      {"stamps of eight bytes", "vesQ7K3",
       [](auto& m) {
         // Four full-width characters take eight bytes in CP932, exactly the limit. The extra x
         // makes nine, so the second stamp is refused and stays blank, while eight half-width
         // letters fit.
         EXPECT_EQ(m.SetStamp(0, Text("理事長印")), TSettingsFault::None);
         EXPECT_EQ(m.SetStamp(1, Text("理事長印x")), TSettingsFault::StampTooLong);
         EXPECT_EQ(m.SetStamp(2, Text("abcdefgh")), TSettingsFault::None);
       },
       [](TProgram&) {},
       {{"AAA|SELECT 職印１ FROM Head", "理事長印"}, {"AAA|SELECT 職印２ FROM Head", ""},
        {"AAA|SELECT 職印３ FROM Head", "abcdefgh"}}},
      {"passwords typed", "vesQ7K3",
       [](auto& m) {
         // "0123" is stored as the number 123. The refused calls follow the accepted ones to show
         // that a refusal leaves the earlier value in place.
         EXPECT_EQ(m.SetUserPassword(Cp932String("0123")), TSettingsFault::None);
         EXPECT_EQ(m.SetViewPassword(Cp932String("98765")), TSettingsFault::None);
         EXPECT_EQ(m.SetUserPassword(Cp932String("12345")), TSettingsFault::UserPassword);
         EXPECT_EQ(m.SetViewPassword(Cp932String("9a")), TSettingsFault::ViewPassword);
       },
       [](TProgram&) {}, {{"HM|SELECT PM5 FROM HeadM", "123"}, {"HM|SELECT PM4 FROM HeadM", "98765"}}},
      {"passwords not typed stay", "vesQ7K3", [](auto&) {}, [](TProgram&) {},
       {{"HM|SELECT PM5 FROM HeadM", "55555"}, {"HM|SELECT PM4 FROM HeadM", "44444"}}},
  };
  for (const TCloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases leave their settings; each case sets what it checks.
    RunSql("HM", "DELETE FROM Regist WHERE ID = 400");
    RunSql("HM", "INSERT INTO Regist (ID, P1) VALUES (400, 0)");
    // 55555 has one digit more than SetUserPassword accepts, so it also shows that a stored
    // password is not held to the limit for typed ones.
    RunSql("HM", "UPDATE HeadM SET PM5 = 55555, PM4 = 44444");
    // The UPDATE above changes nothing in an empty table, so the row is inserted in that case.
    if (Value("HM", "SELECT COUNT(*) FROM HeadM") == "0") RunSql("HM", "INSERT INTO HeadM (PM5, PM4) VALUES (55555, 44444)");
    // Has to be set before FormShow, which reads the product code to decide whether the cash-book
    // choice is visible.
    Program().SetProductCode(Cp932String(c.product));
    InitialSettingsModel model(Program());
    model.FormShow();
    // An older default value is shown as it is, never replaced.
    EXPECT_EQ(model.Settings().UserPassword, 55555);
    c.edit(model);
    // A failed close ends the whole test, since the later cases build on what this one stores.
    ASSERT_TRUE(model.FormClose());
    c.check(Program());
    for (const auto& [where, expected] : c.values) {
      const std::string database = where.substr(0, where.find('|'));
      const std::string value = Value(database.c_str(), where.substr(where.find('|') + 1));
      // A date compares without its time of day.
      const bool date = expected.size() == 10 && expected[4] == '/';
      // "2024/04/01" has ten characters with a slash at index 4, so it is cut to the date; "98765"
      // is compared whole.
      EXPECT_EQ(date ? value.substr(0, 10) : value, expected) << where;
    }
  }
}

TEST_F(InitialSettingsTest, ShowReadsTheStoredSettingsAndNamesTheDataFolder) {
  // The values differ from the model's defaults of 0 and blank, so the checks can pass only if
  // FormShow really read them.
  RunSql("AAA", "UPDATE Head SET PM2 = 1, PM3 = 2, 職印１ = '会計'");
  RunSql("HM", "DELETE FROM Regist WHERE ID = 400");
  RunSql("HM", "INSERT INTO Regist (ID, P1) VALUES (400, 1)");
  InitialSettingsModel model(Program());
  model.FormShow();
  EXPECT_EQ(model.Caption(), "データパス名【" + Program().Folders().DataPath + "】");
  EXPECT_EQ(model.Settings().DateDisplay, 1);
  EXPECT_EQ(model.Settings().TaxMethod, 2);
  EXPECT_EQ(model.Settings().Stamps[0].ToUtf8(), "会計");
  EXPECT_EQ(model.Settings().CashBookButton, 1);
  EXPECT_TRUE(model.CashBookChoiceVisible());
}

// The leap-year cases are the delicate ones. 2024/02/29 has no same day in 2025, and its year ends
// on 2025/02/28; a year from 2023/03/01 ends on 2024/02/29, the day before 2024/03/01.
TEST_F(InitialSettingsTest, FiscalYearEndRunsToTheDayBeforeTheSameDayAYearOn) {
  const struct {
    const char* start;
    const char* end;
  } cases[] = {{"2024/04/01", "2025/03/31"}, {"2024/02/29", "2025/02/28"}, {"2023/03/01", "2024/02/29"},
               {"2024/01/01", "2024/12/31"}};
  for (const auto& c : cases) {
    platform::TDateTime start = 0;
    ASSERT_TRUE(platform::TryTextToDate(c.start, start));
    EXPECT_EQ(platform::FormatDateTime("yyyy/mm/dd", FiscalYearEnd(start)), c.end) << c.start;
  }
}

// SetPassword stores 4321 at once, and neither the refused "43a" nor code 21, one past the last,
// disturbs it. The switch and the shared state change only with FormClose, so they are checked
// after it.
TEST_F(InitialSettingsTest, AccessRightsStoreTheSwitchAndTheDepartmentPasswords) {
  DeptAccessModel model(Program());
  model.FormActivate();
  EXPECT_EQ(model.Rows()[1].Bumonmei.ToUtf8(), "中学校");
  EXPECT_TRUE(model.SetPassword(2, Cp932String("4321")));
  EXPECT_FALSE(model.SetPassword(2, Cp932String("43a")));
  EXPECT_FALSE(model.SetPassword(21, Cp932String("1")));
  model.SetPasswordMode(1);
  ASSERT_TRUE(model.FormClose());
  EXPECT_EQ(Value("AAA", "SELECT F2 FROM BUMON WHERE code = 2"), "4321");
  EXPECT_EQ(Value("HM", "SELECT PM8 FROM HeadM"), "1");
  EXPECT_EQ(Program().Settings().DeptPasswordMode, 1);
  // The shared array is indexed by the code itself, whereas Rows() has department 2 at index 1.
  EXPECT_EQ(Program().Department().DeptPasswords[2], 4321);
}

}  // namespace
}  // namespace app
