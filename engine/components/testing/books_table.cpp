/*
 * Builds and reads the books table through the table component itself. Table gives a closed
 * component, which CreateBooksTable defines and CreateBooks fills and closes again, so OpenBooks
 * needs CreateBooks to have run first. Codes and AllCodes turn the rows into a list of codes that
 * a test can compare.
 */
#include "engine/components/testing/books_table.h"

#include <cstdio>

#include "platform/data/field.h"

namespace kura::testing {

BooksTest::BooksTest() {
  DefaultSession().SetLockRetryCount(1);
  DefaultSession().SetLockWaitTime(10);
}

std::unique_ptr<TKuraTable> BooksTest::Table(const std::string& name) {
  auto table = std::make_unique<TKuraTable>();
  table->SetDatabaseName(FolderPath());
  table->SetTableName(name);
  return table;
}

void BooksTest::CreateBooksTable(TKuraTable& table) {
  table.FieldDefs().Add("Code", platform::ftInteger, 0, true);
  table.FieldDefs().Add("Name", platform::ftString, 20);
  table.FieldDefs().Add("Amount", platform::ftCurrency);
  table.FieldDefs().Add("Note", platform::ftString, 20);
  table.IndexDefs().Add("", "Code", platform::ixPrimary | platform::ixUnique);
  table.IndexDefs().Add("ByName", "Name", platform::ixCaseInsensitive);
  table.CreateTable();
}

void BooksTest::CreateBooks(const std::vector<TBookRow>& rows) {
  auto table = Table();
  CreateBooksTable(*table);
  // The table must exist before Open, since creating it leaves it closed.
  table->Open();
  for (const TBookRow& row : rows) {
    table->Append();
    table->FieldByName("Code")->SetAsInteger(row.Code);
    table->FieldByName("Name")->SetAsString(platform::Cp932String(row.Name));
    table->FieldByName("Amount")->SetAsFloat(row.Amount);
    table->FieldByName("Note")->SetAsString(platform::Cp932String(row.Note));
    table->Post();
  }
  table->Close();
}

std::unique_ptr<TKuraTable> BooksTest::OpenBooks() {
  auto table = Table();
  table->Open();
  return table;
}

std::vector<TBookRow> BooksTest::NumberedBooks(int n) {
  std::vector<TBookRow> rows;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    // The longest int has ten digits, so "Book", digits and NUL need 15 of the 16 bytes.
    std::snprintf(name, sizeof name, "Book%02d", i);
    // For i = 3 the row is 3, "Book03", 300.0, "odd".
    rows.push_back({i, name, i * 100.0, i % 2 == 0 ? "even" : "odd"});
  }
  return rows;
}

std::vector<int> BooksTest::Codes(TKuraTable& table) {
  std::vector<int> codes;
  // Moves the table itself: a second call without repositioning returns an empty list.
  while (!table.Eof()) {
    codes.push_back(table.FieldByName("Code")->AsInteger());
    table.Next();
  }
  return codes;
}

std::vector<int> BooksTest::AllCodes(TKuraTable& table) {
  table.First();
  return Codes(table);
}

}  // namespace kura::testing
