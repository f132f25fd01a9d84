#include "app/totals/column_pair_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/amount_sum.h"

namespace app {
// Named: the test build joins this file with the other totals tests.
namespace column_pair_sums_test {

using platform::TCurrency;

constexpr TCurrency kYen = 10000;  // currency values are ten-thousandths of a yen

struct TLineIn {
  int column;
  const char* debit;
  const char* credit;
  TCurrency left, right;
};

// What a pair shows: its accounts, whether the amounts differ, and per
// counted column the debit and credit sums.
struct TPairOut {
  std::string debit, credit;
  bool unequal;
  std::vector<std::tuple<int, TCurrency, TCurrency>> columns;
  friend bool operator==(const TPairOut&, const TPairOut&) = default;
};

std::vector<TPairOut> SumsOf(const std::vector<TLineIn>& lines) {
  TColumnPairSums sums;
  sums.Begin({});
  for (const TLineIn& line : lines) sums.Add(line.column, line.debit, line.credit, line.left, line.right);
  sums.Sum();
  std::vector<TPairOut> pairs;
  for (const TColumnPairSums::TPair& pair : sums.Pairs()) {
    TPairOut out{pair.debit, pair.credit, pair.unequal, {}};
    for (int k = 0; k <= TColumnPairSums::kColumns; ++k) {
      if (pair.counted.test(static_cast<std::size_t>(k)))
        out.columns.emplace_back(k, pair.sums[static_cast<std::size_t>(k)].debit,
                                 pair.sums[static_cast<std::size_t>(k)].credit);
    }
    pairs.push_back(out);
  }
  return pairs;
}

std::ostream& operator<<(std::ostream& out, const TPairOut& pair) {
  out << pair.debit << "/" << pair.credit << (pair.unequal ? " unequal" : "");
  for (const auto& [k, debit, credit] : pair.columns) out << " [" << k << ": " << debit << ", " << credit << "]";
  return out;
}

// The lines of one pair, column and kind of amounts make one sum, whatever
// lies between them; the pairs come ordered by their codes as first met.
TEST(ColumnPairSumsTest, SumsEachPairPerColumn) {
  const struct {
    const char* name;
    std::vector<TLineIn> lines;
    std::vector<TPairOut> pairs;
  } cases[] = {
      {"no lines", {}, {}},
      {"one pair over two columns, apart in the journal",
       {{3, "100", "200", 5, 5}, {1, "300", "100", 7, 7}, {3, "100", "200", 2, 2}, {20, "100", "200", 1, 1}},
       {{"100", "200", false, {{3, 7, 7}, {20, 1, 1}}}, {"300", "100", false, {{1, 7, 7}}}}},
      {"a line of differing amounts is a pair of its own",
       {{1, "100", "200", 5, 5}, {1, "100", "200", 5, 0}, {1, "100", "200", 0, 4}},
       {{"100", "200", false, {{1, 5, 5}}}, {"100", "200", true, {{1, 5, 4}}}}},
      {"the same codes the other way round",
       {{2, "200", "100", 1, 1}, {2, "100", "200", 3, 3}},
       {{"200", "100", false, {{2, 1, 1}}}, {"100", "200", false, {{2, 3, 3}}}}},
      {"a column whose lines add up to nothing is still counted",
       {{4, "100", "200", 5, 5}, {4, "100", "200", -5, -5}, {5, "100", "200", 0, 0}},
       {{"100", "200", false, {{4, 0, 0}, {5, 0, 0}}}}},
      {"empty and long codes",
       {{1, "", "ABCDEFGHIJKLMNOPQRSTU", 1, 1}, {1, "", "ABCDEFGHIJKLMNOPQRSTU", 1, 1}},
       {{"", "ABCDEFGHIJKLMNOPQRSTU", false, {{1, 2, 2}}}}},
      {"codes of seven and eight bytes alike at the start, ordered as first met",
       {{1, "ABCDEFGH", "100", 1, 1}, {2, "ABCDEFG", "ABCDEFGH", 2, 2}, {3, "100", "ABCDEFG", 3, 3},
        {4, "ABCDEFGH", "100", 4, 4}, {5, "ABCDEFG", "ABCDEFGHI", 5, 5}},
       {{"ABCDEFGH", "100", false, {{1, 1, 1}, {4, 4, 4}}},
        {"100", "ABCDEFG", false, {{3, 3, 3}}},
        {"ABCDEFG", "ABCDEFGH", false, {{2, 2, 2}}},
        {"ABCDEFG", "ABCDEFGHI", false, {{5, 5, 5}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SumsOf(c.lines), c.pairs);
  }
}

// A sum beyond what an amount holds is refused where the running sum in the
// journal's order first goes beyond it, not only when the total does.
TEST(ColumnPairSumsTest, RefusesASumBeyondTheLargestAmountInTheJournalsOrder) {
  const TCurrency largest = kLargestAmount * kYen;
  const struct {
    const char* name;
    std::vector<TLineIn> lines;
    bool refused;
  } cases[] = {
      {"the largest amount", {{1, "100", "200", largest, largest}}, false},
      {"back within it at the end",
       {{1, "100", "200", largest, largest}, {1, "100", "200", kYen, kYen}, {1, "100", "200", -kYen, -kYen}},
       true},
      {"kept within it by the order",
       {{1, "100", "200", largest, largest}, {1, "100", "200", -kYen, -kYen}, {1, "100", "200", kYen, kYen}},
       false},
      {"other pairs between the lines",
       {{1, "100", "200", -kYen, -kYen}, {1, "300", "200", largest, largest}, {1, "100", "200", -largest, -largest}},
       true},
      {"the same amounts in separate columns",
       {{1, "100", "200", largest, largest}, {2, "100", "200", largest, largest}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TColumnPairSums sums;
    sums.Begin({});
    for (const TLineIn& line : c.lines) sums.Add(line.column, line.debit, line.credit, line.left, line.right);
    if (c.refused) {
      EXPECT_THROW(sums.Sum(), EAmountTooLarge);
    } else {
      EXPECT_NO_THROW(sums.Sum());
    }
  }
}

// The sums serve a later user only when complete and for the same range;
// Begin starts afresh.
TEST(ColumnPairSumsTest, ServesOnlyTheRangeItCountedOnceComplete) {
  const TCountedRange year{0, 100, 465, {}};
  const TCountedRange half{0, 283, 465, {}};
  TCountedRange without_adjustments = year;
  without_adjustments.modes.AdjustVoucherMode = 1;
  TColumnPairSums sums;
  sums.Begin(year);
  sums.Add(1, "100", "200", 1, 1);
  sums.Sum();
  EXPECT_FALSE(sums.Counted(year));
  sums.Complete();
  EXPECT_TRUE(sums.Counted(year));
  EXPECT_FALSE(sums.Counted(half));
  EXPECT_FALSE(sums.Counted(without_adjustments));
  sums.Begin(half);
  EXPECT_FALSE(sums.Counted(half));
  sums.Sum();
  EXPECT_TRUE(sums.Pairs().empty());
}

// With thousands of codes the keys span several sorting digits: the pairs,
// their order and the limit's order must be those of a plain count that
// meets the lines one by one.
TEST(ColumnPairSumsTest, ThousandsOfCodesSumAsAPlainCountDoes) {
  std::vector<std::string> codes;
  for (int i = 0; i < 3000; ++i) codes.push_back(std::to_string(100000 + (i * 7919) % 900000));
  std::vector<TLineIn> lines;
  std::uint32_t seed = 12345;
  const auto below = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 40000; ++i) {
    const TCurrency amount = static_cast<TCurrency>(below(1000000)) - 300000;
    lines.push_back({1 + static_cast<int>(below(20)), codes[below(3000)].c_str(), codes[below(3000)].c_str(), amount,
                     below(10) == 0 ? amount + 1 : amount});
  }
  // The plain count: codes numbered as first met, sums per pair and column
  // in the lines' order.
  std::map<std::string, int> number;
  std::vector<std::string> code_of;
  for (const TLineIn& line : lines) {
    for (const char* code : {line.debit, line.credit}) {
      if (number.try_emplace(code, static_cast<int>(number.size())).second) code_of.push_back(code);
    }
  }
  std::map<std::tuple<int, int, bool>, std::map<int, std::pair<TCurrency, TCurrency>>> plain;
  for (const TLineIn& line : lines) {
    auto& sums = plain[{number.at(line.debit), number.at(line.credit), line.left != line.right}][line.column];
    sums.first += line.left;
    sums.second += line.right;
  }
  std::vector<TPairOut> expected;
  for (const auto& [pair, columns] : plain) {
    TPairOut out{code_of[std::get<0>(pair)], code_of[std::get<1>(pair)], std::get<2>(pair), {}};
    for (const auto& [k, sums] : columns) out.columns.emplace_back(k, sums.first, sums.second);
    expected.push_back(out);
  }
  EXPECT_EQ(SumsOf(lines), expected);

  // One pair's lines among all the others: the order decides the limit.
  const TCurrency largest = kLargestAmount * kYen;
  for (const bool back_within_at_the_end : {true, false}) {
    std::vector<TLineIn> ordered = lines;
    const TCurrency first = back_within_at_the_end ? kYen : -kYen;
    ordered.insert(ordered.begin() + 100, {7, "X1", "X2", largest, largest});
    ordered.insert(ordered.begin() + 20000, {7, "X1", "X2", first, first});
    ordered.push_back({7, "X1", "X2", -first, -first});
    TColumnPairSums sums;
    sums.Begin({});
    for (const TLineIn& line : ordered) sums.Add(line.column, line.debit, line.credit, line.left, line.right);
    if (back_within_at_the_end) {
      EXPECT_THROW(sums.Sum(), EAmountTooLarge);
    } else {
      EXPECT_NO_THROW(sums.Sum());
    }
  }
}

TEST(ColumnPairSumsTest, RefusesAColumnOutsideOneToTwenty) {
  for (const int column : {0, -1, 21}) {
    TColumnPairSums sums;
    sums.Begin({});
    EXPECT_THROW(sums.Add(column, "100", "200", 1, 1), std::out_of_range) << column;
  }
}

}  // namespace column_pair_sums_test
}  // namespace app
