// The cash book on fresh folders with a small book of department 3 (per-
// department numbering), the UI services scripted and the clock fixed on
// 2024-06-15: loading, writing back, deleting, the posting checks, new
// vouchers and lines, the Enter flow and the totals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/journal/cash_book/cash_book_model.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/masters/charts/picker_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::RunSql;
using testing::TBookLine;
using TRows = std::vector<std::vector<std::string>>;

// Literals here are UTF-8 while the model keeps its texts as CP932, so expected values for rows
// and state go through this conversion. Texts caught by the scripted boxes are compared as plain
// strings without it.
Cp932String BookText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// Puts the same amount on both sides, so it can only build single entries; the compound voucher
// needs its own SQL. Whichever side is account 10120 gets sub-account 001, because that account
// keeps sub-accounts. When both sides are 10120 both get 001, and the caller has to change one of
// them.
TBookLine CashStored(int sno, int sub_no, const char* date, const char* debit, const char* credit, testing::Yen amount,
                 int dept = 3) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  if (line.Lcode == "10120") line.LHcode = "001";
  if (line.Rcode == "10120") line.RHcode = "001";
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

// Order matters here. The members, `model_` among them, are built before the constructor body
// writes the book and loads the fiscal and department settings, so a test calls Open before it
// looks at rows. A test that wants other settings or extra journal lines in the first load puts
// them in place before Open.
class CashBookTest : public testing::MastersFolderTest {
 protected:
  CashBookTest() {
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}};
    book.openings = {{"10110", 100000}};
    book.lines = {
        // Before May: receipts 30,000 and payments 20,000.
        CashStored(30001, 1, "2024-04-10", "10110", "40100", 30000),
        CashStored(30002, 1, "2024-04-20", "50100", "10110", 20000),
        // May: a receipt of 5,000, a payment of 8,000, a compound voucher.
        CashStored(30003, 1, "2024-05-01", "10110", "40100", 5000),
        CashStored(30003, 2, "2024-05-01", "50100", "40200", 700),
        CashStored(30003, 5, "2024-05-01", "50210", "40200", 100),
        CashStored(30004, 1, "2024-05-10", "50100", "10110", 8000),
        // Another department's line is never shown.
        CashStored(10001, 1, "2024-05-10", "10110", "40100", 999, 1),
        // A transfer between the deposit's sub-accounts.
        CashStored(30005, 1, "2024-05-12", "10120", "10120", 900),
    };
    // Both edits go by position in the list above, so a line inserted there can move them to the
    // wrong entry. The last line is 30005, whose credit becomes sub-account 002, making it a
    // transfer from 002 to 001. Index 5 is 30004-1, which gets the tax classes that the correction
    // test expects to survive a rewrite.
    book.lines.back().RHcode = "002";
    book.lines[5].LflgS = 2;
    book.lines[5].FlgU = 1;
    Write(book);
    // The compound voucher: cash 10,000 debit on one line, two credits.
    RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Lkingaku, FlgT) "
                  "Values (30006, 1, '2024-05-15', '10110', 10000, 3)");
    // The credits 6,000 and 4,000 add up to the debit of 10,000. Each of the three lines has an
    // account on one side only, so none of them can be shown as a receipt or payment with a
    // counter account, yet the voucher still counts in the totals and takes number 30006.
    RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Rcode, Rkingaku, FlgT) "
                  "Values (30006, 2, '2024-05-15', '40100', 6000, 3)");
    RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Rcode, Rkingaku, FlgT) "
                  "Values (30006, 3, '2024-05-15', '40200', 4000, 3)");
    // The first argument chooses the numbering: 1 gives each department its own range, 0 runs one
    // sequence over the whole journal. The numbering tests load the settings again with the other
    // value before they open the book.
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(3, BookText("高校"));
  }

  // Shows the form first and then narrows the period to May, the month the expected rows are
  // written for. ChangePeriod writes pending rows before it moves, so it must succeed here. The
  // assertion ends only this helper: after a failure the calling test still runs on.
  void Open() {
    model_.FormShow();
    ASSERT_TRUE(model_.ChangePeriod(Date("2024-05-01"), Date("2024-05-31")));
  }

  // Voucher, line, counter, receipt, payment of every visible row.
  std::vector<std::string> Shown() const {
    std::vector<std::string> rows;
    for (int i = 0; i < model_.RowCount(); ++i) {
      const TCashRow& r = model_.Row(i);
      rows.push_back(std::to_string(r.SNo) + "-" + std::to_string(r.Sub_No) + " " + r.BCode.bytes() + " " +
                     (r.Ikingaku ? std::to_string(*r.Ikingaku) : "") + "/" +
                     (r.Okingaku ? std::to_string(*r.Okingaku) : ""));
    }
    return rows;
  }

  // The result counts visible rows, not journal lines, and holds only until rows are added,
  // deleted or loaded again, so tests look it up anew after such a step. It is -1 for a line the
  // grid does not show, such as 30003-2; callers ask for lines that Open has put on screen.
  int Find(int sno, int sub_no) const {
    for (int i = 0; i < model_.RowCount(); ++i)
      if (model_.Row(i).SNo == sno && model_.Row(i).Sub_No == sub_no) return i;
    return -1;
  }

  // Declared ahead of `model_`, the clock and the scripted screens exist before the model is built
  // and outlive it.
  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
  CashBookModel model_{Program()};
};

// A debit on the cash account is a receipt and a credit is a payment, with the other side as the
// counter account. Of the May lines only two qualify for 10110: 30003-2 and 30003-5 do not touch
// it, 30005 belongs to 10120, 10001 to department 1, and the lines of 30006 have one side each.
TEST_F(CashBookTest, LoadsSingleEntriesAsReceiptsAndPayments) {
  Open();
  EXPECT_EQ(model_.State().CashCode, BookText("10110"));
  EXPECT_EQ(model_.State().CashDeptText, BookText("3"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"30003-1 40100 5000/", "30004-1 50100 /8000"}));
  EXPECT_EQ(model_.Kamokumei(model_.Row(0)), BookText("授業料"));

  struct Case {
    const char* sub;
    std::vector<std::string> rows;
  };
  ASSERT_TRUE(model_.DBLookupComboBox1Change(BookText("10120")));
  EXPECT_EQ(model_.State().CashSubCode, BookText("001"));
  // One stored line is read from both ends: 900 was debited to 001 and credited to 002, so it is a
  // receipt in the first book and a payment in the second. The counter account is 10120 both
  // times.
  for (const Case& c : {Case{"001", {"30005-1 10120 900/"}}, Case{"002", {"30005-1 10120 /900"}}}) {
    SCOPED_TRACE(c.sub);
    ASSERT_TRUE(model_.DBLookupComboBox2Change(BookText(c.sub)));
    EXPECT_EQ(Shown(), c.rows);
  }
}

TEST_F(CashBookTest, CorrectionKeepsTaxClassesAndNewLineHasNone) {
  Open();
  TCashRow& row = model_.EditRow(Find(30004, 1));
  row.Okingaku = 8500;
  model_.SetCurrent(model_.RowCount() - 1);
  model_.Button3Click();
  // Fetched only after Button3Click. The rows live in a vector, so adding one can move them, and
  // `row` from above must not be used from here on.
  TCashRow& added = model_.EditRow(model_.Current());
  added.BCode = BookText("40200");
  added.Ikingaku = 1200;
  ASSERT_TRUE(model_.WriteRows());
  // The amount changes from 8,000 to 8,500 while LflgS 2 and FlgU 1 stay, although a grid row has
  // no field for them: a rewrite must leave those columns alone. The new receipt puts cash on the
  // debit side and leaves both classes null, which reads back as an empty text.
  EXPECT_EQ(Rows("AAA", "Select Lcode, Rcode, Lkingaku, LflgS, FlgU From denpyou1 Where SNo=30004"),
            (TRows{{"50100", "10110", "8500", "2", "1"}}));
  EXPECT_EQ(Rows("AAA", "Select SNo, Sub_No, Lcode, Rcode, Lkingaku, LflgS, FlgU, FlgT From denpyou1 Where SNo=30007"),
            (TRows{{"30007", "1", "10110", "40200", "1200", "", "", "3"}}));
}

TEST_F(CashBookTest, DeleteRemovesTheJournalLineAtOnce) {
  Open();
  model_.SetCurrent(Find(30003, 1));
  boxes_.Answer(platform::mrYes);
  model_.Button4Click();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"30003-1の伝票を削除してもよいですか？"});
  EXPECT_EQ(Value("AAA", "Select Count(*) From denpyou1 Where SNo=30003 and Sub_No=1"), "0");
  EXPECT_EQ(Value("AAA", "Select Count(*) From denpyou1 Where SNo=30003"), "2");
  EXPECT_EQ(Shown(), std::vector<std::string>{"30004-1 50100 /8000"});
}

TEST_F(CashBookTest, PostingChecks) {
  struct Case {
    const char* name;
    const char* counter;
    const char* sub;
    const char* date;
    const char* message;
    const char* sub_after;
    const char* date_after;
    bool writes;
  };
  const Case cases[] = {
      {"sub-account on an account without", "50100", "001", "2024-05-10",
       "30004-1 この科目には補助コードはありませんので、補助コードを削除します。", "", "2024-05-10", true},
      {"empty sub-account", "10120", "", "2024-05-10", "30004-1不正な補助コードです。もしくは補助コードがありません。",
       "???", "2024-05-10", false},
      {"wrong sub-account", "10120", "009", "2024-05-10",
       "30004-1不正な補助コードです。もしくは補助コードがありません。", "???", "2024-05-10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    const int at = Find(30004, 1);
    TCashRow& row = model_.EditRow(at);
    row.BCode = BookText(c.counter);
    row.BHcode = BookText(c.sub);
    row.hizuke = Date(c.date);
    // Box texts pile up over the cases of the loop, so each case looks from this offset on and not
    // at the first text.
    const std::size_t before = boxes_.texts().size();
    model_.PostRow(at);
    ASSERT_GT(boxes_.texts().size(), before);
    EXPECT_EQ(boxes_.texts()[before], c.message);
    EXPECT_EQ(model_.Row(at).BHcode, BookText(c.sub_after));
    EXPECT_EQ(model_.Row(at).hizuke, Date(c.date_after));
    EXPECT_EQ(model_.WriteRows(), c.writes);
    if (!c.writes) {
      EXPECT_EQ(boxes_.texts().back(), "30004-1補助科目コードが不正です。");
      // A refused row stays in the model with its bad code. Going back to 50100 without a
      // sub-account makes it writable before the next case opens the book.
      model_.EditRow(at).BCode = BookText("50100");
      model_.EditRow(at).BHcode = {};
    }
  }
}

TEST_F(CashBookTest, DateOfAVoucherFollowsItsFirstLine) {
  Open();
  // 30003 has three stored lines dated 2024-05-01.
  const int at = Find(30003, 1);
  model_.EditRow(at).hizuke = Date("2024-05-20");
  model_.PostRow(at);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"30003-1同じ伝票番号には同じ日付で入力してください。"});
  EXPECT_EQ(model_.Row(at).hizuke, Date("2024-05-01"));
  EXPECT_EQ(model_.FocusColumn(), kColDate);
}

// Each change is applied to 30004-1, a payment of 8,000. Its counter account is therefore the
// debit side, which is why the message about 99999 names 借方科目, and setting a receipt of 1 gives
// the row two amounts.
TEST_F(CashBookTest, WritingStops) {
  struct Case {
    const char* name;
    std::function<void(TCashRow&)> change;
    std::string message;
  };
  std::vector<Case> cases = {
      {"no counter account", [](TCashRow& r) { r.BCode = {}; }, "30004-1は伝票が不備です。"},
      {"two different amounts", [](TCashRow& r) { r.Ikingaku = 1; }, "30004-1収入と支出の両方に金額があります。"},
      {"before the fiscal start", [this](TCashRow& r) { r.hizuke = Date("2024-03-31"); },
       "30004-1会計期首よりも古い年月日になっていますので、訂正してください。"},
      {"a counter account not in the chart", [](TCashRow& r) { r.BCode = BookText("99999"); },
       "30004-1の借方科目「99999」：科目にないコードです。"},
      {"a department beyond 20", [](TCashRow& r) { r.FlgT = 25; }, "30004-1の部門「25」：部門は 0 から 20 までです。"},
  };
  // The table of bad lines every writer refuses, on the row's counter
  // account (the debit of this payment); a row has no tax class, and its two
  // sides one amount.
  for (const testing::TBadLine& bad : testing::BadLines()) {
    const VoucherLine line = testing::BadVoucherLine(bad, 30004, 3);
    // Column counts from 1 and the names from 0, hence the minus one. A null value is shown as
    // empty between the brackets. The date and the two-amounts cases replace this text below,
    // because the cash book's own checks word those refusals differently.
    std::string said = std::string("30004-1の") + kJournalFieldNames[static_cast<std::size_t>(bad.Column - 1)] + "「" +
                       (bad.Value ? bad.Value : "") + "」：" + bad.Cause;
    std::function<void(TCashRow&)> change;
    switch (bad.Kind) {
      case testing::TBadLineKind::TotalAccount:
      case testing::TBadLineKind::UnknownAccount:
      case testing::TBadLineKind::UnknownSubAccount:
        // `line` is captured by value: the change runs in the second loop, when this loop's
        // variable is gone.
        change = [line](TCashRow& r) { r.BCode = line.Lcode, r.BHcode = line.LHcode; };
        break;
      case testing::TBadLineKind::BeforeFiscalStart:
        change = [line](TCashRow& r) { r.hizuke = line.hizuke; };
        said = "30004-1会計期首よりも古い年月日になっていますので、訂正してください。";
        break;
      case testing::TBadLineKind::Unbalanced:
        change = [line](TCashRow& r) { r.Ikingaku = line.Rkingaku; };
        said = "30004-1収入と支出の両方に金額があります。";
        break;
      case testing::TBadLineKind::NoTaxClass:
        // Continues the `for`, not just the switch, so no case is added for this kind.
        continue;
    }
    cases.push_back({bad.Name, change, said});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    c.change(model_.EditRow(Find(30004, 1)));
    const std::size_t before = boxes_.texts().size();
    // The period stays, and so does the screen on 閉じる.
    EXPECT_FALSE(model_.ChangePeriod(Date("2024-04-01"), Date("2024-04-30")));
    EXPECT_EQ(model_.From(), Date("2024-05-01"));
    EXPECT_EQ(model_.State().RowIncomplete, 1);
    EXPECT_FALSE(model_.Button2Click());
    ASSERT_EQ(boxes_.texts().size(), before + 2);
    EXPECT_EQ(boxes_.texts()[before], c.message);
    // Nothing of the row reached the journal.
    EXPECT_EQ(Rows("AAA", "Select Lcode, Rcode, Lkingaku, hizuke From denpyou1 Where SNo=30004"),
              (TRows{{"50100", "10110", "8000", "2024/05/10"}}));
  }
}

// In one sequence the next number follows the highest in the journal, 30006. By department it
// follows the department's own highest, which for 3 is also 30006, so the first and last case
// agree by different routes. Department 2 has no lines and starts at 20001. The new rows are not
// written, so the cases do not shift each other's numbers.
TEST_F(CashBookTest, Numbering) {
  struct Case {
    const char* name;
    int head_pm1;
    int position;
    int voucher;
  };
  const Case cases[] = {
      {"one sequence continues the journal", 0, 3, 30007},
      {"a department without lines starts its range", 1, 2, 20001},
      {"自動按分 starts at 990001", 1, 0, 990001},
      {"a department continues its highest", 1, 3, 30007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program().ReloadFiscalSettings(c.head_pm1, 1, Date("2024-04-01"));
    Open();
    ASSERT_TRUE(model_.ComboBox1Change(c.position));
    model_.Button3Click();
    ASSERT_GE(model_.Current(), 0);
    const TCashRow& row = model_.Row(model_.Current());
    EXPECT_EQ(row.SNo, c.voucher);
    EXPECT_EQ(row.Sub_No, 1);
    EXPECT_EQ(row.FlgT, c.position);
    EXPECT_EQ(row.ACode, BookText("10110"));
    EXPECT_EQ(model_.FocusColumn(), kColDate);
  }
}

// The one line left belongs to department 1, so 58 shows that a single sequence ignores
// departments. That line is not visible to department 3, so the list is empty and there is no row
// to take a date from; the fixed clock supplies it.
TEST_F(CashBookTest, OneSequenceAfter57) {
  RunSql("AAA", "Delete From denpyou1");
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (57, 1, '2024-05-02', '10110', '40100', 10, 10, 1)");
  Program().ReloadFiscalSettings(0, 1, Date("2024-04-01"));
  Open();
  model_.Button3Click();
  EXPECT_EQ(model_.Row(model_.Current()).SNo, 58);
  // A new voucher takes today's date when the list was empty.
  EXPECT_EQ(model_.Row(model_.Current()).hizuke, Date("2024-06-15"));
}

// The new line takes the highest stored line plus one, 5 + 1 = 6, and leaves the gap at 3 and 4
// open. The row goes in below its voucher with that voucher's date, so the cursor can skip the
// date and start at the counter account.
TEST_F(CashBookTest, AddLine) {
  Open();
  // Voucher 30003 has lines 1, 2 and 5 (2 and 5 not on the cash account).
  model_.SetCurrent(Find(30003, 1));
  model_.Button5Click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"30003-1 40100 5000/", "30003-6  /", "30004-1 50100 /8000"}));
  EXPECT_EQ(model_.Row(1).hizuke, Date("2024-05-01"));
  EXPECT_EQ(model_.FocusColumn(), kColBCode);
}

TEST_F(CashBookTest, AddLineAtTwentyMakesANewVoucher) {
  for (int line = 2; line <= 20; ++line)
    RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) Values (30004, " +
                      std::to_string(line) + ", '2024-05-10', '50100', '40100', 1, 1, 3)");
  Open();
  model_.SetCurrent(Find(30004, 1));
  model_.Button5Click();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"枝番号が20を超えますので、新規作成になります。"});
  EXPECT_EQ(model_.Row(model_.Current()).SNo, 30007);
  EXPECT_EQ(model_.Row(model_.Current()).Sub_No, 1);
}

// A blank row has no voucher or line number until the question on Enter gives it one, so the
// message names it 0-0. Typing a single remark is enough to make the row count as something to
// write.
TEST_F(CashBookTest, BlankRowTypedWithoutTheQuestionStops) {
  Open();
  model_.AppendBlankRow();
  model_.EditRow(model_.Current()).tekiyou1 = BookText("メモ");
  EXPECT_FALSE(model_.WriteRows());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"0-0は伝票が不備です。"});
}

TEST_F(CashBookTest, EnterOnABlankRowAsksForALine) {
  Open();
  model_.SetCurrent(Find(30004, 1));
  model_.AppendBlankRow();
  boxes_.Answer(platform::mrYes);
  EXPECT_EQ(model_.GridEnter(kColSNo), kColBCode);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"枝番追加ですか？"});
  // The untouched blank row went; the line joined the start row's voucher.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"30003-1 40100 5000/", "30004-1 50100 /8000", "30004-2  /"}));
}

// The number handed out by Button3Click is not reserved in the journal; it is checked again at the
// moment of writing. Since 30007 is taken by then, the row moves to 30008, the other writer's
// voucher stays as it is, and the row on screen takes the new number too.
TEST_F(CashBookTest, NewVoucherNumberTakenMeanwhile) {
  Open();
  model_.Button3Click();
  TCashRow& row = model_.EditRow(model_.Current());
  ASSERT_EQ(row.SNo, 30007);
  row.BCode = BookText("40100");
  row.Ikingaku = 300;
  // Another writer stores voucher 30007 first.
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (30007, 1, '2024-05-20', '50100', '10110', 77, 77, 3)");
  ASSERT_TRUE(model_.WriteRows());
  EXPECT_EQ(boxes_.texts(),
            std::vector<std::string>{"伝票番号【30007】は他で使われましたので、伝票番号【30008】で書き込みました。"});
  EXPECT_EQ(Rows("AAA", "Select SNo, Lkingaku From denpyou1 Where SNo>=30007 Order By SNo"),
            (TRows{{"30007", "77"}, {"30008", "300"}}));
  EXPECT_EQ(model_.Row(model_.Current()).SNo, 30008);
}

// The counterpart of the test above: what counts is whether the number is taken, not whether it is
// still the next one. Computing it afresh would give 39021 here for no reason.
TEST_F(CashBookTest, NewVoucherNumberStillFreeIsKeptWithoutANotice) {
  Open();
  model_.Button3Click();
  TCashRow& row = model_.EditRow(model_.Current());
  ASSERT_EQ(row.SNo, 30007);
  row.BCode = BookText("40100");
  row.Ikingaku = 300;
  // Another writer stores a far higher voucher of the department; 30007
  // stays free.
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (39020, 1, '2024-05-20', '50100', '10110', 77, 77, 3)");
  ASSERT_TRUE(model_.WriteRows());
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Rows("AAA", "Select SNo, Lkingaku From denpyou1 Where SNo>=30007 Order By SNo"),
            (TRows{{"30007", "300"}, {"39020", "77"}}));
}

// For an added line the voucher stays and only the line number moves, from 6 to 7, because the row
// belongs to voucher 30003. The line already stored as 6 keeps its amount of 77.
TEST_F(CashBookTest, AddedLineTakenMeanwhileGoesToTheNextFreeLine) {
  Open();
  model_.SetCurrent(Find(30003, 1));
  model_.Button5Click();
  TCashRow& row = model_.EditRow(model_.Current());
  ASSERT_EQ(row.Sub_No, 6);
  row.BCode = BookText("40100");
  row.Ikingaku = 300;
  // Another writer adds line 6 to the same voucher first.
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (30003, 6, '2024-05-01', '50100', '10110', 77, 77, 3)");
  ASSERT_TRUE(model_.WriteRows());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"30003-6は他で使われましたので、30003-7で書き込みました。"});
  EXPECT_EQ(Rows("AAA", "Select Sub_No, Lkingaku, Rkingaku From denpyou1 Where SNo=30003 and Sub_No>=6 Order By Sub_No"),
            (TRows{{"6", "77", "77"}, {"7", "300", "300"}}));
}

// The kind of account decides which amount column comes next. An unknown code is left as typed and
// sends the cursor to 科目名; it is refused only at writing. In department 0 an account that cannot
// be apportioned is emptied, and the cursor stays on the code.
TEST_F(CashBookTest, EnterFlow) {
  struct Case {
    const char* name;
    int position;
    const char* typed;
    int next;
    const char* code_after;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"an income account goes to 収入金額", 3, "40100", kColIkingaku, "40100", {}},
      {"an expense account goes to 支出金額", 3, "50100", kColOkingaku, "50100", {}},
      {"not an account goes to 科目名", 3, "99999", kColKamokumei, "99999", {}},
      {"department 0 takes an apportionable account", 0, "50220", kColOkingaku, "50220", {}},
      {"department 0 refuses an account not apportionable", 0, "50100", kColBCode, "", {"この科目は按分対象科目ではありません。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    ASSERT_TRUE(model_.ComboBox1Change(c.position));
    model_.Button3Click();
    const std::size_t before = boxes_.texts().size();
    model_.EditRow(model_.Current()).BCode = BookText(c.typed);
    EXPECT_EQ(model_.GridEnter(kColBCode), c.next);
    EXPECT_EQ(model_.Row(model_.Current()).BCode, BookText(c.code_after));
    const std::vector<std::string> texts = boxes_.texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + before, texts.end()), c.messages);
  }
}

TEST_F(CashBookTest, EmptyCounterOpensThePickerAtTheLastCode) {
  Open();
  model_.Button3Click();
  model_.MutableState().LastCounterCode = BookText("50100");
  std::string positioned;
  // This handler runs in place of the picker screen, while the picker is in use, so its table can
  // be read here. Returning mrOk accepts the record it stands on, which puts 50100 into the row;
  // being an expense account, it sends the cursor to 支出金額.
  screens_.OnShow("Tkamoku_SEL", [&positioned] {
    positioned = PickerInUse()->Table().FieldByName("code")->AsString().bytes();
    return platform::mrOk;
  });
  EXPECT_EQ(model_.GridEnter(kColBCode), kColOkingaku);
  EXPECT_EQ(positioned, "50100");
  EXPECT_EQ(model_.Row(model_.Current()).BCode, BookText("50100"));
}

// Both edited rows would pass the row checks. Rows are written in grid order and the first failure
// ends the writing, so 30004 keeps its 8,000 although its own change could have been stored.
TEST_F(CashBookTest, AWriteThatFailsStopsLikeAnIncompleteRow) {
  Open();
  // Another writer moved line 30003-1 to department 1 meanwhile: storing
  // this department's line under its key fails in the journal.
  RunSql("AAA", "Update denpyou1 Set FlgT=1, Lkingaku=999 Where SNo=30003 and Sub_No=1");
  model_.EditRow(Find(30003, 1)).Ikingaku = 6000;
  model_.EditRow(Find(30004, 1)).Okingaku = 1;
  EXPECT_FALSE(model_.WriteRows());
  EXPECT_EQ(model_.State().RowIncomplete, 1);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"30003-1は書き込めませんでした。"});
  // Department 1's line stays, and the rows after the failure are not written.
  EXPECT_EQ(Rows("AAA", "Select FlgT, Lkingaku From denpyou1 Where SNo=30003 and Sub_No=1"), (TRows{{"1", "999"}}));
  EXPECT_EQ(Value("AAA", "Select Lkingaku From denpyou1 Where SNo=30004"), "8000");
}

// The refusal is scripted ahead of the double-click, and the launcher must then stay unopened.
TEST_F(CashBookTest, ManualAsksFirst) {
  Open();
  boxes_.Answer(platform::mrCancel);
  model_.Label4DblClick();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"インターネットへ接続　説明書を表示します。"});
  EXPECT_FALSE(DM().LibMail1.Opened());
}

// One line of titles and two visible rows make three. The columns follow TCashColumn, so index 7
// is the receipt. Amounts come out as bare digits, "5000" without a comma, and absent values as
// empty texts.
TEST_F(CashBookTest, ExcelLinesAreTheVisibleRows) {
  Open();
  const std::vector<std::vector<Cp932String>> lines = model_.ExportLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0][7], BookText("収入金額"));
  EXPECT_EQ(lines[1], (std::vector<Cp932String>{BookText("30003"), BookText("1"), BookText("2024/05/01"),
                                                BookText("40100"), BookText("授業料"), {}, {}, BookText("5000"), {},
                                                {}, {}}));
}

TEST_F(CashBookTest, Totals) {
  Open();
  EXPECT_EQ(model_.TotalText(&TCashTotals::Balance), "¥");
  model_.Button9Click();
  ASSERT_TRUE(model_.Totals());
  // Carried is the opening 100,000 + 30,000 - 20,000 = 110,000. Receipts include the 10,000 of the
  // compound voucher, which the grid does not show. The balance is 110,000 + 15,000 - 8,000 =
  // 117,000.
  EXPECT_EQ(*model_.Totals(), (TCashTotals{110000, 5000 + 10000, 8000, 117000}));
  EXPECT_EQ(model_.TotalText(&TCashTotals::Carried), "   110,000");
  ASSERT_TRUE(model_.ChangePeriod(Date("2024-04-01"), Date("2024-04-30")));
  model_.Button9Click();
  // The period now begins at the fiscal start, so nothing comes before it and the opening amount
  // alone is carried. The button is pressed again because the totals are computed on request.
  EXPECT_EQ(model_.Totals()->Carried, 100000);
}

// Each added amount is above 2,147,483,647, the largest signed 32-bit value, and the balance of
// 6,000,117,000 is past the unsigned limit as well. The sums in SQL and the fields that receive
// them both have to be wider.
TEST_F(CashBookTest, TotalsPast32Bits) {
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (30010, 1, '2024-05-20', '10110', '40100', 3000000000, 3000000000, 3)");
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (30011, 1, '2024-04-20', '10110', '40100', 3000000000, 3000000000, 3)");
  Open();
  model_.Button9Click();
  EXPECT_EQ(*model_.Totals(), (TCashTotals{3000110000, 3000015000, 8000, 6000117000}));
}

// エクセル出力: the sheet is named to the user and handed to the desktop; the
// account codes stay text, the amounts are numbers.
TEST_F(CashBookTest, ExcelSheetIsNamedAndKeepsCodesAsText) {
  Open();
  // Has to be in place before the click, so that opening the sheet is recorded and no desktop
  // program starts.
  platform::testing::RecordingDesktopLauncher desktop;
  model_.Button8Click();
  ASSERT_EQ(desktop.opened().size(), 1u);
  const std::string path = Program().Folders().WorkDir + "/genyokin.xlsx";
  ASSERT_FALSE(boxes_.texts().empty());
  EXPECT_THAT(boxes_.texts().back(), ::testing::HasSubstr(path));
  std::string sheet;
  // The sheet and the shared strings are read together because a text cell holds only an index
  // into the shared strings; the code itself is found there. If unzip cannot run, `sheet` stays
  // empty and the expectations fail.
  if (FILE* pipe = popen(("unzip -p '" + path + "' xl/worksheets/sheet1.xml xl/sharedStrings.xml").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) sheet.append(buffer, n);
    pclose(pipe);
  }
  // Row 2 is voucher 30003-1: the counter account 40100, a receipt of 5,000.
  EXPECT_THAT(sheet, ::testing::ContainsRegex("<c r=\"D2\" s=\"[0-9]+\" t=\"s\">"));
  EXPECT_THAT(sheet, ::testing::HasSubstr("<t>40100</t>"));
  // Column H is index 7, the receipt, in the row below the titles. A plain value without t="s" is
  // a number, so it can be summed in the sheet. The style number is matched loosely because it
  // does not matter here.
  EXPECT_THAT(sheet, ::testing::ContainsRegex("<c r=\"H2\" s=\"[0-9]+\"><v>5000</v></c>"));
}

}  // namespace
}  // namespace app
