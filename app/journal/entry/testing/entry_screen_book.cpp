/*
 * Sets up a small book and brings the running program into the state a voucher screen starts from.
 * The book is written before the program is told its fiscal start, departments, chosen department
 * and entry mode, and the line builder supplies rows for it.
 */
#include "app/journal/entry/testing/entry_screen_book.h"

#include <array>

#include "app/program/program.h"

namespace app::testing {

TBookLine HighSchoolLine(int sno, int sub_no, const char* date, const char* debit, const char* credit, Yen amount,
                         const char* text) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = 3;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

void EntryScreenFolderTest::WriteEntryScreenBook(const std::vector<TBookLine>& lines,
                                                 const std::vector<TBookSubAccount>& sub_accounts) {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
  book.accounts = SharedChart();
  book.lines = lines;
  book.sub_accounts = sub_accounts;
  Write(book);
  Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
  // Indexed by department number: slots 1 to 3 match the book's three departments, and the other
  // slots stay 0.
  std::array<int, kDeptCount> kinds{};
  kinds[1] = kinds[2] = kinds[3] = 1;
  Program().ReloadDepartments(kinds, {});
  Program().ChooseDepartment(3, platform::Cp932String::FromUtf8("高校"));
  Program().SetEntryMode(1);
}

}  // namespace app::testing
