/*
 * Writes a small budget book into the test folder and lets tests set and read single amounts
 * through SQL. WriteBudgetBook has to come first, because the setters are plain UPDATEs that
 * change nothing when the row is missing. An amount is an optional whole number, and nullopt
 * stands for NULL when written and for empty text when read.
 */
#include "app/masters/budget/testing/budget_fixture.h"

#include "app/totals/testing/totals_fixture.h"

namespace app::testing {

namespace {

// FlgE and FlgG are pieces of SQL pasted in without quotes, so "NULL" becomes the keyword and
// "119" a number.
struct TChartLine {
  const char* key;  // code, or line number of a fund line
  const char* name;
  int FlgA, FlgC;
  const char* FlgE;
  const char* FlgG;
  const char* code;  // fund lines: the account code
};

// Only "40200" carries a FlgE, and only "48500" and "49900" carry a FlgG, so a test can tell those
// special rows from the ordinary ones.
constexpr TChartLine kActivityLines[] = {
    {"10000", "学生生徒等納付金", 3, 1, "NULL", "NULL", ""},
    {"10100", "授業料", 0, 1, "NULL", "NULL", ""},
    {"10200", "入学金", 0, 1, "NULL", "NULL", ""},
    {"19000", "帰属収入合計", 5, 1, "NULL", "NULL", ""},
    {"40000", "人件費", 3, 0, "NULL", "NULL", ""},
    {"40100", "教員人件費", 0, 0, "NULL", "NULL", ""},
    {"40200", "職員人件費／事務職員", 0, 0, "1", "NULL", ""},
    {"48500", "前年度繰越消費支出超過額", 0, 0, "NULL", "119", ""},
    {"49000", "消費支出の部合計", 5, 0, "NULL", "NULL", ""},
    {"49900", "当年度消費支出超過額", 9, 0, "NULL", "118", ""},
};

constexpr TChartLine kFundLines[] = {
    {"100", "授業料収入", 0, 1, "NULL", "NULL", "10100"},
    {"190", "収入の部合計", 5, 1, "NULL", "NULL", ""},
    {"200", "教員人件費支出", 0, 0, "NULL", "NULL", "40100"},
    {"210", "授業料返還支出", 0, 0, "NULL", "NULL", "10100"},
    {"290", "支出の部合計", 5, 0, "NULL", "NULL", ""},
};

std::string SqlValue(BudgetCell value) { return value ? std::to_string(*value) : std::string("NULL"); }

// Parsing as a floating-point number also accepts a text with decimals: "1500.0" gives 1500. Any
// fraction is cut off, not rounded.
BudgetCell Cell(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return static_cast<std::int64_t>(std::stod(text));
}

}  // namespace

void BudgetFolderTest::WriteBudgetBook() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}, {2, "分校"}, {3, "別科"}};
  Write(book);
  // Clears whatever head rows are there, so that the row inserted next is the only one.
  RunSql("WWW", "DELETE FROM head");
  RunSql("WWW", "INSERT INTO head (会計期首, 自期日, 至期日, 施設名) VALUES "
                "('2024-04-01', '2024-04-01', '2025-03-31', '本部')");
  // Starts at 0, although the book lists only departments 1 to 3, because department 0 needs chart
  // rows too. Four rounds of ten activity and five fund lines make 60 rows. The amount columns are
  // not named, so they get no value here.
  for (int dept = 0; dept <= 3; ++dept) {
    const std::string d = std::to_string(dept);
    for (const TChartLine& line : kActivityLines)
      RunSql("AAA", "INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC, FlgE, FlgG) VALUES (" + d + ", '" +
                        line.key + "', '" + line.name + "', " + std::to_string(line.FlgA) + ", 2, " +
                        std::to_string(line.FlgC) + ", " + line.FlgE + ", " + line.FlgG + ")");
    // The key goes in unquoted as the line number SNo, whereas the activity chart above stores it
    // as quoted text.
    for (const TChartLine& line : kFundLines)
      RunSql("AAA", "INSERT INTO Mkamoku2 (B_ID, SNo, 科目名, FlgA, FlgB, FlgC, FlgE, FlgG, code) VALUES (" + d +
                        ", " + line.key + ", '" + line.name + "', " + std::to_string(line.FlgA) + ", 2, " +
                        std::to_string(line.FlgC) + ", " + line.FlgE + ", " + line.FlgG + ", '" + line.code +
                        "')");
  }
}

// The brackets let a Japanese column name stand as an identifier. Only the row of this department
// and code changes.
void BudgetFolderTest::SetActivity(int dept, const std::string& code, const std::string& column, BudgetCell value) {
  RunSql("AAA", "UPDATE Mkamoku SET [" + column + "] = " + SqlValue(value) + " WHERE B_ID = " + std::to_string(dept) +
                    " AND code = '" + code + "'");
}

void BudgetFolderTest::SetFund(int dept, int sno, const std::string& column, BudgetCell value) {
  RunSql("AAA", "UPDATE Mkamoku2 SET [" + column + "] = " + SqlValue(value) + " WHERE B_ID = " +
                    std::to_string(dept) + " AND SNo = " + std::to_string(sno));
}

// Suits amount columns only, since the text must parse as a number; ActivityText serves the
// others.
BudgetCell BudgetFolderTest::Activity(int dept, const std::string& code, const std::string& column) {
  return Cell(ActivityText(dept, code, column));
}

std::string BudgetFolderTest::ActivityText(int dept, const std::string& code, const std::string& column) {
  return Value("AAA", "SELECT [" + column + "] FROM Mkamoku WHERE B_ID = " + std::to_string(dept) + " AND code = '" +
                          code + "'");
}

BudgetCell BudgetFolderTest::Fund(int dept, int sno, const std::string& column) {
  return Cell(Value("AAA", "SELECT [" + column + "] FROM Mkamoku2 WHERE B_ID = " + std::to_string(dept) +
                               " AND SNo = " + std::to_string(sno)));
}

}  // namespace app::testing
