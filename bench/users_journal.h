#pragma once
// A generated journal as a year of real use leaves it in its file, rather
// than written voucher by voucher in number order: vouchers typed day by
// day, each department numbering its own (d × 10000 + n, common vouchers
// 990000 + n), and later some vouchers corrected and some old ones given a
// further line. The voucher screen writes a voucher again by deleting its
// lines and inserting them anew, so a corrected voucher's records leave
// their places in the file; here the same statement and the same appends do
// it. The journal keeps the generated lines, no more and no fewer.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/journal/entry/entry_sql.h"
#include "app/journal/entry/voucher_line.h"
#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

namespace users_journal_detail {

using app::testing::TBookLine;

// Of each hundred lines in the order they are typed, this many are held back
// and added to an old voucher of their department later.
constexpr int kAddedLaterPerHundred = 1;
// Of each hundred vouchers, this many are corrected (written again) late in
// the year, besides those given a line.
constexpr int kCorrectedPerHundred = 2;
// A department's numbers run to n = 9,999; its lines are grouped into
// vouchers of as many lines as keep it under 9,000 vouchers.
constexpr int kVouchersPerDepartment = 9000;

struct TVoucher {
  std::vector<TBookLine> lines;
};

}  // namespace users_journal_detail

// The journal of `lines` as users leave it: what WriteUsersJournal writes.
struct TUsersJournal {
  // Every voucher as first typed, in the order typed.
  std::vector<std::vector<app::testing::TBookLine>> typed;
  // Then the vouchers written again, in that order, with their lines as
  // they end up (a correction, or a line added).
  std::vector<std::vector<app::testing::TBookLine>> rewritten;
};

inline TUsersJournal MakeUsersJournal(std::vector<app::testing::TBookLine> lines, std::uint32_t seed) {
  using namespace users_journal_detail;
  std::mt19937 random(seed);
  // Typed day by day.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TBookLine& a, const TBookLine& b) { return a.date < b.date; });
  std::vector<TBookLine> later;
  std::map<int, std::vector<TBookLine>> by_dept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i % 100) < kAddedLaterPerHundred && i > lines.size() / 2) {
      later.push_back(lines[i]);
    } else {
      by_dept[lines[i].FlgT].push_back(lines[i]);
    }
  }
  // Each department's lines in typing order, grouped into vouchers that
  // take the date of their first line; the vouchers then merge by date into
  // the order typed.
  std::vector<std::pair<std::string, TVoucher>> vouchers;
  for (auto& [dept, dept_lines] : by_dept) {
    const int per_voucher =
        static_cast<int>((dept_lines.size() + kVouchersPerDepartment - 1) / kVouchersPerDepartment);
    const int offset = app::DepartmentVoucherOffset(dept);
    for (std::size_t first = 0; first < dept_lines.size(); first += static_cast<std::size_t>(per_voucher)) {
      TVoucher voucher;
      const int number = offset + 1 + static_cast<int>(first) / per_voucher;
      for (std::size_t i = first; i < std::min(dept_lines.size(), first + per_voucher); ++i) {
        TBookLine line = dept_lines[i];
        line.SNo = number;
        line.Sub_No = static_cast<int>(voucher.lines.size()) + 1;
        line.date = dept_lines[first].date;
        voucher.lines.push_back(std::move(line));
      }
      vouchers.emplace_back(voucher.lines.front().date, std::move(voucher));
    }
  }
  std::stable_sort(vouchers.begin(), vouchers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  TUsersJournal journal;
  for (const auto& [date, voucher] : vouchers) journal.typed.push_back(voucher.lines);

  // The lines held back go to a voucher of their department typed earlier
  // in the year; some vouchers are corrected besides, and the first voucher
  // in number order among them.
  std::map<int, std::vector<std::size_t>> typed_of_dept;
  for (std::size_t v = 0; v < journal.typed.size(); ++v) typed_of_dept[journal.typed[v].front().FlgT].push_back(v);
  std::map<std::size_t, std::vector<TBookLine>> corrected;
  for (const TBookLine& line : later) {
    const std::vector<std::size_t>& candidates = typed_of_dept[line.FlgT];
    if (candidates.empty()) throw std::logic_error("a line held back for a department with no voucher");
    const std::size_t v = candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() / 2)(random)];
    std::vector<TBookLine>& voucher = corrected.try_emplace(v, journal.typed[v]).first->second;
    TBookLine added = line;
    added.SNo = voucher.front().SNo;
    added.Sub_No = voucher.back().Sub_No + 1;
    added.date = voucher.front().date;
    voucher.push_back(std::move(added));
  }
  std::size_t first_by_number = 0;
  for (std::size_t v = 0; v < journal.typed.size(); ++v) {
    if (journal.typed[v].front().SNo < journal.typed[first_by_number].front().SNo) first_by_number = v;
  }
  corrected.try_emplace(first_by_number, journal.typed[first_by_number]);
  for (std::size_t v = 0; v < journal.typed.size(); ++v) {
    if (std::uniform_int_distribution<int>(0, 99)(random) < kCorrectedPerHundred) {
      corrected.try_emplace(v, journal.typed[v]);
    }
  }
  for (auto& [v, voucher] : corrected) journal.rewritten.push_back(std::move(voucher));
  std::shuffle(journal.rewritten.begin(), journal.rewritten.end(), random);
  return journal;
}

// Writes `journal` into the data folder's journal (empty), each rewritten
// voucher as the voucher screen writes one: its lines deleted by number and
// inserted again, in one transaction of the data folder's database.
inline void WriteUsersJournal(app::TDM& dm, const TUsersJournal& journal) {
  std::vector<app::testing::TBookLine> typed;
  for (const auto& voucher : journal.typed) typed.insert(typed.end(), voucher.begin(), voucher.end());
  kura::TKuraDatabase& database = *dm.KuraDatabase1;
  const bool was_connected = database.Connected();
  if (!was_connected) database.Open();
  database.StartTransaction();
  app::testing::WriteJournal(typed);
  database.Commit();
  kura::TKuraQuery remove;
  remove.SetSessionName("BBB");
  remove.SetDatabaseName("AAA");
  remove.SetSQL(app::entry_sql::kDeleteVoucher);
  for (const auto& voucher : journal.rewritten) {
    database.StartTransaction();
    remove.Close();
    remove.ParamByName("PM1").SetAsInteger(voucher.front().SNo);
    remove.ExecSQL();
    app::testing::WriteJournal(voucher);
    database.Commit();
  }
  remove.Close();
  if (!was_connected) database.Close();
}
