// The list tab on a fresh folder: the first visit lists the entry tab's day,
// one sequence lists every department, the reorder keeps the cursor on its
// line, a cursor move hands the voucher and its department to the entry tab.

#include "app/journal/tools/voucher_list_model.h"

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using ListLines = std::vector<TListLine>;

testing::TBookLine ListLine(int sno, int sub_no, const char* date, int dept, testing::Yen amount) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = "50100";
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

class VoucherListTest : public testing::MastersFolderTest {
 protected:
  VoucherListTest() {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // Voucher 30002 has a line dated apart from its first.
    book.lines = {ListLine(30001, 1, "2024-04-10", 3, 100), ListLine(30002, 1, "2024-05-01", 3, 200),
                  ListLine(30002, 2, "2024-05-01", 3, 300), ListLine(30003, 1, "2024-04-20", 3, 400),
                  ListLine(10001, 1, "2024-05-01", 1, 500), ListLine(10002, 1, "2024-04-15", 1, 600)};
    Write(book);
    state_.VoucherDept = 3;
    state_.VoucherDeptText = Cp932String("3");
    model_.EntryDate = [this] { return date_; };
    model_.DepartmentBox = [this](int dept) { box_ = dept; };
  }

  void Numbering(int pm1) {
    Program().ReloadFiscalSettings(pm1, Program().Settings().DateDisplayMode, Program().Settings().FiscalStart);
  }
  void EntryDay(const char* year, const char* month, const char* day) {
    date_ = {Cp932String(year), Cp932String(month), Cp932String(day)};
  }
  // Puts the cursor on a line, as a click in the grid does.
  void Stand(TListLine line) {
    kura::TKuraQuery& q = model_.Query5();
    for (q.First(); !q.Eof(); q.Next())
      if (q.FieldByName("SNo")->AsInteger() == line.SNo && q.FieldByName("Sub_No")->AsInteger() == line.Sub_No) return;
    FAIL() << line.SNo << "-" << line.Sub_No << " is not listed";
  }

  TEntryScreenState state_;
  VoucherListModel model_{Program(), state_};
  TEntryDateFields date_;
  int box_ = -1;
};

TEST_F(VoucherListTest, TheDaysListAndTheWholeListUnderEitherNumbering) {
  struct Case {
    const char* name;
    int pm1;
    ListLines first_visit;  // 当日絞込 on the entry tab's day, 2024-05-01
    ListLines by_date;      // すべての一覧表, 日　付
  } cases[] = {
      {"per department", 1, {{30002, 1}, {30002, 2}}, {{30001, 1}, {30003, 1}, {30002, 1}, {30002, 2}}},
      {"one sequence",
       0,
       {{10001, 1}, {30002, 1}, {30002, 2}},
       {{30001, 1}, {10002, 1}, {30003, 1}, {10001, 1}, {30002, 1}, {30002, 2}}},
  };
  for (const Case& c : cases) {
    VoucherListModel model(Program(), state_);
    model.EntryDate = [this] { return date_; };
    Numbering(c.pm1);
    EntryDay("2024", "5", "1");
    model.TabShow();
    EXPECT_EQ(model.Lines(), c.first_visit) << c.name;
    EXPECT_EQ(model.Order(), TListOrder::None) << c.name;
    model.RadioGroup5Click(TListOrder::Date);
    EXPECT_EQ(model.Lines(), c.by_date) << c.name;
    // 当日絞込 again: the day's lines, and no order chosen.
    model.Button11Click();
    EXPECT_EQ(model.Lines(), c.first_visit) << c.name;
    EXPECT_EQ(model.Order(), TListOrder::None) << c.name;
  }
}

TEST_F(VoucherListTest, AFieldThatMakesNoDateListsNothing) {
  Numbering(1);
  EntryDay("2024", "13", "1");
  model_.TabShow();
  EXPECT_TRUE(model_.Lines().empty());
  EXPECT_TRUE(Program().VoucherModes().OpenVoucherNo.empty()) << "nothing to open: the entry tab takes a new voucher";
}

TEST_F(VoucherListTest, ReorderKeepsTheCursorOnItsLine) {
  Numbering(0);
  EntryDay("2024", "4", "20");
  model_.TabShow();
  model_.RadioGroup5Click(TListOrder::VoucherNo);
  Stand({30002, 2});
  model_.RadioGroup5Click(TListOrder::Date);
  EXPECT_EQ(model_.Current(), (TListLine{30002, 2}));
  model_.RadioGroup5Click(TListOrder::VoucherNo);
  EXPECT_EQ(model_.Current(), (TListLine{30002, 2}));
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "30002");
  EXPECT_EQ(box_, 3);

  // The line is gone (a department's list without it): the first line of
  // the entry tab's day; no line that day: the last line.
  Stand({10001, 1});
  Numbering(1);
  model_.RadioGroup5Click(TListOrder::Date);
  EXPECT_EQ(model_.Current(), (TListLine{30003, 1}));
  Stand({30001, 1});
  state_.VoucherDept = 1;
  state_.VoucherDeptText = Cp932String("1");
  model_.RadioGroup5Click(TListOrder::VoucherNo);
  EXPECT_EQ(model_.Current(), (TListLine{10002, 1}));
  EXPECT_EQ(box_, 1);
}

TEST_F(VoucherListTest, AFieldThatIsNoWholeNumberStopsAfterTheListIsOpen) {
  Numbering(0);
  EntryDay("2024", "x", "1");
  model_.RadioGroup5Click(TListOrder::Date);
  EXPECT_EQ(model_.Lines().size(), 6u);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"'x' は整数ではありません。"});
}

TEST_F(VoucherListTest, CellClickAndEnteringTheTabAgain) {
  Numbering(0);
  EntryDay("2024", "5", "1");
  model_.TabShow();
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "10001");
  EXPECT_EQ(box_, 1);
  int shown[3] = {};
  model_.ShowEntryDate = [&](int y, int m, int d) { shown[0] = y, shown[1] = m, shown[2] = d; };
  model_.RadioGroup5Click(TListOrder::VoucherNo);
  Stand({10002, 1});
  model_.DBGrid5CellClick();
  EXPECT_EQ(shown[0], 2024);
  EXPECT_EQ(shown[1], 4);
  EXPECT_EQ(shown[2], 15);
  // Back on the tab after the whole list: the screen's department only,
  // whatever the numbering.
  model_.TabShow();
  EXPECT_EQ(model_.Lines(), (ListLines{{30001, 1}, {30002, 1}, {30002, 2}, {30003, 1}}));
  // Closed by the tools window meanwhile: the entry tab's day again.
  model_.Query5().Close();
  model_.TabShow();
  EXPECT_EQ(model_.Lines(), (ListLines{{10001, 1}, {30002, 1}, {30002, 2}}));
  EXPECT_EQ(model_.Order(), TListOrder::None);
}

TEST_F(VoucherListTest, ExcelCopySettlesTheSearchFirst) {
  std::vector<std::string> order;
  model_.SettleSearch = [&] { order.push_back("settle"); };
  model_.CopyExcel = [&] {
    order.push_back("copy");
    return true;
  };
  EXPECT_TRUE(model_.Button12Click());
  EXPECT_EQ(order, (std::vector<std::string>{"settle", "copy"}));
}

}  // namespace
}  // namespace app
