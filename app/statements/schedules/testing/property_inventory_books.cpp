/*
 * Extends copies of `BookA` with liabilities, fixed assets and securities for the inventory and
 * fixed-asset schedule tests, and strips blanks from text to be compared. Liabilities are appended
 * at the end of the chart, while `InsertAssets` places assets before the asset total, since the
 * position of a row decides which heading and total enclose it. The functions return values and
 * share no state.
 */
#include "app/statements/schedules/testing/property_inventory_books.h"

#include <algorithm>
#include <vector>

namespace app::testing {

namespace {

TBookAccount BalanceSheetAccount(const char* code, const char* name, int level, int side) {
  TBookAccount a;
  a.code = code;
  a.name = name;
  a.FlgA = level;
  a.FlgB = 1;
  a.FlgC = side;
  return a;
}

// Inserts `added` before the asset total 19000.
void InsertAssets(TBook& book, const std::vector<TBookAccount>& added) {
  // If the chart has no 19000, the search yields the end and the accounts are appended there;
  // their own order is kept either way.
  const auto at =
      std::find_if(book.accounts.begin(), book.accounts.end(), [](const TBookAccount& a) { return a.code == "19000"; });
  book.accounts.insert(at, added.begin(), added.end());
}

}  // namespace

TBook InventoryBook() {
  TBook book = BookA();
  book.accounts.push_back(BalanceSheetAccount("20000", "負債の部", 3, 1));
  book.accounts.push_back(BalanceSheetAccount("20100", "未払金", 0, 1));
  book.accounts.push_back(BalanceSheetAccount("29000", "負債の部合計", 4, 1));
  book.openings["20100"] = 150000;
  return book;
}

TBook InventoryItemsBook() {
  TBook book = BookA();
  std::vector<TBookAccount> added = {
      BalanceSheetAccount("11000", "固定資産", 1, 0), BalanceSheetAccount("11100", "建物", 0, 0),
      BalanceSheetAccount("11110", "建物減価償却累計額", 0, 0), BalanceSheetAccount("11120", "構築物", 0, 0),
      BalanceSheetAccount("11300", "有価証券", 0, 0)};
  // The indexes follow the list above: 3 is 11120 and 4 is 11300. The flags have to be set before
  // `InsertAssets`, which copies the rows.
  added[3].FlgE = 1;
  added[4].FlgD = 1;
  InsertAssets(book, added);
  book.openings["11100"] = 10000000;
  book.openings["11110"] = -4000000;
  book.openings["11120"] = 300000;
  book.sub_accounts.push_back({"11300", "001", "国債"});
  book.sub_accounts.push_back({"11300", "002", "地方債"});
  book.sub_accounts.push_back({"11300", "003", "社債"});
  book.sub_openings[{"11300", "001"}] = 1000000;
  book.sub_openings[{"11300", "002"}] = 200000;
  book.sub_openings[{"11300", "003"}] = 30000;
  // The sum of the three sub-account openings: 1,000,000 + 200,000 + 30,000.
  book.openings["11300"] = 1230000;
  return book;
}

TBook FixedAssetScheduleBook() {
  TBook book = BookA();
  InsertAssets(book, {BalanceSheetAccount("11000", "有形固定資産", 2, 0), BalanceSheetAccount("11100", "建物", 0, 0),
                      BalanceSheetAccount("11110", "建物減価償却累計額", 0, 0), BalanceSheetAccount("11200", "備品", 0, 0)});
  book.openings["11100"] = 10000000;
  book.openings["11110"] = -4000000;
  book.openings["11200"] = 500000;
  TBookLine purchase;
  // Takes 11200 from 500,000 to 600,000, paid from 10110; the fund line below gives the payment a
  // place in the fund statement.
  purchase.SNo = 8;
  purchase.date = "2024-05-25";
  purchase.Lcode = "11200";
  purchase.Rcode = "10110";
  purchase.Lkingaku = purchase.Rkingaku = 100000;
  purchase.tekiyou1 = "書架";
  book.lines.push_back(purchase);
  book.fund_lines.push_back({15, "11200", "備品支出", 0, 2, 0, {}});
  return book;
}

std::string WithoutBlanks(std::string text) {
  for (const char* blank : {"　", " "}) {
    const std::string b(blank);
    for (std::size_t at; (at = text.find(b)) != std::string::npos;) text.erase(at, b.size());
  }
  return text;
}

}  // namespace app::testing
