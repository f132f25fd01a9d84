// The voucher print dialog without widgets on fresh folders with a small
// book: the print table built for one department and for the whole
// corporation, the stored options and the refusal of impossible dates.

#include "app/journal/print/voucher_print_model.h"
#include "app/journal/print/journal_book_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::TBookLine;
using TRows = std::vector<std::vector<std::string>>;

// Puts one amount on both sides, so each line balances. The sub-account fields keep their
// defaults, since no caller sets them.
TBookLine PrintLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit,
                    testing::Yen amount) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

// Writes a small book for every test and makes department 2 the current one. The member `model_`
// is constructed before this constructor's body runs, so it exists before the book is written;
// tests that need stored values call FormShow first.
class VoucherPrintModelTest : public testing::MastersFolderTest {
 protected:
  VoucherPrintModelTest() {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中　学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // Department 2 has voucher 20001 with three lines in April and 20002 in May, so an April run
    // must drop the second. Vouchers 10001 and 30001 belong to the other departments, and 990001
    // is the apportioned one, entered under department 0.
    book.lines = {PrintLine(20001, 1, "2024-04-05", 2, "50100", "10110", 100),
                  PrintLine(20001, 2, "2024-04-05", 2, "50210", "10110", 200),
                  PrintLine(20001, 3, "2024-04-05", 2, "10110", "40100", 300),
                  PrintLine(20002, 1, "2024-05-02", 2, "50100", "10110", 5),
                  PrintLine(10001, 1, "2024-04-06", 1, "50100", "10110", 7),
                  PrintLine(30001, 1, "2024-04-07", 3, "50100", "10110", 9),
                  PrintLine(990001, 1, "2024-04-08", 0, "50220", "10110", 1000)};
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    // The index is the department code; all three get the same kind, so none of them is a
    // subtotal.
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(2, Cp932String::FromUtf8("中学"));
  }

  // Goes after FormShow, which fills in dates of its own that would otherwise replace these.
  void April() {
    model_.From = {2024, 4, 1};
    model_.To = {2024, 4, 30};
  }

  // Sorted by page (SNo1) and then slot (SNo2), so a row's index follows from its place on paper:
  // with seven slots a page, rows[7] is page 2, slot 1.
  static TRows Table() {
    return Rows("WWW", "Select SNo1, SNo2, SNo, Sub_No, FlgC, Bumonmei, Lkingaku From WTBL8 Order By SNo1, SNo2");
  }
  static TRows Period() { return Rows("WWW", "Select 自期日, 至期日 From head"); }

  VoucherPrintModel model_{Program()};
};

// Two April vouchers reach department 2, and each fills a page: 20001 has 3 lines and 4 fillers,
// 990001 has 1 line and 6 fillers, which makes 14 rows.
TEST_F(VoucherPrintModelTest, ADepartmentsAprilVouchersFillSevenSlotPagesWithTheirKinds) {
  model_.FormShow();
  April();
  model_.Options.Layout = 1;
  model_.Options.KindDisplay = 1;
  std::vector<int> previews;
  model_.OnPreview = [&previews](const TVoucherPreview& preview) { previews.push_back(preview.Layout); };
  ASSERT_TRUE(model_.Button1Click());
  EXPECT_EQ(previews, std::vector<int>{1});
  const TRows rows = Table();
  ASSERT_EQ(rows.size(), 14u);
  // Voucher 20001: payment, payment, receipt; harmonised from the last line
  // (receipt) back, its first two lines become transfers.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "1", "20001", "1", "2", "中学", "100"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "3", "20001", "3", "1", "中学", "300"}));
  // A filler repeats the voucher number, but its line number, kind, department name and amount
  // stay empty.
  EXPECT_EQ(rows[3], (std::vector<std::string>{"1", "4", "20001", "", "", "", ""}));
  // The apportioned voucher's share of department 2 (40 of 100), under the
  // department's own name.
  EXPECT_EQ(rows[7][2], "990001");
  EXPECT_EQ(rows[7][5], "中学");
  // 1000 × 40 / 100 = 400.
  EXPECT_EQ(rows[7][6], "400");
  // The line credits 10110 like the payments above, and with no other line in its voucher to
  // harmonise with it keeps kind 0.
  EXPECT_EQ(rows[7][4], "0");
}

TEST_F(VoucherPrintModelTest, TheWholeCorporationTakesTheMarkedDepartmentsAndApportionedByChoice) {
  // Clearing F1 takes department 2 out of the selection, so 20001 must be missing from both
  // results although it falls in April.
  testing::RunSql("AAA", "Update BUMON Set F1=0 Where code=2");
  struct Case {
    const char* name;
    int apportioned;
    TRows numbers;
  } cases[] = {
      {"apportioned left out", 0, {{"10001", "本部"}, {"30001", "高校"}}},
      {"apportioned included", 1, {{"10001", "本部"}, {"30001", "高校"}, {"990001", "自動按分"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedModalScreens screens;
    // Answers the screen that asks about apportioned vouchers. It is registered before the whole
    // corporation is chosen, so the answer is ready whenever the screen opens.
    screens.OnShow("Theigou4", [this, &c] {
      Program().SetIncludeApportionedVouchers(c.apportioned);
      return platform::mrOk;
    });
    model_.FormShow();
    model_.ComboBox1Change(0);
    April();
    // Layout 2 adds no fillers, so each journal line gives exactly one row and the table can be
    // compared with a plain list of vouchers.
    model_.Options.Layout = 2;
    ASSERT_TRUE(model_.Button1Click());
    TRows numbers;
    for (const auto& row : Rows("WWW", "Select SNo1, SNo2, SNo, Bumonmei From WTBL8 Order By SNo1, SNo2"))
      numbers.push_back({row[2], row[3]});
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST_F(VoucherPrintModelTest, AnImpossibleDateIsRefusedAndLeavesThePeriodWhileClosingStoresTheOptions) {
  model_.FormShow();
  April();
  // A good run first, so there is a period and a table that the refused run could damage.
  ASSERT_TRUE(model_.Button1Click());
  const TRows period = Period();
  const TRows table = Table();
  // Created after the good run, so it collects only what the refusal shows.
  platform::testing::ScriptedMessageBoxes boxes;
  model_.To = {2024, 2, 30};
  model_.Options.Layout = 4;
  // Changed together with the layout while the date is impossible: FormClose must store both and
  // skip only the period.
  model_.Options.FromNo = Cp932String("20001");
  EXPECT_FALSE(model_.Button1Click());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"日付が正しくありません。"});
  EXPECT_EQ(Period(), period);
  EXPECT_EQ(Table(), table);
  model_.FormClose();
  EXPECT_EQ(Period(), period);
  EXPECT_EQ(Rows("HM", "Select P1, S1 From Regist Where ID=1"), (TRows{{"4", "20001"}}));
}

// Voucher 20002 is dated in May and no period is set here, so it is found by its number alone.
// Layout 5 has one slot a page, which leaves a single row at page 1, slot 1.
TEST_F(VoucherPrintModelTest, ASingleVoucherRunPrintsItAloneAndLeavesItsNumberAsTheRange) {
  model_.SingleVoucherMode = true;
  model_.SingleVoucherNo = Cp932String("20002");
  model_.FormShow();
  EXPECT_EQ(model_.Options.Order, 1);
  EXPECT_TRUE(model_.NumberRangeVisible());
  model_.Options.Layout = 5;
  platform::testing::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(model_.Button1Click());
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(Rows("WWW", "Select SNo1, SNo2, SNo From WTBL8"), (TRows{{"1", "1", "20002"}}));
  model_.FormClose();
  // The single number ends up in both S1 and S2, so the stored range runs from 20002 to 20002,
  // with P2 set to voucher number order.
  EXPECT_EQ(Rows("HM", "Select P1, P2, S1, S2 From Regist Where ID=1"), (TRows{{"5", "1", "20002", "20002"}}));
}

// Needs no FormShow, because these answers depend only on the layout that RadioGroup1Click sets.
TEST_F(VoucherPrintModelTest, LayoutsShowTheirOwnOptions) {
  struct Case {
    int layout;
    bool receipt, counterpart, kinds;
    int slots;
  } cases[] = {
      {0, false, false, true, 7}, {1, false, false, true, 7}, {2, true, false, true, 0},
      {5, false, false, true, 1}, {6, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    model_.RadioGroup1Click(c.layout);
    EXPECT_EQ(model_.ReceiptVisible(), c.receipt);
    EXPECT_EQ(model_.CounterpartVisible(), c.counterpart);
    EXPECT_EQ(model_.KindDisplayVisible(), c.kinds);
    EXPECT_EQ(VoucherLayoutSlots(c.layout), c.slots);
  }
}

// Department 2 has 100 + 200 + 300 = 600 on 5 April and its 400 share of the apportioned 1000 on 8
// April. The whole corporation adds 7 and 9 for 616, and the full 1000 only when apportioned
// vouchers are included, giving 1616. The May voucher stays out in each case.
TEST_F(VoucherPrintModelTest, JournalBookDayTotalsAndGrandTotalAddUpTheLines) {
  struct Case {
    const char* name;
    int dept;
    int apportioned;
    std::vector<std::pair<const char*, Yen>> days;
    Yen total;
  } cases[] = {
      {"department 2 with its apportioned share", 2, 0, {{"2024-04-05", 600}, {"2024-04-08", 400}}, 1000},
      {"whole corporation without apportioned", 0, 0,
       {{"2024-04-05", 600}, {"2024-04-06", 7}, {"2024-04-07", 9}}, 616},
      {"whole corporation with apportioned", 0, 1,
       {{"2024-04-05", 600}, {"2024-04-06", 7}, {"2024-04-07", 9}, {"2024-04-08", 1000}}, 1616},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBookModel book(Program());
    platform::testing::ScriptedModalScreens screens;
    screens.OnShow("Theigou4", [this, &c] {
      Program().SetIncludeApportionedVouchers(c.apportioned);
      return platform::mrOk;
    });
    book.FormShow();
    // The department code serves as the box index here, because entry 0 is the whole corporation
    // and the codes run from 1 without gaps.
    book.ComboBox1Change(c.dept);
    book.From = {2024, 4, 1};
    book.To = {2024, 4, 30};
    bool previewed = false;
    book.OnPreview = [&previewed] { previewed = true; };
    platform::testing::ScriptedMessageBoxes boxes;
    // If the run is refused, the first message box explains the failure in the test output.
    ASSERT_TRUE(book.Button1Click()) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].Text.bytes());
    EXPECT_TRUE(previewed);
    std::vector<TJournalDay> days;
    for (auto [date, amount] : c.days) days.push_back({Date(date), amount, amount});
    EXPECT_EQ(book.Days(), days);
    // The grand total uses the same type as a day, with 0 in place of the date.
    EXPECT_EQ(book.Total(), (TJournalDay{0, c.total, c.total}));
    const std::string total = std::to_string(c.total);
    EXPECT_EQ(Rows("WWW", "Select Sum(Lkingaku), Sum(Rkingaku) From WTBL8"), (TRows{{total, total}}));
    book.FormClose();
  }
}

// The check and the run each report the bad day, hence two equal messages. The page break is still
// stored on closing, and a second model reads it back; 0 is used because an untouched book opens
// with 1.
TEST_F(VoucherPrintModelTest, JournalBookRefusesAnImpossibleDayAndKeepsItsPageBreak) {
  JournalBookModel book(Program());
  book.FormShow();
  book.From = {2024, 2, 30};
  book.To = {2024, 4, 30};
  platform::testing::ScriptedMessageBoxes boxes;
  EXPECT_FALSE(book.check_Date());
  EXPECT_FALSE(book.Button1Click());
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"日付が正しくありません。", "日付が正しくありません。"}));
  book.PageBreak = 0;
  book.FormClose();
  JournalBookModel again(Program());
  again.FormShow();
  EXPECT_EQ(again.PageBreak, 0);
}

}  // namespace
}  // namespace app
