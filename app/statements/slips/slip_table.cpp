#include "app/statements/slips/slip_table.h"

#include "app/program/data_module.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"

namespace app {

const std::vector<TSlipTableField>& SlipTableFields() {
  static const std::vector<TSlipTableField> fields = {
      {"SNo", "INTEGER"},           {"SubNo", "INTEGER"},         {"hiduke", "DATE"},
      {"bumon", "INTEGER"},         {"kubun", "INTEGER"},         {"kan", "VARCHAR(40)"},
      {"kou", "VARCHAR(40)"},       {"moku", "VARCHAR(40)"},      {"setu", "VARCHAR(40)"},
      {"kin", "MONEY"},             {"teki1", "VARCHAR(40)"},     {"teki2", "VARCHAR(40)"},
      {"syokumei1", "VARCHAR(12)"}, {"syokumei2", "VARCHAR(12)"}, {"syokumei3", "VARCHAR(12)"},
      {"syokumei4", "VARCHAR(12)"}, {"syokumei5", "VARCHAR(12)"}, {"yobi1", "VARCHAR(100)"},
      {"yobi2", "VARCHAR(100)"},    {"yobi3", "VARCHAR(100)"},    {"Lcode", "VARCHAR(5)"},
      {"Rcode", "VARCHAR(5)"},      {"LHcode", "VARCHAR(5)"},     {"RHcode", "VARCHAR(5)"},
      {"Lkin", "MONEY"},            {"Rkin", "MONEY"},            {"Lteki1", "VARCHAR(40)"},
      {"Rteki1", "VARCHAR(40)"},    {"Lteki2", "VARCHAR(40)"},    {"Rteki2", "VARCHAR(40)"},
      {"kamokumei", "VARCHAR(40)"}, {"kan1", "VARCHAR(40)"},      {"kou1", "VARCHAR(40)"},
      {"moku1", "VARCHAR(40)"},     {"setu1", "VARCHAR(40)"},     {"kamokumei1", "VARCHAR(40)"},
      {"Lkamokumei", "VARCHAR(40)"}, {"Rkamokumei", "VARCHAR(40)"},
  };
  return fields;
}

std::string SlipTableSql() {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kSlipTable + " (";
  for (const TSlipTableField& field : SlipTableFields()) sql += std::string(field.Name) + " " + field.Type + ", ";
  sql += "LANGUAGE \"ANSI Standard\" SORT \"Default Order\")";
  return sql;
}

void CreateSlipTable(TDM& dm) {
  kura::TKuraQuery& query = *dm.WQuery;
  query.Close();
  if (TableExists("WWW", kSlipTable)) DeleteTable("WWW", kSlipTable);
  query.SetSQL(SlipTableSql());
  query.ExecSQL();
}

}  // namespace app
