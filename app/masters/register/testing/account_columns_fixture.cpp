/*
 * Writes a small book into the test's data folder, then reads and changes single account columns
 * by SQL. WriteAccountColumnsBook has to run before the other two helpers, which address rows of
 * `kamoku` by account code. Nothing is cached between calls, so Column sees what the table holds
 * at that moment.
 */
#include "app/masters/register/testing/account_columns_fixture.h"

namespace app::testing {

namespace {

TBookAccount ColumnsAccount(const char* code, const char* name, int level, int kind, std::optional<int> flg_g = {}) {
  TBookAccount account;
  account.code = code;
  account.name = name;
  account.FlgA = level;
  account.FlgB = kind;
  account.FlgG = flg_g;
  return account;
}

}  // namespace

void AccountColumnsFolderTest::WriteAccountColumnsBook() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本　部"}, {2, "分校"}, {3, "別科"}, {5, "寮"}};
  book.accounts = {
      ColumnsAccount("10000", "固定資産", 3, 1),
      ColumnsAccount("10100", "土地", 0, 1),
      ColumnsAccount("10110", "現金", 0, 1, 1),
      ColumnsAccount("40000", "人件費", 3, 2),
      ColumnsAccount("40100", "教員人件費", 0, 2),
      ColumnsAccount("40200", "職員人件費", 0, 2),
      ColumnsAccount("40300", "退職金", 10, 2),
      ColumnsAccount("49000", "消費支出の部合計", 5, 2),
      ColumnsAccount("50100", "光熱水費", 0, 2),
  };
  // `back()` is "50100" only while it stays last in the list; an account appended after it would
  // take the 100 and the 60/40 split instead.
  book.accounts.back().A00 = 100;
  book.accounts.back().percentages[0] = 60;
  book.accounts.back().percentages[1] = 40;
  Write(book);
  // Follows Write because the UPDATE needs department 3's row to be there already.
  RunSql("AAA", "UPDATE BUMON SET F1 = 2 WHERE code = 3");
}

std::string AccountColumnsFolderTest::Column(const std::string& code, const std::string& column) {
  return Value("AAA", "SELECT " + column + " FROM kamoku WHERE code = '" + code + "'");
}

void AccountColumnsFolderTest::SetColumn(const std::string& code, const std::string& column, std::optional<int> value) {
  // An absent value becomes the bare word NULL, which empties the column; 5 becomes `SET A01 = 5`.
  RunSql("AAA", "UPDATE kamoku SET " + column + " = " + (value ? std::to_string(*value) : std::string("NULL")) +
                    " WHERE code = '" + code + "'");
}

}  // namespace app::testing
