// The voucher check on fresh folders: one journal per case, the rows it
// lists, the message it shows and the tax classes it leaves.

#include "app/journal/tools/voucher_check.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/data_module.h"
#include "app/program/program.h"

namespace app {
namespace {

using testing::TBookLine;

// Both sides get the amount 1000, so a side whose code a case empties is a side with an amount but
// no account.
TBookLine Line(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = 1000;
  return line;
}

// (voucher, line, debit code cell, credit code cell, debit sub cell, credit
// sub cell, memo), texts UTF-8.
using Row = std::tuple<int, int, std::string, std::string, std::string, std::string, std::string>;

class VoucherCheckTest : public testing::MastersFolderTest {
 protected:
  // Leaves the folder with one case's journal only; the chart is loaded after Write so that it is
  // made from this case's book.
  void WriteJournal(const std::vector<TBookLine>& lines) {
    // The case table runs in a single folder, so rows of the previous case would otherwise be
    // checked again.
    for (const char* table : {"denpyou1", "BUMON", "kamoku", "Mkamoku", "hojokamoku", "Mhojokamoku"})
      testing::RunSql("AAA", std::string("DELETE FROM ") + table);
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}};
    book.accounts = testing::SharedChart();
    // 40100 is the account whose tax class the check must leave alone; the cases that expect a
    // class to be kept rest on this flag.
    for (testing::TBookAccount& a : book.accounts)
      if (a.code == "40100") a.FlgF = 1;  // tuition keeps a default tax class
    // The one sub-account of the book: on 10120 the code 001 is known, while an empty code and 009
    // give the two sub-account failures.
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    book.lines = lines;
    Write(book);
    DM().LoadDeptChart(1);
  }

  // Turns the model's CP932 rows into UTF-8 tuples that compare with the literals. BumonCD and
  // hizuke are left out here; the tab's own test reads both from the grid.
  std::vector<Row> Listed(const VoucherCheckModel& model) {
    std::vector<Row> rows;
    auto u = [](const std::string& s) { return Cp932String(s).ToUtf8(); };
    for (const TCheckRow& r : model.Rows())
      rows.emplace_back(r.denpyoNo, r.denpyoSub, u(r.LkamokuCD), u(r.RkamokuCD), u(r.LHkamokuCD),
                        u(r.RHkamokuCD), u(r.Memo));
    return rows;
  }
};

TEST_F(VoucherCheckTest, ListsEachFailureOfEachLineInOrder) {
  auto with_sub = [](TBookLine l, const char* lsub, const char* rsub) {
    l.LHcode = lsub;
    l.RHcode = rsub;
    return l;
  };
  // Sets a class on both sides, so that one line shows the debit class of 50100 cleared and the
  // credit class of 40100 kept.
  auto taxed = [](TBookLine l) {
    l.LflgS = 1;
    l.RflgS = 1;
    return l;
  };
  auto no_code = [](TBookLine l) {
    l.Lcode.clear();
    return l;
  };
  // The mark after an unknown code is written as two literals, since two question marks followed
  // by a closing parenthesis are a trigraph where trigraphs are enabled; joined, the cell reads as
  // the code with both marks in parentheses. In the last case voucher 6 comes before 5 because its
  // date is earlier, and lines of departments 0 and 2 are listed although chart 1 is loaded.
  struct Case {
    const char* name;
    std::vector<TBookLine> lines;
    std::vector<Row> rows;
  } cases[] = {
      {"empty journal", {}, {}},
      {"clean line", {Line(1, 1, "2024-04-10", 1, "50100", "10110")}, {}},
      {"unknown debit code: one row, no sub-account row",
       {Line(1, 1, "2024-04-10", 1, "77777", "10110")},
       {{1, 1, "77777(?" "?)", "", "", "", "不正な科目コード1"}}},
      {"unknown credit code", {Line(2, 3, "2024-04-10", 2, "50100", "88888")},
       {{2, 3, "", "88888(?" "?)", "", "", "不正な科目コード1"}}},
      {"total line of the chart", {Line(1, 1, "2024-04-10", 1, "19000", "10110")},
       {{1, 1, "19000(?" "?)", "", "", "", "不正な科目コード2"}}},
      {"sub-account missing", {Line(1, 1, "2024-04-10", 1, "10120", "40100")},
       {{1, 1, "10120", "", "???", "", "補助科目がない"}}},
      {"sub-account unknown", {with_sub(Line(1, 1, "2024-04-10", 1, "10120", "40100"), "009", "")},
       {{1, 1, "10120", "", "???", "", "補助科目が不正です"}}},
      {"bad sub-account on an account without them: nothing",
       {with_sub(Line(1, 1, "2024-04-10", 1, "50100", "10110"), "999", "999")}, {}},
      {"tax class cleared on the side without a default class, kept on the other",
       {taxed(Line(1, 1, "2024-04-10", 1, "50100", "40100"))}, {{1, 1, "50100", "", "", "", "税区分を解除"}}},
      {"amount without a code", {no_code(Line(4, 2, "2024-04-10", 1, "", "10110"))},
       {{4, 2, "", "", "", "", "科目コードなし"}}},
      {"every department, in date order",
       {Line(5, 1, "2024-06-01", 2, "77777", "10110"), Line(6, 1, "2024-04-01", 0, "10110", "99999")},
       {{6, 1, "", "99999(?" "?)", "", "", "不正な科目コード1"}, {5, 1, "77777(?" "?)", "", "", "", "不正な科目コード1"}}},
  };
  const std::string all_clear =
      "点検の結果、不正な伝票はありませんでした。ただし、仕訳の間違いなどは点検の対象外です。";
  for (const Case& c : cases) {
    WriteJournal(c.lines);
    TEntryScreenState state;
    // The department the box must show after an all-clear.
    state.VoucherDept = 1;
    // A number set beforehand, so that finding it empty after an all-clear proves that the run
    // emptied it.
    Program().SetOpenVoucherNo(Cp932String("123"));
    int box = -1;
    VoucherCheckModel model(Program(), state);
    model.DepartmentBox = [&](int dept) { box = dept; };
    // The messages pile up over the cases; without this count an all-clear of an earlier case
    // could pass for one of this run.
    const std::size_t shown = boxes_.texts().size();
    model.BitBtn10Click();
    EXPECT_EQ(Listed(model), c.rows) << c.name;
    // The table in the work folder must hold as many rows as the model lists, none left from the
    // case before.
    EXPECT_EQ(Value("WWW", "SELECT COUNT(*) FROM WTBL10"), std::to_string(c.rows.size())) << c.name;
    const bool cleared_message = boxes_.texts().size() > shown && boxes_.texts().back() == all_clear;
    // The all-clear appears exactly when no row is listed. A cleared tax class is a row too, so
    // that case must not get the message.
    EXPECT_EQ(cleared_message, c.rows.empty()) << c.name;
    if (c.rows.empty()) {
      EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "") << c.name;
      EXPECT_EQ(box, 1) << c.name;
    }
  }
}

// Two different classes, 2 on the debit and 3 on the credit, show which side was touched: 50100
// has no default class and loses its 2, 40100 has one and keeps its 3.
TEST_F(VoucherCheckTest, ClearsOnlyTheClassOfASideWithoutDefault) {
  TBookLine line = Line(1, 1, "2024-04-10", 1, "50100", "40100");
  line.LflgS = 2;
  line.RflgS = 3;
  WriteJournal({line});
  TEntryScreenState state;
  VoucherCheckModel model(Program(), state);
  model.BitBtn10Click();
  EXPECT_EQ(Rows("AAA", "SELECT LflgS, RflgS FROM denpyou1"), (std::vector<std::vector<std::string>>{{"", "3"}}));
}

// The box must receive 2, the department of the listed line, and the number arrives as text. The
// one failing line makes index 0 the only valid row, so index 5 is past the end.
TEST_F(VoucherCheckTest, RowClickHandsTheVoucherAndDepartmentOver) {
  WriteJournal({Line(20001, 1, "2024-04-10", 2, "77777", "10110")});
  TEntryScreenState state;
  VoucherCheckModel model(Program(), state);
  int box = -1;
  model.DepartmentBox = [&](int dept) { box = dept; };
  model.BitBtn10Click();
  model.RowClick(0);
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "20001");
  EXPECT_EQ(box, 2);
  model.RowClick(5);  // past the rows: nothing changes
  EXPECT_EQ(box, 2);
}

}  // namespace
}  // namespace app
