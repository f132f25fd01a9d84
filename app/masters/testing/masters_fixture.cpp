/*
 * Turns query results into UTF-8 text that tests can compare, and assembles the chart tests' book
 * in memory. Value runs its SQL through Rows, so both share one conversion of text in and out, and
 * each call opens and closes its own query.
 */
#include "app/masters/testing/masters_fixture.h"

#include "engine/components/kura_query.h"
#include "platform/data/field.h"

namespace app::testing {

std::vector<std::vector<std::string>> MastersFolderTest::Rows(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  // Table and column names can be Japanese, so the whole statement goes to the engine as CP932,
  // not only its values.
  query.SetSQL(platform::Cp932String::FromUtf8(sql).bytes());
  query.Open();
  std::vector<std::vector<std::string>> rows;
  for (query.First(); !query.Eof(); query.Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < query.FieldCount(); ++i) {
      platform::TField& field = *query.Fields()[i];
      // NULL and an empty string both give "", so a test cannot tell them apart from this result.
      row.push_back(field.IsNull() ? std::string() : field.AsString().ToUtf8());
    }
    rows.push_back(std::move(row));
  }
  query.Close();
  return rows;
}

std::string MastersFolderTest::Value(const char* database, const std::string& sql) {
  const auto rows = Rows(database, sql);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

TBook ChartBook() {
  TBook book = BookD();
  for (TBookAccount& account : book.accounts) {
    if (account.code == "10110") account.FlgG = 1;
    if (account.code == "48500") account.FlgG = 119;
  }
  book.fund_lines = {{100, "40100", "授業料収入", 0, 2, 1, {}},
                     {200, "50100", "人件費支出", 0, 2, 0, {}},
                     {300, "#0020", "次年度繰越支払資金", 4, 2, 0, {}}};
  book.sub_openings = {{{"10120", "001"}, 300000}};
  return book;
}

}  // namespace app::testing
