#pragma once
// The link tables that map the social-welfare product's accounts and fund
// lines onto this program's chart: `Link` and `LinkCF` of the direct route,
// `LinkD` and `LinkCFD` of the converter route (data folder), and the six
// scratch tables the converter's files are read into (work folder). Rows are
// read whole into memory; every change is written back row by row by key.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace kura {
class TKuraDatabase;
}

namespace app {

using platform::Cp932String;

enum class TLinkKind { Link, LinkCF, LinkD, LinkCFD };

inline bool IsFundKind(TLinkKind kind) { return kind == TLinkKind::LinkCF || kind == TLinkKind::LinkCFD; }
const char* LinkTableName(TLinkKind kind);

// The level and side flags FlgA, FlgB, FlgC, FlgG, FlgH; empty is not 0.
using TLinkFlags = std::array<std::optional<int>, 5>;

// One row of a link table. `SNo`/`GSNo` belong to the fund-line tables;
// `Link` keeps the product's flags only (its FlgG stays empty).
struct TLinkRow {
  int SNo = 0;
  Cp932String SCode, SName;
  std::optional<int> GSNo;
  Cp932String GCode, GName;
  TLinkFlags S{}, G{};
  bool Linked(bool fund) const { return fund ? GSNo.has_value() && *GSNo != 0 : !GCode.empty(); }
};

// An account of a chart (the product's or this program's): `SNo` for a fund
// line, `code`, name and flags.
struct TChartLine {
  int SNo = 0;
  Cp932String code, name;
  TLinkFlags flags{};
};

// Creates the four link tables when missing; an earlier one that lacks
// fields (a `LinkCF` without SFlgA) gets them, its rows and links kept.
void CreateLinkTables();
// Creates the six scratch tables of the converter route in the work folder
// when missing.
void CreateScratchTables();

std::vector<TLinkRow> ReadLinkRows(TLinkKind kind);
// Writes the whole row over the row of its key (appended when missing).
void SaveLinkRow(TLinkKind kind, const TLinkRow& row);
void EmptyLinkTable(TLinkKind kind);

// This program's `kamoku` (code order) or `kamoku2` (SNo order).
std::vector<TChartLine> ReadSchoolChart(bool fund);
// A chart of `database` (a folder opened by path, or "WWW"): `table` in the
// order of `order_by`; `fund` reads SNo as well.
std::vector<TChartLine> ReadProductChart(const std::string& database, const std::string& table, bool fund);

// Brings `kind`'s rows in step with the product's chart in one transaction:
// each product line's row edited or appended (its school side kept), rows
// whose product key is gone deleted.
void RefreshLinkRows(kura::TKuraDatabase& database, TLinkKind kind, const std::vector<TChartLine>& product);

// Fills the school names of linked rows from this program's chart; a link to
// a line that no longer exists loses its name and gives a message (CP932).
std::vector<Cp932String> CheckLinkNames(TLinkKind kind);

}  // namespace app
