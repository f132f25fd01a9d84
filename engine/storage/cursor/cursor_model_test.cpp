// The cursor against a model of the records it must show, on byte strings
// that each describe a run of steps (see testing/cursor_model_run.h): the
// inputs that once showed a fault, and random ones. The number of random runs
// (200 by default) can be set with KURA_CURSOR_MODEL_RUNS.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/testing/cursor_model_run.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura {
namespace {

int CursorModelRandomRuns() {
  if (const char* text = std::getenv("KURA_CURSOR_MODEL_RUNS")) return std::atoi(text);
  return 200;
}

class CursorModelTest : public testing::CursorTableTest {
 protected:
  void ExpectRunMatchesModel(const std::vector<std::uint8_t>& steps) {
    const std::string failure = testing::RunCursorModel(&Directory(), steps.data(), steps.size());
    EXPECT_EQ(failure, "");
  }
};

// Inputs that each showed a fault once; the comment names it.
TEST_F(CursorModelTest, FormerFindingsMatchTheModel) {
  const std::vector<std::vector<std::uint8_t>> findings = {
      // An append without reposition left the record count of the cursor
      // that made it behind.
      {0, 3, 1, 1, 1, 0, 9, 2, 2, 1, 0, 5, 0, 3, 0, 9},
      // SetToEnd in record order with every record filtered out left the
      // cursor after the last instead of empty.
      {0, 0, 1, 2, 1, 16, 0, 11, 3, 5, 9},
      // In record order an append with reposition made while the cursor
      // stood before the first record left it there, not on the new record.
      {0,  0,  0,  0,   0,  198, 251, 49, 1,  12, 2,   0,  1,   16, 0,  11, 3,  6,  6,  0,  78,
       83, 116, 54, 108, 111, 99, 97, 108, 101, 53, 14, 6, 15, 102, 14, 6, 44, 0, 30, 0, 1},
      // An append without reposition of a key sorting before the record the
      // cursor showed left the cursor on a stale copy of its index page: the
      // current record was the old one, and the next read gave it again.
      {21, 167, 110, 125, 170, 124, 20, 184, 29, 126, 39, 61,
       32, 184, 131, 138, 201, 92, 93, 199, 60, 169, 127},
      // A bookmark whose key lies above the range left the cursor on the
      // range's last record instead of after it.
      {0, 3, 1, 64, 116, 166, 11, 241, 14, 0, 48, 96, 0, 0, 7, 255, 255, 255, 6, 211, 211, 249,
       211, 211, 45, 211, 97, 216, 97, 4, 0, 4, 0, 62, 32, 32, 32, 32, 32, 0, 13, 255, 14, 255,
       241, 50, 50, 50, 50, 50, 49, 247, 4, 14, 50, 50, 14, 75, 255, 255, 255, 255, 255, 255, 255,
       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
       255, 1, 0, 0, 33, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 39,
       255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 4, 0, 15, 8, 255, 8},
      // The other cursor read in record order during a transaction that was
      // rolled back; an append and a delete after it brought the table's
      // update counters back to what that cursor had seen, so it went on
      // showing the given-up records.
      {17, 0, 0, 0, 1, 18, 1, 0, 26, 3, 1, 19, 19, 3, 3, 57, 59, 0, 1, 18, 1, 0, 26, 3, 1, 19, 3},
  };
  for (const auto& steps : findings) ExpectRunMatchesModel(steps);
}

// With a range on the group index, the cursor after the last record shown,
// appends without reposition of keys sorting before the range left the
// cursor's kept index entry where it was while the keys shifted under it, so
// the next read stepped from a key below the range and gave its record.
TEST_F(CursorModelTest, NextAfterAppendsOutsideTheRangeStaysInTheRange) {
  ExpectRunMatchesModel({
      65, 65, 225, 225, 225, 0, 3, 1, 1, 1, 64, 0, 167, 0, 0, 0, 30, 1, 18, 0, 9, 3, 3, 1, 19, 1,
      2, 11, 1, 12, 1, 251, 255, 0, 21, 0, 0, 21, 250, 179, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 60, 60, 60, 60, 60, 60, 60,
      249, 6, 14, 6, 8, 255, 15, 15, 2, 2, 1, 0, 5, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 177, 110, 110, 234,
      110, 110, 110, 110, 78, 110, 110, 110, 110, 1, 1, 128, 0, 0, 9, 0, 21, 250, 179, 177, 110,
      110, 110, 110, 110, 110, 6, 8, 15, 15, 0, 8, 192, 8, 110, 110, 110, 110, 110, 126});
}

// The random runs, each drawn after the ones before it from one seed.
std::vector<std::vector<std::uint8_t>> RandomModelRuns(int runs) {
  std::mt19937 random(20261214);
  std::vector<std::vector<std::uint8_t>> all;
  for (int run = 0; run < runs; ++run) {
    std::vector<std::uint8_t> steps(200 + random() % 400);
    for (auto& byte : steps) byte = static_cast<std::uint8_t>(random());
    all.push_back(std::move(steps));
  }
  return all;
}

TEST_F(CursorModelTest, RandomRunsMatchTheModel) {
  const std::vector<std::vector<std::uint8_t>> runs = RandomModelRuns(CursorModelRandomRuns());
  for (std::size_t run = 0; run < runs.size() && !HasFailure(); ++run) {
    ExpectRunMatchesModel(runs[run]);
  }
}

// Random run 139: in record order an append without reposition left the
// cursor on the new record's slot with the record number it had before, so a
// step back counted down to 0 on a shown record and a repositioning modify
// then put the cursor before the first record.
TEST_F(CursorModelTest, PriorAfterARepositioningModifyInRecordOrder) {
  ExpectRunMatchesModel(RandomModelRuns(140).back());
}

}  // namespace
}  // namespace kura
