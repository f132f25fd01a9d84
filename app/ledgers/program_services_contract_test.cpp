// What the report screens rely on in the program's shared services: the
// text helpers, the period texts in era and western years, the tax figures
// by date, and the menu entries that open the report screens.

#include <gtest/gtest.h>

#include <string>

#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "app/shell/menu_dispatch.h"
#include "app/testing/fixture_books.h"
#include "platform/data/date_time.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;

platform::TDateTime ContractDate(int y, int m, int d) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(y, m, d, value);
  return value;
}

TEST(ProgramServicesContractTest, TextHelpers) {
  const struct {
    const char* name;
    Cp932String (*helper)(const Cp932String&);
    const char* in;
    const char* out;
  } cases[] = {
      {"blanks of both widths go", RemoveSpaces, " 普 通　預金　", "普通預金"},
      {"nothing to remove", RemoveSpaces, "現金", "現金"},
      {"a short name after the slash", ShortAccountName, "教育研究経費／消耗品費", "消耗品費"},
      {"the name's blanks lead", ShortAccountName, " 経費　／消耗品", " 　消耗品"},
      {"no slash: unchanged", ShortAccountName, "人件費", "人件費"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.helper(Cp932String::FromUtf8(c.in)).ToUtf8(), c.out) << c.name;
}

class ProgramServicesFolderTest : public platform::testing::TempFolderTest {
 protected:
  ProgramServicesFolderTest() : books_(Folder(), testing::TBookName::A) {}
  testing::TFixtureBooks books_;
};

TEST_F(ProgramServicesFolderTest, PeriodTextsInEraAndWesternYears) {
  TProgram& program = books_.Program();
  const struct {
    int mode;  // DateDisplayMode
    int kind;
    platform::TDateTime date;
    const char* text;
  } cases[] = {
      {1, 0, ContractDate(2024, 4, 1), "2024年4月1日"},
      {1, 1, ContractDate(2024, 4, 1), "2024年 4月 1日から"},
      {1, 2, ContractDate(2025, 3, 31), "2025年 3月31日まで"},
      {0, 2, ContractDate(2019, 4, 30), "平成31年 4月30日まで"},
      {0, 1, ContractDate(2019, 5, 1), "令和01年 5月 1日から"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    program.ReloadFiscalSettings(program.Settings().HeadPM1, c.mode, program.Settings().FiscalStart);
    Cp932String text;
    program.FormatPeriodDate(c.kind, text, c.date);
    EXPECT_EQ(text.ToUtf8(), c.text);
  }
}

TEST_F(ProgramServicesFolderTest, TaxFiguresByDate) {
  TProgram& program = books_.Program();
  const struct {
    platform::TDateTime date;
    double factor, rate, national;
  } cases[] = {
      {ContractDate(2014, 3, 31), 1.05, 0.05, 0.04},
      {ContractDate(2014, 4, 1), 1.08, 0.08, 0.063},
  };
  for (const auto& c : cases) {
    program.SetTaxRates(c.date);
    const TTaxRates& rates = program.Tax().Rates;
    EXPECT_DOUBLE_EQ(rates.TaxFactor, c.factor);
    EXPECT_DOUBLE_EQ(rates.TaxRate, c.rate);
    EXPECT_DOUBLE_EQ(rates.NationalTaxRate, c.national);
    EXPECT_DOUBLE_EQ(rates.TaxFactorTable[3], c.factor);
    EXPECT_DOUBLE_EQ(rates.TaxFactorTable[5], c.factor);
    EXPECT_DOUBLE_EQ(rates.TaxFactorTable[0], 0);
  }
}

TEST(ProgramServicesContractTest, MenuEntriesOfTheReports) {
  const struct {
    const char* button;
    TMenuCheck check;
    const char* dialog;
    const char* screen;
  } cases[] = {
      {"Button22", TMenuCheck::Guard, "Tkikan1B", "Tmotocyou"},     // 総勘定元帳
      {"Button23", TMenuCheck::Guard, "Tkikan1B", "Tshisanhyou1"},  // 試算表
      {"Button24", TMenuCheck::Guard, "TkikanD", "Ttukibetu"},      // 月別集計
      {"Button25", TMenuCheck::Guard, "Tkikan", "Tkessansyo1"},     // 決算書
      {"Button5", TMenuCheck::Guard, "Tkikan", "Tmotocyou2"},       // 資金収支元帳
      {"Button27", TMenuCheck::Guard, "Tkikan3C", "Tbumonbetu"},    // 内訳表
      {"BitBtn20", TMenuCheck::None, nullptr, nullptr},             // 消費税計算: by method, no check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const TMenuRow* row = nullptr;
    for (const TMenuRow& candidate : kMenuRows)
      if (std::string(candidate.Button) == c.button) row = &candidate;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Check, c.check);
    EXPECT_EQ(row->Dialog == nullptr ? std::string() : row->Dialog, c.dialog == nullptr ? "" : c.dialog);
    EXPECT_EQ(row->Screen == nullptr ? std::string() : row->Screen, c.screen == nullptr ? "" : c.screen);
  }
}

}  // namespace
}  // namespace app
