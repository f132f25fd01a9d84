// A prepared UPDATE or DELETE whose WHERE fixes a unique key reads the rows
// it changes through that key and keeps its plan between executions: every
// execution must change exactly what the same statement changes on a table
// without any index (whose rows a filter finds), with the same row counts,
// errors and progress, whatever values, types and NULLs its parameters
// bring.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/storage/session/data_session.h"

namespace kura {
namespace {

using TSqlRows = testing::TSqlTextRows;

using testing::NullIntegerParam;
using testing::TextParam;

// What one execution did: the rows it counted, its error, the progress it
// reported and the table's rows after it.
struct TChangeOutcome {
  std::uint32_t Affected = 0;
  std::string Error;
  std::vector<std::uint16_t> Progress;
  TSqlRows Rows;
  bool operator==(const TChangeOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TChangeOutcome& o) {
  out << "affected " << o.Affected << ", error '" << o.Error << "', progress";
  for (const std::uint16_t p : o.Progress) out << ' ' << p;
  out << ", rows";
  for (const std::string& row : o.Rows) out << ' ' << row;
  return out;
}

class SqlChangeRowsTest : public testing::SqlTableTest {
 protected:
  // "keyed" with a primary key on id and a unique index on code, "plain"
  // with no index at all; the same rows in both.
  void MakeTwins() {
    for (const char* name : {"keyed", "plain"}) {
      const std::string table(name);
      Run("DROP TABLE IF EXISTS " + table);
      const bool keyed = table == "keyed";
      Run("CREATE TABLE " + table + " (id INTEGER, code VARCHAR(4), amount INTEGER" +
          (keyed ? ", PRIMARY KEY (id))" : ")"));
      if (keyed) Run("CREATE UNIQUE INDEX ByCode ON keyed (code)");
      Run("INSERT INTO " + table + " VALUES (1, 'a', 10); INSERT INTO " + table +
          " VALUES (2, 'b', 20); INSERT INTO " + table + " VALUES (3, 'c', 30); INSERT INTO " + table +
          " VALUES (4, 'd', 40)");
    }
  }

  static std::string OnTableNamed(std::string text, const std::string& table) {
    for (auto at = text.find(table); at != std::string::npos; at = text.find(table)) {
      text.replace(at, table.size(), "{t}");
    }
    return text;
  }

  static std::string OnTable(std::string sql, const std::string& table) {
    const std::string marker = "{t}";
    for (auto at = sql.find(marker); at != std::string::npos; at = sql.find(marker)) {
      sql.replace(at, marker.size(), table);
    }
    return sql;
  }
};

TEST_F(SqlChangeRowsTest, AChangeThroughAKeyChangesWhatTheSameChangeWithoutOneChanges) {
  const auto integer = testing::IntegerParam;
  struct TChangeCase {
    const char* sql;
    std::vector<std::vector<TParamValue>> runs;
  };
  const TChangeCase cases[] = {
      {"UPDATE {t} SET amount = amount + 1 WHERE id = ?",
       {{integer(2)}, {integer(9)}, {NullIntegerParam()}, {testing::SmallIntParam(3)}, {TextParam("4")},
        {TextParam("x")}, {integer(2)}}},
      {"DELETE FROM {t} WHERE id = ?",
       {{integer(1)}, {integer(1)}, {TextParam("x")}, {integer(4)}, {testing::SmallIntParam(2)}}},
      // The key itself changes: the row is changed once, and found under
      // its new key by the next execution.
      {"UPDATE {t} SET id = id + 10 WHERE id = ? AND amount > 15",
       {{integer(1)}, {integer(2)}, {integer(12)}, {integer(2)}}},
      {"UPDATE {t} SET amount = 0 WHERE code = ?",
       {{TextParam("b")}, {TextParam("B")}, {TextParam("toolong")}, {integer(3)}, {TextParam("")},
        {TextParam("d")}}},
      {"DELETE FROM {t} WHERE code = ? AND id = ?",
       {{TextParam("a"), integer(2)}, {TextParam("c"), integer(3)}, {TextParam("d"), NullIntegerParam()}}},
      {"UPDATE {t} SET code = ? WHERE id = 2", {{TextParam("q")}, {TextParam("r")}}},
  };
  for (const bool in_transaction : {false, true}) {
    for (const TChangeCase& c : cases) {
      MakeTwins();
      std::vector<std::vector<TChangeOutcome>> outcomes;
      for (const char* table : {"keyed", "plain"}) {
        TQueryStatement statement(&Directory());
        std::vector<std::uint16_t> progress;
        statement.SetProgressHandler([&](std::uint16_t percent, bool&) { progress.push_back(percent); });
        statement.Prepare(OnTable(c.sql, table));
        if (in_transaction) Directory().StartTransaction();
        std::vector<TChangeOutcome> runs;
        for (const std::vector<TParamValue>& values : c.runs) {
          TChangeOutcome outcome;
          progress.clear();
          try {
            TDataCursor* result = nullptr;
            statement.Execute(result, values);
            outcome.Affected = statement.RowsAffected;
          } catch (const EKuraEngineError& e) {
            // The table's name aside, the same message.
            outcome.Error = OnTableNamed(e.Message, table);
          }
          outcome.Progress = progress;
          outcome.Rows = TableRows(table);
          std::sort(outcome.Rows.begin(), outcome.Rows.end());
          runs.push_back(outcome);
        }
        if (in_transaction) Directory().Commit();
        outcomes.push_back(runs);
      }
      ASSERT_EQ(outcomes[0].size(), outcomes[1].size());
      for (std::size_t run = 0; run < outcomes[0].size(); ++run) {
        EXPECT_EQ(outcomes[0][run], outcomes[1][run])
            << c.sql << ", execution " << run + 1 << (in_transaction ? ", in a transaction" : "");
      }
      // Something changed at all: the case is not vacuous.
      EXPECT_NE(outcomes[0].back().Rows, TSqlRows({"1|a|10", "2|b|20", "3|c|30", "4|d|40"})) << c.sql;
    }
  }
}

// A kept plan searches its key afresh at each execution: rows another
// session added, changed or deleted in between are found or missed as they
// now stand.
TEST_F(SqlChangeRowsTest, AKeptChangePlanSeesWhatAnotherSessionChanged) {
  MakeTwins();
  TDataSession other(false);
  TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
  const auto run_other = [&](const char* sql) { RunIn(*other_dir, sql); };
  TQueryStatement statement(&Directory());
  statement.Prepare("UPDATE keyed SET amount = amount + 1 WHERE id = ?");
  const auto execute = [&](std::int32_t id) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {testing::IntegerParam(id)});
    return statement.RowsAffected;
  };
  EXPECT_EQ(execute(2), 1u);
  run_other("INSERT INTO keyed VALUES (5, 'e', 50)");
  run_other("DELETE FROM keyed WHERE id = 3");
  run_other("UPDATE keyed SET amount = 100 WHERE id = 2");
  EXPECT_EQ(execute(5), 1u);
  EXPECT_EQ(execute(3), 0u);
  EXPECT_EQ(execute(2), 1u);
  TSqlRows rows = TableRows("keyed");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, TSqlRows({"1|a|10", "2|b|101", "4|d|40", "5|e|51"}));
  other.CloseDataDirectory(other_dir);
}

// A row another program holds locked: the change fails with the same error
// and leaves the table as it was, whether its row was found through the key
// or by a filter; the next execution, for a free row, goes through.
TEST_F(SqlChangeRowsTest, ALockedRowFailsTheChangeAlikeWithOrWithoutAKey) {
  Session().SetLockRetryCount(0);
  const auto integer = testing::IntegerParam;
  struct TLockedOutcome {
    std::uint16_t Code = 0;
    std::string Error;
    TSqlRows RowsAfterFailure;
    std::uint32_t NextAffected = 0;
    bool operator==(const TLockedOutcome&) const = default;
  };
  for (const char* sql : {"UPDATE {t} SET amount = 0 WHERE id = ?", "DELETE FROM {t} WHERE id = ?"}) {
    MakeTwins();
    std::vector<TLockedOutcome> outcomes;
    for (const char* table : {"keyed", "plain"}) {
      TDataSession other(false);
      TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
      {
        TQueryStatement holder(other_dir);
        holder.RequestLive = true;
        holder.Prepare(OnTable("SELECT * FROM {t} WHERE id = 2", table));
        TDataCursor* held = nullptr;
        holder.Execute(held);
        ASSERT_TRUE(holder.LiveResult);
        std::vector<std::uint8_t> record(held->GetRecordBufferSize());
        held->SetToBegin();
        ASSERT_EQ(held->GetNextRecord(record.data()), 0);
        held->GetCurRecord(record.data(), true);
        TQueryStatement statement(&Directory());
        statement.Prepare(OnTable(sql, table));
        TLockedOutcome outcome;
        try {
          TDataCursor* result = nullptr;
          statement.Execute(result, {integer(2)});
        } catch (const EKuraEngineError& e) {
          outcome.Code = e.ErrorCode;
          outcome.Error = OnTableNamed(e.Message, table);
        }
        outcome.RowsAfterFailure = TableRows(table);
        std::sort(outcome.RowsAfterFailure.begin(), outcome.RowsAfterFailure.end());
        TDataCursor* result = nullptr;
        statement.Execute(result, {integer(3)});
        outcome.NextAffected = statement.RowsAffected;
        outcomes.push_back(outcome);
      }
      other.CloseDataDirectory(other_dir);
    }
    EXPECT_NE(outcomes[0].Code, 0) << sql;
    EXPECT_EQ(outcomes[0].RowsAfterFailure, TSqlRows({"1|a|10", "2|b|20", "3|c|30", "4|d|40"})) << sql;
    EXPECT_EQ(outcomes[0].NextAffected, 1u) << sql;
    EXPECT_TRUE(outcomes[0] == outcomes[1]) << sql << ": " << outcomes[0].Error << " / " << outcomes[1].Error;
  }
}

}  // namespace
}  // namespace kura
