/*
 * Builds a small balance-sheet book in the test folders and gives tests direct SQL access to its
 * opening balances. WriteOpeningBook comes first, because the setters are plain UPDATEs that
 * change nothing where a row does not exist. An empty cell is nullopt on the C++ side and NULL in
 * the tables, and the two helpers at the top convert between them.
 */
#include "app/masters/carry_forward/testing/opening_fixture.h"

namespace app::testing {

namespace {

std::string OpeningSqlValue(OpeningCell value) { return value ? std::to_string(*value) : std::string("NULL"); }

// Goes through a double, so a text with decimals is accepted and its fraction cut off: "1500.0"
// gives 1500. Text that does not start with a number makes std::stod throw, which fails the test.
OpeningCell OpeningCellOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return static_cast<std::int64_t>(std::stod(text));
}

// Flags left out stay nullopt rather than 0. The optional ones are positional, so account 10400
// passes two empty braces to reach `FlgG` 510, and 40100 passes three to set `FlgB` to 2.
TBookAccount OpeningAccount(const char* code, const char* name, int level, int side, std::optional<int> flg_d = {},
                     std::optional<int> flg_e = {}, std::optional<int> flg_g = {}, int flg_b = 1) {
  TBookAccount account;
  account.code = code;
  account.name = name;
  account.FlgA = level;
  account.FlgB = flg_b;
  account.FlgC = side;
  account.FlgD = flg_d;
  account.FlgE = flg_e;
  account.FlgG = flg_g;
  return account;
}

}  // namespace

void OpeningFolderTest::WriteOpeningBook() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}, {2, "分校"}, {3, "別科"}};
  book.accounts = {
      OpeningAccount("10000", "固定資産", 3, 0),
      OpeningAccount("10100", "土地", 0, 0),
      OpeningAccount("10200", "建物", 0, 0, 1),
      OpeningAccount("10300", "小口現金", 0, 0, {}, 1),
      OpeningAccount("10400", "資産差額", 0, 0, {}, {}, 510),
      OpeningAccount("19000", "資産の部合計", 5, 0),
      OpeningAccount("20000", "負債の部", 3, 1),
      OpeningAccount("20100", "借入金", 0, 1),
      OpeningAccount("20200", "基本金", 10, 1),
      OpeningAccount("29000", "負債の部合計", 4, 1),
      OpeningAccount("29900", "負債及び基本金の部合計", 5, 1),
      OpeningAccount("40100", "人件費", 0, 0, {}, {}, {}, 2),
  };
  // Only 10200 gets sub-accounts, matching the `FlgD` of 1 it was given above.
  book.sub_accounts = {{"10200", "001", "本館"}, {"10200", "002", "別館"}, {"10200", "003", "体育館"}};
  Write(book);
  // Clears the table first, so the row inserted next is the only one and its start date agrees
  // with the book's fiscal_start.
  RunSql("WWW", "DELETE FROM head");
  RunSql("WWW", "INSERT INTO head (会計期首, 法人名, 施設名) VALUES ('2024-04-01', '学校法人見本学園', '本部')");
  // The book gives department 0 no sub-account rows of its own.
  for (int dept = 0; dept <= 3; ++dept)
    for (const char* sub : {"001", "002", "003"})
      if (Value("AAA", "SELECT hojo_CD FROM Mhojokamoku WHERE B_ID = " + std::to_string(dept) +
                           " AND kamoku_CD = '10200' AND hojo_CD = '" + sub + "'")
              .empty())
        RunSql("AAA", "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD) VALUES (" + std::to_string(dept) +
                          ", '10200', '" + sub + "')");
}

// A nullopt writes NULL, which is distinct from storing 0. The code goes into the SQL between
// quotes as it is, so it must not contain a quote itself.
void OpeningFolderTest::SetOpening(int dept, const std::string& code, OpeningCell value) {
  RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = " + OpeningSqlValue(value) + " WHERE B_ID = " + std::to_string(dept) +
                    " AND code = '" + code + "'");
}

OpeningCell OpeningFolderTest::Opening(int dept, const std::string& code) {
  return OpeningCellOf(Value("AAA", "SELECT 期首繰越 FROM Mkamoku WHERE B_ID = " + std::to_string(dept) + " AND code = '" +
                               code + "'"));
}

// Needs all three keys, since the same sub-account code exists in each of the departments 0 to 3.
void OpeningFolderTest::SetSubOpening(int dept, const std::string& code, const std::string& sub, OpeningCell value) {
  RunSql("AAA", "UPDATE Mhojokamoku SET 期首繰越 = " + OpeningSqlValue(value) + " WHERE B_ID = " + std::to_string(dept) +
                    " AND kamoku_CD = '" + code + "' AND hojo_CD = '" + sub + "'");
}

OpeningCell OpeningFolderTest::SubOpening(int dept, const std::string& code, const std::string& sub) {
  return OpeningCellOf(Value("AAA", "SELECT 期首繰越 FROM Mhojokamoku WHERE B_ID = " + std::to_string(dept) +
                               " AND kamoku_CD = '" + code + "' AND hojo_CD = '" + sub + "'"));
}

}  // namespace app::testing
