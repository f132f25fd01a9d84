/*
 * Checks the count at its start, just below the largest ID and where it wraps.
 */
#include "engine/foundation/record_id.h"

#include <gtest/gtest.h>

namespace kura {
namespace {

TEST(RecordId, CountsUpAndWrapsToOne) {
  EXPECT_EQ(NextRecordID(0), 1u);
  EXPECT_EQ(NextRecordID(1), 2u);
  EXPECT_EQ(NextRecordID(2147483646), 2147483647u);
  EXPECT_EQ(NextRecordID(2147483647), 1u);
}

}  // namespace
}  // namespace kura
