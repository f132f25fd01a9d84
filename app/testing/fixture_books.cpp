/*
 * Builds the named fixture books and runs a report period over them without a screen. Constructing
 * a TFixtureBooks writes the book through its TBookProgram; RunPeriod then chooses the department
 * and takes the period dialog's model through activation, dates and choices, the button press and
 * closing. WithClosingTotalLines reshapes a book, so it has to be applied before the constructor
 * gets it.
 */
#include "app/testing/fixture_books.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/totals/period_dialog_model.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "platform/os/cp932.h"

namespace app::testing {

TBook MakeBook(TBookName name) {
  switch (name) {
    case TBookName::A:
      return BookA();
    case TBookName::D:
      return BookD();
    case TBookName::T1:
      return BookT1();
    case TBookName::T2:
      return BookT2();
    case TBookName::T3:
      return BookT3();
    case TBookName::S1:
      return BookS1();
  }
  throw std::invalid_argument("no such fixture book");
}

TBook WithClosingTotalLines(TBook book) {
  // Each account is looked up once by its old code, so the renames do not chain: 49999 becomes
  // 59999 and stays there, while the old 59999 becomes 59998.
  const std::map<std::string, std::string> recoded = {{"19999", "39998"}, {"49999", "59999"}, {"59999", "59998"}};
  for (TBookAccount& account : book.accounts)
    if (const auto found = recoded.find(account.code); found != recoded.end()) account.code = found->second;
  std::stable_sort(book.accounts.begin(), book.accounts.end(),
                   [](const TBookAccount& a, const TBookAccount& b) { return a.code < b.code; });
  for (TBookFundLine& line : book.fund_lines) {
    // Only level-4 lines move: with `FlgC` 0 to 14, otherwise to 15, which puts them last only if
    // the other lines are numbered below 14.
    if (line.FlgA != 4) continue;
    line.SNo = line.FlgC == 0 ? 14 : 15;
  }
  std::stable_sort(book.fund_lines.begin(), book.fund_lines.end(),
                   [](const TBookFundLine& a, const TBookFundLine& b) { return a.SNo < b.SNo; });
  return book;
}

TFixtureBooks::TFixtureBooks(const std::string& root, TBookName name) : TFixtureBooks(root, MakeBook(name)) {}

// The copy in book_ stays for RunPeriod, which looks up department names there.
TFixtureBooks::TFixtureBooks(const std::string& root, const TBook& book) : books_(root), book_(book) {
  books_.Write(book_);
  // The tax method chooses the tax screens and the class names they show.
  if (book_.tax_method) Program().LoadTaxClasses();
}

bool TFixtureBooks::RunPeriod(const TBookPeriod& period) {
  const auto dept = book_.departments.find(period.department);
  // A department the book lacks gets an empty name, and the run goes on.
  const std::string name = period.department == 0 ? "全体" : dept == book_.departments.end() ? "" : dept->second;
  Program().ChooseDepartment(period.department, platform::Cp932String::FromUtf8(name));
  auto boxes = [](const std::string& date) {
    if (date.size() != 10) throw std::invalid_argument("not a date: " + date);
    return TDateBoxes{std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2))};
  };
  TCalc1 calc1(DM());
  TCalc2 calc2(DM());
  PeriodDialogModel dialog(Program(), TPeriodDialogKind::Tkikan1B, calc1, calc2);
  dialog.FormActivate();
  dialog.Start = boxes(period.from);
  dialog.End = boxes(period.to);
  dialog.SetAdjustIndex(period.adjust);
  dialog.SetUnsettledIndex(period.unsettled);
  const TPeriodRun run = dialog.Button1Click();
  dialog.FormClose();
  return run == TPeriodRun::Ok;
}

}  // namespace app::testing
