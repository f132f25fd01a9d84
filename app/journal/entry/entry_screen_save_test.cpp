// The voucher screen's write on fresh folders with a small book (per-
// department numbering, department 3's vouchers 30001 to 30003), the UI
// services scripted and the clock fixed on 2024-06-15.

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/full_disk.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::RunSql;
using testing::TBookLine;
using TRows = std::vector<std::vector<std::string>>;

// Builds one journal line as it already stands in the folder. The date lies inside the fiscal year
// that starts on 2024-04-01, and dept goes into FlgT, the column by which a line belongs to a
// department.
TBookLine StoredLine(int sno, int sub_no, int dept, const char* debit, const char* credit, testing::Yen amount) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = "2024-05-01";
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  // One amount goes to both sides, so a voucher made of such lines balances whatever amounts a
  // test picks.
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

// One line typed on the screen: codes, amounts as typed ("" for none).
struct TTyped {
  // The cases fill these fields by position, so their order is part of the test data: {"50100",
  // "1000", "10110", "900"} debits 1000 to 50100 and credits 900 to 10110. A field put in the
  // middle would silently shift the values after it; add new ones at the end.
  const char* debit = "";
  const char* debit_amount = "";
  const char* credit = "";
  const char* credit_amount = "";
  const char* debit_sub = "";
  const char* credit_sub = "";
  const char* text = "";
  const char* debit_class = "";
};

// googletest builds a new fixture for each test, so what one test writes to the journal is not
// seen by the next. Cases looped inside one test do share the folder and must cope with what the
// earlier cases left.
class EntrySaveTest : public testing::MastersFolderTest {
 protected:
  EntrySaveTest() {
    // Tests that type no date get this one. A test that sets just the day to 20 therefore stores
    // 2024-06-20, and reads month 6 back.
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // 10120 is the one account given a sub-account. The cases rely on it: 10120 without a
    // sub-account is refused, 10120 with 999 is refused, and sub-accounts typed on other accounts
    // are dropped.
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    // The highest number of department 3 is 30003, which makes 30004 the number a new voucher
    // expects. 30002 has two lines, so that a rewrite of it can be broken off between its first
    // and second insert.
    book.lines = {StoredLine(30001, 1, 3, "10110", "40100", 1000), StoredLine(30002, 1, 3, "50100", "10110", 200),
                  StoredLine(30002, 2, 3, "50210", "10110", 300), StoredLine(30003, 1, 3, "50100", "10110", 10)};
    Write(book);
    // The program's own settings are loaded by hand to match the book just written. The fiscal
    // start has to equal book.fiscal_start, since dates are checked against it.
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    // Indexed by department number: entries 1 to 3 match the book's departments, and the braces
    // leave the others, 0 among them, at zero.
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
  }

  // Opens the screen on a new voucher (mode 1) or on the stored voucher open_no (mode 0). Mode and
  // number are set first because the form picks them up while it opens. A failed ASSERT here
  // leaves this helper but not the calling test, so tests that depend on a certain voucher check
  // CurrentVoucherNo themselves.
  void Open(int mode, const char* open_no = "") {
    Program().SetEntryMode(mode);
    Program().SetOpenVoucherNo(Cp932String(open_no));
    model_.FormCreate();
    ASSERT_TRUE(model_.FormShow(768));
  }

  // Puts the text straight into the voucher buffer, without going through the screen's field
  // events. The index starts at 0 while messages count from 1, so Type(1, ...) is line 【2】. All
  // eight fields are overwritten, which is why Type(i, {}) blanks a line. Codes and amounts are
  // not converted from UTF-8 and must be plain ASCII here; the description and the tax class may
  // be Japanese.
  void Type(int index, const TTyped& typed) {
    TDenpyou3& line = model_.State().VoucherBuffer[index];
    line.Lcode = Cp932String(typed.debit);
    line.Rcode = Cp932String(typed.credit);
    line.Lkingaku = Cp932String(typed.debit_amount);
    line.Rkingaku = Cp932String(typed.credit_amount);
    line.LHcode = Cp932String(typed.debit_sub);
    line.RHcode = Cp932String(typed.credit_sub);
    line.tekiyou1 = Cp932String::FromUtf8(typed.text);
    line.LflgS = Cp932String::FromUtf8(typed.debit_class);
  }

  // A snapshot of the journal across all departments, sorted so that two snapshots can be compared
  // with ==. SNo has to stay the first column, because one test filters the rows by row[0].
  static TRows Journal() {
    return Rows("AAA", "Select SNo, Sub_No, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, FlgT From denpyou1 "
                       "Order By SNo, Sub_No");
  }
  // The lines stored under a number, whatever department they belong to. The result is empty when
  // the number has no lines, which is how a deletion is checked.
  static TRows Voucher(int number) {
    return Rows("AAA", "Select Sub_No, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1 From denpyou1 Where SNo=" +
                           std::to_string(number) + " Order By Sub_No");
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
  // Declared after state_, since members are built in order of declaration and the model is given
  // state_. It also exists before the constructor body writes the book, so the screen must not be
  // opened until Open.
  EntryScreenModel model_{Program(), state_};
};

// Several cases break two rules at once to pin the order of the checks: 10120 without a
// sub-account against 1000 and 900 reports the sub-account, not the balance. In the overflow case
// each 8,000,000,000,000 fits, but their sum of 16,000,000,000,000 does not. In the last case the
// debits are 1000 + 100 + 1 = 1,101 and the credits 900 + 100 = 1,000.
TEST_F(EntrySaveTest, TheFirstRuleBrokenStopsWithItsMessageAndWritesNothing) {
  struct Case {
    const char* name;
    int dept;  // the screen's department
    const char* year;
    const char* month;
    const char* day;
    // Typed from the first line down. Where a case is about an incomplete line, the other amounts
    // are chosen so that the totals agree; otherwise the balance message would be added to the
    // same box.
    std::vector<TTyped> lines;
    const char* message;
  } cases[] = {
      {"date before the fiscal start", 3, "2024", "3", "31", {{"50100", "1000", "10110", "1000"}},
       "会計期首よりも古い年月日になっていますので、訂正してください。"},
      {"day not a whole number", 3, "2024", "5", "3x", {{"50100", "1000", "10110", "1000"}},
       "[エラー] 日の「3x」は数字として読めませんので、訂正してください。"},
      {"no such date", 3, "2024", "2", "30", {{"50100", "1000", "10110", "1000"}},
       "[エラー] 2024年2月30日という日付はありませんので、訂正してください。"},
      {"sub-account missing, before the balance", 3, "2024", "5", "1",
       {{"10120", "1000", "40100", "900"}}, "【10120】に補助科目がありませんので登録できません。"},
      {"the last account without its sub-account is named", 3, "2024", "5", "1",
       {{"10120", "1000", "40100", "1000"}, {"50100", "5", "10120", "5"}},
       "【10120】に補助科目がありませんので登録できません。"},
      {"code without amount", 3, "2024", "5", "1", {{"50100", "", "10110", "1000"}, {"50100", "1000"}},
       "伝票が不備ですから登録できません。\n番号【1】の借方金額：科目コードがあるのに金額がありません。"},
      {"amount without code", 3, "2024", "5", "1", {{"", "1000", "10110", "1000"}},
       "伝票が不備ですから登録できません。\n番号【1】の借方科目：金額があるのに科目コードがありません。"},
      {"code and no amount on either side", 3, "2024", "5", "1",
       {{"50100", "500", "10110", "500"}, {"", "", "10110", ""}},
       "伝票が不備ですから登録できません。\n番号【2】の借方金額：借方にも貸方にも金額がありません。\n"
       "番号【2】の貸方金額：科目コードがあるのに金額がありません。"},
      {"a code the chart lacks", 3, "2024", "5", "1", {{"50100", "1000", "99999", "1000"}},
       "伝票が不備ですから登録できません。\n番号【1】の貸方科目「99999」：科目にないコードです。"},
      {"a sub-account the account does not keep", 3, "2024", "5", "1", {{"10120", "1000", "40100", "1000", "999"}},
       "伝票が不備ですから登録できません。\n番号【1】の借方補助「999」：この科目の補助科目にないコードです。"},
      {"a tax class that is no number", 3, "2024", "5", "1",
       {{"50100", "1000", "10110", "1000", "", "", "", "x"}},
       "番号【1】の借方税区分「x」は税区分にありませんので、伝票登録は出来ません。"},
      {"a tax class no table holds", 3, "2024", "5", "1",
       {{"50100", "1000", "10110", "1000", "", "", "", "15"}},
       "番号【1】の借方税区分「15」は税区分にありませんので、伝票登録は出来ません。"},
      {"department 0, neither account apportionable", 0, "2024", "5", "1",
       {{"50220", "500", "10110", "500"}, {"50100", "1000", "10110", "1000"}},
       "番号【2】の仕訳は、按分科目ではありませんので、伝票登録は出来ません。"},
      {"department 0, an account missing from the chart is not apportionable", 0, "2024", "5", "1",
       {{"59990", "1000", "10110", "1000"}},
       "番号【1】の仕訳は、按分科目ではありませんので、伝票登録は出来ません。"},
      {"department 0 compound line, told before the balance", 0, "2024", "5", "1",
       {{"50220", "1000", "10110", "900"}}, "番号【1】の仕訳は複合仕訳になっていますので、伝票登録は出来ません。"},
      {"debits add up beyond what an amount holds", 3, "2024", "5", "1",
       {{"50100", "8,000,000,000,000", "10110", "8,000,000,000,000"},
        {"50100", "8,000,000,000,000", "10110", "8,000,000,000,000"}},
       "借方の合計が扱える金額（14,411,518,807,585円）を超えますので、伝票登録は出来ません。"},
      {"day typed full-width but no such date", 3, "２０２４", "２", "３０", {{"50100", "1000", "10110", "1000"}},
       "[エラー] 2024年2月30日という日付はありませんので、訂正してください。"},
      {"debits differ from credits", 3, "2024", "5", "1",
       {{"50100", "1000", "10110", "900"}, {"50210", "100"}, {"", "", "10110", "100"}, {"50210", "1"}},
       "伝票が不備ですから登録できません。\nこの伝票は借方合計 1,101 と貸方合計 1,000 が一致しません。"},
  };
  // The cases share one open screen, so a refused write must also leave the screen fit for the
  // next attempt.
  Open(1);
  const TRows before = Journal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that texts() holds the messages of this case alone.
    platform::testing::ScriptedMessageBoxes boxes;
    // The handler stands for the user picking another department, so it is called just when the
    // case needs a different one: from 3 to 0 for the apportionment cases, then back to 3.
    if (c.dept != model_.DepartmentIndex()) model_.ComboBox1Change(c.dept);
    model_.SetYearText(Cp932String::FromUtf8(c.year));
    model_.SetMonthText(Cp932String::FromUtf8(c.month));
    model_.SetDayText(Cp932String::FromUtf8(c.day));
    // A refused voucher stays on the screen. Without blanking, the second line of an earlier case
    // would be saved along with a case that types one line.
    for (int i = 0; i < kVoucherLineCount; ++i) Type(i, {});
    for (std::size_t i = 0; i < c.lines.size(); ++i) Type(static_cast<int>(i), c.lines[i]);
    EXPECT_FALSE(model_.SaveVoucher());
    // Comparing the whole list also proves that checking stopped there: a second box, for a rule
    // further down, would fail the test.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Journal(), before);
    EXPECT_FALSE(model_.WrittenLabelVisible());
  }
}

// The two sides are often typed differently but mean the same number, as △500 and -500, so that
// the voucher balances and the stored text shows how the amount was read. The limit is tested from
// both sides: -14411518807585 is stored, while 14411518807586, one more in size, is refused.
TEST_F(EntrySaveTest, AmountsAreStoredAsTypedOrTheWriteIsRefusedNamingTheLineAndColumn) {
  // Each case types line 2 (line 1 stays blank) of a new voucher: 50100 on
  // the debit side, 10110 on the credit side, the two amounts as typed.
  struct Case {
    const char* debit;   // UTF-8, as typed
    const char* credit;
    // One text serves both columns, because a voucher that is accepted has equal sides.
    const char* stored;  // Lkingaku and Rkingaku read back; nullptr: refused
    const char* message = nullptr;
  } cases[] = {
      {"500", "500", "500"},
      {"-500", "-500", "-500"},
      {"1,000", "1000", "1000"},
      {"△500", "-500", "-500"},
      {"１２３", "123", "123"},
      {"－１，２００", " -1200 ", "-1200"},
      {"0", "-0", "0"},
      {"-14411518807585", "-14,411,518,807,585", "-14411518807585"},
      {"abc", "500", nullptr, "番号【2】の借方金額「abc」は金額として読めませんので、伝票登録は出来ません。"},
      {"500", "5-00", nullptr, "番号【2】の貸方金額「5-00」は金額として読めませんので、伝票登録は出来ません。"},
      {"12.5", "12.5", nullptr, "番号【2】の借方金額「12.5」は金額として読めませんので、伝票登録は出来ません。"},
      {"14411518807586", "14411518807586", nullptr,
       "番号【2】の借方金額「14411518807586」は大きすぎますので、伝票登録は出来ません。"},
      {"500,000,000,000,000", "500,000,000,000,000", nullptr,
       "番号【2】の借方金額「500,000,000,000,000」は大きすぎますので、伝票登録は出来ません。"},
      // An empty side stays empty: a code without its amount is the usual refusal.
      {"", "500", nullptr,
       "伝票が不備ですから登録できません。\n番号【2】の借方金額：科目コードがあるのに金額がありません。\n"
       "この伝票は借方合計 0 と貸方合計 500 が一致しません。"},
  };
  Open(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.debit) + " / " + c.credit);
    platform::testing::ScriptedMessageBoxes boxes;
    const TRows before = Journal();
    // Read before the write, since a successful one moves the screen on to the next number. For
    // the same reason the number and the snapshot are taken anew in each round.
    const int number = model_.CurrentVoucherNo();
    // The amounts are left empty here and set separately below, because some are full-width and
    // have to be converted from UTF-8.
    Type(1, {"50100", "", "10110"});
    model_.State().VoucherBuffer[1].Lkingaku = Cp932String::FromUtf8(c.debit);
    model_.State().VoucherBuffer[1].Rkingaku = Cp932String::FromUtf8(c.credit);
    if (c.stored) {
      EXPECT_TRUE(model_.SaveVoucher());
      EXPECT_TRUE(boxes.texts().empty());
      EXPECT_EQ(Rows("AAA", "Select Sub_No, Lkingaku, Rkingaku From denpyou1 Where SNo=" + std::to_string(number)),
                (TRows{{"2", c.stored, c.stored}}));
    } else {
      EXPECT_FALSE(model_.SaveVoucher());
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(Journal(), before);
      // A refused write does not use up the number.
      EXPECT_EQ(model_.CurrentVoucherNo(), number);
      Type(1, {});
    }
  }
}

// The row is inserted before the screen opens, so that the screen loads it like any stored
// voucher. The minus sign has to survive the loading, both totals and the writing back.
TEST_F(EntrySaveTest, ANegativeVoucherWrittenUnchangedInCorrectionKeepsItsAmounts) {
  // A receipt of -300 into cash, stored as the cash book stores it.
  RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
                "Values (30004, 1, '2024-05-02', '10110', '40100', -300, -300, 3)");
  Open(0, "30004");
  ASSERT_EQ(model_.CurrentVoucherNo(), 30004);
  EXPECT_EQ(model_.Line(0).Lkingaku.bytes(), "-300");
  EXPECT_EQ(model_.DebitTotal(), -300);
  EXPECT_EQ(model_.CreditTotal(), -300);
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Voucher(30004), (TRows{{"1", "10110", "40100", "-300", "-300", ""}}));
}

// Neither 50100 nor 10110 keeps sub-accounts, so 007 and 008 are cleared rather than reported as
// unknown codes. The totals of 1000 and 900 then stop the write, which shows that the clearing
// comes before the balance check and is not taken back.
TEST_F(EntrySaveTest, SubAccountsOfAccountsWithoutThemAreDroppedEvenWhenTheWriteStops) {
  Open(1);
  model_.SetDayText(Cp932String("1"));
  Type(0, {"50100", "1000", "10110", "900", "007", "008"});
  EXPECT_FALSE(model_.SaveVoucher());
  EXPECT_TRUE(model_.Line(0).LHcode.empty());
  EXPECT_TRUE(model_.Line(0).RHcode.empty());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"伝票が不備ですから登録できません。\n"
                                                     "この伝票は借方合計 1,000 と貸方合計 900 が一致しません。"});
}

TEST_F(EntrySaveTest, LinesOneTwoAndFiveAreStoredSoAndRenumberedWhenCorrected) {
  Open(1);
  model_.SetDayText(Cp932String("20"));
  Type(0, {"50100", "1000", "10110", "1000", "", "", "給与"});
  // An amount of 0 is not an empty amount, so this line is stored. The next one, with a
  // description but no codes or amounts, is not.
  Type(1, {"50210", "0", "10110", "0"});
  Type(2, {"", "", "", "", "", "", "説明だけの行"});
  // Index 4 is the fifth line and is stored as Sub_No 5, leaving a gap at 3 and 4.
  Type(4, {"10120", "300", "40100", "300", "001", "", "授業料"});
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Voucher(30004), (TRows{{"1", "50100", "10110", "1000", "1000", "給与"},
                                  {"2", "50210", "10110", "0", "0", ""},
                                  {"5", "10120", "40100", "300", "300", "授業料"}}));
  // The next blank voucher, the date kept.
  EXPECT_EQ(model_.EntryMode(), 1);
  EXPECT_EQ(model_.CurrentVoucherNo(), 30005);
  EXPECT_EQ(model_.DayText().bytes(), "20");
  EXPECT_TRUE(model_.WrittenLabelVisible());

  // Entering the number of a stored voucher turns the screen from a new voucher to a correction.
  model_.Edit3Enter(Cp932String("30004"));
  ASSERT_EQ(model_.EntryMode(), 0);
  EXPECT_EQ(model_.DayText().bytes(), "20") << "the date stored";
  EXPECT_EQ(model_.MonthText().bytes(), "6");
  // The three stored lines are loaded without the gap, so the line stored as 5 now stands at index
  // 2. Saving numbers the lines by position again, which makes it Sub_No 3.
  EXPECT_EQ(model_.Line(2).Lcode.bytes(), "10120");
  EXPECT_EQ(model_.Line(2).LHcode.bytes(), "001");
  EXPECT_TRUE(model_.Line(3).Lcode.empty());
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_EQ(Voucher(30004), (TRows{{"1", "50100", "10110", "1000", "1000", "給与"},
                                  {"2", "50210", "10110", "0", "0", ""},
                                  {"3", "10120", "40100", "300", "300", "授業料"}}));
  EXPECT_EQ(model_.CurrentVoucherNo(), 30004) << "a correction is read back";
  EXPECT_EQ(model_.Line(2).Rcode.bytes(), "40100");
}

TEST_F(EntrySaveTest, ADescriptionLongerThanItsFieldIsCutOnACharacterBoundary) {
  Open(1);
  // 21 full-width characters are 42 bytes; the field holds 40.
  Type(0, {"50100", "1000", "10110", "1000", "", "", "あいうえおかきくけこさしすせそたちつてとな"});
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_EQ(Value("AAA", "Select tekiyou1 From denpyou1 Where SNo=30004"), "あいうえおかきくけこさしすせそたちつてと");
}

// The old voucher has lines of 200 and 300. The new amounts of 700 and 800 differ from both, so a
// half-done rewrite would show up in the journal.
TEST_F(EntrySaveTest, AFailureOnTheSecondInsertLeavesTheOldVoucherAsItWas) {
  Open(0, "30002");
  ASSERT_EQ(model_.CurrentVoucherNo(), 30002);
  const TRows before = Journal();
  Type(0, {"50100", "700", "10110", "700"});
  Type(1, {"50210", "800", "10110", "800"});
  int posts = 0;
  model_.InsertTable().BeforePost = [&posts](platform::TDataSet&) {
    // The first insert goes through and the second throws. An unchanged journal therefore means
    // that the first insert, and the removal of the old lines, were undone.
    if (++posts == 2) throw std::runtime_error("disk full");
  };
  EXPECT_FALSE(model_.SaveVoucher());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"書込み時のエラーB　　ヴェルミドにご連絡ください。\n"
                                                     "処理中にエラーが発生しました。もう一度実行しても直らないときは、"
                                                     "「詳細」の内容をヴェルミドにお知らせください。"});
  // The text of the exception belongs in the details; the message itself stays in the user's
  // language.
  EXPECT_EQ(boxes_.boxes()[0].Details.ToUtf8(), "disk full");
  EXPECT_EQ(Journal(), before);
  EXPECT_FALSE(model_.WrittenLabelVisible());
  EXPECT_EQ(model_.Line(0).Lkingaku.bytes(), "700") << "what was typed stays to be written again";

  model_.InsertTable().BeforePost = nullptr;
  // Nothing is typed again: the failed write must leave both the buffer and the database fit for
  // another attempt.
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_EQ(Voucher(30002), (TRows{{"1", "50100", "10110", "700", "700", ""},
                                  {"2", "50210", "10110", "800", "800", ""}}));
}

// The screen shows 30004 before the others write, so the final number has to be settled during the
// write. With 39020 in department 3 it becomes 39020 + 1 = 39021. With 30004 held by department 2,
// department 3's highest is still 30003, but 30004 is taken, so 30005 is used.
TEST_F(EntrySaveTest, ANumberAnotherWriterTookIsNeverOverwrittenAndOnlyThenTold) {
  const std::string taken_notice = "伝票番号【30004】は他で使われましたので、伝票番号【";
  struct Case {
    const char* name;
    std::vector<TBookLine> others;  // written after the screen showed 30004
    int written;                    // the number the voucher is written under
    bool told;                      // whether the user hears that 30004 was taken
    // The three vouchers of the book, those of the others in department 3, and the one written: 3
    // + 1 + 1 = 5 in the first case, 3 + 0 + 1 = 4 when the other voucher is in department 2, and
    // 3 + 2 + 1 = 6 in the last.
    int listed;                     // vouchers in department 3's list afterwards
  } cases[] = {
      {"the same department", {StoredLine(30004, 1, 3, "50100", "10110", 77)}, 30005, true, 5},
      // Not in department 3's list: only the check of the number finds it.
      {"another department under the same number", {StoredLine(30004, 1, 2, "50100", "10110", 77)}, 30005, true, 4},
      // The number shown is still free, yet the department's highest now
      // lies far above it: the write takes the one after the highest and
      // nobody took the number shown.
      {"a higher number of the department, the number shown free", {StoredLine(39020, 1, 3, "50100", "10110", 77)},
       39021, false, 5},
      {"the number shown taken and a higher one written too",
       {StoredLine(30004, 1, 3, "50100", "10110", 77), StoredLine(39020, 1, 3, "50100", "10110", 77)}, 39021, true,
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder. Removing what the previous case and its other writer stored
    // makes 30004 the next number again.
    RunSql("AAA", "Delete From denpyou1 Where SNo>=30004");
    platform::testing::ScriptedMessageBoxes boxes;
    // Each case opens a screen of its own after the cleanup, so that neither the list nor the
    // number shown comes from the case before.
    TEntryScreenState state;
    EntryScreenModel model(Program(), state);
    Program().SetEntryMode(1);
    model.FormCreate();
    ASSERT_TRUE(model.FormShow(768));
    ASSERT_EQ(model.CurrentVoucherNo(), 30004);
    // Must come after FormShow. Written earlier, these vouchers would already count when the
    // screen picks its number, and there would be no conflict to test.
    testing::WriteJournal(c.others);
    const TRows others_before = Journal();
    TDenpyou3& line = model.State().VoucherBuffer[0];
    line.Lcode = Cp932String("50210");
    line.Rcode = Cp932String("10110");
    line.Lkingaku = line.Rkingaku = Cp932String("500");
    EXPECT_TRUE(model.SaveVoucher());
    const std::vector<std::string> told{taken_notice + std::to_string(c.written) + "】で書き込みました。"};
    EXPECT_EQ(boxes.texts(), c.told ? told : std::vector<std::string>{});
    EXPECT_EQ(Voucher(c.written), (TRows{{"1", "50210", "10110", "500", "500", ""}}));
    // Nothing of the other writer's vouchers changed.
    TRows others_after = Journal();
    // Takes the screen's own voucher out by its number, so that what remains can be compared with
    // the snapshot taken before the write.
    std::erase_if(others_after, [&c](const std::vector<std::string>& row) { return row[0] == std::to_string(c.written); });
    EXPECT_EQ(others_after, others_before);
    EXPECT_EQ(model.CurrentVoucherNo(), c.written + 1);
    // The list holds the other writer's vouchers of this department as well.
    EXPECT_EQ(model.VoucherCount(), c.listed);
    model.FormClose();
  }
}

// A data folder that became read-only (a share mounted read-only, a folder
// without write rights): the write fails as before, and the message says
// which folder cannot be written instead of only asking to call the maker.
// Read-only table files refuse even the administrator's writes.
TEST_F(EntrySaveTest, AReadOnlyDataFolderIsNamedAfterTheWriteError) {
  namespace fs = std::filesystem;
  // The screen is opened and the voucher typed while the folder is still writable, so the failure
  // can only come from the write.
  Open(1);
  const TRows before = Journal();
  Type(0, {"50100", "1000", "10110", "1000"});
  const std::string folder = Program().Folders().DataPath;
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::permissions(entry.path(), read_only);
  // The execute right is kept because without it the files in the folder could not be reached by
  // name at all, and the test would show a folder that cannot be read rather than one that cannot
  // be written.
  fs::permissions(folder, read_only | fs::perms::owner_exec);
  // The result is kept and checked later, so that the permissions are restored first. A failing
  // ASSERT returns from the test at once and would leave the folder read-only.
  const bool written = model_.SaveVoucher();
  fs::permissions(folder, fs::perms::owner_all);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(written);
  // An ASSERT, because the lines below index the first box.
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts()[0], "書込み時のエラーB　　ヴェルミドにご連絡ください。\nフォルダ「" + folder +
                                   "」は読み取り専用ですので、データを書き込めません。フォルダの設定を確かめるか、"
                                   "書き込めるフォルダをデータパスに選んでください。");
  EXPECT_FALSE(boxes_.boxes()[0].Details.empty()) << "what the engine said stays behind 詳細";
  EXPECT_EQ(Journal(), before);
  EXPECT_EQ(model_.Line(0).Lkingaku.bytes(), "1000") << "what was typed stays to be written again";
}

// A disk without room: making an empty file still works there, so the
// folder looks writable; the cause told is the full disk, taken from the
// system's own error, not the folder's settings.
TEST_F(EntrySaveTest, ADiskWithoutRoomIsToldAsSuch) {
  namespace fs = std::filesystem;
  platform::testing::TFullDisk disk(Folder() + "full", 8 << 20);
  // Mounting depends on the rights and the system the test runs under, so a machine that cannot do
  // it skips the test instead of failing it.
  if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here";
  for (const fs::directory_entry& entry : fs::directory_iterator(Program().Folders().DataPath))
    fs::copy(entry.path(), disk.Folder() + entry.path().filename().string());
  // The copied book becomes the data folder while the work folder stays where it was, off the full
  // disk. This has to happen before Open, so that the screen reads from the copy.
  Program().OpenDataFolder(disk.Folder(), Program().Folders().WorkDir);
  Open(1);
  const TRows before = Journal();
  // Every line of a voucher: the journal grows past the room its files
  // already hold.
  for (int line = 0; line < kVoucherLineCount; ++line) Type(line, {"50100", "1000", "10110", "1000"});
  // Filled after the screen is open and the lines are typed, so that the write is the step that
  // runs out of room.
  disk.Fill();
  const bool written = model_.SaveVoucher();
  // Room is made before anything is checked, since the second write further down needs it.
  disk.Empty();
  EXPECT_FALSE(written);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts()[0], "書込み時のエラーB　　ヴェルミドにご連絡ください。\nフォルダ「" + disk.Folder() +
                                   "」のあるディスクに空きがないため、データを書き込めません。不要なファイルを削除して"
                                   "ディスクに空きを作ってから、もう一度実行してください。");
  EXPECT_FALSE(boxes_.boxes()[0].Details.empty()) << "what the engine said stays behind 詳細";
  EXPECT_EQ(Journal(), before);
  EXPECT_EQ(model_.Line(0).Lkingaku.bytes(), "1000") << "what was typed stays to be written again";
  // With room again the same voucher is written.
  EXPECT_TRUE(model_.SaveVoucher());
  // Each typed line adds one row, and the failed attempt left none behind.
  EXPECT_EQ(Journal().size(), before.size() + kVoucherLineCount);
}

TEST_F(EntrySaveTest, AFailedListRereadSaysTheVoucherWasWritten) {
  Open(1);
  Type(0, {"50100", "1000", "10110", "1000"});
  int opens = 0;
  // Hooked in after Open, so the first opening counted is the reread that follows the write. Later
  // openings succeed, which lets the screen still move on to 30005.
  model_.VoucherListQuery().BeforeOpen = [&opens](platform::TDataSet&) {
    if (++opens == 1) throw std::runtime_error("lost connection");
  };
  // True although an error was shown: the voucher is already stored, and reporting a failure would
  // invite the user to write it a second time.
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"書込み時のエラーD　　ヴェルミドにご連絡ください。\n"
                                                     "伝票番号【30004】は書き込まれています。\n"
                                                     "処理中にエラーが発生しました。もう一度実行しても直らないときは、"
                                                     "「詳細」の内容をヴェルミドにお知らせください。"});
  EXPECT_EQ(Voucher(30004), (TRows{{"1", "50100", "10110", "1000", "1000", ""}}));
  EXPECT_FALSE(model_.WrittenLabelVisible());
  EXPECT_EQ(model_.CurrentVoucherNo(), 30005);
}

TEST_F(EntrySaveTest, ClearingEveryLineOfACorrectionDeletesTheVoucher) {
  Open(0, "30003");
  // In a correction, saving with all lines blank means deletion, not an incomplete voucher, so no
  // message is expected and the save succeeds.
  for (int i = 0; i < kVoucherLineCount; ++i) Type(i, {});
  EXPECT_TRUE(model_.SaveVoucher());
  EXPECT_TRUE(Voucher(30003).empty());
  EXPECT_EQ(model_.CurrentVoucherNo(), 30002) << "the voucher at the list's cursor";
}

TEST_F(EntrySaveTest, TheUnsavedPromptAsksOnlyForANewVoucherWithAmounts) {
  struct Case {
    const char* name;
    int mode;
    const char* debit_amount;
    // An empty optional differs from mrNo: both make ConfirmUnsaved return false, but only with
    // mrNo has a box been shown. The count of boxes below tells the two apart.
    std::optional<platform::TModalResult> answer;  // none: no question
    bool result;
  } cases[] = {
      {"new voucher of 1,000,000, Yes", 1, "1000000", platform::mrYes, true},
      {"new voucher of 1,000,000, No", 1, "1000000", platform::mrNo, false},
      {"new voucher without amounts", 1, "", std::nullopt, false},
      {"correction with amounts", 0, "1000000", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    TEntryScreenState state;
    EntryScreenModel model(Program(), state);
    Program().SetEntryMode(c.mode);
    Program().SetOpenVoucherNo(Cp932String(c.mode == 0 ? "30001" : ""));
    model.FormCreate();
    ASSERT_TRUE(model.FormShow(768));
    // A debit amount alone, without any account code, is enough to raise the question for a new
    // voucher.
    model.State().VoucherBuffer[0].Lkingaku = Cp932String(c.debit_amount);
    // Scripted answers are queued before the call that shows the box. An answer left over would
    // mean the question was never asked, which unused_answers checks.
    if (c.answer) boxes.Answer(*c.answer);
    EXPECT_EQ(model.ConfirmUnsaved(), c.result);
    EXPECT_EQ(boxes.texts().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(boxes.unused_answers(), 0u);
    model.FormClose();
  }
}

TEST_F(EntrySaveTest, LeavingTheEntryTabWritesANewVoucherWhenTheUserSaysYes) {
  Open(1);
  Type(0, {"50100", "1000", "10110", "1000"});
  boxes_.Answer(platform::mrYes);
  // Changing the tab asks the question and, on Yes, saves without a further call, so the voucher
  // must be in the journal as soon as this returns.
  model_.PageControl1Change(TEntryTab::List);
  EXPECT_EQ(Voucher(30004), (TRows{{"1", "50100", "10110", "1000", "1000", ""}}));
}

}  // namespace
}  // namespace app
