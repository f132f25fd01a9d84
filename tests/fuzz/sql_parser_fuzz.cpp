// The SQL parser on any text: every text gives a parsed model or an SQL
// error (11949), never a crash, hang or leak. The parsed model is walked
// whole, so that a dangling link between its queries shows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/engine_library.h"
#include "engine/sql/sql_model.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

// Each seed is a bare SQL text with no leading option byte, since the fuzz entry hands the whole
// input to the parser. Several seeds join statements with ";" so that the ParseNext loop is
// reached from the start.
std::vector<TBytes> MakeSqlSeeds() {
  const char* texts[] = {
      "SELECT DISTINCT a, SUM(b) AS s, COUNT(*) FROM t x LEFT OUTER JOIN u ON u.k = x.k "
      "WHERE a IN (SELECT c FROM v UNION ALL SELECT d FROM w) AND b LIKE ? GROUP BY a, 2 "
      "HAVING SUM(b) > 1 ORDER BY 1 DESC NOCASE TOP 5 LANGUAGE 'ANSI Standard'",
      "SELECT * INTO MEMORY r FROM ((a JOIN b ON a.k = b.k) RIGHT JOIN c ON c.k = b.k), d "
      "UNION SELECT * FROM e ORDER BY 1",
      "INSERT INTO t (a, 'b') VALUES (?, 1 + 2) NOAUTOINC COMMIT INTERVAL 10 FLUSH; "
      "INSERT INTO t SELECT a FROM u x",
      "UPDATE t AS x SET a = a + 1, b = ? FROM t x, u WHERE u.k = x.k COMMIT FLUSH; "
      "DELETE FROM t, u WHERE t.k = u.k; START TRANSACTION; ROLLBACK WORK; COMMIT FLUSH",
      "CREATE TABLE IF NOT EXISTS 科目 (No INTEGER NOT NULL, 科目名 VARCHAR(40) DESCRIPTION 'x' "
      "DEFAULT 'none' MIN 'a' MAX 'z' CHARCASE UPPER, Amount DECIMAL(10,2), M BLOB(1, 3), "
      "PRIMARY KEY (No) COMPRESS FULL TEXT INDEX (科目名) STOP WORDS 'a b' SPACE CHARS ' ' "
      "INCLUDE CHARS '-' DESCRIPTION 'd' BLOB BLOCK SIZE 1024 ENCRYPTED WITH 'pw' "
      "USER MAJOR VERSION 2 USER MINOR VERSION 1 LAST AUTOINC 9)",
      "CREATE UNIQUE DESC NOCASE INDEX IF NOT EXISTS i ON Data\\t (a, b) COMPRESS DUPBYTE; "
      "ALTER TABLE t ADD COLUMN n MEMO AT 2, REDEFINE a b VARCHAR(6) AT 1 NOT NULL, DROP c, "
      "DROP PRIMARY KEY, ADD PRIMARY KEY (a) DESCRIPTION 'x' NOBACKUP; "
      "DROP TABLE IF EXISTS MEMORY t; DROP INDEX Data\\t.i",
  };
  std::vector<TBytes> seeds;
  for (const char* text : texts) {
    // The literals are converted because the parser is fed CP932 bytes; the Japanese table and
    // column names would otherwise reach it as UTF-8.
    const std::string cp932 = platform::Utf8ToCp932(text);
    seeds.emplace_back(cp932.begin(), cp932.end());
  }
  return seeds;
}

// Touches every query and every link of the model.
void WalkModel(const TQueryStatement& statement) {
  // The sum has no meaning of its own; it gives every read below a use.
  std::size_t touched = 0;
  for (const auto& query : statement.Queries) {
    touched += query->ResultFields.size() + query->SourceTables.size();
    for (const auto& join : query->JoinExpressions) touched += join->Table->TableName.size();
    // Each of these links may be null. Reading Kind through a set one makes a memory checker
    // report a query that was already freed.
    for (const TDataQuery* link : {query->UnionQuery, query->InsertQuery, query->ParentQuery}) {
      if (link != nullptr) touched += link->Kind;
    }
  }
  for (const TExpToken* marker : statement.Params) touched += marker->IsParameter;
  // Testing the total keeps the compiler from dropping the reads as dead code; no real model adds
  // up to the largest size_t.
  if (touched == static_cast<std::size_t>(-1)) std::abort();
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Runs once per process, before any input is parsed.
  kura::StartEngineLibrary();
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSqlSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kura;
  using namespace kura::fuzz;
  // The length is passed explicitly, so NUL bytes inside the input stay in the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A fresh statement for each input keeps runs independent, and its destructor also runs when
  // parsing throws.
  TQueryStatement statement(MemoryDirectory());
  // Only engine errors are caught; any other exception escapes and the fuzzer reports it as a
  // crash.
  try {
    statement.Parse(text);
    WalkModel(statement);
    // For "a; b", Parse takes the first statement and this loop the rest. A ParseNext that neither
    // advanced nor threw would show as a hang.
    while (!statement.AtTextEnd()) {
      statement.ParseNext();
      WalkModel(statement);
    }
  } catch (const EKuraEngineError& e) {
    // Bad SQL is refused with the SQL error and nothing else.
    if (e.ErrorCode != KURA_SQLPARSE) std::abort();
  }
  return 0;
}
