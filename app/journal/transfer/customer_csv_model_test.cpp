// The customer voucher CSV import: grouping by date, the read mark, quoted
// amounts, the numbering over the whole journal under one sequence, and a
// bad file refused whole.

#include "app/journal/transfer/customer_csv_model.h"

#include <gtest/gtest.h>

#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using testing::TransferLine;
using Table = std::vector<std::vector<std::string>>;

const char kOfficeCsvHeader[] = "部門コード,部門名,年月日,借方コード,借方科目,借方金額,貸方コード,貸方科目,貸方金額,摘要名１（半30文字）,読込列\r\n";

// Run makes a fresh model for every import, so what carries over between two runs is the journal
// and the program's chosen department.
class CustomerCsvTest : public testing::TransferFolderTest {
 protected:
  int Run(int dept, const std::string& file) {
    CustomerCsvModel model(Program(), Chooser());
    model.FormShow();
    files_.push_back(Path(file));
    return model.Button2Click(dept);
  }
};

TEST_F(CustomerCsvTest, GroupsLinesOfOneDateAndSkipsMarkedAndOtherDepartmentsLines) {
  // The existing voucher belongs to department 2, so numbering that looked at department 1 alone
  // would not start at 8.
  WriteJournal({TransferLine(7, 1, "2024-04-01", 2, "50210", "10110", 1)});
  // The second line belongs to another department and the fourth has a read mark. The sixth has no
  // debit code, which ends the reading, so the good line of 4/4 after it must not arrive.
  WriteFile("office.CSV", std::string(kOfficeCsvHeader) +
                              "1,本部,2024/04/01,50210,消耗品費,\"1,234\",10110,現金,\"1,234\",\"文具, 封筒\",\r\n"
                              "2,中学,2024/04/01,50210,消耗品費,5,10110,現金,5,他部門,\r\n"
                              "1,本部,2024/04/01,50220,光熱水費,300,10110,現金,300,電気,\r\n"
                              "1,本部,2024/04/02,50220,光熱水費,400,10110,現金,400,ガス,1\r\n"
                              "1,本部,2024/04/02,50210,消耗品費,500,10110,現金,500,紙,\r\n"
                              "1,本部,2024/04/03,,,,,,,,\r\n"
                              "1,本部,2024/04/04,50210,消耗品費,900,10110,現金,900,読まない,\r\n");
  EXPECT_EQ(Run(1, "office.CSV"), 3);
  // One sequence: after the journal's highest number 7, whatever its
  // department; line 3 of 4/1 keeps the gap of the other department's line.
  EXPECT_EQ(Brief(), (Table{{"7", "1", "2024/04/01", "50210", "10110", "1", "", "2"},
                            {"8", "1", "2024/04/01", "50210", "10110", "1234", "文具, 封筒", "1"},
                            {"8", "3", "2024/04/01", "50220", "10110", "300", "電気", "1"},
                            {"9", "2", "2024/04/02", "50210", "10110", "500", "紙", "1"}}));
  // The five lines before the blank code count as read; the other department's line and the marked
  // one are the two skipped.
  EXPECT_EQ(boxes_.texts().back(), "仕訳件数【5】のデータ読込が完了しました。（書き込んだ行 3、読み飛ばした行 2）");
  EXPECT_EQ(offered_.back().bytes(), Program().Settings().CorporationName.bytes() + ".CSV");
}

TEST_F(CustomerCsvTest, PerDepartmentNumbersFollowTheDepartmentsRange) {
  WriteJournal({TransferLine(30004, 1, "2024-04-01", 3, "50210", "10110", 1)}, 1);
  // Both runs use this file. For department 3 its first line becomes voucher 30005; for department
  // 2 that line takes place 1 of voucher 20001 without being written.
  WriteFile("office.CSV", std::string(kOfficeCsvHeader) + "3,高校,2024/04/01,50210,消耗品費,10,10110,現金,10,a,\r\n" +
                              "2,中学,2024/04/01,50210,消耗品費,20,10110,現金,20,b,\r\n");
  EXPECT_EQ(Run(3, "office.CSV"), 1);
  EXPECT_EQ(Value("AAA", "SELECT MAX(SNo) FROM denpyou1 WHERE FlgT = 3"), "30005");
  EXPECT_EQ(Run(2, "office.CSV"), 1);
  // A department without vouchers starts its range; the line keeps its place
  // after the other department's line of that date.
  EXPECT_EQ(Rows("AAA", "SELECT SNo, Sub_No FROM denpyou1 WHERE FlgT = 2"), (Table{{"20001", "2"}}));
  EXPECT_EQ(Program().Department().DeptIndex, 2);
}

TEST_F(CustomerCsvTest, AFullWidthDateIsTheDateItShowsNotToday) {
  WriteJournal({});
  // The first line has full-width digits with ASCII slashes, the second full-width slashes as
  // well. A date that failed to read would become today, and the two lines would not both land in
  // one voucher of 4/2.
  WriteFile("office.CSV", std::string(kOfficeCsvHeader) +
                              "1,本部,２０２４/０４/０２,50210,消耗品費,１０,10110,現金,１０,a,\r\n"
                              "1,本部,２０２４／０４／０２,50220,光熱水費,20,10110,現金,20,b,\r\n");
  EXPECT_EQ(Run(1, "office.CSV"), 2);
  EXPECT_EQ(Brief(), (Table{{"1", "1", "2024/04/02", "50210", "10110", "10", "a", "1"},
                            {"1", "2", "2024/04/02", "50220", "10110", "20", "b", "1"}}));
}

TEST_F(CustomerCsvTest, NegativeAmountsAreReadWithEitherSign) {
  WriteJournal({});
  // Amounts with a comma are quoted, or the comma would split the column. The signs are mixed
  // within a line, and the voucher balances only if both read alike.
  WriteFile("office.CSV", std::string(kOfficeCsvHeader) +
                              "1,本部,2024/04/01,50210,消耗品費,-300,10110,現金,\"△300\",返金,\r\n"
                              "1,本部,2024/04/01,50220,光熱水費,\"△1,200\",10110,現金,\"-1,200\",戻り,\r\n");
  EXPECT_EQ(Run(1, "office.CSV"), 2);
  EXPECT_EQ(Rows("AAA", "SELECT Sub_No, Lkingaku, Rkingaku FROM denpyou1 ORDER BY Sub_No"),
            (Table{{"1", "-300", "-300"}, {"2", "-1200", "-1200"}}));
}

TEST_F(CustomerCsvTest, ABadAmountOrLongLineWritesNothing) {
  // The commas of the large amount are full-width and do not split the column. That amount also
  // differs from the debit 12, but amounts are checked ahead of the rules, so its size is what is
  // told. The last case breaks the limit of 100 characters a value and is refused before any
  // amount is read.
  const struct {
    std::string line;
    const char* told;
  } cases[] = {
      {"1,本部,2024/04/02,50210,消耗品費,１２ａ,10110,現金,12,x,\r\n", "3 行目の 6 列目（借方金額）「１２ａ」が読めません。"},
      {"1,本部,2024/04/02,50210,消耗品費,12,10110,現金,１５，０００，０００，０００，０００,x,\r\n",
       "3 行目の 9 列目（貸方金額）「１５，０００，０００，０００，０００」は扱える金額（14,411,518,807,585円）を超えます。"},
      {"1," + std::string(120, 'z') + ",2024/04/02,50210,x,1,10110,x,1,x,\r\n", "3 行目"},
  };
  for (const auto& c : cases) {
    WriteJournal({});
    WriteFile("bad.CSV", std::string(kOfficeCsvHeader) + "1,本部,2024/04/01,50210,消耗品費,10,10110,現金,10,a,\r\n" + c.line);
    EXPECT_EQ(Run(1, "bad.CSV"), 0);
    EXPECT_TRUE(Brief().empty());
    EXPECT_NE(boxes_.texts().back().find(c.told), std::string::npos) << boxes_.texts().back();
  }
}

// A line against the books' rules refuses the file, naming the file's own
// line and column; nothing is written.
TEST_F(CustomerCsvTest, ALineAgainstTheBooksRulesRefusesTheFileNamingItsLineAndColumn) {
  // A fault of one field is told at its column, one of the whole voucher at the date in column 3.
  // A missing sub-account is told at column 4, the account code it belongs to.
  struct Case {
    const char* name;
    std::string line;
    const char* named;
  } cases[] = {
      {"an unknown account", "1,本部,2024/04/02,99999,x,10,10110,現金,10,a,\r\n",
       "3 行目の 4 列目（借方コード）「99999」：科目にないコードです。"},
      {"unbalanced", "1,本部,2024/04/02,50210,x,10,10110,現金,9,a,\r\n",
       "3 行目の 3 列目（年月日）「2024/04/02」：この伝票は借方合計 10 と貸方合計 9 が一致しません。"},
      {"a code without an amount", "1,本部,2024/04/02,50210,x,10,10110,現金,,a,\r\n", "3 行目の 9 列目（貸方金額）「」："},
      {"before the fiscal start", "1,本部,2024/03/31,50210,x,10,10110,現金,10,a,\r\n",
       "3 行目の 3 列目（年月日）「2024/03/31」：会計期首よりも古い日付です。"},
      {"an account that needs a sub-account", "1,本部,2024/04/02,10120,x,10,40100,y,10,a,\r\n",
       "3 行目の 4 列目（借方コード）「10120」：補助科目のある科目ですので"},
  };
  for (const Case& c : cases) {
    WriteJournal({});
    WriteFile("rules.CSV", std::string(kOfficeCsvHeader) + "1,本部,2024/04/01,50210,消耗品費,10,10110,現金,10,a,\r\n" +
                               c.line);
    EXPECT_EQ(Run(1, "rules.CSV"), 0) << c.name;
    EXPECT_TRUE(Brief().empty()) << c.name;
    // A general sentence stands in front of the breaches, so the named part is searched for within
    // the text.
    EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos) << c.name << ": " << boxes_.texts().back();
  }

  // The table of bad lines every writer refuses, each as the file's line 3;
  // the file has no sub-account and no tax-class column.
  for (const testing::TBadLine& bad : testing::BadLines()) {
    // These two faults lie in fields the file has no column for, so an import line could not show
    // them.
    if (bad.Kind == testing::TBadLineKind::UnknownSubAccount || bad.Kind == testing::TBadLineKind::NoTaxClass) continue;
    const VoucherLine v = testing::BadVoucherLine(bad, 2, 1);
    const std::string date = platform::FormatDateTime("yyyy/mm/dd", v.hizuke);
    // Both amounts are dereferenced, so a bad line that reaches this point must have both.
    const std::string line = "1,本部," + date + "," + v.Lcode.ToUtf8() + ",x," + std::to_string(*v.Lkingaku) + "," +
                             v.Rcode.ToUtf8() + ",y," + std::to_string(*v.Rkingaku) + ",a,\r\n";
    // A fault of the voucher as a whole is told at its date.
    const bool at_code = bad.Column == 4;
    // Breach column 4 is also column 4 of the file; the other faults tried here are expected at
    // the date, with the date as the quoted value.
    const std::string named = std::string("3 行目の ") + (at_code ? "4 列目（借方コード）「" : "3 列目（年月日）「") +
                              (at_code ? bad.Value : date) + "」：" + bad.Cause;
    WriteJournal({});
    WriteFile("rules.CSV", std::string(kOfficeCsvHeader) + "1,本部,2024/04/01,50210,消耗品費,10,10110,現金,10,a,\r\n" +
                               line);
    EXPECT_EQ(Run(1, "rules.CSV"), 0) << bad.Name;
    EXPECT_TRUE(Brief().empty()) << bad.Name;
    EXPECT_NE(boxes_.texts().back().find(named), std::string::npos) << bad.Name << ": " << boxes_.texts().back();
  }
}

}  // namespace
}  // namespace app
