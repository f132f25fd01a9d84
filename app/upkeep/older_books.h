#pragma once
// The books of an older generation, read whole, checked, and written into
// the current data folder and work folder: the chart with a row per
// department, the departments' figures, vouchers and voucher templates.
// Everything is read and checked before the first target is emptied, so a
// refusal leaves the folders as they were.

#include <optional>
#include <string>
#include <vector>

#include "app/upkeep/older_tables.h"

namespace app {

// One department's books: figures forms of the three charts, its vouchers
// and its voucher templates.
struct TOlderDeptBooks {
  int Dept = 0;
  TOlderTable Accounts, FundLines, SubAccounts;
  TOlderTable Vouchers;
  TOlderTable TemplateHeads, TemplateLines;
};

// What a conversion reads.
struct TOlderBooks {
  // The chart (the chart form's columns are read from them).
  TOlderTable Accounts, FundLines, SubAccounts;
  // The departments that get chart rows (`B_ID`), in order.
  std::vector<int> ChartDepartments;
  std::vector<TOlderDeptBooks> Departments;
  // The department list, when the generation has one.
  std::optional<TOlderTable> DepartmentList;
};

// Reads one department's tables from `folder`.
TOlderDeptBooks ReadOlderDeptBooks(int dept, const std::string& folder);

// Refuses (EOlderBooksRefused) what the targets cannot take: a text CP932
// cannot hold or too long (templates aside, which are only counted), a
// voucher number outside 0 to 9999 (it would land in another department's
// range), a voucher line twice.
void CheckOlderBooks(const TOlderBooks& books);

// What the writing left: the templates that could not be converted, named.
struct TOlderBooksResult {
  std::vector<std::string> FailedTemplates;  // UTF-8, each with its cause told
  // What the failures said in their own words (the engine's), for the
  // box's 詳細.
  std::vector<std::string> FailureDetails;
};

// Writes the books through the session "BBB": `kamoku`, `kamoku2`,
// `hojokamoku`, `Mkamoku`, `Mkamoku2`, `Mhojokamoku`, `denpyou1` (and
// `BUMON` when there is a department list) of the data folder "AAA",
// `DMemH` and `DMem` of the work folder "WWW". Check first. The targets span
// two folders, so the writes are no one transaction: when one fails part-way
// the journal is emptied again before the error goes on, so that the folder
// still counts as new and the conversion can simply be run again (it
// replaces every other target whole).
TOlderBooksResult WriteOlderBooks(const TOlderBooks& books);

}  // namespace app
