/*
 * Builds the check list from small books written for each test and reads the finished work table
 * back through a separate table component. Each row is flattened into three texts, for the
 * account, its left line and its right line, so that one comparison covers code, name and all
 * seven flags. The first test covers how fund lines are matched to accounts, and the second the
 * table's layout and its replacement. Books are written first, then the list is built, then read.
 */
#include "app/totals/account_check_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app {
namespace {

using testing::TBook;
using testing::TBookAccount;
using testing::TBookFundLine;

// One row of `WTBL` as texts: the code, and per group "code name FlgA ... FlgH"
// with empty values as "-".
struct TCheckRow {
  std::string own, left, right;
};

// The flags are read by name in the table's own order, FlgE before FlgD; a null shows as "-",
// which keeps it apart from a stored 0.
std::string Group(platform::TDataSet& table, const char* code, const char* name, const std::string& prefix) {
  std::string text = table.FieldByName(code)->AsString().ToUtf8() + " " + table.FieldByName(name)->AsString().ToUtf8();
  for (const char* flag : {"FlgA", "FlgB", "FlgC", "FlgE", "FlgD", "FlgG", "FlgH"}) {
    const platform::TField* field = table.FieldByName(prefix + flag);
    text += field->IsNull() ? " -" : " " + std::to_string(field->AsInteger());
  }
  return text;
}

// Opens WTBL itself, as the build leaves its own table closed. Rows are keyed by code, so two rows
// of one code would fold into one and the row count would fall short.
std::map<std::string, TCheckRow> ReadCheckList() {
  kura::TKuraTable wtbl;
  wtbl.SetSessionName("BBB");
  wtbl.SetDatabaseName("WWW");
  wtbl.SetTableName("WTBL");
  wtbl.Open();
  std::map<std::string, TCheckRow> rows;
  for (wtbl.First(); !wtbl.Eof(); wtbl.Next()) {
    rows[wtbl.FieldByName("code")->AsString().ToUtf8()] = {Group(wtbl, "code", "kamoku", ""),
                                                          Group(wtbl, "codeL", "kamokuL", "L"),
                                                          Group(wtbl, "codeR", "kamokuR", "R")};
  }
  return rows;
}

// FlgB is fixed at 2, so it is the second figure in each expected account text; without a link
// FlgH stays null.
TBookAccount CheckAccount(const char* code, const char* name, int level, int side, std::optional<int> link = {}) {
  TBookAccount account;
  account.code = code;
  account.name = name;
  account.FlgA = level;
  account.FlgB = 2;
  account.FlgC = side;
  account.FlgH = link;
  return account;
}

// A group left empty: no code, no name, no flags.
constexpr const char* kNoLine = "  - - - - - - -";

class AccountCheckListTest : public testing::TotalsFolderTest {
 protected:
  // The base fixture is constructed before this member, so its data module is there to be passed
  // on.
  TCalcM calc_{DM()};
};

TEST_F(AccountCheckListTest, AccountsBesideTheirFundLines) {
  TBook book;
  book.fiscal_start = "2024-04-01";
  // Levels and links pick the branches: 40000 has level 3 and gets no lines, while 25 and 26 both
  // exceed the limit of 20 for a link.
  book.accounts = {CheckAccount("40000", "収入の部", 3, 1),       CheckAccount("40100", "授業料", 0, 1),
                   CheckAccount("40200", "会費", 0, 1, 25),       CheckAccount("50100", "人件費", 0, 0),
                   CheckAccount("50200", "消耗品費", 0, 0),        CheckAccount("50300", "寄付金", 0, 1, 26)};
  // Three different values, so that a mix-up of these flags would show: the row must read "0 2 0 1
  // 2 7 -".
  book.accounts[3].FlgE = 1;
  book.accounts[3].FlgD = 2;
  book.accounts[3].FlgG = 7;
  // The last three figures before the link are FlgA, FlgB and FlgC. 50100 appears once per side,
  // and 25 is shared by two codes so that the later one can win.
  book.fund_lines = {{1, "40000", "収入の部合計", 3, 2, 1, {}},  {2, "40100", "授業料収入", 0, 2, 1, {}},
                     {3, "40200", "会費収入", 0, 2, 1, 25},      {4, "40900", "その他の収入", 0, 2, 1, 25},
                     {5, "50100", "人件費支出", 0, 2, 0, {}},    {6, "50100", "人件費収入", 0, 2, 1, {}}};
  Write(book);
  calc_.BuildAccountCheckList();
  EXPECT_FALSE(calc_.WTBLTB->Active());
  const std::map<std::string, TCheckRow> rows = ReadCheckList();
  const struct {
    const char* code;
    const char* own;
    const char* left;
    const char* right;
  } cases[] = {
      // A total line keeps only its own columns, even with a line of its code.
      {"40000", "40000 収入の部 3 2 1 - - - -", kNoLine, kNoLine},
      {"40100", "40100 授業料 0 2 1 - - - -", kNoLine, "40100 授業料収入 0 2 1 - - - -"},
      // Linked by FlgH 25: the second line of that FlgH wins over the one of its code.
      {"40200", "40200 会費 0 2 1 - - - 25", kNoLine, "40900 その他の収入 0 2 1 - - - 25"},
      {"50100", "50100 人件費 0 2 0 1 2 7 -", "50100 人件費支出 0 2 0 - - - -", "50100 人件費収入 0 2 1 - - - -"},
      // No fund line of its code and no link.
      {"50200", "50200 消耗品費 0 2 0 - - - -", kNoLine, kNoLine},
      // A link to a FlgH no line has changes nothing.
      {"50300", "50300 寄付金 0 2 1 - - - 26", kNoLine, kNoLine},
  };
  // The loop visits only the expected codes, so this is what catches a surplus row.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Stops here on a missing code, since at() below would throw.
    ASSERT_TRUE(rows.count(c.code));
    EXPECT_EQ(rows.at(c.code).own, c.own);
    EXPECT_EQ(rows.at(c.code).left, c.left);
    EXPECT_EQ(rows.at(c.code).right, c.right);
  }
}

TEST_F(AccountCheckListTest, TheTableIsMadeAnewWithItsLayout) {
  // A table of another layout under the name is replaced.
  testing::RunSql("WWW", "CREATE TABLE WTBL (other INTEGER)");
  TBook book;
  book.fiscal_start = "2024-04-01";
  Write(book);
  calc_.BuildAccountCheckList();
  // An empty chart still yields a table that opens, just without rows.
  EXPECT_TRUE(ReadCheckList().empty());

  kura::TKuraTable wtbl;
  wtbl.SetSessionName("BBB");
  wtbl.SetDatabaseName("WWW");
  wtbl.SetTableName("WTBL");
  wtbl.Open();
  std::vector<std::string> names;
  // Names are collected by position, so the comparison checks the order of the columns as well as
  // their presence.
  for (int i = 0; i < wtbl.FieldCount(); ++i) names.push_back(wtbl.Fields()[i]->FieldName());
  const std::vector<std::string> expected = {
      "code",   "kamoku",  "FlgA",   "FlgB",   "FlgC",   "FlgE",   "FlgD",   "FlgG",  "FlgH",
      "codeL",  "kamokuL", "LFlgA",  "LFlgB",  "LFlgC",  "LFlgE",  "LFlgD",  "LFlgG", "LFlgH",
      "codeR",  "kamokuR", "RFlgA",  "RFlgB",  "RFlgC",  "RFlgE",  "RFlgD",  "RFlgG", "RFlgH"};
  EXPECT_EQ(names, expected);
  // The name columns hold 40 and the code columns 5 in all three groups, so a line's texts fit
  // either side alike.
  for (const char* text : {"kamoku", "kamokuL", "kamokuR"}) EXPECT_EQ(wtbl.FieldByName(text)->Size(), 40) << text;
  for (const char* code : {"code", "codeL", "codeR"}) EXPECT_EQ(wtbl.FieldByName(code)->Size(), 5) << code;
}

}  // namespace
}  // namespace app
