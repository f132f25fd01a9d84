// A month's search totals against the journal book's for the same
// department and month, on the shared fixture books: the two read the
// journal by different roads and must agree to the yen.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/journal/print/journal_book_model.h"
#include "app/journal/tools/voucher_search_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/data/date_time.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Callers pass a real calendar day, as the answer of TryEncodeDate is not looked at here.
platform::TDateTime SearchMonthDay(int year, int month, int day) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(year, month, day, value);
  return value;
}

class VoucherSearchTotalsTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(VoucherSearchTotalsTest, AMonthsSearchTotalsEqualTheJournalBooks) {
  // The hand sums are written as their parts, so April in book A is 3000000 + 1200000 = 4200000.
  // The August case expects 0 and is still checked, since only a negative figure skips the hand
  // check: a month that sums to nothing must agree as well.
  struct Case {
    testing::TBookName book;
    int department;
    int month;  // of 2024
    Yen debit;  // worked out by hand; -1 where only the agreement is checked
  } cases[] = {
      {testing::TBookName::A, 1, 4, 3000000 + 1200000},
      {testing::TBookName::A, 1, 5, 54000 + 11000 + 100000},
      {testing::TBookName::A, 1, 6, 5000},
      {testing::TBookName::A, 1, 8, 0},
      {testing::TBookName::D, 1, 4, -1},
      {testing::TBookName::D, 2, 4, -1},
      {testing::TBookName::D, 3, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("book " + std::to_string(static_cast<int>(c.book)) + " department " + std::to_string(c.department) +
                 " month " + std::to_string(c.month));
    // Book, department and month all go into the folder name, so each case builds its books in a
    // folder of its own. create_directories answers false for a folder that already exists, so a
    // repeated case would stop at the assertion below.
    const std::string root = Folder() + "b" + std::to_string(static_cast<int>(c.book)) + "d" +
                             std::to_string(c.department) + "m" + std::to_string(c.month) + "/";
    ASSERT_TRUE(std::filesystem::create_directories(root));
    testing::TFixtureBooks books(root, c.book);
    TProgram& program = books.Program();
    program.ChooseDepartment(c.department, Cp932String());
    // This covers just the months in the table: 4 and 6 have 30 days, 5 and 8 have 31. A case for
    // February, September or November needs this line extended.
    const int last_day = c.month == 4 || c.month == 6 ? 30 : 31;

    JournalBookModel book(program);
    book.FormShow();
    book.From = {2024, c.month, 1};
    book.To = {2024, c.month, last_day};
    ASSERT_TRUE(book.Button1Click());
    // The total is copied out before FormClose, so the comparison below doesn't depend on the book
    // once it is closed.
    const TJournalDay expected = book.Total();
    book.FormClose();

    TEntryScreenState state;
    state.VoucherDept = c.department;
    state.VoucherDeptText = Cp932String(std::to_string(c.department));
    VoucherSearchModel search(program, state);
    search.Conditions().from = SearchMonthDay(2024, c.month, 1);
    search.Conditions().to = SearchMonthDay(2024, c.month, last_day);
    ASSERT_TRUE(search.Button15Click());
    EXPECT_EQ(search.DebitTotal(), expected.Debit);
    EXPECT_EQ(search.CreditTotal(), expected.Credit);
    if (c.debit >= 0) {
      EXPECT_EQ(search.DebitTotal(), c.debit);
    }
  }
}

}  // namespace
}  // namespace app
