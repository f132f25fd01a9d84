// The journal slip forms without the database: the income and payment tests
// with and without the code range, the captions a page keeps from the page
// before, format 2's voucher rules in order, the group names, and the texts
// the layout formats print.

#include "app/statements/slips/slip_form_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/statements/slips/slip_layout_texts.h"
#include "platform/data/date_time.h"

namespace app {
namespace {

// The expected texts are UTF-8 literals while the model works in Cp932String, so every Japanese
// text going in passes through here and every result is turned back by SlipShown before it is
// compared.
Cp932String SlipTestU(const char* utf8) { return Cp932String::FromUtf8(utf8); }
std::string SlipShown(const Cp932String& text) { return text.ToUtf8(); }

// The arguments follow the order of TSlipChartRow's fields, so `level` is FlgA and b, c and e are
// FlgB, FlgC and FlgE. Leaving out `e` gives an empty FlgE, which is not the same as 0.
TSlipChartRow SlipRow(const char* code, const char* name, const char* level, std::optional<int> b, std::optional<int> c,
                      std::optional<int> e = {}) {
  return {code, SlipTestU(name), level, b, c, e};
}

// A chart shaped like the shared fixture chart.
TSlipFormChart SlipTestChart() {
  return TSlipFormChart({
      SlipRow("10000", "流動資産", "3", 1, 0),
      SlipRow("10100", "現金預金", "1", 1, 0),
      SlipRow("10110", "現　金", "0", 1, 0, 1),
      SlipRow("10120", "普通預金", "0", 1, 0, 1),
      SlipRow("30000", "基本金の部", "2", 1, 1),
      SlipRow("30100", "第１号基本金", "0", 1, 1),
      SlipRow("40000", "帰属収入 の部", "3", 2, 1),
      SlipRow("40100", "授業料", "0", 2, 1),
      SlipRow("50000", "消費支出の部", "3", 2, 0),
      SlipRow("50100", "人件費", "0", 2, 0),
      SlipRow("50210", "消耗品費", "0", 2, 0, 1),
  });
}

TSlipRequest SlipTestRequest() {
  // Everything not set here keeps the default of TSlipRequest. Edit17 comes back as L2 on a
  // payment slip and the date as QRLabel6, so changing either breaks the caption test below.
  TSlipRequest request;
  request.Edit17 = SlipTestU("上記の金額確かに領収しました。");
  platform::TryEncodeDate(2024, 4, 10, request.DateTimePicker1);
  return request;
}

TEST(SlipFormModelTest, IncomeAndPaymentTestsByFlagsAndByCodeRange) {
  const TSlipFormChart chart = SlipTestChart();
  // A range replaces the flags instead of adding to them. 50100/10120 is a payment by its flags,
  // yet under 50000-59999 only the debit code lies inside, so the payment test fails and the
  // income test passes. Under 10000-19999 only the credit code lies inside and the results turn
  // round.
  const struct {
    const char* debit;
    const char* credit;
    const char* from;
    const char* to;
    bool payment, income;
  } cases[] = {
      {"10110", "40100", "", "", false, true},           // cash ← income
      {"50100", "10120", "", "", true, false},           // expense ← fund
      {"10110", "10120", "", "", false, false},          // between funds
      {"77777", "10110", "", "", false, false},          // the chart lacks the debit
      {"50100", "40100", "", "", false, false},          // expense against income: neither
      {"10110", "40100", "10000", "49999", true, true},  // both in the range: income wins on the page
      {"50100", "10120", "50000", "59999", false, true},
      {"50100", "10120", "10000", "19999", true, false},
      // Only one bound: no range, the flags decide.
      {"50100", "10120", "10000", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.debit) + "/" + c.credit + " " + c.from + "-" + c.to);
    TSlipRequest request = SlipTestRequest();
    request.Edit15 = Cp932String(c.from);
    request.Edit16 = Cp932String(c.to);
    const TSlipLine line = SlipLineOf(c.debit, c.credit, chart);
    // The two tests are asked separately because neither knows of the other: 10110/40100 under
    // 10000-49999 passes both. Which one wins is settled only when the captions are applied.
    EXPECT_EQ(SlipPaymentTest(line, request), c.payment);
    EXPECT_EQ(SlipIncomeTest(line, request), c.income);
  }
}

TEST(SlipFormModelTest, FormatOneCaptionsAndThePageThatCannotPrint) {
  const TSlipFormChart chart = SlipTestChart();
  TSlipRequest request = SlipTestRequest();
  // With Edit4 empty, Lhouhou takes its text from the fund account of the line.
  request.Edit4 = Cp932String();
  request.Edit6 = SlipTestU("山田様");
  // One captions object serves all three lines below, as it does for consecutive pages in print.
  // The order of the calls matters, since each checks what it changes and what the one before left
  // behind.
  TSlipCaptions captions = SlipStartCaptions(TSlipForm::Form1, request);
  // Stands for one printed page: look up the line, calculate its fields, then apply both to the
  // shared captions. The sub-account map is empty, so no sub-account name can appear in them.
  auto apply = [&](const char* debit, const char* credit) {
    const TSlipLine line = SlipLineOf(debit, credit, chart);
    ApplySlipLineCaptions(TSlipForm::Form1, line, SlipLineFields(TSlipForm::Form1, line, request, chart, {}), request,
                          captions);
  };
  // The debit 10110 is a fund (FlgB 1, FlgC 0) and the credit 40100 is income (2 and 1), so the
  // method comes from the debit side.
  apply("10110", "40100");
  EXPECT_EQ(SlipShown(captions.QRLabel1), "収　入　調　書");
  EXPECT_TRUE(captions.TitleRed);
  EXPECT_EQ(SlipShown(captions.QRLabel8), "収入年月日");
  EXPECT_EQ(SlipShown(captions.QRLabel14), "納入者");
  EXPECT_EQ(SlipShown(captions.Lhouhou), "現金");  // the cash account, spaces removed
  EXPECT_EQ(SlipShown(captions.L2), "上記のとおり収入しました。");
  EXPECT_FALSE(captions.Ldono);
  // Month and day carry no leading zero, and the space after 日 belongs to the format.
  EXPECT_EQ(SlipShown(captions.QRLabel6), "2024 年 4 月 10 日 ");

  // A payment directly after an income slip has to undo all of its captions, including the red
  // title and the hidden addressee. The method now comes from the credit side, 10120.
  apply("50100", "10120");
  EXPECT_EQ(SlipShown(captions.QRLabel1), "支　出　調　書");
  EXPECT_FALSE(captions.TitleRed);
  EXPECT_EQ(SlipShown(captions.QRLabel14), "支払先");
  EXPECT_EQ(SlipShown(captions.QRLabel17), "支出内容");
  EXPECT_EQ(SlipShown(captions.L1), "領　　　収　　　書");
  EXPECT_EQ(SlipShown(captions.L2), "上記の金額確かに領収しました。");
  EXPECT_EQ(SlipShown(captions.L3), "裏面添付・振込依頼書綴・担当部保管");
  EXPECT_EQ(SlipShown(captions.Lhouhou), "普通預金");
  EXPECT_TRUE(captions.Ldono);

  // Neither test: only the title changes, the payment's captions stay.
  apply("77777", "10110");
  EXPECT_EQ(SlipShown(captions.QRLabel1), "この仕訳は調書を出力できません。");
  EXPECT_FALSE(captions.TitleRed);
  EXPECT_EQ(SlipShown(captions.QRLabel14), "支払先");
  EXPECT_EQ(SlipShown(captions.Lhouhou), "普通預金");
}

TEST(SlipFormModelTest, MethodNameAndReceiptLineByFormAndSettings) {
  const TSlipFormChart chart = SlipTestChart();
  // The space inside the sub-account's name is deliberate: format 5 must print it as Ａ銀行, joined
  // to the account name.
  const TSlipSubAccounts subs = {{{"10120", "001"}, SlipTestU("Ａ 銀行")}};
  const struct {
    TSlipForm form;
    const char* method;
    bool no_name_line;
    const char* lhouhou;
    bool name_line;
    const char* label14;
  } cases[] = {
      {TSlipForm::Form1, "小切手", false, "小切手", true, "支払先"},
      {TSlipForm::Form1, "", true, "普通預金", false, "支払先"},
      {TSlipForm::Form5, "", true, "普通預金Ａ銀行", true, "摘　要　１"},  // no name-line switch in format 5
      {TSlipForm::Form11, "", false, "普通預金", true, "摘　　要"},
  };
  // A text in Edit4 wins over the account name. Without one, format 5 adds the sub-account's name
  // to the account's, while formats 1 and 11 print the account alone even though the line has a
  // sub-account.
  for (const auto& c : cases) {
    SCOPED_TRACE(SlipFormInfo(c.form).Screen);
    TSlipRequest request = SlipTestRequest();
    request.Edit4 = SlipTestU(c.method);
    request.CheckBox2 = c.no_name_line;
    TSlipCaptions captions = SlipStartCaptions(c.form, request);
    TSlipLine line = SlipLineOf("50100", "10120", chart);
    // SlipLineOf knows only the two account codes and the chart, so the sub-account code is set by
    // hand. Together with Rcode it forms the key {"10120", "001"} of `subs`.
    line.RHcode = "001";
    ApplySlipLineCaptions(c.form, line, SlipLineFields(c.form, line, request, chart, subs), request, captions);
    EXPECT_EQ(SlipShown(captions.Lhouhou), c.lhouhou);
    EXPECT_EQ(captions.QRLabel16, c.name_line);
    EXPECT_EQ(SlipShown(captions.QRLabel14), c.label14);
  }
}

TEST(SlipFormModelTest, SealDiagonalsFollowTheEmptyTitlesOnlyUnderCheckBox1) {
  TSlipRequest request = SlipTestRequest();
  // Edit7 and Edit10 are the titles of the first and fourth box, so marks[0] and marks[3] must
  // stay false once the diagonals are switched on.
  request.Edit7 = SlipTestU("理事長");
  request.Edit10 = SlipTestU("会計");
  std::array<bool, 8> marks{};
  // CheckBox1 is still off here, so the call must leave the array as it was passed in.
  ApplySlipSealMarks(request, 8, marks);
  EXPECT_EQ(marks, (std::array<bool, 8>{}));
  request.CheckBox1 = true;
  ApplySlipSealMarks(request, 8, marks);
  EXPECT_EQ(marks, (std::array<bool, 8>{false, true, true, false, true, true, true, true}));
  std::array<bool, 8> six{};
  // Boxes seven and eight have no title either, but with a count of six their entries are not
  // touched and stay false.
  ApplySlipSealMarks(request, 6, six);
  EXPECT_EQ(six, (std::array<bool, 8>{false, true, true, false, true, true, false, false}));
}

TEST(SlipFormModelTest, FormatTwoSlipSideAndVoucherRulesInOrder) {
  const TSlipFormChart chart = SlipTestChart();
  const TSlipSubAccounts subs = {{{"10120", "001"}, SlipTestU("Ａ銀行")}};
  TSlipRequest request = SlipTestRequest();
  // 消耗品費 (FlgE 1) / 普通預金: the income rule of FlgEL 1 first, then the
  // expense rule prints the footer again.
  TSlipLine first = SlipLineOf("50210", "10120", chart);
  first.RHcode = "001";
  // The amounts are optional and SlipLineOf leaves them empty, so they are filled in for Pkingaku2
  // to have a value.
  first.Lkingaku = 54000;
  first.Rkingaku = 54000;
  const TSlipLineFields fields = SlipLineFields(TSlipForm::Form2, first, request, chart, subs);
  // On an expense line format 2 names the debit account as the slip's account and the credit
  // account, with its sub-account, as the counter account. The group name accepts FlgA 3 here:
  // 50210 finds 50000, the nearest heading.
  EXPECT_EQ(SlipShown(fields.kamokucode), "50210");
  EXPECT_EQ(SlipShown(fields.kamokumei2), "普通預金Ａ銀行");
  EXPECT_EQ(fields.Pkingaku2, 54000);
  EXPECT_EQ(SlipShown(fields.kamokukou), "消費支出の部");

  const struct {
    const char* debit;
    const char* credit;
    bool covered;
    const char* title;
    bool footer;
    const char* label14;
    const char* label23;
  } cases[] = {
      {"50210", "10120", false, "支　出　調　書", true, "支払先", "日  付"},
      // Cash has FlgE 1 in this chart: the income title and no footer.
      {"10110", "30100", false, "収　入　調　書", false, "納入者", "日  付"},
      {"10110", "40100", true, "収　入　調　書", false, "摘要１", "収入年月日"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.debit) + "/" + c.credit);
    // CheckBox3 changes only the wording in these cases: the third row gets 摘要１ and 収入年月日 where
    // the second has 納入者 and 日  付.
    request.CheckBox3 = c.covered;
    // Each case starts from fresh captions. They carry over from voucher to voucher, so a footer
    // hidden by one case could otherwise show up in the next.
    TSlipVoucherCaptions captions = SlipStartVoucherCaptions(request);
    ApplySlipVoucherCaptions(SlipLineOf(c.debit, c.credit, chart), request, captions);
    EXPECT_EQ(SlipShown(captions.QRLabel1), c.title);
    EXPECT_EQ(captions.Footer, c.footer);
    EXPECT_EQ(SlipShown(captions.QRLabel14), c.label14);
    EXPECT_EQ(SlipShown(captions.QRLabel23), c.label23);
  }
}

TEST(SlipFormModelTest, GroupNamesReadTheChartDownToTheAccount) {
  const TSlipFormChart chart = SlipTestChart();
  // 40100 finds 40000 (FlgA 3) first. With level2_only that row is passed over and the search goes
  // on up to 30000 (FlgA 2). 10110 has only a FlgA 3 heading above it, so level2_only gives an
  // empty name. 77777 gives an empty name although headings come before it, because the account
  // itself must be in the chart.
  const struct {
    const char* code;
    bool level2_only;
    const char* name;
  } cases[] = {
      {"40100", false, "帰属収入の部"},  // spaces removed
      {"40100", true, "基本金の部"},    {"10110", false, "流動資産"}, {"10110", true, ""}, {"77777", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SlipShown(chart.GroupName(c.code, c.level2_only)), c.name);
  }
  // The pair version accepts only FlgA 2: 50100 passes over its nearest heading 50000 (FlgA 3) and
  // arrives at 30000. An empty code gives an empty name without disturbing the other side.
  const auto [debit, credit] = chart.GroupNames("", "50100");
  EXPECT_EQ(SlipShown(debit), "");
  EXPECT_EQ(SlipShown(credit), "基本金の部");
}

TEST(SlipFormModelTest, RangeBoxesThatAreNotWholeNumbersCountAsZero) {
  // A leading space is accepted, but 1a is not read as 1 and full-width digits do not count as
  // digits. 99999999999 does not fit an int and gives 0 instead of being cut to the largest value.
  const struct {
    const char* text;
    int bound;
  } cases[] = {{"12", 12}, {" 7", 7}, {"", 0}, {"1a", 0}, {"１２", 0}, {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(SlipRangeBound(SlipTestU(c.text)), c.bound) << c.text;
}

TEST(SlipLayoutTextsTest, CreationDateTotalLineAndAddressees) {
  platform::TDateTime date = 0;
  platform::TryEncodeDate(2024, 4, 5, date);
  // Unlike the issue date of the slips, the creation date pads month and day to two digits.
  EXPECT_EQ(SlipShown(SlipCreationDateText(date)), "作成日　2024年04月05日");
  // The figure with its yen sign (the backslash) is right-aligned in ten places and a closing
  // hyphen follows: \300,000 has eight characters and gets two spaces, \0 has two and gets eight.
  // A minus goes before the yen sign and takes a place. \1,234,567,890 is longer than ten and
  // prints in full.
  const struct {
    double total;
    const char* line;
  } totals[] = {{300000,
                 "金 額 "
                 "  \\300,000-"},
                {0,
                 "金 額 "
                 "        \\0-"},
                {-5000,
                 "金 額 "
                 "   -\\5,000-"},
                {1234567890,
                 "金 額 "
                 "\\1,234,567,890-"}};
  for (const auto& c : totals) EXPECT_EQ(SlipShown(SlipTotalLineText(c.total)), c.line);

  TSlipRequest request;
  request.Edit18 = SlipTestU("県職");
  request.Edit19 = SlipTestU("佐藤");
  request.Edit20 = SlipTestU("連合");
  request.Edit21 = SlipTestU("鈴木");
  request.Edit22 = SlipTestU("病院");
  request.Edit23 = SlipTestU("高橋");
  // Departments 2 and 3 share the second addressee. Any other number, and a line without a
  // department, must give no addressee at all instead of an empty one.
  const struct {
    std::optional<int> bumon;
    const char* organisation;
  } departments[] = {{1, "県職"}, {2, "連合"}, {3, "連合"}, {4, "病院"}, {5, nullptr}, {0, nullptr}, {{}, nullptr}};
  for (const auto& c : departments) {
    const std::optional<TSlipAddressee> names = SlipAddresseeOf(request, c.bumon);
    ASSERT_EQ(names.has_value(), c.organisation != nullptr);
    if (names) {
      EXPECT_EQ(SlipShown(names->Organisation), c.organisation);
    }
  }
}

TEST(SlipLayoutTextsTest, TheLayoutsAndKindsOfEachFormat) {
  // `index` counts from 0, so index 3 is format 4 and index 6 is format 7, where radio2 picks the
  // single or the multi layout. A layout listed twice is two separate prints on the same form.
  // Indexes 0 and 10 are formats 1 and 11, which read the journal themselves and have no layout
  // prints.
  const struct {
    int index, radio2;
    std::vector<std::string> layouts;
  } cases[] = {
      {3, 0, {"statements/slip_4_income.json", "statements/slip_4_payment.json"}},
      {5, 0, {"statements/slip_6.json", "statements/slip_6.json", "statements/slip_6_transfer.json"}},
      {6, 0, {"statements/slip_7_single.json", "statements/slip_7_single.json"}},
      {6, 1, {"statements/slip_7_multi.json", "statements/slip_7_multi.json"}},
      {7, 0, {"statements/slip_8.json"}},
      {8, 0, {"statements/slip_9.json"}},
      {9, 0, {"statements/slip_10.json"}},
      {0, 0, {}},
      {10, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> layouts;
    // The layouts are gathered in the order they are returned, so the comparison checks the
    // printing order as well.
    for (const TSlipLayoutPrint& print : SlipLayoutPrints(c.index, c.radio2)) layouts.push_back(print.Layout);
    EXPECT_EQ(layouts, c.layouts) << c.index;
  }
  // Format 7 has no transfer print.
  for (const TSlipLayoutPrint& print : SlipLayoutPrints(6, 1)) EXPECT_NE(print.Kind, TSlipKind::Transfer);
}

}  // namespace
}  // namespace app
