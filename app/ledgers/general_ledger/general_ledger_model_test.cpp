#include "app/ledgers/general_ledger/general_ledger_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ledgers/general_ledger/general_ledger_sheet_lines.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "app/testing/xlsx_member.h"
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

// A cell of the sheet: its text (kept in the cell or in the shared table)
// or its number, and the number format its style gives it.
struct TLedgerSheetCell {
  std::string text;
  bool number = false;
  std::string format;
};

std::string LedgerXmlText(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  return text;
}

// Every cell of the first sheet, by address ("E2").
std::map<std::string, TLedgerSheetCell> LedgerSheetCells(const std::string& xlsx) {
  std::vector<std::string> shared;
  const std::string strings = testing::XlsxMember(xlsx, "xl/sharedStrings.xml");
  const std::regex item("<si>(?:<t[^>]*>([^<]*)</t>)?</si>");
  for (auto i = std::sregex_iterator(strings.begin(), strings.end(), item); i != std::sregex_iterator(); ++i)
    shared.push_back(LedgerXmlText((*i)[1]));
  // The style index of a cell leads to its number format.
  const std::string styles = testing::XlsxMember(xlsx, "xl/styles.xml");
  std::map<std::string, std::string> format_codes;
  const std::regex num_fmt("<numFmt numFmtId=\"([0-9]+)\" formatCode=\"([^\"]*)\"");
  for (auto i = std::sregex_iterator(styles.begin(), styles.end(), num_fmt); i != std::sregex_iterator(); ++i)
    format_codes[(*i)[1]] = LedgerXmlText((*i)[2]);
  std::vector<std::string> style_formats;
  const std::size_t xfs = styles.find("<cellXfs");
  const std::string cell_xfs = styles.substr(xfs, styles.find("</cellXfs>", xfs) - xfs);
  const std::regex xf("<xf numFmtId=\"([0-9]+)\"");
  for (auto i = std::sregex_iterator(cell_xfs.begin(), cell_xfs.end(), xf); i != std::sregex_iterator(); ++i)
    style_formats.push_back(format_codes[(*i)[1]]);

  std::map<std::string, TLedgerSheetCell> cells;
  const std::string sheet =
      testing::SheetXmlWithCellReferences(testing::XlsxMember(xlsx, "xl/worksheets/sheet1.xml"));
  const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"(?: s=\"([0-9]+)\")?(?: t=\"([a-zA-Z]+)\")?(?:/>|>(.*?)</c>)");
  const std::regex value("<v>([^<]*)</v>");
  const std::regex inline_text("<is><t[^>]*>([^<]*)</t></is>");
  for (auto i = std::sregex_iterator(sheet.begin(), sheet.end(), cell); i != std::sregex_iterator(); ++i) {
    TLedgerSheetCell c;
    const std::string style = (*i)[2], type = (*i)[3], body = (*i)[4];
    if (!style.empty() && std::stoul(style) < style_formats.size()) c.format = style_formats[std::stoul(style)];
    std::smatch part;
    if (type == "s" && std::regex_search(body, part, value)) {
      c.text = shared.at(std::stoul(part[1]));
    } else if (type == "inlineStr" && std::regex_search(body, part, inline_text)) {
      c.text = LedgerXmlText(part[1]);
    } else if (type.empty() && std::regex_search(body, part, value)) {
      c.text = part[1];
      c.number = true;
    }
    cells[(*i)[1]] = c;
  }
  return cells;
}

// The texts of every cell, one after another, for counting.
std::string LedgerSheetTexts(const std::string& xlsx) {
  std::string texts;
  for (const auto& [address, cell] : LedgerSheetCells(xlsx)) texts += cell.text + "\n";
  return texts;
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
  const std::string strings = LedgerSheetTexts(model_.Grid().SheetFileName());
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

// Book A with one more voucher that takes cash below zero, its description
// a number with leading zeros.
testing::TBook BookWithCashBelowZero() {
  testing::TBook book = testing::BookA();
  testing::TBookLine line;
  line.SNo = 8;
  line.date = "2024-06-20";
  line.Lcode = "50210";
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = 600000;
  line.tekiyou1 = "00123";
  book.lines.push_back(line);
  return book;
}

class GeneralLedgerSheetTest : public platform::testing::TempFolderTest {
 protected:
  GeneralLedgerSheetTest() : books_(Folder(), BookWithCashBelowZero()) {
    PickerModel::ClearJumpBuffers();
    EXPECT_TRUE(books_.RunPeriod({}));
    model_.Grid().CsvFileName = Folder() + "TMP$$$.CSV";
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  platform::testing::RecordingDesktopLauncher launcher_;
  platform::testing::ScriptedProgressGauge gauge_;
  testing::TFixtureBooks books_;
  GeneralLedgerModel model_{books_.Program()};
};

// The sheet of every account, written a row at a time as the ledgers are
// read, reads back whole: the titles, the first account's opening row, the
// last account's total row as the last row, negative balances as numbers
// shown after "△", and a description of digits with its leading zeros.
TEST_F(GeneralLedgerSheetTest, AllAccountsSheetReadsBackFromFirstToLastRow) {
  screens_.OnShow("Tkamoku_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
    return platform::mrCancel;
  });
  model_.Button1Click();
  ASSERT_TRUE(model_.Button10Click()) << (boxes_.texts().empty() ? "" : boxes_.texts().back());
  const int rows = model_.Grid().LastLineCount;
  std::map<std::string, TLedgerSheetCell> cells = LedgerSheetCells(model_.Grid().SheetFileName());
  auto text = [&cells](const std::string& address) {
    const auto found = cells.find(address);
    return found == cells.end() || found->second.number ? std::string("(none)") : found->second.text;
  };

  std::vector<testing::TBookAccount> posting;
  for (const auto& account : testing::SharedChart())
    if (account.FlgA == 0) posting.push_back(account);
  std::sort(posting.begin(), posting.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  EXPECT_EQ(text("A1"), "伝票番号");
  EXPECT_EQ(text("I1"), "残　　高");
  EXPECT_EQ(text("E2"), AllAccountsOpeningText(Cp932String::FromUtf8(posting.front().name)).ToUtf8());
  const std::string last = std::to_string(rows);
  EXPECT_EQ(text("E" + last), "　　　　合　　　計");
  EXPECT_EQ(cells.count("A" + std::to_string(rows + 1)), 0u);
  // The last ledger is the last posting account's: its opening row is the
  // last one in the sheet.
  std::string last_opening;
  for (int row = 2; row <= rows; ++row)
    if (text("E" + std::to_string(row)).ends_with("】   繰り越し")) last_opening = text("E" + std::to_string(row));
  EXPECT_EQ(last_opening, AllAccountsOpeningText(Cp932String::FromUtf8(posting.back().name)).ToUtf8());

  // Cash's line of voucher 8 (its description found only as text, not as
  // the number 123) and cash's total row.
  struct Expected {
    const char* description;
    const char* counter_account;
    const char* credit;
    const char* balance;
  };
  const Expected expected[] = {{"00123", "消耗品費", "600000", "-65000"}, {"　　　　合　　　計", "", "670000", "-70000"}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.description);
    int found = 0;
    for (int row = 2; row <= rows && found == 0; ++row) {
      const std::string r = std::to_string(row);
      if (text("E" + r) == e.description && cells["I" + r].number && cells["I" + r].text == e.balance) found = row;
    }
    ASSERT_NE(found, 0);
    const std::string r = std::to_string(found);
    EXPECT_EQ(cells["D" + r].number ? "(number)" : cells["D" + r].text, e.counter_account);
    EXPECT_TRUE(cells["H" + r].number);
    EXPECT_EQ(cells["H" + r].text, e.credit);
    EXPECT_EQ(cells["I" + r].format, "#,##0;\"△\"#,##0");
  }
  // The CSV beside the sheet holds the same lines.
  std::ifstream csv(model_.Grid().CsvFileName, std::ios::binary);
  int csv_lines = 0;
  for (std::string line; std::getline(csv, line);) ++csv_lines;
  EXPECT_EQ(csv_lines, rows);
  EXPECT_EQ(launcher_.opened().size(), 1u);
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 9);  // back on cash, with voucher 8
}

// Cancelled after two ledgers, the export of every account leaves no
// sheet, the CSV with the title and those two ledgers' lines, and the
// screen back on its account.
TEST_F(GeneralLedgerSheetTest, AllAccountsExportCancelledLeavesNoSheet) {
  screens_.OnShow("Tkamoku_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
    return platform::mrCancel;
  });
  model_.Button1Click();
  gauge_.CancelAfter(2);
  EXPECT_FALSE(model_.Button10Click());
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_NE(entry.path().extension(), ".xlsx") << entry.path();
  EXPECT_TRUE(model_.Grid().SheetFileName().empty());
  const std::string csv = LedgerReadBytes(model_.Grid().CsvFileName);
  const std::string opening = Cp932String::FromUtf8("】   繰り越し").bytes();
  int ledgers = 0;
  for (std::size_t at = csv.find(opening); at != std::string::npos; at = csv.find(opening, at + 1)) ++ledgers;
  EXPECT_EQ(ledgers, 2);
  EXPECT_EQ(-model_.Grid().LastLineCount, std::count(csv.begin(), csv.end(), '\n'));
  // Whole ledgers: the last line is the second one's total row.
  ASSERT_GT(csv.size(), 2u);
  const std::string last_line = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
  EXPECT_NE(last_line.find(Cp932String::FromUtf8("合　　　計").bytes()), std::string::npos) << last_line;
  EXPECT_TRUE(launcher_.opened().empty());
  EXPECT_EQ(model_.State().LedgerAccountCode.bytes(), "10110");
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 9);
}

// Book A with rows of every kind the sheet shows: a compound line, tax
// classes, a description with a quote and blanks around it, one of 40
// double-byte bytes, and an amount of millions.
testing::TBook BookWithEveryKindOfRow() {
  testing::TBook book = BookWithCashBelowZero();
  testing::TBookLine compound;
  compound.SNo = 9;
  compound.date = "2024-06-25";
  compound.Lcode = "50210";
  compound.Rcode = "40100";
  compound.Lkingaku = 1200;
  compound.Rkingaku = 1000;
  compound.tekiyou1 = " \"特\"別 ";
  compound.LflgS = 3;
  book.lines.push_back(compound);
  testing::TBookLine wide = compound;
  wide.SNo = 10;
  wide.Lkingaku = wide.Rkingaku = 12345678;
  wide.tekiyou1 = "あいうえおかきくけこさしすせそたちつてと";
  wide.LflgS.reset();
  wide.RflgS = 1;
  book.lines.push_back(wide);
  return book;
}

// The sheet and CSV of every account, made straight from the build, hold
// what the grid's export of the same ledgers built into `WTBL2` holds, byte
// for byte and cell for cell.
TEST(GeneralLedgerAllAccountsTest, SheetFromTheBuildIsTheSheetOfTheBuiltTable) {
  platform::testing::TempFolder folder;
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  platform::testing::ScriptedModalScreens screens;
  platform::testing::RecordingDesktopLauncher launcher;
  platform::testing::ScriptedProgressGauge gauge;
  PickerModel::ClearJumpBuffers();
  testing::TFixtureBooks books(folder.path(), BookWithEveryKindOfRow());
  ASSERT_TRUE(books.RunPeriod({}));
  std::string direct_csv, direct_sheet;
  int direct_lines = 0;
  TLibXGridModel grid;
  {
    GeneralLedgerModel model(books.Program());
    model.Grid().CsvFileName = folder.File("TMP$$$.CSV");
    screens.OnShow("Tkamoku_SEL", [] {
      PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
      return platform::mrCancel;
    });
    model.Button1Click();
    ASSERT_TRUE(model.Button10Click()) << (boxes.texts().empty() ? "" : boxes.texts().back());
    direct_csv = LedgerReadBytes(model.Grid().CsvFileName);
    direct_sheet = model.Grid().SheetFileName();
    direct_lines = model.Grid().LastLineCount;
    // The screen's grid steps a ledger at a time.
    EXPECT_GT(gauge.maximum(), 1);
    EXPECT_EQ(gauge.steps_made(), gauge.maximum());
    grid.Rows().SetColumns(model.Grid().Rows().Columns());
    grid.SheetName = model.Grid().SheetName;
    grid.CsvFileName = model.Grid().CsvFileName;
  }

  // The same ledgers through `WTBL2` and the grid's export of a dataset.
  LedgerBuilder builder(books.Program());
  TLedgerState state;
  state.LedgerBuildMode = 1;
  TLedgerTotalsText totals;
  builder.BuildAccountLedger(state, totals);
  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  table.Open();
  ShowLedgerFields(table);
  ASSERT_TRUE(grid.CopyExcelStreamed(table));
  EXPECT_EQ(grid.LastLineCount, direct_lines);
  EXPECT_EQ(LedgerReadBytes(grid.CsvFileName), direct_csv);
  EXPECT_EQ(testing::XlsxMember(grid.SheetFileName(), "xl/worksheets/sheet1.xml"),
            testing::XlsxMember(direct_sheet, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(testing::XlsxMember(grid.SheetFileName(), "xl/styles.xml"), testing::XlsxMember(direct_sheet, "xl/styles.xml"));
  // The rows the book's lines make are in it.
  for (const char* part : {"\"\"\"特\"\"別\"", "\"諸　口\"", "\"あいうえおかきくけこさしすせそたちつてと\"",
                           "\"12,345,678\""})
    EXPECT_NE(direct_csv.find(Cp932String::FromUtf8(part).bytes()), std::string::npos) << part;
  table.Close();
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
