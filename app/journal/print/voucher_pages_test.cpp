// The voucher print's pages, kinds and harmonisation over small rows.

#include "app/journal/print/voucher_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// The date follows the voucher number, 45401 for 20001 and 45402 for 20002, so a heading copied
// from the wrong voucher shows up in a comparison.
TPrintLine Line(int sno, int sub_no, int dept = 2, std::optional<int> kind = std::nullopt) {
  TPrintLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.FlgT = dept;
  line.FlgC = kind;
  line.hizuke = 45400 + sno % 100;
  return line;
}

std::vector<TPrintLine> Voucher(int sno, std::vector<int> subs, int dept = 2) {
  std::vector<TPrintLine> lines;
  for (int sub : subs) lines.push_back(Line(sno, sub, dept));
  return lines;
}

// Both ends are included; a start above the end gives an empty list.
std::vector<int> Range(int from, int to) {
  std::vector<int> subs;
  for (int i = from; i <= to; ++i) subs.push_back(i);
  return subs;
}

// Rows as "page.slot:number-line" ("_" for a filler's line, "?" for no number).
std::string Layout(const std::vector<TPrintLine>& rows) {
  // Fillers print their number too, so the expected text also pins which voucher a blank slot is
  // counted to.
  std::string text;
  for (const TPrintLine& row : rows) {
    if (!text.empty()) text += ' ';
    text += std::to_string(row.SNo1) + "." + std::to_string(row.SNo2) + ":" +
            (row.SNo ? std::to_string(*row.SNo) : "?") + "-" +
            (row.Filler ? "_" : std::to_string(row.Sub_No.value_or(0)));
  }
  return text;
}

TEST(VoucherPagesTest, LinesTakeTheirSlotsWithFillersInTheGaps) {
  struct Case {
    const char* name;
    std::vector<TPrintLine> lines;
    int slots;
    std::string layout;
  } cases[] = {
      {"lines 1 to 3 on seven slots", Voucher(20001, {1, 2, 3}), 7,
       "1.1:20001-1 1.2:20001-2 1.3:20001-3 1.4:20001-_ 1.5:20001-_ 1.6:20001-_ 1.7:20001-_"},
      {"ten lines make two pages", Voucher(20001, Range(1, 10)), 7,
       "1.1:20001-1 1.2:20001-2 1.3:20001-3 1.4:20001-4 1.5:20001-5 1.6:20001-6 1.7:20001-7 "
       "2.1:20001-8 2.2:20001-9 2.3:20001-10 2.4:20001-_ 2.5:20001-_ 2.6:20001-_ 2.7:20001-_"},
      {"lines 1, 2 and 5 leave slots 3 and 4 blank", Voucher(20001, {1, 2, 5}), 7,
       "1.1:20001-1 1.2:20001-2 1.3:20001-_ 1.4:20001-_ 1.5:20001-5 1.6:20001-_ 1.7:20001-_"},
      {"one slot: a page per line", Voucher(20001, {1, 2, 3}), 1, "1.1:20001-1 2.1:20001-2 3.1:20001-3"},
      {"twenty slots without fillers: a page per voucher", [] {
         auto lines = Voucher(20001, {1, 2, 5});
         for (auto& line : Voucher(20002, {1})) lines.push_back(line);
         return lines;
       }(),
       0, "1.1:20001-1 1.2:20001-2 1.5:20001-5 2.1:20002-1"},
      {"a voucher stored from line 2 starts with a filler without a number", Voucher(20001, {2}), 7,
       "1.1:?-_ 1.2:20001-2 1.3:20001-_ 1.4:20001-_ 1.5:20001-_ 1.6:20001-_ 1.7:20001-_"},
      {"a line without a number goes to the last slot and ends", Voucher(20001, {0}), 2, "1.1:?-_ 1.2:20001-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Layout(FillVoucherPages(c.lines, c.slots, nullptr)), c.layout);
  }
}

TEST(VoucherPagesTest, TheWholeCorporationTakesTheMarkedDepartmentsAndApportionedLinesByChoice) {
  std::vector<TPrintLine> lines;
  // Every line here has Sub_No 1 and so starts a page, the point at which the selection is asked.
  // Department 21 is the last entry of F1 and stays 0, so its line is left out in both cases.
  for (auto [sno, dept] : {std::pair(10001, 1), std::pair(20001, 2), std::pair(30001, 3), std::pair(990001, 0),
                           std::pair(210001, 21)})
    lines.push_back(Line(sno, 1, dept));
  struct Case {
    const char* name;
    bool apportioned;
    std::vector<int> numbers;
  } cases[] = {
      {"departments 1 and 3, apportioned left out", false, {10001, 30001}},
      {"departments 1 and 3 with the apportioned lines", true, {10001, 30001, 990001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDeptZeroSelection selection;
    selection.F1[1] = selection.F1[3] = 1;
    selection.IncludeApportioned = c.apportioned;
    std::vector<int> numbers;
    // Slots 0 makes no fillers, so every row has a number to dereference.
    for (const TPrintLine& row : FillVoucherPages(lines, 0, &selection)) numbers.push_back(*row.SNo);
    EXPECT_EQ(numbers, c.numbers);
  }
}

// Flag 1 marks a fund account. A debit flag other than 1 makes a payment, a credit flag other than
// 1 a receipt, and both together a transfer. A missing flag takes no part, so an unknown debit
// leaves the credit side to decide.
TEST(VoucherPagesTest, KindFollowsTheFundFlagsOfBothSides) {
  const std::optional<int> none;
  struct Case {
    const char* name;
    std::optional<int> debit, credit;
    bool display;
    std::optional<int> kind;
  } cases[] = {
      {"expense against cash is a payment", 0, 1, true, 0},
      {"cash against income is a receipt", 1, 0, true, 1},
      {"unknown debit against income is a receipt", none, 0, true, 1},
      {"two non-fund accounts make a transfer", 0, 0, true, 2},
      {"two fund accounts leave it blank", 1, 1, true, none},
      {"without the kind display everything is a transfer", 0, 1, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VoucherKind(c.debit, c.credit, c.display), c.kind);
  }
}

// Rows are read from the end. For 0, 1, 0 the last row sets 0, the middle 1 differs and becomes 2,
// and the first already agrees. For 1 and blank, the blank row is passed before a kind is known
// and stays blank.
TEST(VoucherPagesTest, HarmonisationTurnsEarlierLinesOfAnotherKindIntoTransfers) {
  const std::optional<int> none;
  struct Case {
    const char* name;
    std::vector<std::optional<int>> kinds;
    std::vector<std::optional<int>> harmonised;
  } cases[] = {
      {"0, 1, 0 keeps the first", {0, 1, 0}, {0, 2, 0}},
      {"1, 0 turns the first", {1, 0}, {2, 0}},
      {"blank before the last line's kind becomes a transfer", {none, 1}, {2, 1}},
      {"a blank last line sets nothing", {1, none}, {1, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TPrintLine> rows;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) rows.push_back(Line(20001, static_cast<int>(i) + 1, 2, c.kinds[i]));
    rows.push_back(Line(20002, 1, 2, 1));  // another voucher keeps its own kind
    // Voucher 20002 is met first with kind 1; kept under its own number, that kind must not become
    // the reference for 20001.
    HarmoniseKinds(rows);
    std::vector<std::optional<int>> kinds;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) kinds.push_back(rows[i].FlgC);
    EXPECT_EQ(kinds, c.harmonised);
    EXPECT_EQ(rows.back().FlgC, 1);
  }
}

TEST(VoucherPagesTest, APageStartingWithAFillerIsHeadedByItsFirstLine) {
  // The first voucher fills its page; the next one was stored from line 3.
  std::vector<TPrintLine> lines = Voucher(20001, Range(1, 7));
  lines.push_back(Line(20002, 3, 2, 1));
  std::vector<TPrintLine> rows = FillVoucherPages(lines, 7, nullptr);
  HeadLeadingFillers(rows);
  ASSERT_EQ(rows.size(), 14u);
  for (int k : {7, 8}) {
    EXPECT_EQ(rows[k].SNo, 20002);
    EXPECT_EQ(rows[k].hizuke, rows[9].hizuke);
    EXPECT_EQ(rows[k].FlgC, 1);
    // Taking a heading does not turn a filler into a real line.
    EXPECT_TRUE(rows[k].Filler);
  }
  // The first page starts with a real line, so its number must not change.
  EXPECT_EQ(rows[0].SNo, 20001);
}

}  // namespace
}  // namespace app
