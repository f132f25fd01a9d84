// Random appends, modifies and deletes against a model of the table: after
// every operation the model says what the table must hold, and after a
// reopen every record and the walk of every index must show exactly that.
// The number of operations (5,000 by default, to keep the suite quick under
// the sanitizers) can be set with KURA_EDIT_MODEL_OPERATIONS; 100,000 pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::TValues;

struct TModelRow {
  std::optional<std::string> Name;
  std::uint32_t RecordId = 0;
};
using TModel = std::map<std::int32_t, TModelRow>;

int OperationCount() {
  if (const char* text = std::getenv("KURA_EDIT_MODEL_OPERATIONS")) return std::atoi(text);
  return 5000;
}

class RecordEditingModelTest : public testing::EditingTableTest {
 protected:
  std::optional<std::string> RandomName() {
    if (random_() % 16 == 0) return std::nullopt;
    std::string name;
    for (int n = static_cast<int>(random_() % 3); n >= 0; --n) {
      name.push_back(static_cast<char>('a' + random_() % 3));
    }
    return name;
  }
  std::int32_t NewCode() {
    for (;;) {
      const auto code = static_cast<std::int32_t>(random_() % 1000000) - 500000;
      if (!model_.contains(code)) return code;
    }
  }
  std::int32_t AnyCode() {
    return codes_[random_() % codes_.size()];
  }
  void Forget(std::int32_t code) {
    model_.erase(code);
    const auto it = std::find(codes_.begin(), codes_.end(), code);
    *it = codes_.back();
    codes_.pop_back();
  }

  // The table shows what the model holds, in every index.
  void ExpectTableIsModel(TDataCursor& cursor) {
    std::vector<TValues> by_code;
    std::vector<std::tuple<std::optional<std::string>, std::uint32_t, std::int32_t>> names;
    for (const auto& [code, row] : model_) {
      by_code.push_back({code, row.Name});
      names.emplace_back(row.Name, row.RecordId, code);
    }
    std::sort(names.begin(), names.end());
    std::vector<TValues> by_name;
    for (const auto& [name, id, code] : names) by_name.push_back({code, name});
    EXPECT_EQ(Walk(cursor, kPrimaryIndexSlot), by_code);
    EXPECT_EQ(Walk(cursor, 1), by_name);
    TDataTable& table = *cursor.Table();
    EXPECT_EQ(table.GetActiveRecordCount(), model_.size());
    // The record-ID index holds the active records by ID before every
    // deleted slot.
    std::vector<std::uint32_t> ids;
    for (const auto& [code, row] : model_) ids.push_back(row.RecordId);
    std::sort(ids.begin(), ids.end());
    cursor.ClearPosition();
    cursor.SetActiveIndexNumber(kRecordIdIndexSlot);
    cursor.ResetRange();
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    std::vector<std::uint32_t> walked;
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      EXPECT_EQ(record[kRecordDeletedOffset], 0);
      walked.push_back(TDataCursor::GetRecordId(record.data()));
    }
    EXPECT_EQ(walked, ids);
    cursor.ClearPosition();
    cursor.SetActiveIndexNumber(kPrimaryIndexSlot);
    cursor.ResetRange();
  }

  // The random edits, then the checks, through a shared or an exclusive
  // cursor.
  void Run(bool exclusive);

  std::mt19937 random_{20260117};
  TModel model_;
  std::vector<std::int32_t> codes_;
};

void RecordEditingModelTest::Run(bool exclusive) {
  MakeBooks();
  auto cursor = OpenCursor("books", exclusive);
  const int operations = OperationCount();
  std::vector<std::uint8_t> record;
  for (int i = 0; i < operations; ++i) {
    const unsigned choice = random_() % 20;
    const bool reposition = random_() % 2 == 0;
    if (codes_.empty() || choice < 9) {
      const std::int32_t code = NewCode();
      const std::optional<std::string> name = RandomName();
      Append(*cursor, code, name, reposition);
      const std::uint32_t id = TDataCursor::GetRecordId(cursor->CurrentRecord());
      model_[code] = {name, id};
      codes_.push_back(code);
    } else if (choice == 9) {
      // A code that exists is refused and changes nothing.
      const std::int32_t code = AnyCode();
      ASSERT_EQ(RaisedCode([&] { Append(*cursor, code, RandomName()); }), KURA_KEYVIOL);
    } else if (choice < 16) {
      const std::int32_t code = AnyCode();
      ASSERT_TRUE(Find(*cursor, code)) << code;
      record = BeginEdit(*cursor);
      const std::int32_t new_code = random_() % 2 == 0 ? code : NewCode();
      const std::optional<std::string> name = RandomName();
      PutInt(*cursor, record, 1, new_code);
      PutText(*cursor, record, 2, name);
      cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = reposition});
      const TModelRow row{name, model_[code].RecordId};
      Forget(code);
      model_[new_code] = row;
      codes_.push_back(new_code);
    } else {
      const std::int32_t code = AnyCode();
      ASSERT_TRUE(Find(*cursor, code)) << code;
      record.assign(cursor->GetRecordBufferSize(), 0);
      ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
      cursor->DeleteRecord(record.data(), reposition);
      Forget(code);
    }
  }
  ExpectTableIsModel(*cursor);
  cursor.reset();
  auto reopened = OpenCursor("books");
  ExpectTableIsModel(*reopened);
  ExpectTableSound(*reopened);
  reopened.reset();
  ExpectTableVerifies("books");
}

TEST_F(RecordEditingModelTest, RandomEditsMatchTheModelAfterAReopen) { Run(false); }

// An exclusive cursor takes no locks and writes only at close.
TEST_F(RecordEditingModelTest, RandomEditsOfAnExclusiveCursorMatchTheModelAfterAReopen) {
  Run(true);
}

}  // namespace
}  // namespace kura
