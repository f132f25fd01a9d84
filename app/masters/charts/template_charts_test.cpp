// The shipped template charts against the rules every chart of the program
// keeps (a table of rules run over each template), the reading of their CSV
// texts, and their installation into a program folder.

#include "app/masters/charts/template_charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/csv_text.h"
#include "app/masters/charts/chart_rules.h"
#include "app/masters/charts/chart_tools.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;
using TProblems = std::vector<std::string>;

// An empty flag equals no value, not even 0. So !Is(flag, 0) holds for a missing flag too, and the
// rules below report such a row instead of passing it.
bool Is(const TFlag& flag, int value) { return flag.has_value() && *flag == value; }
std::string Utf8(const Cp932String& text) { return text.ToUtf8(); }

// A name without its blanks and, as the prints shorten it, without what
// stands up to "／".
std::string Bare(const Cp932String& name) {
  std::string text = Utf8(name);
  for (const std::string blank : {" ", "　"})
    for (std::size_t at; (at = text.find(blank)) != std::string::npos;) text.erase(at, blank.size());
  if (const std::size_t slash = text.find("／"); slash != std::string::npos) text.erase(0, slash + std::string("／").size());
  return text;
}

// For account codes that begin with digits. std::stoi throws on a text such as "#0020", which
// would end a rule by an exception rather than by a listed problem.
int CodeNumber(const Cp932String& code) { return std::stoi(code.bytes()); }

// A row of either chart as the totals walk it: by side, statement and key.
struct TChartLine {
  std::string label;  // code or SNo, for the messages
  TFlagsAJ flags;
  // The array holds the flags in letter order from FlgA at 0, so the rules that index it directly
  // read FlgB at 1, FlgC at 2, FlgE at 4 and FlgH at 7.
  TFlag FlgA() const { return flags[0]; }
  TFlag FlgB() const { return flags[1]; }
  TFlag FlgC() const { return flags[2]; }
  TFlag FlgE() const { return flags[4]; }
  TFlag FlgG() const { return flags[6]; }
  // Side first, then statement, the same order the walks sort by, so the rows of one section lie
  // together. A missing flag counts as -1 and puts the row into a section of its own instead of
  // mixing it with side 0.
  std::pair<int, int> Section() const { return {FlgC().value_or(-1), FlgB().value_or(-1)}; }
};

// The accounts in (FlgC, FlgB, code) order, as the level totals walk them.
std::vector<TChartLine> AccountWalk(const TTemplateChart& chart) {
  // The sort key travels beside the line, because TChartLine itself keeps neither a code to
  // compare nor an ordering.
  std::vector<std::tuple<int, int, std::string, TChartLine>> keyed;
  for (const TKamokuRow& row : chart.accounts)
    keyed.emplace_back(row.flags[2].value_or(-1), row.flags[1].value_or(-1), row.code.bytes(),
                       TChartLine{row.code.bytes(), row.flags});
  // Compares the three key parts alone; the default tuple order would also ask for a `<` on
  // TChartLine, which does not exist. Codes compare as text, which agrees with their numeric order
  // as long as they have the same number of digits.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
           std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
  });
  std::vector<TChartLine> walk;
  for (const auto& entry : keyed) walk.push_back(std::get<3>(entry));
  return walk;
}

// The fund lines in (FlgC, FlgB, SNo) order.
std::vector<TChartLine> FundWalk(const TTemplateChart& chart) {
  // SNo is kept as a number here: 900 must come before 1000, while as text "1000" would sort
  // before "900". A line without a number sorts as 0 and is labelled "0".
  std::vector<std::tuple<int, int, int, TChartLine>> keyed;
  for (const TKamoku2Row& row : chart.fund_lines)
    keyed.emplace_back(row.flags[2].value_or(-1), row.flags[1].value_or(-1), row.SNo.value_or(0),
                       TChartLine{std::to_string(row.SNo.value_or(0)), row.flags});
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
           std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
  });
  std::vector<TChartLine> walk;
  for (const auto& entry : keyed) walk.push_back(std::get<3>(entry));
  return walk;
}

// Every total sums posting rows of its own section only, and some: levels
// 1 to 3 the rows below them up to the next total of their level or
// higher (level 1 only the small items), levels 4 and 5 the rows above
// them since the last total of their level.
TProblems CheckTotals(const std::vector<TChartLine>& walk, const char* chart) {
  // Two passes, because the totals stand on different ends of their rows. Levels 1 to 3 are
  // headings above what they sum, so the walk is read backwards and the rows are already gathered
  // when the heading comes; levels 4 and 5 stand below their rows and are met reading forwards.
  // Only the section of each row is gathered, as that is all the check compares.
  TProblems problems;
  // Settles one total: reports it when nothing was gathered, reports each gathered row of a
  // foreign section, and empties the list so that the next total of that level starts afresh.
  auto take = [&](std::vector<std::pair<int, int>>& members, const TChartLine& total) {
    if (members.empty()) problems.push_back(std::string(chart) + " " + total.label + ": a total that sums nothing");
    for (const auto& section : members)
      if (section != total.Section())
        problems.push_back(std::string(chart) + " " + total.label + ": sums a row of another section");
    members.clear();
  };
  // The posting rows still waiting for a heading of level 1, 2 and 3.
  std::vector<std::pair<int, int>> t1, t2, t3;
  // Take a walk of levels 3, 2, 1, 0, 0 whose two posting rows are small items. Read from the end,
  // both rows enter all three lists; level 1 then takes two from t1, level 2 two from t2 and level
  // 3 two from t3, so none of the totals is empty.
  for (auto at = walk.rbegin(); at != walk.rend(); ++at) {
    const TFlag level = at->FlgA();
    if (Is(level, 4) || Is(level, 5)) {
      // A side total closes the stretch: rows below it must not count for a heading above it.
      t1.clear(), t2.clear(), t3.clear();
    } else if (Is(level, 3)) {
      // A higher heading also drops what waits for the lower levels, since a level 1 or 2 total
      // further up does not reach past it. Level 1 in turn leaves t2 and t3 alone, as the headings
      // above it still sum those rows.
      take(t3, *at), t2.clear(), t1.clear();
    } else if (Is(level, 2)) {
      take(t2, *at), t1.clear();
    } else if (Is(level, 1)) {
      take(t1, *at);
    } else if (Is(level, 0)) {
      t3.push_back(at->Section()), t2.push_back(at->Section());
      // Level 1 sums small items alone, so an ordinary posting row right under a middle total does
      // not save it from being reported as empty.
      if (Is(at->FlgE(), 1)) t1.push_back(at->Section());
    }
  }
  std::vector<std::pair<int, int>> t4, t5;
  // The two lists are independent: a level 4 total empties t4 and leaves t5, so a level 5 total
  // further down still sums the rows that the level 4 totals before it have taken. Rows left in a
  // list run on into the next section, where the next total of that level reports them as foreign.
  for (const TChartLine& line : walk) {
    if (Is(line.FlgA(), 5)) take(t5, line);
    if (Is(line.FlgA(), 4)) take(t4, line);
    if (Is(line.FlgA(), 0)) t4.push_back(line.Section()), t5.push_back(line.Section());
  }
  return problems;
}

// The last row of each section.
std::map<std::pair<int, int>, TChartLine> SectionEnds(const std::vector<TChartLine>& walk) {
  // Each later line of a section overwrites the earlier one, so the last in walk order remains. It
  // relies on the walk being sorted.
  std::map<std::pair<int, int>, TChartLine> ends;
  for (const TChartLine& line : walk) ends.insert_or_assign(line.Section(), line);
  return ends;
}

// The pointer leads into chart.accounts and holds as long as that vector lives unchanged; nullptr
// when no account has the code. With a code that stands twice, the first row wins.
const TKamokuRow* FindAccount(const TTemplateChart& chart, const Cp932String& code) {
  for (const TKamokuRow& row : chart.accounts)
    if (row.code == code) return &row;
  return nullptr;
}

// One code can have several lines, for instance an expenditure and a receipt line for the same
// account. They come in the chart's own order, as pointers into chart.fund_lines.
std::vector<const TKamoku2Row*> LinesOf(const TTemplateChart& chart, const std::string& code) {
  std::vector<const TKamoku2Row*> lines;
  for (const TKamoku2Row& line : chart.fund_lines)
    if (line.code.bytes() == code) lines.push_back(&line);
  return lines;
}

// `side` is compared with the line's FlgC: 0 for expenditure, 1 for receipts. A line of the same
// code on the other side does not count.
bool HasLine(const TTemplateChart& chart, int side, const std::string& code) {
  for (const TKamoku2Row* line : LinesOf(chart, code))
    if (Is(line->flags[2], side)) return true;
  return false;
}

// The computed lines of the fund statement and the side each stands on.
const std::map<std::string, int> kPseudoCodes = {{"#0020", 0}, {"#1020", 1}, {"-0011", 0}, {"-0012", 0},
                                                 {"-0020", 0}, {"-1011", 1}, {"-1020", 1}};

// The routing of the fund totals: the pseudo line an account's `FlgH` sends
// one side of its lines to.
const std::map<int, std::string> kRoutedTo = {
    {11, "-1011"}, {12, "-0020"}, {13, "-0011"}, {14, "-1020"}, {18, "-0012"}};

// Items of the activity statement that move no funds, as the standard
// lists them beside the fund statement (no fund line of their own).
const std::set<std::string> kNonCashItems = {"減価償却額", "現物寄付金", "退職給与引当金繰入額", "資産処分差額",
                                             "徴収不能引当金繰入額", "徴収不能額", "基本金組入額"};

// `check` gives one text per violation and an empty list when the chart keeps the rule; `name` is
// shown in the trace of a failure.
struct TChartRule {
  const char* name;
  std::function<TProblems(const TTemplateChart&)> check;
};

// The list is built on the first call and shared afterwards. The test runs each entry on each
// template, so a new rule needs nothing but its entry here.
const std::vector<TChartRule>& ChartRuleTable() {
  static const std::vector<TChartRule> rules = {
      {"the chart screen's checks accept every row",
       [](const TTemplateChart& chart) {
         TProblems problems;
         for (const TChartProblem& problem : ChartRules::CheckCharts(chart.accounts, chart.fund_lines, chart.sub_accounts))
           problems.push_back(problem.table + " row " + std::to_string(problem.row) + ": " +
                              Utf8(ChartRules::Message(problem.fault)));
         return problems;
       }},
      {"levels, statements and sides take known values; fund lines belong to the fund statement",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // Shared by both charts; `fund` narrows the statement, as an account may have FlgB 1 or 2
         // but a fund line just 2. FlgA, FlgB and FlgC must be filled, while FlgF may stay empty
         // and is held to 0 to 4 when it is not.
         auto check = [&](const std::string& label, const TFlagsAJ& flags, bool fund) {
           if (!flags[0] || *flags[0] < 0 || *flags[0] > 5) problems.push_back(label + ": FlgA");
           if (!(Is(flags[1], 2) || (!fund && Is(flags[1], 1)))) problems.push_back(label + ": FlgB");
           if (!Is(flags[2], 0) && !Is(flags[2], 1)) problems.push_back(label + ": FlgC");
           if (flags[5] && (*flags[5] < 0 || *flags[5] > 4)) problems.push_back(label + ": FlgF");
         };
         for (const TKamokuRow& row : chart.accounts) check(row.code.bytes(), row.flags, false);
         for (const TKamoku2Row& row : chart.fund_lines) check(std::to_string(row.SNo.value_or(0)), row.flags, true);
         return problems;
       }},
      {"fund line numbers run 100, 200, 300 … in the file's order",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // Follows the file's order without sorting: index 0 must hold 100 and index 2 must hold
         // 300. An empty SNo differs from each number, so it is reported too, shown as 0.
         for (std::size_t i = 0; i < chart.fund_lines.size(); ++i)
           if (chart.fund_lines[i].SNo != static_cast<int>(100 * (i + 1)))
             problems.push_back("line " + std::to_string(i + 1) + " is numbered " +
                                std::to_string(chart.fund_lines[i].SNo.value_or(0)));
         return problems;
       }},
      {"every total sums posting rows of its own section only, and some",
       [](const TTemplateChart& chart) {
         TProblems problems = CheckTotals(AccountWalk(chart), "kamoku");
         const TProblems fund = CheckTotals(FundWalk(chart), "kamoku2");
         problems.insert(problems.end(), fund.begin(), fund.end());
         return problems;
       }},
      {"each section ends with its side total: level 5 for accounts, level 4 for fund lines",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // Looks at the last row of each section in walk order, so a posting row placed after the
         // side total is caught here; CheckTotals would not notice it when no total follows.
         for (const auto& [section, line] : SectionEnds(AccountWalk(chart)))
           if (!Is(line.FlgA(), 5)) problems.push_back("kamoku section ends with " + line.label);
         for (const auto& [section, line] : SectionEnds(FundWalk(chart)))
           if (!Is(line.FlgA(), 4)) problems.push_back("kamoku2 section ends with " + line.label);
         // Four are two sides times two statements, and the fund chart has one statement with two
         // sides. A row lacking FlgB or FlgC opens a further section under -1 and so upsets the
         // count as well.
         if (SectionEnds(AccountWalk(chart)).size() != 4) problems.push_back("kamoku has not four sections");
         if (SectionEnds(FundWalk(chart)).size() != 2) problems.push_back("kamoku2 has not two sections");
         return problems;
       }},
      {"the last two rows of each statement in key order are its debit and its credit total",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // Unlike the section rule, this one sorts a whole statement by code without splitting it
         // by side. Both totals must therefore have the highest codes of the statement, the debit
         // total (FlgC 0) directly before the credit total (FlgC 1).
         for (const int statement : {1, 2}) {
           std::vector<const TKamokuRow*> rows;
           for (const TKamokuRow& row : chart.accounts)
             if (Is(row.FlgB(), statement)) rows.push_back(&row);
           std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a->code.bytes() < b->code.bytes(); });
           // The size test comes first, as the index rows.size() - 2 would wrap around for fewer
           // than two rows.
           if (rows.size() < 2 || !Is(rows[rows.size() - 2]->FlgA(), 5) || !Is(rows[rows.size() - 2]->flags[2], 0) ||
               !Is(rows.back()->FlgA(), 5) || !Is(rows.back()->flags[2], 1))
             problems.push_back("kamoku statement " + std::to_string(statement));
         }
         std::vector<const TKamoku2Row*> lines;
         for (const TKamoku2Row& line : chart.fund_lines) lines.push_back(&line);
         // SNo is an optional, and an empty one sorts before each number, so a line without a
         // number cannot pass for one of the closing totals while numbered lines exist.
         std::sort(lines.begin(), lines.end(), [](auto a, auto b) { return a->SNo < b->SNo; });
         if (lines.size() < 2 || !Is(lines[lines.size() - 2]->flags[0], 4) || !Is(lines[lines.size() - 2]->flags[2], 0) ||
             !Is(lines.back()->flags[0], 4) || !Is(lines.back()->flags[2], 1))
           problems.push_back("kamoku2");
         return problems;
       }},
      {"small items stand under a middle total, and every middle total has some",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // The list of pairs lives for the whole loop, so `middle` may point into a walk. It
         // starts at null for each chart; a total of the accounts cannot cover a fund line. That a
         // middle total has small items at all is caught by CheckTotals, where level 1 sums
         // nothing else.
         for (const auto& [walk, name] : {std::pair{AccountWalk(chart), "kamoku"}, std::pair{FundWalk(chart), "kamoku2"}}) {
           const TChartLine* middle = nullptr;
           for (const TChartLine& line : walk) {
             // FlgE 1 marks a small item, which only a posting row may be.
             if (Is(line.FlgE(), 1) && !Is(line.FlgA(), 0)) problems.push_back(std::string(name) + " " + line.label);
             // A row of another level than 0 ends the reach of the previous middle total, and only
             // one of level 1 begins a new one. In a walk of levels 1, 0, 2, 0 the second posting
             // row has no middle total and must not be a small item.
             if (!Is(line.FlgA(), 0)) middle = Is(line.FlgA(), 1) ? &line : nullptr;
             if (Is(line.FlgA(), 0) && Is(line.FlgE(), 1) && middle == nullptr)
               problems.push_back(std::string(name) + " " + line.label + ": a small item under no middle total");
           }
         }
         return problems;
       }},
      {"balance-sheet codes lie in the printed sections of their side",
       [](const TTemplateChart& chart) {
         TProblems problems;
         for (const TKamokuRow& row : chart.accounts) {
           if (!Is(row.FlgB(), 1)) continue;
           const int code = CodeNumber(row.code);
           // The two closing totals have codes far above their sections, so 99910 and 99920 are
           // admitted singly beside the ranges.
           const bool debit = (code >= 10000 && code <= 19999) || code == 99910;
           const bool credit = (code >= 20000 && code <= 32999) || code == 99920;
           // The side picks the range to test: code 21500 passes with FlgC 1 and is reported with
           // FlgC 0. An empty side is held to the credit range.
           if (Is(row.flags[2], 0) ? !debit : !credit) problems.push_back(row.code.bytes());
           // The reverse of the exception above: a level 5 total of the balance sheet may have no
           // other code than the one of its side.
           if (Is(row.FlgA(), 5) && code != (Is(row.flags[2], 0) ? 99910 : 99920)) problems.push_back(row.code.bytes());
         }
         return problems;
       }},
      {"the carried-over lines stand once each, with their system codes",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // FlgE: statement, side, level and the codes where it must lie.
         const std::map<int, std::tuple<int, int, int>> kinds = {
             {10, {1, 1, 0}}, {18, {2, 0, 3}}, {19, {2, 0, 0}}, {20, {2, 0, 0}}};
         // Filled with the first code found for each FlgE kind; the checks after the loop read the
         // codes from here.
         std::map<int, std::string> codes;
         for (const TKamokuRow& row : chart.accounts) {
           const TFlag e = row.flags[4];
           // Empty, 0 and 1 are ordinary rows here, 1 being the small items. From 2 upwards the
           // flag names a carried-over line and must be one of the four kinds.
           if (!e || *e < 2) continue;
           const auto kind = kinds.find(*e);
           // An unknown kind and a second row of a known kind are both reported and skipped, so
           // the code kept is that of the first row.
           if (kind == kinds.end() || codes.count(*e)) {
             problems.push_back(row.code.bytes() + ": FlgE " + std::to_string(*e));
             continue;
           }
           codes[*e] = row.code.bytes();
           const auto [statement, side, level] = kind->second;
           // The row must match its kind in statement, side and level, its FlgG must be 100 more
           // than its FlgE (10 gives 110, 18 gives 118), and a voucher must not be able to select
           // it.
           if (!Is(row.FlgB(), statement) || !Is(row.flags[2], side) || !Is(row.FlgA(), level) ||
               !Is(row.FlgG(), 100 + *e) || AccountSelectable(row.flags, Cp932String("vesQ7K3")))
             problems.push_back(row.code.bytes() + ": flags of FlgE " + std::to_string(*e));
         }
         // Leaves early, because the lines below rely on all four codes: codes[10] on a missing
         // kind would insert an empty text, and std::stoi throws on that. The comma expression
         // adds the problem and then returns the list.
         if (codes.size() != kinds.size()) return problems.push_back("a carried-over line is missing"), problems;
         if (CodeNumber(Cp932String(codes[10])) < 32000 || CodeNumber(Cp932String(codes[10])) > 32999)
           problems.push_back("the balance-sheet difference line lies outside its section");
         // A comparison of texts across two statements: the difference line lies in 32000 to
         // 32999, and the line carried into the activity statement must sort after it.
         if (!(codes[10] < codes[19])) problems.push_back("the line carried in does not follow the difference line");
         // If the line had the code 59100, no account might hold 59101.
         for (const int e : {18, 20})  // the statements print an expenditure excess under the next code
           if (FindAccount(chart, Cp932String(std::to_string(CodeNumber(Cp932String(codes[e])) + 1))))
             problems.push_back(codes[e] + ": the next code is taken");
         return problems;
       }},
      {"fund accounts are the cash and deposits the fund statement carries",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // Without this count, a chart with no fund account at all would pass, since the loop
         // would find nothing to report.
         int count = 0;
         for (const TKamokuRow& row : chart.accounts) {
           // The two flags go together: the row is reported when exactly one of them holds,
           // whichever it is.
           if (Is(row.FlgG(), 1) != Is(row.FlgH(), 10)) problems.push_back(row.code.bytes() + ": FlgG 1 and FlgH 10");
           // From here on only fund accounts remain. Each must be a posting row on the debit side
           // of the balance sheet and have no line of its own in the fund chart.
           if (!Is(row.FlgG(), 1)) continue;
           ++count;
           if (!Is(row.FlgB(), 1) || !Is(row.flags[2], 0) || !Is(row.FlgA(), 0)) problems.push_back(row.code.bytes());
           if (!LinesOf(chart, row.code.bytes()).empty()) problems.push_back(row.code.bytes() + ": has a fund line");
         }
         if (count == 0) problems.push_back("no fund account");
         return problems;
       }},
      {"each fund line ties to an account of its kind or is a computed line",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // The pairs of side and code already seen. A code may stand once on the expenditure side
         // and once on the receipt side, but not twice on one.
         std::set<std::pair<int, std::string>> tied;
         for (const TKamoku2Row& line : chart.fund_lines) {
           const std::string label = std::to_string(line.SNo.value_or(0));
           const std::string code = line.code.bytes();
           // Totals may go without a code. They leave before the duplicate check, or several
           // uncoded totals of one side would be reported as repeats.
           if (code.empty()) {
             if (Is(line.flags[0], 0)) problems.push_back(label + ": a posting line without a code");
             continue;
           }
           // insert gives false in `second` for a pair that is already there. The line is still
           // checked further, so one line can give two problems.
           if (!tied.insert({line.flags[2].value_or(-1), code}).second) problems.push_back(label + ": a second line");
           // A computed line has no account behind it, so it is held to the side listed for its
           // code and to being a posting row, and the account lookup is left out.
           if (const auto pseudo = kPseudoCodes.find(code); pseudo != kPseudoCodes.end()) {
             if (!Is(line.flags[2], pseudo->second) || !Is(line.flags[0], 0)) problems.push_back(label + ": " + code);
             continue;
           }
           const TKamokuRow* account = FindAccount(chart, line.code);
           if (account == nullptr) {
             problems.push_back(label + ": no account " + code);
           } else if (Is(line.flags[0], 0)) {
             // A posting line may belong to either statement's accounts, but the account must be a
             // posting row and not a fund account.
             if (!Is(account->FlgA(), 0) || Is(account->FlgG(), 1)) problems.push_back(label + ": " + code);
           } else if (!Is(account->FlgB(), 2) || account->FlgA() != line.flags[0]) {
             // A coded total is tied more closely: its account must be on the activity statement
             // and have the very same level.
             problems.push_back(label + ": a total tied to " + code);
           }
         }
         // These two must be present exactly once whatever the accounts hold. The computed lines
         // whose codes begin with "-" are demanded by the routing rule instead, and only when an
         // account sends something there.
         for (const char* carried : {"#0020", "#1020"})
           if (LinesOf(chart, carried).size() != 1) problems.push_back(std::string("no line ") + carried);
         return problems;
       }},
      {"activity accounts and their fund lines share side, level and the name the name copy gives",
       [](const TTemplateChart& chart) {
         TProblems problems;
         for (const TKamoku2Row& line : chart.fund_lines) {
           const TKamokuRow* account = FindAccount(chart, line.code);
           // Leaves out lines without an account, lines of balance-sheet accounts, and codes from
           // "90000" up in text order. What remains pairs an activity account with its own fund
           // line.
           if (account == nullptr || !Is(account->FlgB(), 2) || line.code.bytes() >= "90000") continue;
           const std::string label = std::to_string(line.SNo.value_or(0));
           const bool expenditure = Is(line.flags[2], 0);
           if (account->flags[2] != line.flags[2]) problems.push_back(label + ": side");
           if (account->flags[0] != line.flags[0] || account->flags[4] != line.flags[4]) problems.push_back(label + ": level");
           // The expected name is not listed here but computed by the program's own FundLineName
           // from the account's name, level, FlgE and side, so the template must agree with what
           // that function gives.
           if (FundLineName(account->name, account->flags[0], account->flags[4], expenditure) != line.name)
             problems.push_back(label + ": named " + Utf8(line.name));
         }
         return problems;
       }},
      {"every cash item of the activity statement has its fund line",
       [](const TTemplateChart& chart) {
         TProblems problems;
         for (const TKamokuRow& row : chart.accounts) {
           if (!Is(row.FlgB(), 2) || !Is(row.FlgA(), 0)) continue;
           // The line must stand on the account's own side; one on the other side alone does not
           // do.
           if (HasLine(chart, row.flags[2].value_or(-1), row.code.bytes())) continue;
           // The permitted reasons for having no line: the row is a carried-over one (FlgE from 2,
           // or FlgG 992), it is linked by number, or it is a non-cash item.
           const bool carried = row.flags[4].value_or(0) >= 2 || Is(row.FlgG(), 992);
           // FlgH 21 to 29 links an account to a receipt line by number instead of by code; the
           // routing rule checks that such a line exists.
           const bool linked = row.FlgH() && *row.FlgH() > 20 && *row.FlgH() < 30;
           if (!carried && !linked && !kNonCashItems.count(Bare(row.name))) problems.push_back(row.code.bytes());
         }
         return problems;
       }},
      {"the lines the fund routing sends an account's side to are there",
       [](const TTemplateChart& chart) {
         TProblems problems;
         for (const TKamokuRow& row : chart.accounts) {
           if (!row.FlgH()) continue;
           const int h = *row.FlgH();
           // Only balance-sheet posting rows may route to a computed line. FlgH 10 of the fund
           // accounts is in neither this map nor the range below, so it asks for no line here.
           if (const auto routed = kRoutedTo.find(h); routed != kRoutedTo.end()) {
             if (LinesOf(chart, routed->second).empty()) problems.push_back(row.code.bytes() + ": no " + routed->second);
             if (!Is(row.FlgB(), 1) || !Is(row.FlgA(), 0)) problems.push_back(row.code.bytes());
           }
           if (h > 20 && h < 30) {
             // The partner is found by its own FlgH, which must repeat the number, on the receipt
             // side and at posting level. For an account with FlgH 21, a fund line with FlgH 21,
             // FlgC 1 and FlgA 0 is enough, whatever its code.
             const bool found = std::any_of(chart.fund_lines.begin(), chart.fund_lines.end(), [&](const TKamoku2Row& l) {
               return Is(l.flags[7], h) && Is(l.flags[2], 1) && Is(l.flags[0], 0);
             });
             if (!found) problems.push_back(row.code.bytes() + ": no receipt line numbered " + std::to_string(h));
           }
         }
         return problems;
       }},
      {"sub-accounts belong to posting accounts marked for them",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // FlgD 1 marks an account that takes sub-accounts. It must be a posting row whose FlgG is
         // neither 11 nor 920.
         for (const TKamokuRow& row : chart.accounts)
           if (Is(row.FlgD(), 1) && (!Is(row.FlgA(), 0) || Is(row.FlgG(), 11) || Is(row.FlgG(), 920)))
             problems.push_back(row.code.bytes());
         for (const THojokamokuRow& sub : chart.sub_accounts) {
           const std::string label = sub.kamoku_CD.bytes() + "/" + sub.hojo_CD.bytes();
           const TKamokuRow* account = FindAccount(chart, sub.kamoku_CD);
           // Missing account and unmarked account give the same message. The branch after it holds
           // the sub-accounts of FlgH 210 and 220 to codes 101 to 399, compared as text: "99"
           // sorts after "399" and is refused too.
           if (account == nullptr || !Is(account->FlgD(), 1)) {
             problems.push_back(label + ": its account is not marked");
           } else if ((Is(account->FlgH(), 210) || Is(account->FlgH(), 220)) &&
                      (sub.hojo_CD.bytes() < "101" || sub.hojo_CD.bytes() > "399")) {
             problems.push_back(label + ": a lender outside 101 to 399");
           }
         }
         return problems;
       }},
      {"borrowings, fixed assets and basic funds lie where the schedules read them",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // How many accounts have each FlgG from 801 to 804.
         std::map<int, int> funds;
         for (const TKamokuRow& row : chart.accounts) {
           const int code = CodeNumber(row.code);
           const bool posting_credit = Is(row.FlgB(), 1) && Is(row.flags[2], 1) && Is(row.FlgA(), 0);
           // The first two digits of the code follow the flag: FlgH 210 belongs in 21000 to 21999
           // and 220 in 22000 to 22999, so 22100 with FlgH 210 is reported.
           if (Is(row.FlgH(), 210) && (!posting_credit || code < 21000 || code > 21999)) problems.push_back(row.code.bytes());
           if (Is(row.FlgH(), 220) && (!posting_credit || code < 22000 || code > 22999)) problems.push_back(row.code.bytes());
           // The assets with FlgG 800 are held to the debit side and to 11000 to 11999. The
           // accumulated-depreciation rule relies on this flag to recognise the asset before it.
           if (Is(row.FlgG(), 800) && (!Is(row.FlgB(), 1) || !Is(row.flags[2], 0) || !Is(row.FlgA(), 0) ||
                                       code < 11000 || code > 11999))
             problems.push_back(row.code.bytes());
           if (row.FlgG() && *row.FlgG() >= 801 && *row.FlgG() <= 804) {
             ++funds[*row.FlgG()];
             if (!posting_credit) problems.push_back(row.code.bytes());
           }
           // The fixed-asset schedule takes the rows below 12000 up to level 2.
           if (code < 12000 && row.FlgA().value_or(0) <= 2 && !(Is(row.FlgB(), 1) && Is(row.flags[2], 0)))
             problems.push_back(row.code.bytes() + ": not a fixed asset");
         }
         // Comparing the whole map catches a fund that is missing as well as one that stands
         // twice.
         if (funds != std::map<int, int>{{801, 1}, {802, 1}, {803, 1}, {804, 1}}) problems.push_back("the four basic funds");
         return problems;
       }},
      {"accumulated depreciation follows the asset it belongs to",
       [](const TTemplateChart& chart) {
         TProblems problems;
         std::vector<const TKamokuRow*> rows;
         for (const TKamokuRow& row : chart.accounts) rows.push_back(&row);
         // Sorted by code so that the element before a row is the account printed before it,
         // whatever the order of the file.
         std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a->code.bytes() < b->code.bytes(); });
         for (std::size_t i = 0; i < rows.size(); ++i) {
           if (Utf8(rows[i]->name).find("累計額") == std::string::npos) continue;
           // The test for i == 0 must come first, as rows[i - 1] does not exist there. The rfind
           // at position 0 is a prefix test: "建物減価償却累計額" passes directly after "建物" and fails
           // after an account of another name.
           if (i == 0 || !Is(rows[i - 1]->FlgG(), 800) || !Is(rows[i]->FlgA(), 0) || !Is(rows[i]->flags[2], 0) ||
               Bare(rows[i]->name).rfind(Bare(rows[i - 1]->name), 0) != 0)
             problems.push_back(rows[i]->code.bytes());
         }
         return problems;
       }},
      {"a line the prints hide is the only member of the total that shows it",
       [](const TTemplateChart& chart) {
         TProblems problems;
         for (const auto& [walk, name] : {std::pair{AccountWalk(chart), "kamoku"}, std::pair{FundWalk(chart), "kamoku2"}}) {
           for (std::size_t i = 0; i < walk.size(); ++i) {
             // FlgG 999 is the flag of a posting row the prints hide.
             if (!Is(walk[i].FlgA(), 0) || !Is(walk[i].FlgG(), 999)) continue;
             // The row directly above must be a level 3 total and the row directly below must not
             // be a posting row. With levels 3, 0, 3 the hidden middle row passes; with 3, 0, 0 it
             // is reported, because the total would then contain an amount that is not shown by
             // itself.
             if (i == 0 || !Is(walk[i - 1].FlgA(), 3) || (i + 1 < walk.size() && Is(walk[i + 1].FlgA(), 0)))
               problems.push_back(std::string(name) + " " + walk[i].label);
           }
         }
         return problems;
       }},
      {"the reserve, the personnel lines and the carried funds carry the prints' codes",
       [](const TTemplateChart& chart) {
         TProblems problems;
         // Generic over the row type, as accounts and fund lines both keep FlgG at position 6 of
         // their flags.
         auto count = [](const auto& rows, int flg_g) {
           return std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return Is(r.flags[6], flg_g); });
         };
         // The reserve, FlgG 991, stands exactly once in each chart; among the accounts it must
         // also be a level 3 heading.
         if (count(chart.accounts, 991) != 1 || count(chart.fund_lines, 991) != 1) problems.push_back("reserve");
         for (const auto& row : chart.accounts)
           if (Is(row.FlgG(), 991) && !Is(row.FlgA(), 3)) problems.push_back(row.code.bytes() + ": reserve level");
         const std::vector<TChartLine> walk = FundWalk(chart);
         const TChartLine* heading = nullptr;
         int personnel = 0;
         for (const TChartLine& line : walk) {
           // Set before the checks of the same line, so a heading counts as its own heading.
           // Totals of other levels in between leave it unchanged.
           if (Is(line.FlgA(), 3)) heading = &line;
           if (Is(line.FlgG(), 500)) {
             ++personnel;
             if (!Is(line.FlgA(), 3) || !Is(line.FlgC(), 0)) problems.push_back(line.label + ": personnel heading");
           }
           // FlgG 501 to 510 are the personnel lines proper; the nearest level 3 line above them
           // must be the one with FlgG 500.
           if (line.FlgG() && *line.FlgG() > 500 && *line.FlgG() <= 510 &&
               (heading == nullptr || !Is(heading->FlgG(), 500)))
             problems.push_back(line.label + ": a personnel line outside the personnel heading");
         }
         if (personnel != 1) problems.push_back("personnel heading");
         for (const auto& [code, side] : {std::pair{"#1020", 1}, std::pair{"#0020", 0}}) {
           const auto lines = LinesOf(chart, code);
           // A walk line keeps no code, so the computed line is looked up by its SNo, which the
           // fund walk uses as label. When the chart lacks the code, nothing matches and `at` is
           // the end.
           const auto at = std::find_if(walk.begin(), walk.end(), [&](const TChartLine& l) {
             return !lines.empty() && l.label == std::to_string(lines[0]->SNo.value_or(0));
           });
           // The end and the beginning are ruled out before at - 1 is read. The heading with FlgG
           // 998 must be the very next line above and on the same side.
           if (at == walk.end() || at == walk.begin() || !Is((at - 1)->FlgG(), 998) || !Is((at - 1)->FlgC(), side))
             problems.push_back(std::string(code) + " stands under no carried-funds heading");
         }
         if (count(chart.fund_lines, 998) != 2) problems.push_back("carried-funds headings");
         return problems;
       }},
      {"the accounts a voucher may take have names that tell them apart",
       [](const TTemplateChart& chart) {
         TProblems problems;
         std::set<std::string> names;
         for (const TKamokuRow& row : chart.accounts) {
           std::string name = Utf8(row.name);
           // find_first_not_of gives npos for a name made of blanks alone; the min turns that into
           // erasing the whole text, so the name is then reported as empty.
           name.erase(0, std::min(name.find_first_not_of("　 "), name.size()));  // the indent
           if (name.empty()) problems.push_back(row.code.bytes() + ": no name");
           // Names enter the set only for selectable accounts, so a heading may share its name
           // with an item. The prefix is kept here, unlike in Bare: "教育研究経費／消耗品費" and "管理経費／消耗品費"
           // count as different.
           if (AccountSelectable(row.flags, Cp932String("vesQ7K3")) && !names.insert(name).second)
             problems.push_back(row.code.bytes() + ": " + name);
         }
         return problems;
       }},
  };
  return rules;
}

TEST(TemplateChartRulesTest, EveryShippedTemplateKeepsEveryRule) {
  // Stated first because the loop would pass without a check if the list were empty.
  ASSERT_EQ(ShippedTemplateCharts().size(), 2u);
  for (const TShippedTemplateChart& shipped : ShippedTemplateCharts()) {
    SCOPED_TRACE("Data" + std::to_string(shipped.number));
    const TTemplateChart chart = ReadTemplateChart(shipped);
    // Several rules walk the rows and find nothing to report on an empty chart, so emptiness is
    // refused beforehand.
    ASSERT_FALSE(chart.accounts.empty());
    ASSERT_FALSE(chart.fund_lines.empty());
    for (const TChartRule& rule : ChartRuleTable()) {
      SCOPED_TRACE(rule.name);
      // Comparing with an empty list makes a failure print the problems themselves. EXPECT lets
      // the remaining rules run, so one pass shows all that are broken.
      EXPECT_EQ(rule.check(chart), TProblems{});
    }
  }
}

// The two templates differ in the expenses only: one 経費, or 教育研究経費
// and 管理経費 with the same items under each (奨学費 education only).
TEST(TemplateChartRulesTest, TheSplitTemplateSeparatesEducationFromAdministration) {
  // The positions follow the folder order of the list: 0 is Data1 with one expense heading, 1 is
  // Data2 with two.
  const TTemplateChart one = ReadTemplateChart(ShippedTemplateCharts().at(0));
  const TTemplateChart split = ReadTemplateChart(ShippedTemplateCharts().at(1));
  // The expenditure headings of the activity statement in the file's order, which the comparisons
  // below hold fixed along with the names.
  auto large_accounts = [](const TTemplateChart& chart) {
    std::vector<std::string> names;
    for (const TKamokuRow& row : chart.accounts)
      if (Is(row.FlgB(), 2) && Is(row.flags[2], 0) && Is(row.FlgA(), 3)) names.push_back(Bare(row.name));
    return names;
  };
  EXPECT_EQ(large_accounts(one), (std::vector<std::string>{"人件費", "経費", "借入金等利息", "資産処分差額",
                                                           "徴収不能引当金繰入額", "徴収不能額", "〔予備費〕",
                                                           "当年度消費収入超過額"}));
  EXPECT_EQ(large_accounts(split),
            (std::vector<std::string>{"人件費", "教育研究経費", "管理経費", "借入金等利息", "資産処分差額",
                                      "徴収不能引当金繰入額", "徴収不能額", "〔予備費〕", "当年度消費収入超過額"}));
  // Under each large account of the split template, the items by their
  // printed names: the prefix before "／" tells them apart in vouchers.
  std::map<std::string, std::set<std::string>> items;
  // The level 3 heading last passed. This reads the accounts in file order, so items must follow
  // their heading in the file.
  std::string large;
  for (const TKamokuRow& row : split.accounts) {
    if (Is(row.FlgA(), 3)) large = Bare(row.name);
    if (Is(row.FlgA(), 0) && (large == "教育研究経費" || large == "管理経費")) {
      // The prefix must begin right after the indent of two wide blanks, which is byte 6 in UTF-8.
      // A missing prefix gives npos and fails as well.
      EXPECT_EQ(Utf8(row.name).find(large + "／"), std::string("　　").size()) << Utf8(row.name);
      items[large].insert(Bare(row.name));
    }
  }
  EXPECT_TRUE(items["教育研究経費"].count("奨学費"));
  EXPECT_FALSE(items["管理経費"].count("奨学費"));
  for (const char* both : {"消耗品費", "光熱水費", "旅費交通費", "減価償却額"}) {
    EXPECT_TRUE(items["教育研究経費"].count(both)) << both;
    EXPECT_TRUE(items["管理経費"].count(both)) << both;
  }
  // Everything else is the same chart.
  auto outside_expenses = [](const TTemplateChart& chart) {
    // Leaves out the codes from 52000 up to 53999, compared as text, and joins code and name of
    // the rest. Flags are not compared here, and the sub-accounts below by their number alone.
    std::vector<std::string> rows;
    for (const TKamokuRow& row : chart.accounts)
      if (row.code.bytes() < "52000" || row.code.bytes() >= "54000") rows.push_back(row.code.bytes() + Utf8(row.name));
    return rows;
  };
  EXPECT_EQ(outside_expenses(one), outside_expenses(split));
  EXPECT_EQ(one.sub_accounts.size(), split.sub_accounts.size());
}

// The heading a row stands under in its walk: the middle total over a small
// item, otherwise the nearest total of level 2 or more.
template <typename Row, typename Level>
std::string HeadingOf(const std::vector<const Row*>& walk, std::size_t at, Level level_of) {
  // A small item looks for the nearest row of level 1 or more, another row skips level 1. Under
  // levels 3, 2, 1 a small item gets the level 1 name and an ordinary item the level 2 name.
  const int above = Is(walk[at]->flags[4], 1) ? 1 : 2;
  // Counts down from the row before `at`; the test before the decrement ends the loop after index
  // 0 without wrapping the unsigned value. Without a total above, the result is empty.
  for (std::size_t i = at; i-- > 0;)
    if (level_of(*walk[i]) >= above) return Bare(walk[i]->name);
  return "";
}

// The accounts of the standard's lists a school looks for, each under its
// heading (by its printed name), with the fund lines a cash move of it
// books on, each under its own heading: a line of its own where the
// standard gives one, a second small item where another account already
// takes the standard's line, none for what moves no funds.
TEST(TemplateChartRulesTest, TheStandardsAccountsStandWithTheirFundLines) {
  using TLines = std::set<std::string>;  // "支出|line|heading" or "収入|line|heading"
  // The heading is part of the key, since 有価証券 stands both among the fixed and among the current
  // assets. An empty `lines` demands that the account has no fund line at all.
  const struct {
    const char* account;
    const char* heading;
    TLines lines;
  } cases[] = {
      {"ソフトウェア", "その他の固定資産", {"支出|ソフトウェア支出|設備関係支出"}},
      {"有価証券", "その他の固定資産",
       {"支出|有価証券購入支出（固定資産）|有価証券購入支出", "収入|有価証券売却収入（固定資産）|有価証券売却収入"}},
      {"長期貸付金", "その他の固定資産", {"支出|長期貸付金支払支出|貸付金支払支出", "収入|長期貸付金回収収入|貸付金回収収入"}},
      {"徴収不能引当金", "流動資産", {}},
      {"短期貸付金", "流動資産", {"支出|短期貸付金支払支出|貸付金支払支出", "収入|短期貸付金回収収入|貸付金回収収入"}},
      {"有価証券", "流動資産",
       {"支出|有価証券購入支出（流動資産）|有価証券購入支出", "収入|有価証券売却収入（流動資産）|有価証券売却収入"}},
      {"学校債", "固定負債", {"支出|学校債返済支出（固定負債）|学校債返済支出", "収入|学校債収入|借入金等収入"}},
      {"１年以内償還予定学校債", "流動負債", {"支出|学校債返済支出（流動負債）|学校債返済支出"}},
      {"手形債務", "流動負債", {"支出|手形債務支払支出|その他の支出"}},
      {"奨学基金運用収入", "資産運用収入", {"収入|奨学基金運用収入|資産運用収入"}},
      {"受取利息・配当金", "資産運用収入", {"収入|受取利息・配当金収入|資産運用収入"}},
      {"徴収不能引当金繰入額", "徴収不能引当金繰入額", {}},
  };
  for (const TShippedTemplateChart& shipped : ShippedTemplateCharts()) {
    SCOPED_TRACE("Data" + std::to_string(shipped.number));
    const TTemplateChart chart = ReadTemplateChart(shipped);
    std::vector<const TKamokuRow*> accounts;
    for (const TKamokuRow& row : chart.accounts) accounts.push_back(&row);
    // HeadingOf looks upwards through neighbours, so both lists must be in the order of their
    // keys: accounts by code, fund lines by SNo.
    std::sort(accounts.begin(), accounts.end(), [](auto a, auto b) { return a->code.bytes() < b->code.bytes(); });
    std::vector<const TKamoku2Row*> lines;
    for (const TKamoku2Row& line : chart.fund_lines) lines.push_back(&line);
    std::sort(lines.begin(), lines.end(), [](auto a, auto b) { return a->SNo < b->SNo; });
    auto level = [](const auto& row) { return row.flags[0].value_or(0); };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.account) + " / " + c.heading);
      std::vector<std::string> found;
      for (std::size_t i = 0; i < accounts.size(); ++i)
        if (Is(accounts[i]->FlgA(), 0) && Bare(accounts[i]->name) == c.account && HeadingOf(accounts, i, level) == c.heading)
          found.push_back(accounts[i]->code.bytes());
      // ASSERT, because found[0] is read below. Two hits are as wrong as none, as the account
      // would then not be identified by name and heading.
      ASSERT_EQ(found.size(), 1u) << "the account under its heading";
      TLines tied;
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i]->code.bytes() == found[0])
          tied.insert(std::string(Is(lines[i]->flags[2], 0) ? "支出|" : "収入|") + Bare(lines[i]->name) + "|" +
                      HeadingOf(lines, i, level));
      // Whole sets are compared, so a line too many fails just as a missing one does.
      EXPECT_EQ(tied, c.lines);
    }
  }
}

TEST(TemplateChartReadTest, ATextThatDoesNotReadNamesFileAndLine) {
  const std::string header = "\"code\",\"科目名\",\"FlgA\"\r\n";
  const struct {
    const char* what;
    std::string accounts;
    const char* message;
  } cases[] = {
      {"a flag that is not a number", header + "\"10000\",\"資産\",x\r\n",
       "「Data7/kamoku.CSV」の2行目、「FlgA」の列：「x」は整数ではありません。"},
      {"a number with a fraction", header + "\"10000\",\"資産\",1.5\r\n",
       "「Data7/kamoku.CSV」の2行目、「FlgA」の列：「1.5」は整数ではありません。"},
      {"no code column", "\"科目名\"\r\n\"資産\"\r\n", "「Data7/kamoku.CSV」の1行目（項目名の行）に「code」の列がありません。"},
      {"no header", "", "「Data7/kamoku.CSV」は空です。"},
      {"an unclosed quote", header + "\"10000,\"資産\",1\r\n", "「Data7/kamoku.CSV」の2行目: "},
  };
  // Supplies the two other texts. The accounts are read first, so the expected fault comes from
  // the text under test.
  const TShippedTemplateChart& good = ShippedTemplateCharts().at(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must be a named variable that outlives the call: TShippedTemplateChart holds string_views
    // and does not own its texts.
    const std::string accounts = Cp932String::FromUtf8(c.accounts).bytes();
    // The number 7 matches no shipped template and merely ends up in the "Data7/" of the messages.
    TShippedTemplateChart shipped{7, accounts, good.fund_lines, good.sub_accounts};
    try {
      ReadTemplateChart(shipped);
      ADD_FAILURE() << "read";
    } catch (const ECsvError& error) {
      // A search within the message, because some cases give only its beginning.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // A fund line without its number is read as such; the rules refuse it.
  const std::string fund = Cp932String::FromUtf8("\"SNo\",\"code\",\"科目名\"\r\n,\"41010\",\"授業料収入\"\r\n").bytes();
  const TTemplateChart chart = ReadTemplateChart({7, good.accounts, fund, good.sub_accounts});
  ASSERT_EQ(chart.fund_lines.size(), 1u);
  EXPECT_FALSE(chart.fund_lines[0].SNo);
}

class TemplateChartInstallTest : public platform::testing::TempFolderTest {
 protected:
  TemplateChartInstallTest() {
    std::filesystem::create_directories(ProgramDir());
    program_ = std::make_unique<TProgram>(ProgramDir());
  }
  // The program is reset by hand, since members are destroyed only after this body and it would
  // otherwise still exist while FinalizeSessions runs.
  ~TemplateChartInstallTest() override {
    program_.reset();
    kura::FinalizeSessions();
  }

  // The closing slash is required: InstallTemplateCharts expects a program folder that ends with
  // it.
  std::string ProgramDir() const { return File("program/"); }
  std::string Template(int number) const { return TemplateChartFolder(ProgramDir(), number); }

  // The rows of `table` in `folder`, each field as UTF-8 text ("" when empty).
  static std::vector<std::vector<std::string>> Rows(const std::string& folder, const char* table,
                                                    const std::vector<const char*>& fields) {
    kura::TKuraTable rows;
    PointTable(rows, folder, table);
    rows.Open();
    std::vector<std::vector<std::string>> result;
    // Rows are returned in the order the table delivers them, and the comparisons of the
    // installation test include that order.
    for (rows.First(); !rows.Eof(); rows.Next()) {
      std::vector<std::string> row;
      for (const char* field : fields) {
        const platform::TField& value = *rows.FieldByName(Cp932Name(field));
        // Null becomes "", the same text FlagText gives for an empty flag, so a stored 0 and an
        // empty field remain different in the comparison.
        row.push_back(value.IsNull() ? std::string() : value.AsString().ToUtf8());
      }
      result.push_back(row);
    }
    rows.Close();
    return result;
  }

  static std::string AccountName(const std::string& folder, const char* code) {
    kura::TKuraTable accounts;
    PointTable(accounts, folder, "kamoku");
    accounts.Open();
    // Looks the account up by its key; a code that is not there gives an empty name instead of
    // failing the test.
    const std::string name = accounts.FindKey({platform::TVariant(Cp932String(code))})
                                 ? accounts.FieldByName(Cp932Name("科目名"))->AsString().ToUtf8()
                                 : std::string();
    accounts.Close();
    return name;
  }

  static void Run(const std::string& folder, const std::string& sql) {
    kura::TKuraQuery query;
    query.SetSessionName("BBB");
    query.SetDatabaseName(folder);
    // The statement is written in UTF-8 in the tests and converted, because field names and values
    // in the tables are CP932.
    query.SetSQL(Cp932String::FromUtf8(sql).bytes());
    query.ExecSQL();
  }

  std::unique_ptr<TProgram> program_;
};

// "0" for a flag of 0 and "" for an empty one, to match the texts Rows builds.
std::string FlagText(const TFlag& flag) { return flag ? std::to_string(*flag) : std::string(); }

TEST_F(TemplateChartInstallTest, AFreshProgramFolderGetsBothTemplatesAsTheirFilesHoldThem) {
  EXPECT_EQ(InstallTemplateCharts(ProgramDir()), (std::vector<int>{1, 2}));
  for (const TShippedTemplateChart& shipped : ShippedTemplateCharts()) {
    SCOPED_TRACE(shipped.number);
    // The expected rows come from the reader, so this test compares what was written with what was
    // read; how the texts themselves are read is tested above.
    const TTemplateChart chart = ReadTemplateChart(shipped);
    std::vector<std::vector<std::string>> accounts, fund_lines, sub_accounts;
    for (const TKamokuRow& row : chart.accounts) {
      accounts.push_back({row.code.ToUtf8(), row.name.ToUtf8()});
      for (const TFlag& flag : row.flags) accounts.back().push_back(FlagText(flag));
    }
    for (const TKamoku2Row& row : chart.fund_lines) {
      fund_lines.push_back({FlagText(row.SNo), row.code.ToUtf8(), row.name.ToUtf8()});
      for (const TFlag& flag : row.flags) fund_lines.back().push_back(FlagText(flag));
    }
    for (const THojokamokuRow& row : chart.sub_accounts)
      sub_accounts.push_back({row.kamoku_CD.ToUtf8(), row.hojo_CD.ToUtf8(), row.name.ToUtf8()});
    // The field names must stand in the order in which the values were pushed above, as Rows
    // returns its columns in the order asked for.
    const std::vector<const char*> flags(std::begin(kFlagNamesAJ), std::end(kFlagNamesAJ));
    std::vector<const char*> account_fields = {"code", "科目名"};
    account_fields.insert(account_fields.end(), flags.begin(), flags.end());
    std::vector<const char*> fund_fields = {"SNo", "code", "科目名"};
    fund_fields.insert(fund_fields.end(), flags.begin(), flags.end());
    EXPECT_EQ(Rows(Template(shipped.number), "kamoku", account_fields), accounts);
    EXPECT_EQ(Rows(Template(shipped.number), "kamoku2", fund_fields), fund_lines);
    EXPECT_EQ(Rows(Template(shipped.number), "Hojokamoku", {"kamoku_CD", "hojo_CD", "補助科目名"}), sub_accounts);
    // The tables have the data folder's layouts, which the register copies by field name.
    EXPECT_TRUE(HasIndex(Template(shipped.number), "kamoku", "FlgCBcode"));
    EXPECT_TRUE(HasIndex(Template(shipped.number), "kamoku2", "CCode"));
  }
}

TEST_F(TemplateChartInstallTest, ATemplateTheUserKeepsIsNeverLaidOver) {
  ASSERT_EQ(InstallTemplateCharts(ProgramDir()), (std::vector<int>{1, 2}));
  // Data1 edited; Data2 with its sub-accounts table removed.
  Run(Template(1), "UPDATE kamoku SET 科目名 = '　　授業料（本科）' WHERE code = '41010'");
  // Two of the three tables remain, which is enough for the installer to leave the folder alone.
  DeleteTable(Template(2), "Hojokamoku");

  EXPECT_EQ(InstallTemplateCharts(ProgramDir()), std::vector<int>{});
  EXPECT_EQ(AccountName(Template(1), "41010"), "　　授業料（本科）");
  EXPECT_FALSE(TableExists(Template(2), "Hojokamoku")) << "a template in part is the user's too";

  // A template folder emptied by hand is laid anew; another folder's files stay.
  std::filesystem::remove_all(Template(2));
  // An existing folder without the tables takes the other path through the installer: it is laid,
  // but does not count as made by the call.
  std::filesystem::create_directories(Template(2));
  std::ofstream(Template(2) + "memo.txt") << "keep";
  EXPECT_EQ(InstallTemplateCharts(ProgramDir()), std::vector<int>{2});
  EXPECT_TRUE(TableExists(Template(2), "Hojokamoku"));
  EXPECT_TRUE(std::filesystem::exists(Template(2) + "memo.txt"));
}

TEST_F(TemplateChartInstallTest, AFailureLeavesNoHalfTemplate) {
  // A file where the folder Data1 belongs: nothing of Data1 is made, and the
  // failure names what stands in the way.
  std::ofstream(File("program/Data1")) << "not a folder";
  // This exception type comes from create_directories, which runs before the installer's try
  // block.
  EXPECT_THROW(InstallTemplateCharts(ProgramDir()), std::filesystem::filesystem_error);
  EXPECT_FALSE(std::filesystem::is_directory(Template(1)));
  std::filesystem::remove(File("program/Data1"));
  // Both numbers are returned, because the exception ended the first call before Data2 had its
  // turn.
  EXPECT_EQ(InstallTemplateCharts(ProgramDir()), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace app
