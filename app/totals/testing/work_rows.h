#pragma once
// The work folder's totals read back for the tests: amounts in whole yen,
// texts in UTF-8, empty values as nullopt.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app::testing {

using Yen = std::int64_t;
using Cell = std::optional<Yen>;

struct TWorkRow {
  std::map<std::string, Cell> amounts;  // by column name (UTF-8)
  std::optional<double> ratio;          // 比
  std::optional<int> FlgA, FlgE, FlgG;
  Cell operator[](const std::string& column) const;
  friend bool operator==(const TWorkRow&, const TWorkRow&) = default;
};

// The work `kamoku` by code.
std::map<std::string, TWorkRow> ReadWorkAccounts();
// The work `kamoku2` by "side/code" ("0/50100"), the first line of each.
std::map<std::string, TWorkRow> ReadWorkFundLines();
// The breakdown tables: `Bumonbetu` by code, `Bumonbetu2` by "side/code"
// (the first line of each); every amount column by its name, `FlgA` too.
std::map<std::string, TWorkRow> ReadBreakdownAccounts();
std::map<std::string, TWorkRow> ReadBreakdownLines();
// The work `hojokamoku` by "account/sub".
std::map<std::string, TWorkRow> ReadWorkSubAccounts();

struct TWorkLine {
  int SNo = 0;
  int Sub_No = 0;
  std::string Lcode, Rcode;
  Cell Lkingaku, Rkingaku;
  std::optional<int> FlgT;
  friend bool operator==(const TWorkLine&, const TWorkLine&) = default;
};
// The lines of the work folder's (`work` true) or the data folder's journal
// in voucher order.
std::vector<TWorkLine> ReadJournal(bool work);

struct TDescriptionRow {
  std::string code;
  std::optional<int> FlgC;
  std::string description;
  Yen kin0 = 0, kinL = 0, kinR = 0, kin1 = 0, kin2 = 0;
  int Cnt = 0;
  friend bool operator==(const TDescriptionRow&, const TDescriptionRow&) = default;
};
// `WTBL7` in key order.
std::vector<TDescriptionRow> ReadDescriptions();

// Row counts of a work-folder or data-folder table.
int WorkRowCount(const char* table);
int DataRowCount(const char* table);

}  // namespace app::testing
