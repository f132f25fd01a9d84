#include "app/ledgers/general_ledger/general_ledger_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

std::string LedgerReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A member of the .xlsx file, read back with unzip.
std::string LedgerUnzipMember(const std::string& xlsx, const std::string& member) {
  std::string output;
  FILE* pipe = popen(("unzip -p '" + xlsx + "' " + member).c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

int LedgerCount(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class GeneralLedgerModelTest : public platform::testing::TempFolderTest {
 protected:
  GeneralLedgerModelTest() : books_(Folder(), testing::TBookName::A) {
    PickerModel::ClearJumpBuffers();
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  // The account picker moves to `code` and is cancelled.
  void PickAccount(const char* code) {
    screens_.OnShow("Tkamoku_SEL", [code] {
      PickerInUse()->Table().FindKey({platform::TVariant(Cp932String(code))});
      return platform::mrCancel;
    });
  }

  // The grid's current row's SNo and voucher number.
  std::pair<int, std::string> Current() {
    kura::TKuraTable& wtbl = model_.WTBL();
    return {static_cast<int>(wtbl.FieldByName("SNo")->AsInteger()), wtbl.FieldByName("Denpyou_No")->AsString().bytes()};
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TCsvFileRequest csv_request_;
  GeneralLedgerModel model_{books_.Program(), &csv_request_};
};

TEST_F(GeneralLedgerModelTest, FirstActivationTakesTheAccountTheCancelledPickerStandsOn) {
  PickAccount("10110");
  model_.FormShow();
  model_.FormActivate(1100);
  EXPECT_EQ(model_.Caption(), "データパス名【" + books_.Books().DataDir() + "】本部");
  EXPECT_EQ(model_.PeriodFrom(), "2024/04/01");
  EXPECT_EQ(model_.PeriodTo(), "2024/06/30");
  EXPECT_EQ(model_.State().LedgerAccountCode.bytes(), "10110");
  EXPECT_EQ(model_.State().LedgerSide.bytes(), "0");
  EXPECT_EQ(model_.Edit1().ToUtf8(), "現金");
  EXPECT_EQ(model_.EditEx1().ToUtf8(), "100,000");
  EXPECT_EQ(model_.EditEx2().ToUtf8(), "70,000");
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "530,000");
  EXPECT_EQ(model_.Edit3().ToUtf8(), "4");
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 8);
  EXPECT_EQ(model_.Tekiyou2Width(), 236);
  // The heading names of the print title.
  EXPECT_EQ(model_.HeadingNames().LargeHeadingName.ToUtf8(), "流動資産");
  EXPECT_EQ(model_.HeadingNames().AccountHeadingName.ToUtf8(), "現金預金");
  EXPECT_EQ(model_.HeadingNames().SmallItemName.ToUtf8(), "現金");
  // A later activation opens no picker; a narrow form narrows the column.
  model_.FormActivate(1000);
  EXPECT_EQ(screens_.shown().size(), 1u);
  EXPECT_EQ(model_.Tekiyou2Width(), 80);
  EXPECT_EQ(model_.GridColumns()[5].Width, 80);
  // The amounts show "#,###" and the date "yyyy/mm/dd".
  EXPECT_EQ(model_.Grid().Rows().CellText(0, 8).bytes(), "500,000");
  EXPECT_EQ(model_.Grid().Rows().CellText(1, 1).bytes(), "2024/05/15");
  EXPECT_EQ(model_.Grid().Rows().CellText(1, 8).bytes(), "");
}

TEST_F(GeneralLedgerModelTest, EveryAccountChoiceRefreshesTheHeadingNames) {
  PickAccount("50210");
  model_.Button1Click();
  EXPECT_EQ(model_.HeadingNames().SmallItemName.ToUtf8(), "消耗品費");
  // An account at or below "10000" has its own names too: the small item
  // of the account before does not stay.
  PickAccount("10000");
  model_.Button1Click();
  EXPECT_EQ(model_.State().LedgerAccountCode.bytes(), "10000");
  EXPECT_EQ(model_.HeadingNames().SmallItemName.ToUtf8(), "");
}

TEST_F(GeneralLedgerModelTest, SubAccountChoiceTakesTheRowThePickerStandsOn) {
  PickAccount("10120");
  model_.Button1Click();
  screens_.OnShow("Thojo_SEL2", [] {
    // Opened on the first sub-account of the current account.
    kura::TKuraTable& subs = PickerInUse()->Table();
    EXPECT_EQ(subs.FieldByName("kamoku_CD")->AsString().bytes(), "10120");
    EXPECT_EQ(subs.FieldByName("hojo_CD")->AsString().bytes(), "001");
    return platform::mrCancel;
  });
  model_.Button3Click();
  EXPECT_EQ(model_.State().LedgerKind, 2);
  EXPECT_EQ(model_.State().LedgerSubAccountCode.bytes(), "001");
  EXPECT_EQ(model_.State().LedgerSide.bytes(), "0");
  EXPECT_EQ(model_.Edit1().bytes(), "");
  EXPECT_EQ(model_.Edit2().ToUtf8(), "Ａ銀行");
  EXPECT_EQ(model_.EditEx1().ToUtf8(), "3,000,000");
  EXPECT_EQ(model_.EditEx2().ToUtf8(), "1,300,000");
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "3,700,000");
}

TEST_F(GeneralLedgerModelTest, CorrectionRebuildsTheLedgerOnTheRememberedRow) {
  PickAccount("10110");
  model_.Button1Click();
  model_.GotoRow(4);  // voucher 4, 11,000
  ASSERT_EQ(Current().second, "4");
  TProgram& program = books_.Program();
  int hidden = 0, shown_again = 0;
  model_.SetScreenVisible = [&](bool visible) { ++(visible ? shown_again : hidden); };
  screens_.OnShow("TInput3", [&program] {
    EXPECT_EQ(program.VoucherModes().OpenVoucherNo.bytes(), "4");
    EXPECT_EQ(program.VoucherModes().EntryMode, 0);
    // The voucher screen changes the amount, adds a line before the row
    // and chooses another department.
    testing::RunSql("AAA", "UPDATE denpyou1 SET Lkingaku = 12000, Rkingaku = 12000 WHERE SNo = 4");
    testing::RunSql("AAA",
                    "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgU, "
                    "FlgV) VALUES (8, 1, '2024-05-01', '50210', '10110', 1000, 1000, 'x', 1, 0, 0)");
    program.ChooseDepartment(0, Cp932String::FromUtf8("法人全体"));
    return platform::mrOk;
  });
  model_.Button4Click();
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(shown_again, 1);
  EXPECT_EQ(program.Department().DeptIndex, 1);
  EXPECT_EQ(program.Department().DeptIdText.bytes(), "1");
  EXPECT_EQ(program.Department().DeptName.ToUtf8(), "本部");
  // Rebuilt from the department's work journal, on the row numbered as
  // before, which now holds another line.
  EXPECT_EQ(model_.EditEx2().ToUtf8(), "72,000");
  EXPECT_EQ(model_.Edit3().ToUtf8(), "5");
  EXPECT_EQ(Current(), std::make_pair(4, std::string("3")));
}

TEST_F(GeneralLedgerModelTest, RowsWithoutAVoucherAreRefused) {
  PickAccount("10110");
  model_.Button1Click();
  for (const int sno : {0, 7, 11}) {  // opening, month and total rows
    SCOPED_TRACE(sno);
    model_.GotoRow(sno);
    ASSERT_EQ(Current().first, sno);
    model_.Button4Click();
    EXPECT_EQ(boxes_.texts().back(), "選択行には伝票が存在しません。");
  }
  EXPECT_EQ(screens_.shown().size(), 1u);  // the picker only
}

TEST_F(GeneralLedgerModelTest, CorrectionPanelByDepartmentAndLogin) {
  const struct {
    int dept;
    int view_only;
    bool panel, button;
  } cases[] = {{1, 0, true, true}, {0, 0, false, true}, {1, 1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dept) + " " + std::to_string(c.view_only));
    books_.Program().ChooseDepartment(c.dept, Cp932String("x"));
    books_.Program().RecordLogin(Cp932String(), c.view_only);
    model_.FormShow();
    EXPECT_EQ(model_.Panel4Visible(), c.panel);
    EXPECT_EQ(model_.Button4Enabled(), c.button);
  }
}

TEST_F(GeneralLedgerModelTest, CsvExportWritesTheTenColumnsInCp932) {
  PickAccount("10110");
  model_.Button1Click();
  EXPECT_FALSE(model_.Button9Visible());
  model_.Label6DblClick();
  EXPECT_TRUE(model_.Button9Visible());
  const std::string file = Folder() + "ledger.csv";
  Cp932String preset;
  screens_.OnShow("TCsv", [&] {
    preset = csv_request_.FileName;
    csv_request_.FileName = Cp932String(file);
    return platform::mrOk;
  });
  model_.Button9Click();
  EXPECT_EQ(preset.ToUtf8(), std::string(std::getenv("HOME")) + "/元帳.CSV");
  const std::string expected =
      "\"伝票番号\",\"枝番号\",\"日付\",\"相手科目\",\"相手補助科目\",\"摘要名１\",\"摘要名２\",\"借方金額\",\"貸方金額\","
      "\"残高\"\r\n"
      ",,\"\",\"\",\"\",\"繰り越し\",\"\",,,500000\r\n"
      "3,1,\"2024/05/15\",\"消耗品費\",\"\",\"文具\",\"\",,54000,\r\n"
      "4,1,\"\",\"消耗品費\",\"\",\"コピー用紙\",\"\",,11000,435000\r\n"
      "5,1,\"2024/05/20\",\"普通預金\",\"\",\"預金引出\",\"\",100000,,535000\r\n"
      ",,\"\",\"\",\"\",\" ＊＊ 05 月　計　＊＊\",\"\",100000,65000,535000\r\n"
      "6,1,\"2024/06/30\",\"消耗品費\",\"\",\"決算整理／文具\",\"\",,5000,530000\r\n"
      ",,\"\",\"\",\"\",\" ＊＊ 06 月　計　＊＊\",\"\",0,5000,530000\r\n"
      ",,\"\",\"\",\"\",\"　　　　合　　　計\",\"\",100000,70000,530000\r\n";
  EXPECT_EQ(LedgerReadBytes(file), Cp932String::FromUtf8(expected).bytes());
  // Cancelled: nothing written.
  std::remove(file.c_str());
  screens_.Answer("TCsv", platform::mrCancel);
  model_.Button9Click();
  EXPECT_FALSE(std::ifstream(file).good());
}

TEST_F(GeneralLedgerModelTest, AllAccountsToExcelThenBackToTheAccount) {
  platform::testing::RecordingDesktopLauncher launcher;
  platform::testing::ScriptedProgressGauge gauge;
  model_.Grid().CsvFileName = Folder() + "TMP$$$.CSV";
  PickAccount("10110");
  model_.Button1Click();
  ASSERT_TRUE(model_.Button10Click()) << (boxes_.texts().empty() ? "" : boxes_.texts().back());
  const std::string strings = LedgerUnzipMember(model_.Grid().SheetFileName(), "xl/sharedStrings.xml");
  int posting = 0;
  for (const auto& account : testing::SharedChart()) posting += account.FlgA == 0 ? 1 : 0;
  EXPECT_EQ(LedgerCount(strings, "】   繰り越し"), posting);
  EXPECT_EQ(LedgerCount(strings, "【現金】   繰り越し"), 1);
  EXPECT_EQ(launcher.opened().size(), 1u);
  // No picker in between; the grid is back on 現金.
  EXPECT_EQ(screens_.shown().size(), 1u);
  EXPECT_EQ(model_.State().LedgerAccountCode.bytes(), "10110");
  EXPECT_EQ(model_.Edit1().ToUtf8(), "現金");
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "530,000");
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 8);
  // One ledger to Excel.
  ASSERT_TRUE(model_.Button5Click());
  EXPECT_EQ(model_.Grid().LastLineCount, 9);
}

TEST_F(GeneralLedgerModelTest, PeriodChangeIndexAndPrintOpenTheirScreens) {
  PickAccount("10110");
  model_.Button1Click();
  screens_.Answer("Tkikan1B", platform::mrCancel);
  screens_.Answer("TIndex", platform::mrCancel);
  screens_.Answer("Tmotocyou_P", platform::mrCancel);
  model_.Button2Click();
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "530,000");
  EXPECT_TRUE(model_.WTBL().Active());
  model_.Button6Click();
  model_.Button7Click();
  std::vector<std::string> names;
  for (const auto& shown : screens_.shown()) names.push_back(shown.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Tkamoku_SEL", "Tkikan1B", "Tkamoku_SEL", "TIndex", "Tmotocyou_P"}));
}

}  // namespace
}  // namespace app
