// Verification reports a BLOB block or a record that is on a free chain and
// in use; repair makes both chains again from what the records use, so that
// nothing in use is handed out again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/files/blob_layout.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/testing/ledger_table_fixture.h"

namespace kura {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::TLedger;
using testing::TLedgerOp;
using testing::TLedgerOpKind;

class FreeChainsTest : public testing::LedgerTableTest {
 protected:
  // Codes 1 to 5 in physical records 1 to 5, each with a memo of five
  // blocks (the first record's first block is block 1); code 2 deleted, so
  // that both chains hold something.
  void FillChainedLedger() {
    MakeLedger();
    auto cursor = OpenCursor("ledger");
    std::vector<TLedgerOp> ops;
    for (std::int32_t code = 1; code <= 5; ++code) {
      const TLedgerOp op{TLedgerOpKind::Append, code,
                         {"n" + std::to_string(code), code * 10,
                          std::string(200, static_cast<char>('a' + code))}};
      ops.push_back(op);
      ledger_[code] = op.Row;
    }
    ops.push_back({TLedgerOpKind::Delete, 2, {}});
    ledger_.erase(2);
    RunLedgerOps(*cursor, ops);
  }
  void PutU32At(const char* extension, std::streamoff offset, std::uint32_t value) {
    std::fstream file(TablePath(extension), std::ios::binary | std::ios::in | std::ios::out);
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    file.seekp(offset);
    file.write(bytes, 4);
  }

  TLedger ledger_;
};

TEST_F(FreeChainsTest, WhatIsInUseNeverStaysOnAFreeChain) {
  struct TCase {
    const char* Name;
    const char* Extension;
    std::streamoff Offset;  // of the chain's head in the file's header
    const char* Finding;
  };
  constexpr std::streamoff kDeletedChainHeadOffset = 9;
  const TCase cases[] = {
      {"BLOB block in use on the free chain", ".BLB", blob_layout::kFreeHeadOffset,
       "Free BLOB block chain holds BLOB block in use # 1"},
      {"record in use on the deleted-record chain", ".DAT", kDeletedChainHeadOffset,
       "Deleted record chain holds physical record in use # 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ledger_.clear();
    for (const char* extension : {".DAT", ".IDX", ".BLB"}) std::remove(TablePath(extension).c_str());
    FillChainedLedger();
    PutU32At(c.Extension, c.Offset, 1);
    std::vector<std::string> findings;
    EXPECT_FALSE(VerifiesClean(&findings));
    EXPECT_THAT(findings, Contains(HasSubstr(c.Finding)));
    RepairLedger();
    EXPECT_TRUE(VerifiesClean());
    // New records and memos take what the chains hand out, and nothing
    // that was in use.
    auto cursor = OpenCursor("ledger");
    std::vector<TLedgerOp> ops;
    for (std::int32_t code = 6; code <= 9; ++code) {
      const TLedgerOp op{TLedgerOpKind::Append, code,
                         {"m" + std::to_string(code), code, std::string(300, 'z')}};
      ops.push_back(op);
      ledger_[code] = op.Row;
    }
    RunLedgerOps(*cursor, ops);
    EXPECT_EQ(ReadLedger(*cursor), ledger_);
    cursor.reset();
    EXPECT_TRUE(VerifiesClean());
  }
}

// Blocks that a repair cut from a damaged chain, and blocks no chain
// reaches at all, are used again after the repair instead of lying idle.
TEST_F(FreeChainsTest, RepairPutsBlocksNoRecordUsesOnTheFreeChain) {
  FillChainedLedger();
  // Nothing on the free chain: the deleted record's five blocks are lost.
  PutU32At(".BLB", blob_layout::kFreeHeadOffset, 0);
  EXPECT_TRUE(VerifiesClean());
  RepairLedger();
  const auto blob_size = [&] {
    std::ifstream in(TablePath(".BLB"), std::ios::binary | std::ios::ate);
    return static_cast<std::int64_t>(in.tellg());
  };
  const std::int64_t before = blob_size();
  {
    auto cursor = OpenCursor("ledger");
    RunLedgerOps(*cursor, {{TLedgerOpKind::Append, 6, {"m6", 6, std::string(200, 'q')}}});
    ledger_[6] = {"m6", 6, std::string(200, 'q')};
    EXPECT_EQ(ReadLedger(*cursor), ledger_);
  }
  EXPECT_EQ(blob_size(), before) << "the new memo did not reuse the idle blocks";
  EXPECT_TRUE(VerifiesClean());
}

}  // namespace
}  // namespace kura
