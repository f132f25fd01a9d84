// The voucher search on fresh folders: the conditions against a small
// journal, the literal description search, the 40-byte cut, the grid's
// corrections and their write-back, the questions answered by script.

#include "app/journal/tools/voucher_search_model.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/scripted_services.h"

#include <set>
#include <utility>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/modal_result.h"

namespace app {
namespace {

using testing::TBookLine;
using SearchKeys = std::set<std::pair<int, int>>;
using SearchTable = std::vector<std::vector<std::string>>;

// Builds on BalancedLine and sets two fields it takes no argument for. The department goes into
// FlgT, the field by which voucher 3 drops out when a search is limited to department 1.
TBookLine SearchLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit,
            testing::Yen amount, const char* text = "") {
  TBookLine line = testing::BalancedLine(sno, date, debit, credit, amount, text);
  line.Sub_No = sub_no;
  line.FlgT = dept;
  return line;
}

// Eleven lines shaped so that each condition picks out a known few. Voucher 6 is dated 2025-04-02,
// two days past the end of Base(), so it is in no expected set; a search that ignored the upper
// date would bring it in. Vouchers 7 and 10 differ by one character in the description, "100%"
// against "100X", which tells a literal percent sign from a wildcard. Changing a line here means
// going through the expected keys and totals of the tests below.
std::vector<TBookLine> SearchJournal() {
  // The only adjustment voucher (FlgU) and the only line with a debit sub-account, so either
  // condition finds it alone.
  TBookLine deposit = SearchLine(2, 1, "2024-04-20", 1, "10120", "40100", 5000, "授業料");
  deposit.LHcode = "001";
  deposit.FlgU = 1;
  // The counterpart on the other side: the only unsettled voucher (FlgV), the only credit
  // sub-account and the only line of department 2.
  TBookLine paid = SearchLine(3, 1, "2024-05-05", 2, "50100", "10120", 300, "給与");
  paid.RHcode = "001";
  paid.FlgV = 1;
  // Voucher 5 is compound: its two lines carry 700 debit with 0 credit and 0 debit with 700
  // credit, so it balances only as a whole. The zero sides are set by hand because the helper
  // fills both sides with the amount.
  TBookLine debit_part = SearchLine(5, 1, "2024-06-01", 1, "50100", "", 700, "複合");
  debit_part.Rkingaku = 0;
  TBookLine credit_part = SearchLine(5, 2, "2024-06-01", 1, "", "10110", 700, "複合");
  credit_part.Lkingaku = 0;
  return {SearchLine(1, 1, "2024-04-10", 1, "50100", "10110", 1000, "事務用品"),
          deposit,
          paid,
          SearchLine(4, 1, "2024-05-10", 1, "10110", "50100", 2000, "戻入"),
          debit_part,
          credit_part,
          SearchLine(6, 1, "2025-04-02", 1, "50100", "10110", 10, "翌年度"),
          SearchLine(7, 1, "2024-07-01", 1, "50100", "10110", 10, "100%達成"),
          SearchLine(8, 1, "2024-07-01", 1, "50100", "10110", 10, "O'Brien"),
          SearchLine(9, 1, "2024-07-01", 1, "50100", "10110", 10, "\"引用\""),
          SearchLine(10, 1, "2024-07-01", 1, "50100", "10110", 10, "100X達成")};
}

// Each test writes a book, sets the conditions, searches and then looks at the model's rows, at
// the tables through SQL and at the messages shown. Answers to questions are queued in boxes_
// before the call that asks them.
class VoucherSearchTest : public testing::MastersFolderTest {
 protected:
  void WriteJournal(const std::vector<TBookLine>& lines) {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}};
    book.accounts = testing::SharedChart();
    // The only sub-account of the book belongs to 10120. That makes "009" on 10120 an unknown
    // code, and any sub-account on 10110 one that the account cannot have.
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    book.lines = lines;
    Write(book);
    // Department 1 is loaded and also set in state_. A search with all_departments off is expected
    // to follow it and leave out voucher 3 of department 2.
    DM().LoadDeptChart(1);
    state_.VoucherDept = 1;
    state_.VoucherDeptText = Cp932String("1");
  }
  // The whole fiscal year and all departments; every other condition keeps its empty or zero
  // default, which restricts nothing. Tests narrow the search from here.
  TSearchConditions Base() {
    TSearchConditions c;
    c.all_departments = true;
    c.from = Date("2024-04-01");
    c.to = Date("2025-03-31");
    return c;
  }
  // Voucher and line number together, since voucher 5 has two lines. As a set it disregards the
  // order of the rows and also folds duplicates into one.
  SearchKeys Found() {
    SearchKeys keys;
    for (const TSearchRow& r : model_.Rows()) keys.insert({r.line.SNo, r.line.Sub_No});
    return keys;
  }
  // Gives -1 when the line is not in the result. Callers index Rows() with the answer unchecked,
  // so ask only for a line the search must have found, and ask again after a new search.
  int RowOf(int sno, int sub_no) {
    for (int i = 0; i < model_.Count(); ++i)
      if (model_.Rows()[i].line.SNo == sno && model_.Rows()[i].line.Sub_No == sub_no) return i;
    return -1;
  }
  // Must stay declared before model_: members are built in this order, and the model takes a
  // reference to the state.
  TEntryScreenState state_;
  VoucherSearchModel model_{Program(), state_};
};

// Each case changes a few conditions of Base() and names the exact lines expected. The codes have
// a special rule: the same code on both sides means either side may hold it, while different codes
// must both match. So 50100 twice finds voucher 4, which has it only on the credit side, as well
// as voucher 1, which has it only on the debit side.
TEST_F(VoucherSearchTest, ConditionsSelectTheirLines) {
  auto with = [](std::function<void(TSearchConditions&)> f) { return f; };
  struct Case {
    const char* name;
    std::function<void(TSearchConditions&)> set;
    SearchKeys keys;
  } cases[] = {
      {"no condition: every line within the dates", nullptr,
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"same debit and credit code: either side",
       with([](TSearchConditions& c) { c.Lcode = c.Rcode = Cp932String("50100"); }),
       {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"different codes: both sides",
       with([](TSearchConditions& c) {
         // Voucher 4 alone has 10110 on the debit and 50100 on the credit side. Voucher 1 has the
         // same pair the other way round and must stay out.
         c.Lcode = Cp932String("10110");
         c.Rcode = Cp932String("50100");
       }),
       {{4, 1}}},
      {"debit code only", with([](TSearchConditions& c) { c.Lcode = Cp932String("10120"); }), {{2, 1}}},
      {"credit code only", with([](TSearchConditions& c) { c.Rcode = Cp932String("10110"); }),
       {{1, 1}, {5, 2}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"debit sub-account alone, any account", with([](TSearchConditions& c) { c.LHcode = Cp932String("001"); }),
       {{2, 1}}},
      {"credit sub-account alone", with([](TSearchConditions& c) { c.RHcode = Cp932String("001"); }), {{3, 1}}},
      {"same sub-account both: either side",
       with([](TSearchConditions& c) { c.LHcode = c.RHcode = Cp932String("001"); }), {{2, 1}, {3, 1}}},
      {"lower bound inclusive on either side", with([](TSearchConditions& c) { c.kinA = Cp932String("2000"); }),
       {{2, 1}, {4, 1}}},
      {"upper bound inclusive on either side", with([](TSearchConditions& c) { c.kinB = Cp932String("0"); }),
       {{5, 1}, {5, 2}}},
      {"both bounds: a compound line matches on its own amounts",
       with([](TSearchConditions& c) {
         c.kinA = Cp932String("300");
         c.kinB = Cp932String("1000");
       }),
       {{1, 1}, {3, 1}, {5, 1}, {5, 2}}},
      {"dates",
       with([](TSearchConditions& c) {
         // Only vouchers 3 and 4, of 5 and 10 May, fall in this month.
         c.from = Date("2024-05-01");
         c.to = Date("2024-05-31");
       }),
       {{3, 1}, {4, 1}}},
      {"adjustment vouchers only", with([](TSearchConditions& c) { c.voucher_class = 1; }), {{2, 1}}},
      {"unsettled vouchers only", with([](TSearchConditions& c) { c.voucher_class = 2; }), {{3, 1}}},
      {"the screen's department", with([](TSearchConditions& c) { c.all_departments = false; }),
       {{1, 1}, {2, 1}, {4, 1}, {5, 1}, {5, 2}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"percent sign sought as itself", with([](TSearchConditions& c) { c.tekiyo = Cp932String("100%"); }),
       {{7, 1}}},
      {"quote sought as itself", with([](TSearchConditions& c) { c.tekiyo = Cp932String("'"); }), {{8, 1}}},
      {"double quote sought as itself", with([](TSearchConditions& c) { c.tekiyo = Cp932String("\""); }),
       {{9, 1}}},
      {"description in Japanese", with([](TSearchConditions& c) { c.tekiyo = Cp932String::FromUtf8("達成"); }),
       {{7, 1}, {10, 1}}},
  };
  WriteJournal(SearchJournal());
  for (const Case& c : cases) {
    // Replaces all the conditions, so that nothing set by the case before carries over.
    model_.Conditions() = Base();
    // The first case holds an empty function, and calling that would throw.
    if (c.set) c.set(model_.Conditions());
    ASSERT_TRUE(model_.Button15Click()) << c.name;
    EXPECT_EQ(Found(), c.keys) << c.name;
    // A line loaded twice would go unnoticed in the set from Found(), but it would raise this
    // count. The check also ties the work table to the rows held in memory.
    EXPECT_EQ(Value("WWW", "SELECT COUNT(*) FROM wdenpyo"), std::to_string(c.keys.size())) << c.name;
  }
}

// Stopping at 30 June leaves vouchers 1 to 5 in six rows. Each side sums to 9000, with voucher 5
// giving its 700 to the debit total from one line and to the credit total from the other.
TEST_F(VoucherSearchTest, TotalsAreTheSumsOfBothSides) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  model_.Conditions().from = Date("2024-04-01");
  model_.Conditions().to = Date("2024-06-30");
  ASSERT_TRUE(model_.Button15Click());
  EXPECT_EQ(model_.Count(), 6);
  EXPECT_EQ(model_.DebitTotal(), 1000 + 5000 + 300 + 2000 + 700);
  EXPECT_EQ(model_.CreditTotal(), 1000 + 5000 + 300 + 2000 + 700);
}

// The bounds are kept as typed and turned into numbers only when the search runs, so it is
// Button15Click that refuses the text, with a message and false.
TEST_F(VoucherSearchTest, AmountBoundThatIsNoNumberIsRefused) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  model_.Conditions().kinA = Cp932String("12a");
  EXPECT_FALSE(model_.Button15Click());
  EXPECT_EQ(boxes_.texts().back(), "金額範囲は円単位の数字で入力してください。");
}

// The cut applies to the row as shown, while `loaded` keeps the 40 bytes as stored. The write-back
// compares the journal with `loaded`, so the shortened text does not pass for somebody else's
// change. Once the amount is corrected, the line is written with its 39 bytes.
TEST_F(VoucherSearchTest, FortyByteDescriptionEndingInALeadByteKeepsThirtyNineAndIsWrittenSo) {
  // 39 single bytes and a lone lead byte: 40 bytes.
  const std::string text = std::string(39, 'a') + "\x82";
  TBookLine line = SearchLine(1, 1, "2024-04-10", 1, "50100", "10110", 1000);
  WriteJournal({line});
  {
    // Older books hold such texts; the table writes them as they stand.
    kura::TKuraTable journal;
    PointTable(journal, "AAA", "denpyou1");
    journal.Open();
    // The book has a single line, so the record the table stands on after opening is the one to
    // edit.
    journal.Edit();
    journal.FieldByName("tekiyou1")->SetAsString(Cp932String(text));
    journal.Post();
    journal.Close();
  }
  model_.Conditions() = Base();
  ASSERT_TRUE(model_.Button15Click());
  ASSERT_EQ(model_.Count(), 1);
  // Looks at `loaded`, because `line` is already cut and could not tell whether the odd byte was
  // kept. Without that byte in the journal there is nothing to test.
  if (model_.Rows()[0].loaded.tekiyou1.bytes() != text) GTEST_SKIP() << "the engine did not keep the lone lead byte";
  EXPECT_EQ(model_.Rows()[0].line.tekiyou1.bytes(), std::string(39, 'a'));
  // The cut alone is no correction. Editing the amount makes the row a changed one, which the
  // write-back then stores with its description.
  ASSERT_TRUE(model_.SetCell(0, TSearchColumn::Lkingaku, Cp932String("1200")));
  ASSERT_TRUE(model_.PostRow(0));
  boxes_.Answer(platform::mrYes);
  model_.Button10Click();
  EXPECT_EQ(Value("AAA", "SELECT tekiyou1 FROM denpyou1"), std::string(39, 'a'));
}

// Only a lead byte in 40th place is dropped. With 38 letters and a kanji, the 40th byte is the
// second half of a whole character and stays. With 38 letters and a lone lead byte the text has 39
// bytes, so the rule does not apply and it is left as it is.
TEST_F(VoucherSearchTest, CutKeepsWholeCharacters) {
  const std::string kanji = "\x8a\xbf";  // one double-byte character
  struct Case {
    std::string text, cut;
  } cases[] = {
      {std::string(39, 'a') + "\x82", std::string(39, 'a')},
      {std::string(38, 'a') + kanji, std::string(38, 'a') + kanji},
      {std::string(40, 'a'), std::string(40, 'a')},
      {std::string(38, 'a') + "\x82", std::string(38, 'a') + "\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutSearchDescription(Cp932String(c.text)).bytes(), c.cut);
}

// All cases type into the same row, one after another. A refused text leaves the cell as it was:
// the amount goes to "△1,500", then to -300, and the third text is refused, so -300 is what
// remains at the end.
TEST_F(VoucherSearchTest, ATypedCellThatDoesNotFitItsFieldIsRefusedWithItsReason) {
  struct Case {
    TSearchColumn column;
    const char* typed;
    const char* refusal;  // "" when taken
  } cases[] = {
      {TSearchColumn::Lkingaku, "△1,500", ""},
      {TSearchColumn::Lkingaku, "-300", ""},
      {TSearchColumn::Lkingaku, "１２O", "金額は数字で入力してください。"},
      {TSearchColumn::FlgU, "1", ""},
      {TSearchColumn::FlgV, "2", "*1（決算整理伝票）と*2（未決済伝票）は0か1で入力してください。"},
      {TSearchColumn::LflgS, "20", ""},
      {TSearchColumn::RflgS, "21", "税区分は0から20までの数字で入力してください。"},
      {TSearchColumn::Lcode, "501000", "科目コードは5文字以内で入力してください。"},
      {TSearchColumn::RHcode, "0001", "補助科目コードは3文字以内で入力してください。"},
  };
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  ASSERT_TRUE(model_.Button15Click());
  const int row = RowOf(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // New for each case, so that texts() holds only what this one cell caused.
    platform::testing::ScriptedMessageBoxes boxes;
    // An empty refusal starts with the terminating zero, which makes the expected result true.
    EXPECT_EQ(model_.SetCell(row, c.column, Cp932String::FromUtf8(c.typed)), *c.refusal == 0);
    EXPECT_EQ(boxes.texts(), *c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
  }
  EXPECT_EQ(model_.Rows()[row].line.Lkingaku, -300);
  EXPECT_TRUE(model_.Edited());
  // The edits are held in the row until it is posted. Posting copies the debit amount to the
  // credit side and ends the edited state.
  ASSERT_TRUE(model_.PostRow(row));
  EXPECT_EQ(model_.Rows()[row].line.Rkingaku, -300);
  EXPECT_FALSE(model_.Edited());
}

// Follows one correction all the way from the cells to the journal. Voucher 5 has two lines and so
// refuses edits, since changing one of them alone would upset the balance of the voucher.
TEST_F(VoucherSearchTest, SingleLineCorrectionSetsCreditToDebitAndIsWrittenBack) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  ASSERT_TRUE(model_.Button15Click());
  const int row = RowOf(1, 1);
  EXPECT_FALSE(model_.CompoundRow(row));
  EXPECT_TRUE(model_.CompoundRow(RowOf(5, 1)));
  EXPECT_FALSE(model_.SetCell(RowOf(5, 1), TSearchColumn::Lkingaku, Cp932String("1")));
  ASSERT_TRUE(model_.SetCell(row, TSearchColumn::Lkingaku, Cp932String("1500")));
  // The account and its sub-account are typed one after the other. Codes are checked against the
  // chart only when the row is posted, so the state between the two edits raises no message.
  ASSERT_TRUE(model_.SetCell(row, TSearchColumn::Rcode, Cp932String("10120")));
  ASSERT_TRUE(model_.SetCell(row, TSearchColumn::RHcode, Cp932String("001")));
  ASSERT_TRUE(model_.PostRow(row));
  EXPECT_EQ(model_.Rows()[row].line.Rkingaku, 1500);
  EXPECT_EQ(model_.Rows()[row].RHkamokumei.ToUtf8(), "Ａ銀行");
  EXPECT_TRUE(model_.Rows()[row].chkmdy);
  // Posting changes only the row in memory; the journal still has the old line until the question
  // of 変更確定 is answered Yes.
  EXPECT_TRUE(model_.Pending());
  boxes_.Answer(platform::mrYes);
  model_.Button10Click();
  EXPECT_FALSE(model_.Pending());
  EXPECT_EQ(Rows("AAA", "SELECT Lkingaku, Rkingaku, Rcode, RHcode, tekiyou1 FROM denpyou1 WHERE SNo = 1"),
            (SearchTable{{"1500", "1500", "10120", "001", "事務用品"}}));
}

// The mistyped text must not leave a zero or the leading 12 behind, so the amount is checked to be
// still 1000 before the valid one is typed.
TEST_F(VoucherSearchTest, ANegativeAmountIsTakenAndWrittenBackAndAMistypedOneKeepsTheValue) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  ASSERT_TRUE(model_.Button15Click());
  const int row = RowOf(1, 1);
  EXPECT_FALSE(model_.SetCell(row, TSearchColumn::Lkingaku, Cp932String("12a")));
  EXPECT_EQ(model_.Rows()[row].line.Lkingaku, 1000);
  ASSERT_TRUE(model_.SetCell(row, TSearchColumn::Lkingaku, Cp932String("-1500")));
  ASSERT_TRUE(model_.PostRow(row));
  EXPECT_EQ(model_.Rows()[row].line.Rkingaku, -1500);
  boxes_.Answer(platform::mrYes);
  model_.Button10Click();
  EXPECT_EQ(Rows("AAA", "SELECT Lkingaku, Rkingaku FROM denpyou1 WHERE SNo = 1"), (SearchTable{{"-1500", "-1500"}}));
}

// A code the chart lacks stays as typed when its row is posted: the
// write-back's rules tell voucher, line and cause at once and mark the
// field, and 変更確定 refuses the same until it is mended.
TEST_F(VoucherSearchTest, AnUnknownCodeStaysMarkedAndIsTold) {
  // Each case runs through four stages: posting is refused, 変更確定 is refused with the same cause,
  // the field is mended, and the correction is written.
  const struct Case {
    const char* name;
    int sno;
    TSearchColumn column;
    const char* typed;
    // The number expected in the row's `faults`, which counts the journal's fields from 1 to 17.
    int field;  // the journal's field marked
    const char* cause;
    // The code the line had in the journal, so that after mending only the amount differs from
    // what is stored.
    const char* mended;
    const char* amount;  // the line's amount as stored before
  } cases[] = {
      {"unknown account", 1, TSearchColumn::Lcode, "77777", 4,
       "伝票番号 1 の 1 行目の借方科目「77777」：科目にないコードです。", "50100", "1000"},
      {"unknown sub-account", 2, TSearchColumn::LHcode, "009", 6,
       "伝票番号 2 の 1 行目の借方補助「009」：この科目の補助科目にないコードです。", "001", "5000"},
      {"sub-account on an account without", 1, TSearchColumn::RHcode, "001", 7,
       "伝票番号 1 の 1 行目の貸方補助「001」：補助科目のない科目ですので、補助コードは付けられません。", "", "1000"},
  };
  WriteJournal(SearchJournal());
  // Every case compares the whole journal with this copy, which is why each must put its line back
  // at the end.
  const SearchTable stored = Rows("AAA", "SELECT * FROM denpyou1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    // A model of its own per case starts without rows, marks or pending corrections. Its state has
    // no department set, which does not matter because Base() searches them all.
    TEntryScreenState state;
    VoucherSearchModel model(Program(), state);
    model.Conditions() = Base();
    ASSERT_TRUE(model.Button15Click());
    // There is no check for the end of the rows; the loop relies on the voucher being in the
    // result.
    int row = 0;
    while (model.Rows()[row].line.SNo != c.sno) ++row;
    // A valid amount goes along with the bad code. As the journal stays at the old amount, a fault
    // in one field is seen to hold back the whole line.
    ASSERT_TRUE(model.SetCell(row, TSearchColumn::Lkingaku, Cp932String("1500")));
    ASSERT_TRUE(model.SetCell(row, c.column, Cp932String(c.typed)));
    EXPECT_FALSE(model.PostRow(row));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                                 std::string("変更したデータには次の誤りがあります。直してから変更確定してください。\n") + c.cause});
    EXPECT_EQ(model.Rows()[row].line.Lkingaku, 1500) << "what was typed stays";
    EXPECT_EQ(model.Rows()[row].faults, std::set<int>{c.field});
    // A row that breaks a rule still counts as pending, so leaving the tab or closing the screen
    // does not lose it unasked.
    EXPECT_TRUE(model.Pending());
    // Even a Yes does not get the line written: the rules are checked again and the journal must
    // equal the copy.
    boxes.Answer(platform::mrYes);
    model.Button10Click();
    EXPECT_EQ(boxes.texts().back(), std::string("変更したデータは、次の誤りがありますので保存しませんでした。\n") + c.cause);
    EXPECT_EQ(Rows("AAA", "SELECT * FROM denpyou1"), stored);
    // Mended, the mark goes and the correction is written.
    ASSERT_TRUE(model.SetCell(row, c.column, Cp932String(c.mended)));
    EXPECT_TRUE(model.PostRow(row));
    EXPECT_TRUE(model.Rows()[row].faults.empty());
    boxes.Answer(platform::mrYes);
    model.Button10Click();
    EXPECT_FALSE(model.Pending());
    EXPECT_EQ(Rows("AAA", "SELECT Lkingaku FROM denpyou1 WHERE SNo = " + std::to_string(c.sno)), (SearchTable{{"1500"}}));
    // Puts both amounts back. The first and third case use voucher 1, and with 1500 left in it the
    // next comparison with `stored` would fail.
    testing::RunSql("AAA", std::string("UPDATE denpyou1 SET Lkingaku = ") + c.amount + ", Rkingaku = " + c.amount +
                               " WHERE SNo = " + std::to_string(c.sno));
  }
}

// Only 変更確定 answered No keeps the corrections. Leaving the tab or changing the class must settle
// them at once, so No discards them there and a message says so.
TEST_F(VoucherSearchTest, PendingCorrectionsOnNoTabChangeAndClassChange) {
  struct Case {
    const char* name;
    std::function<void(VoucherSearchModel&)> action;
    std::vector<platform::TModalResult> answers;
    const char* stored;  // Lkingaku of line 1 afterwards
    bool pending;
    const char* last_message;
  } cases[] = {
      {"変更確定 answered No keeps them pending", [](VoucherSearchModel& m) { m.Button10Click(); },
       {platform::mrNo}, "1000", true, "変更したデータを保存しますか。"},
      {"tab change answered Yes writes", [](VoucherSearchModel& m) { m.TabHide(); }, {platform::mrYes}, "1500",
       false, "変更したデータを保存しますか。"},
      {"tab change answered No discards, saying so", [](VoucherSearchModel& m) { m.TabHide(); }, {platform::mrNo},
       "1000", false, "変更したデータは保存せずに取り消しました。"},
      {"class change answered No discards, saying so", [](VoucherSearchModel& m) { m.RadioGroup6Click(1); },
       {platform::mrNo}, "1000", false, "変更したデータは保存せずに取り消しました。"},
      {"new search answered Yes writes first", [](VoucherSearchModel& m) { m.Button15Click(); }, {platform::mrYes},
       "1500", false, "変更したデータを保存しますか。"},
  };
  for (const Case& c : cases) {
    // The journal and the master tables are emptied because WriteJournal runs again for each case,
    // and each must start from the same book.
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    for (const char* table : {"BUMON", "kamoku", "Mkamoku", "hojokamoku", "Mhojokamoku"})
      testing::RunSql("AAA", std::string("DELETE FROM ") + table);
    WriteJournal(SearchJournal());
    TEntryScreenState state;
    VoucherSearchModel model(Program(), state);
    model.Conditions() = Base();
    ASSERT_TRUE(model.Button15Click()) << c.name;
    int row = -1;
    for (int i = 0; i < model.Count(); ++i)
      if (model.Rows()[i].line.SNo == 1) row = i;
    ASSERT_TRUE(model.SetCell(row, TSearchColumn::Lkingaku, Cp932String("1500"))) << c.name;
    // The action must find a posted correction; a cell that is merely edited is a different state,
    // told by Edited().
    ASSERT_TRUE(model.PostRow(row)) << c.name;
    for (platform::TModalResult a : c.answers) boxes_.Answer(a);
    c.action(model);
    EXPECT_EQ(Value("AAA", "SELECT Lkingaku FROM denpyou1 WHERE SNo = 1"), c.stored) << c.name;
    EXPECT_EQ(model.Pending(), c.pending) << c.name;
    // boxes_ collects the messages of all cases, so only the last one is compared. After a No that
    // discards, it is the notice and no longer the question.
    EXPECT_EQ(boxes_.texts().back(), c.last_message) << c.name;
    // An answer left over would mean that the question was not asked, and it would also be taken
    // by the next case.
    EXPECT_EQ(boxes_.unused_answers(), 0u) << c.name;
  }
}

// Vouchers 1 and 4 are both corrected, but only 4 is changed behind the model's back. One conflict
// must not stop the other line from being written.
TEST_F(VoucherSearchTest, LineChangedByAnotherWriterIsSkippedAndListed) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  ASSERT_TRUE(model_.Button15Click());
  for (int sno : {1, 4}) {
    const int row = RowOf(sno, 1);
    ASSERT_TRUE(model_.SetCell(row, TSearchColumn::Lkingaku, Cp932String("9")));
    ASSERT_TRUE(model_.PostRow(row));
  }
  // Touches a field that the correction leaves alone. The check covers the stored line as a whole,
  // so this is enough to have voucher 4 skipped.
  testing::RunSql("AAA", "UPDATE denpyou1 SET tekiyou2 = 'other' WHERE SNo = 4");
  boxes_.Answer(platform::mrYes);
  model_.Button10Click();
  EXPECT_EQ(Value("AAA", "SELECT Lkingaku FROM denpyou1 WHERE SNo = 1"), "9");
  EXPECT_EQ(Rows("AAA", "SELECT Lkingaku, tekiyou2 FROM denpyou1 WHERE SNo = 4"), (SearchTable{{"2000", "other"}}));
  // The message names a skipped line by voucher and line number, here "4-1"; the line that was
  // written must not appear.
  EXPECT_NE(boxes_.texts().back().find("4-1"), std::string::npos) << boxes_.texts().back();
  EXPECT_EQ(boxes_.texts().back().find("1-1"), std::string::npos) << boxes_.texts().back();
}

// The second model shares only the program and the table wdenpyo with the first. It takes names
// and totals from that table, but it has no loaded journal lines to compare with, so it accepts no
// edits before its own search.
TEST_F(VoucherSearchTest, ANewShowingShowsTheLastResultReadOnlyUntilItSearches) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  model_.Conditions().to = Date("2024-05-31");
  ASSERT_TRUE(model_.Button15Click());
  ASSERT_EQ(model_.Count(), 4);
  TEntryScreenState state;
  VoucherSearchModel next(Program(), state);
  next.TabShow();
  EXPECT_FALSE(next.Loaded());
  ASSERT_EQ(next.Count(), 4);
  // Results are ordered by voucher number by default, so index 1 is voucher 2.
  EXPECT_EQ(next.Rows()[1].line.SNo, 2);
  EXPECT_EQ(next.Rows()[1].Lkamokumei.ToUtf8(), model_.Rows()[1].Lkamokumei.ToUtf8());
  EXPECT_EQ(next.DebitTotal(), model_.DebitTotal());
  // Rows a search of this showing did not load are never written back.
  EXPECT_FALSE(next.SetCell(0, TSearchColumn::Lkingaku, Cp932String("5")));
  // Handing a voucher over needs no loaded line, so it works on read-only rows as well. Index 2 is
  // voucher 3.
  next.CellClick(2);
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "3");
  next.Conditions() = Base();
  ASSERT_TRUE(next.Button15Click());
  EXPECT_TRUE(next.Loaded());
  EXPECT_TRUE(next.SetCell(0, TSearchColumn::Lkingaku, Cp932String("5")));
}

// A click passes on the voucher number and sets the department box to the line's own department, 2
// for voucher 3, although the screen stands at 1. Only the double click goes on to open the entry
// tab.
TEST_F(VoucherSearchTest, ClickHandsTheVoucherOver) {
  WriteJournal(SearchJournal());
  model_.Conditions() = Base();
  ASSERT_TRUE(model_.Button15Click());
  int box = -1;
  bool opened = false;
  // Both callbacks refer to locals of this test, so the model may call them only while the test
  // body runs.
  model_.DepartmentBox = [&](int dept) { box = dept; };
  model_.OpenEntryTab = [&] { opened = true; };
  model_.CellClick(RowOf(3, 1));
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "3");
  EXPECT_EQ(box, 2);
  EXPECT_FALSE(opened);
  // No single click on voucher 1 comes first, so the double click has to hand over the number
  // itself.
  model_.CellDoubleClick(RowOf(1, 1));
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "1");
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace app
