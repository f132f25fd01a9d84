/*
 * Checks the tax figures directly as a function of the date, then the class names through a
 * TProgram that reads the tax method from a `Head` table. The second test writes the method into
 * the table, calls LoadTaxClasses and compares the names, twice on the same program, so that
 * entries carried over from the first method become visible.
 */
#include "app/program/tax_rates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/program/program.h"
#include "engine/components/kura_session.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;

platform::TDateTime TaxDay(int year, int month, int day) {
  platform::TDateTime value = 0;
  // A date that cannot be encoded fails the test here, so it cannot slip through as day 0.
  EXPECT_TRUE(platform::TryEncodeDate(year, month, day, value));
  return value;
}

TEST(TaxRatesTest, TheFiguresFollowTheDate) {
  struct Case {
    platform::TDateTime Date;
    double Factor, Rate, National, LocalRatio;
  };
  // Each cutover is tested on its first day and on the day before, which fixes the comparison as
  // inclusive.
  const Case cases[] = {
      {TaxDay(2014, 3, 31), 1.05, 0.05, 0.04, 0.25},
      {TaxDay(2014, 4, 1), 1.08, 0.08, 0.063, 17.0 / 63.0},
      {TaxDay(2019, 9, 30), 1.08, 0.08, 0.063, 17.0 / 63.0},
      {TaxDay(2019, 10, 1), 1.10, 0.10, 0.078, 22.0 / 78.0},
      {TaxDay(2026, 4, 1), 1.10, 0.10, 0.078, 22.0 / 78.0},
  };
  for (const Case& c : cases) {
    const TTaxRates rates = TaxRatesOn(c.Date);
    SCOPED_TRACE(c.Date);
    EXPECT_DOUBLE_EQ(rates.TaxFactor, c.Factor);
    EXPECT_DOUBLE_EQ(rates.TaxRate, c.Rate);
    EXPECT_DOUBLE_EQ(rates.NationalTaxRate, c.National);
    EXPECT_DOUBLE_EQ(rates.LocalTaxRatio, c.LocalRatio);
    EXPECT_EQ(rates.TaxFactorTable, (std::array<double, 6>{0, 0, 0, c.Factor, 0, c.Factor}));
  }
}

class TaxClassesTest : public platform::testing::TempFolderTest {
 protected:
  ~TaxClassesTest() override { kura::FinalizeSessions(); }
};

TEST_F(TaxClassesTest, TheClassNamesFollowTheTaxMethodAndASwitchKeepsTheOldEntries) {
  for (const char* folder : {"program", "program/WKData", "program/2026"})
    std::filesystem::create_directory(File(folder));
  TProgram program(File("program"));
  program.OpenDataFolder(File("program/2026"), File("program/WKData"));
  TDM& dm = program.DM();
  // PM3 is the one column this test needs: it holds the tax method that LoadTaxClasses picks up.
  dm.AQuery->SetSQL("CREATE TABLE Head (PM3 INTEGER)");
  dm.AQuery->ExecSQL();
  auto set_method = [&](int method) {
    dm.MHead->Open();
    // The first call appends the single row and the second edits it, so the table never holds two
    // methods.
    if (dm.MHead->RecordCount() == 0) {
      dm.MHead->Append();
    } else {
      dm.MHead->Edit();
    }
    dm.MHead->FieldByName("PM3")->SetAsInteger(method);
    dm.MHead->Post();
    dm.MHead->Close();
  };
  int heard = 0;
  // Adds 1 for a Tax change and 0 for any other, so unrelated notifications do not disturb the
  // count.
  program.AddListener([&](TProgramChange change) { heard += change == TProgramChange::Tax; });

  set_method(0);
  program.LoadTaxClasses();
  EXPECT_EQ(program.Tax().TaxMethod, 0);
  EXPECT_EQ(program.Tax().TaxCutoverDate, TaxDay(2014, 4, 1));
  const char* standard[] = {"非課税", "課　税", "個別対応", "使途特定", "使途不特定", "その他", "", ""};
  for (int entry = 0; entry < 8; ++entry) EXPECT_EQ(program.Tax().TaxClassNames[entry].ToUtf8(), standard[entry]);
  EXPECT_EQ(program.Tax().TaxClassNames[11].ToUtf8(), "課　税5%");

  set_method(1);
  program.LoadTaxClasses();
  EXPECT_EQ(program.Tax().TaxMethod, 1);
  const char* simplified[] = {"非課税", "第一種90%", "第二種80%", "第三種70%", "第四種60%", "第五種50%", "第六種40%", ""};
  for (int entry = 0; entry < 8; ++entry) EXPECT_EQ(program.Tax().TaxClassNames[entry].ToUtf8(), simplified[entry]);
  // The method 1 names stop at entry 7, so entry 11 still has the text that method 0 wrote.
  EXPECT_EQ(program.Tax().TaxClassNames[11].ToUtf8(), "課　税5%");
  // LoadTaxClasses has to close the table it read, as set_method left it closed.
  EXPECT_FALSE(dm.MHead->Active());
  EXPECT_EQ(heard, 2);

  program.SetTaxRates(TaxDay(2019, 10, 1));
  EXPECT_DOUBLE_EQ(program.Tax().Rates.TaxFactor, 1.10);
  EXPECT_EQ(heard, 3);
}

}  // namespace
}  // namespace app
