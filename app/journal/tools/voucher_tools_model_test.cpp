// The tools window's journal operations on fresh folders: the golden
// renumbering, its refusals, the range and sub-account deletions and the
// bulk tax classes, the questions answered by script.

#include "app/journal/tools/voucher_tools_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/ui/modal_result.h"

namespace app {
namespace {

using testing::TBookLine;
using Table = std::vector<std::vector<std::string>>;

// Drives VoucherToolsModel button by button and judges it by the rows that SQL finds in the tables
// afterwards. WriteJournal replaces the masters and the journal with a small book, whose lines
// come from ToolsLine or MixedJournal. A test queues its answer in boxes_ before the click,
// because the question comes up during the call; input refused before the question gets no answer
// queued. Table-driven cases that change the journal write it anew, so one case does not feed the
// next.
TBookLine ToolsLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit,
            testing::Yen amount, const char* text = "") {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  // Equal amounts on both sides make an ordinary single line; the tax test overrides them with
  // different amounts to get a compound one.
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

class VoucherToolsTest : public testing::MastersFolderTest {
 protected:
  // Empties the journal and the master tables first, so what a test finds afterwards comes from
  // this book and from the operation under test.
  void WriteJournal(const std::vector<TBookLine>& lines) {
    for (const char* table : {"denpyou1", "BUMON", "kamoku", "Mkamoku", "hojokamoku", "Mhojokamoku"})
      testing::RunSql("AAA", std::string("DELETE FROM ") + table);
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // Sets FlgF only for the accounts named here; the others keep what SharedChart gives them.
    // Button8Click reads these values as the accounts' tax classes.
    for (testing::TBookAccount& a : book.accounts) {
      if (a.code == "50100" || a.code == "50210") a.FlgF = 5;  // expenses
      if (a.code == "40100") a.FlgF = 1;                       // taxable income
      if (a.code == "40200") a.FlgF = 9;                       // outside the bounds below
    }
    // SubAccountCodeDelete uses 10120 as the account whose codes may not be deleted.
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    book.lines = lines;
    Write(book);
  }
  // The journal as (SNo, Sub_No, date, debit, credit, amount, description,
  // department) rows in number order.
  Table Journal() {
    // The values come back as text, dates with slashes: a line written as 2024-04-20 is expected
    // as 2024/04/20, and a null as an empty string.
    return Rows("AAA",
                "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo, Sub_No");
  }
  // Every line without its numbers, sorted: what the renumbering keeps.
  Table Contents() {
    Table rows = Rows("AAA", "SELECT hizuke, Lcode, Rcode, Lkingaku, tekiyou1, FlgT, LflgS FROM denpyou1");
    // The numbers are left out, so rows may come back in another order after a renumbering.
    // Sorting makes the two lists comparable, and since duplicates stay in, a lost or doubled line
    // shows up.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Works on the fixture's own Program(), so settings changed by a test reach the model. The skip
  // flag is never set here, so renumbering always asks.
  VoucherToolsModel tools_{Program()};
};

// Department 3's voucher 30003 holds lines 1, 2 and 5; voucher 30002 has
// lines on two dates; department 0 and 1 have one voucher each.
std::vector<TBookLine> MixedJournal() {
  // In department 3 the dates run against the numbers: 30003 is from April, 30002 from May and
  // 30001 from June. Renumbering by date therefore has to reverse them and cannot pass by leaving
  // them alone.
  return {ToolsLine(30003, 1, "2024-04-05", 3, "50100", "10110", 10, "c1"),
          ToolsLine(30003, 2, "2024-04-05", 3, "50100", "10110", 20, "c2"),
          ToolsLine(30003, 5, "2024-04-05", 3, "50100", "10110", 50, "c5"),
          ToolsLine(30002, 1, "2024-05-01", 3, "50100", "10110", 200, "b1"),
          ToolsLine(30002, 2, "2024-05-09", 3, "50210", "10110", 300, "b2"),
          ToolsLine(30001, 1, "2024-06-01", 3, "10110", "40100", 1000, "a1"),
          ToolsLine(10007, 1, "2024-04-20", 1, "10110", "40200", 700, "d1"),
          ToolsLine(990009, 1, "2024-04-02", 0, "50220", "10110", 900, "e1")};
}

TEST_F(VoucherToolsTest, RenumbersByDateKeepingEveryLine) {
  struct Case {
    const char* name;
    int numbering;
    Table journal;
  } cases[] = {
      {"per department",
       1,
       {{"10001", "1", "2024/04/20", "10110", "40200", "700", "d1", "1"},
        {"30001", "1", "2024/04/05", "50100", "10110", "10", "c1", "3"},
        {"30001", "2", "2024/04/05", "50100", "10110", "20", "c2", "3"},
        {"30001", "3", "2024/04/05", "50100", "10110", "50", "c5", "3"},
        {"30002", "1", "2024/05/01", "50100", "10110", "200", "b1", "3"},
        {"30003", "1", "2024/05/09", "50210", "10110", "300", "b2", "3"},
        {"30004", "1", "2024/06/01", "10110", "40100", "1000", "a1", "3"},
        {"990001", "1", "2024/04/02", "50220", "10110", "900", "e1", "0"}}},
      {"one sequence",
       0,
       {{"1", "1", "2024/04/02", "50220", "10110", "900", "e1", "0"},
        {"2", "1", "2024/04/05", "50100", "10110", "10", "c1", "3"},
        {"2", "2", "2024/04/05", "50100", "10110", "20", "c2", "3"},
        {"2", "3", "2024/04/05", "50100", "10110", "50", "c5", "3"},
        {"3", "1", "2024/04/20", "10110", "40200", "700", "d1", "1"},
        {"4", "1", "2024/05/01", "50100", "10110", "200", "b1", "3"},
        {"5", "1", "2024/05/09", "50210", "10110", "300", "b2", "3"},
        {"6", "1", "2024/06/01", "10110", "40100", "1000", "a1", "3"}}},
  };
  for (const Case& c : cases) {
    WriteJournal(MixedJournal());
    // Taken after the journal is written and before the click, so it holds the contents that must
    // survive the new numbers.
    const Table before = Contents();
    boxes_.Answer(platform::mrYes);
    EXPECT_TRUE(tools_.Button1Click(c.numbering)) << c.name;
    EXPECT_EQ(Journal(), c.journal) << c.name;
    EXPECT_EQ(Contents(), before) << c.name;
    // The option is checked in the loaded settings here and in the Head table on the next line,
    // because the renumbering has to update both.
    EXPECT_EQ(Program().Settings().HeadPM1, c.numbering) << c.name;
    EXPECT_EQ(Value("AAA", "SELECT PM1 FROM Head"), std::to_string(c.numbering)) << c.name;
    // The copy was renamed to denpyou1, so no table may be left under its working name.
    EXPECT_FALSE(TableExists("AAA", "WTBL7")) << c.name;
  }
}

TEST_F(VoucherToolsTest, RenumberingRefusesWhatPerDepartmentNumbersCannotHoldBeforeAnyChange) {
  std::vector<TBookLine> outside = MixedJournal();
  // The only difference from the journal that renumbers without complaint is this line of
  // department 25, so the refusal must come from it.
  outside.push_back(ToolsLine(250001, 1, "2024-04-03", 25, "50100", "10110", 5, "x"));
  struct Case {
    const char* name;
    std::vector<TBookLine> journal;
    const char* named;
  } cases[] = {
      {"department 25", outside, "250001"},
  };
  for (const Case& c : cases) {
    WriteJournal(c.journal);
    // Starts from 0 while the click asks for 1, so an option stored before the refusal would be
    // seen.
    testing::RunSql("AAA", "UPDATE Head SET PM1 = 0");
    const Table before = Journal();
    boxes_.Answer(platform::mrYes);
    EXPECT_FALSE(tools_.Button1Click(1)) << c.name;
    // The last box is the error, shown after the question was answered Yes. It has to name the
    // voucher so that the user can find it.
    EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos) << c.name << ": " << boxes_.texts().back();
    EXPECT_EQ(Journal(), before) << c.name;
    EXPECT_EQ(Value("AAA", "SELECT PM1 FROM Head"), "0") << c.name;
  }
}

TEST_F(VoucherToolsTest, RenumberingAsksAndNoChangesNothing) {
  WriteJournal(MixedJournal());
  const Table before = Journal();
  boxes_.Answer(platform::mrNo);
  EXPECT_FALSE(tools_.Button1Click(1));
  // The exact text also shows that no note on all departments is added while department passwords
  // are off.
  EXPECT_EQ(boxes_.texts().back(), "伝票番号を日付順に付け直します。");
  EXPECT_EQ(Journal(), before);
}

TEST_F(VoucherToolsTest, RangeDeleteTakesEveryDepartmentWithinTheBounds) {
  std::vector<TBookLine> lines = MixedJournal();
  // Voucher 30005 belongs to department 2 although its number lies among those of department 3,
  // which shows that the range goes by number alone. 30006 lies just above the upper bound and
  // must stay.
  lines.push_back(ToolsLine(30005, 1, "2024-04-10", 2, "50100", "10110", 1));
  lines.push_back(ToolsLine(30006, 1, "2024-04-10", 3, "50100", "10110", 2));
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    platform::TModalResult answer;
    std::vector<std::string> left;
  } cases[] = {
      {"30001 to 30005", "30001", "30005", platform::mrYes, {"10007", "30006", "990009"}},
      {"answered No", "30001", "30005", platform::mrNo,
       {"10007", "30001", "30002", "30003", "30005", "30006", "990009"}},
      {"bound not a number", "30001", "3x", platform::mrNone,
       {"10007", "30001", "30002", "30003", "30005", "30006", "990009"}},
  };
  // For 30001 to 30005 both end numbers are deleted too, leaving 10007, 30006 and 990009.
  for (const Case& c : cases) {
    WriteJournal(lines);
    // mrNone marks a case that must be refused before any question, so no answer is queued for it.
    if (c.answer != platform::mrNone) boxes_.Answer(c.answer);
    tools_.Button3Click(Cp932String(c.from), Cp932String(c.to));
    std::vector<std::string> left;
    // DISTINCT is needed because 30003 has three lines and 30002 two, while the expected lists
    // name each voucher once.
    for (const auto& row : Rows("AAA", "SELECT DISTINCT SNo FROM denpyou1 ORDER BY SNo")) left.push_back(row[0]);
    EXPECT_EQ(left, c.left) << c.name;
  }
}

TEST_F(VoucherToolsTest, SubAccountCodeDelete) {
  TBookLine with_subs = ToolsLine(1, 1, "2024-04-10", 1, "50100", "10110", 5);
  with_subs.LHcode = "001";
  with_subs.RHcode = "002";
  // Has 50100 on the credit side, where the first voucher has it on the debit side, so both UPDATE
  // statements are needed to pass.
  TBookLine other = ToolsLine(2, 1, "2024-04-10", 1, "10110", "50100", 5);
  other.LHcode = "003";
  other.RHcode = "004";
  // Does not use 50100 at all; its 001 must stay even though the first voucher loses the same
  // code.
  TBookLine kept = ToolsLine(3, 1, "2024-04-10", 1, "10120", "40100", 5);
  kept.LHcode = "001";
  struct Case {
    const char* name;
    const char* code;
    platform::TModalResult answer;
    const char* message;
    Table subs;
  } cases[] = {
      {"expense account", "50100", platform::mrYes, "人件費の補助コードをすべて削除します。",
       {{"1", "", "002"}, {"2", "003", ""}, {"3", "001", ""}}},
      {"answered No", "50100", platform::mrNo, "人件費の補助コードをすべて削除します。",
       {{"1", "001", "002"}, {"2", "003", "004"}, {"3", "001", ""}}},
      {"no account", "", platform::mrNone, "勘定科目が指定されていません。",
       {{"1", "001", "002"}, {"2", "003", "004"}, {"3", "001", ""}}},
      {"account keeping sub-accounts", "10120", platform::mrNone,
       "補助科目がついている科目ですので処理を中止します。", {{"1", "001", "002"}, {"2", "003", "004"}, {"3", "001", ""}}},
  };
  for (const Case& c : cases) {
    WriteJournal({with_subs, other, kept});
    if (c.answer != platform::mrNone) boxes_.Answer(c.answer);
    tools_.Button7Click(Cp932String(c.code));
    // The last box is either the question or the refusal, so one comparison covers both kinds of
    // case. The return value is not checked, being false on every path of Button7Click.
    EXPECT_EQ(boxes_.texts().back(), c.message) << c.name;
    EXPECT_EQ(Rows("AAA", "SELECT SNo, LHcode, RHcode FROM denpyou1 ORDER BY SNo"), c.subs) << c.name;
  }
}

TEST_F(VoucherToolsTest, RebuildFillsTheEntryAidsFromTheJournal) {
  testing::RunSql("WWW", "DELETE FROM tekiyou");
  // Voucher 2 is written first, yet 50100 from voucher 1 is expected at renNo 1, so the order of
  // writing must not decide the order of the list.
  std::vector<TBookLine> lines = {ToolsLine(2, 1, "2024-04-10", 1, "50220", "10110", 5, "水道代／６月分"),
                                  ToolsLine(1, 1, "2024-04-11", 2, "50100", "10110", 5, "")};
  WriteJournal(lines);
  boxes_.Answer(platform::mrYes);
  EXPECT_TRUE(tools_.Button2Click());
  EXPECT_EQ(Rows("WWW", "SELECT renNo, code1 FROM WKTBL0 ORDER BY renNo"), (Table{{"1", "50100"}, {"2", "50220"}}));
  EXPECT_EQ(Rows("WWW", "SELECT code1, renNo, code2 FROM WKTBL1 ORDER BY code1"),
            (Table{{"50100", "1", "10110"}, {"50220", "1", "10110"}}));
  // Of 水道代／６月分 only the part up to and including the slash is expected. A line without a
  // description still gives a row with empty text, and BMNFlg carries the department of the line,
  // 2 and 1 here.
  EXPECT_EQ(Rows("WWW", "SELECT code1, code2, RenNo, 摘要名, BMNFlg FROM tekiyou ORDER BY code1"),
            (Table{{"50100", "10110", "1", "", "2"}, {"50220", "10110", "1", "水道代／", "1"}}));
}

TEST_F(VoucherToolsTest, AllDepartmentQuestionsSaySoUnderDepartmentPasswords) {
  WriteJournal(MixedJournal());
  const Table before = Journal();
  struct Case {
    const char* name;
    // Each click passes input that gets as far as the question; a refusal before it would put
    // another text in the last box and the check would look at the wrong message.
    std::function<void(VoucherToolsModel&)> click;
    bool every_department;
  } cases[] = {
      {"renumbering", [](VoucherToolsModel& t) { t.Button1Click(1); }, true},
      {"range delete", [](VoucherToolsModel& t) { t.Button3Click(Cp932String("1"), Cp932String("2")); }, true},
      {"sub-account codes", [](VoucherToolsModel& t) { t.Button7Click(Cp932String("50100")); }, true},
      {"bulk classes",
       [](VoucherToolsModel& t) {
         // ClearAll needs no bounds, so the empty texts do not stop this call before its question.
         t.Button8Click(0, 99999, TBulkTaxChoice::ClearAll, Cp932String(), Cp932String());
       },
       true},
      {"class change", [](VoucherToolsModel& t) { t.Button13Click(Cp932String("1"), Cp932String("11")); }, true},
      {"entry aids", [](VoucherToolsModel& t) { t.Button2Click(); }, false},
  };
  for (int passwords : {0, 1}) {
    Program().SetDeptPasswordMode(passwords);
    for (const Case& c : cases) {
      // Answering No keeps the journal unchanged through both passes, which the last check of the
      // test relies on.
      boxes_.Answer(platform::mrNo);
      c.click(tools_);
      const bool says = boxes_.texts().back().find("すべての部門") != std::string::npos;
      // The note is expected only when passwords are on and the operation covers all departments.
      // The entry aids never show it.
      EXPECT_EQ(says, passwords == 1 && c.every_department) << c.name << " with passwords " << passwords;
    }
  }
  EXPECT_EQ(Journal(), before) << "every question answered No";
}

// Expense 50100 (class 5), income 40100 (class 1) and 40200 (class 9),
// cash 10110 a fund account, 10200 and 30100 neither fund nor taxed.
TEST_F(VoucherToolsTest, BulkTaxClasses) {
  // Sets the classes a line has before the operation; {} leaves a side without one.
  auto taxed = [](TBookLine l, std::optional<int> ls, std::optional<int> rs) {
    l.LflgS = ls;
    l.RflgS = rs;
    return l;
  };
  // Different amounts on the two sides, 500 and 300, turn the line into a compound one, where each
  // side is expected to get its own class.
  auto compound = [](TBookLine l, testing::Yen debit, testing::Yen credit) {
    l.Lkingaku = debit;
    l.Rkingaku = credit;
    return l;
  };
  // Setting within 1 to 8 gives 50100 its class 5 and leaves the cash side empty, while 40200 with
  // class 9 lies outside and keeps the 4 it had. Clearing within 2 to 8 keeps the 1 on 40100, but
  // the 7 on the cash side goes.
  struct Case {
    const char* name;
    TBookLine line;
    TBulkTaxChoice choice;
    const char* lowest;
    const char* highest;
    std::vector<std::string> classes;  // LflgS, RflgS after
  } cases[] = {
      {"expense paid in cash", ToolsLine(1, 1, "2024-05-01", 1, "50100", "10110", 5), TBulkTaxChoice::Set, "1", "8",
       {"5", ""}},
      {"cash side cleared", taxed(ToolsLine(1, 1, "2024-05-01", 1, "50100", "10110", 5), {}, 3), TBulkTaxChoice::Set, "1",
       "8", {"5", ""}},
      {"two non-fund accounts clear both", taxed(ToolsLine(1, 1, "2024-05-01", 1, "50100", "10200", 5), 5, 2),
       TBulkTaxChoice::Set, "1", "8", {"", ""}},
      {"compound line: each side its own class",
       compound(ToolsLine(1, 1, "2024-05-01", 1, "50100", "40100", 0), 500, 300), TBulkTaxChoice::Set, "1", "8",
       {"5", "1"}},
      {"class outside the bounds is kept", taxed(ToolsLine(1, 1, "2024-05-01", 1, "10110", "40200", 5), {}, 4),
       TBulkTaxChoice::Set, "1", "8", {"", "4"}},
      {"解除 within the bounds", taxed(ToolsLine(1, 1, "2024-05-01", 1, "10110", "40100", 5), 7, 1),
       TBulkTaxChoice::Clear, "1", "1", {"", ""}},
      {"解除 outside the bounds keeps; the cash side follows the single-line rule",
       taxed(ToolsLine(1, 1, "2024-05-01", 1, "10110", "40100", 5), 7, 1), TBulkTaxChoice::Clear, "2", "8", {"", "1"}},
      {"解除 on a compound line keeps a class outside the bounds",
       taxed(compound(ToolsLine(1, 1, "2024-05-01", 1, "50100", "40100", 0), 500, 300), 5, 1), TBulkTaxChoice::Clear, "2",
       "8", {"", "1"}},
      {"すべて解除", taxed(ToolsLine(1, 1, "2024-05-01", 1, "10110", "40200", 5), 7, 9), TBulkTaxChoice::ClearAll, "",
       "", {"", ""}},
      {"outside the period untouched", taxed(ToolsLine(1, 1, "2025-03-31", 1, "10110", "40200", 5), 7, 9),
       TBulkTaxChoice::ClearAll, "", "", {"7", "9"}},
  };
  for (const Case& c : cases) {
    WriteJournal({c.line});
    boxes_.Answer(platform::mrYes);
    // The period ends on 31 December 2024, so the line dated 2025-03-31 lies outside it and must
    // keep 7 and 9 even under ClearAll.
    EXPECT_TRUE(tools_.Button8Click(Date("2024-04-01"), Date("2024-12-31"), c.choice, Cp932String(c.lowest),
                                    Cp932String(c.highest)))
        << c.name;
    // The journal holds one line, so the whole result is one row; an empty string stands for a
    // class that is not set.
    EXPECT_EQ(Rows("AAA", "SELECT LflgS, RflgS FROM denpyou1"), Table{c.classes}) << c.name;
  }
}

TEST_F(VoucherToolsTest, BulkTaxChangeTakesEveryMonth) {
  std::vector<TBookLine> lines;
  // One line for each month of the fiscal year, with dates written in both the slash and the
  // hyphen form; the change must reach them all, since it takes no period.
  const char* months[] = {"2024/04/15", "2024-05-15", "2024/06/15", "2024-07-15", "2024/08/15", "2024-09-15",
                          "2024/10/15", "2024-11-15", "2024/12/15", "2025-01-15", "2025/02/15", "2025-03-15"};
  int n = 0;
  for (const char* m : months) {
    ++n;
    TBookLine l = ToolsLine(n, 1, m, n % 3, "50100", "10110", n);
    l.LflgS = 1;
    l.RflgS = n % 2 ? 1 : 2;
    lines.push_back(l);
  }
  WriteJournal(lines);
  boxes_.Answer(platform::mrYes);
  tools_.Button13Click(Cp932String("1"), Cp932String("11"));
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1 WHERE LflgS = 1 OR RflgS = 1"), "0");
  // Changing 1 to 11 gives twelve left sides and six right sides with 11, and the six right sides
  // with 2 stay as they were.
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1 WHERE LflgS = 11"), "12");
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1 WHERE RflgS = 11"), "6");
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1 WHERE RflgS = 2"), "6");

  // A blank old class is refused before the question, so no answer is queued for this second
  // click.
  tools_.Button13Click(Cp932String(""), Cp932String("11"));
  EXPECT_EQ(boxes_.texts().back(), "消費税コードが指定されていませんので変更を実行できませんでした。");
}

}  // namespace
}  // namespace app
