/*
 * Turns a date text into a date value and runs one SQL text on a named database, so that a test
 * can set up its rows directly.
 */
#include "app/totals/testing/totals_fixture.h"

#include <stdexcept>

#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

namespace app::testing {

platform::TDateTime TotalsFolderTest::Date(const std::string& text) {
  platform::TDateTime value = 0;
  // The length is tested first, so the offsets 0, 5 and 8 lie inside the text.
  if (text.size() != 10 || !platform::TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                                                    std::stoi(text.substr(8, 2)), value))
    throw std::invalid_argument("not a date: " + text);
  return value;
}

void RunSql(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(platform::Cp932String::FromUtf8(sql).bytes());
  query.ExecSQL();
}

}  // namespace app::testing
