#pragma once
// A table of books for the dataset and table tests, made through the table
// component: Code integer (primary index), Name string of 20 (index "ByName",
// case-insensitive), Amount currency, Note string of 20 (no index).

#include <memory>
#include <string>
#include <vector>

#include "engine/components/kura_table.h"
#include "engine/components/testing/components_fixture.h"

namespace kura::testing {

struct TBookRow {
  int Code;
  std::string Name;
  double Amount;
  std::string Note;
};

class BooksTest : public ComponentsTest {
 protected:
  BooksTest();

  // A closed table component on the folder (through a temporary database).
  std::unique_ptr<TKuraTable> Table(const std::string& name = "books");
  // Creates "books" and appends the rows.
  void CreateBooks(const std::vector<TBookRow>& rows);
  // Creates the books' fields and indexes as a table of the component's
  // name (left closed).
  static void CreateBooksTable(TKuraTable& table);
  std::unique_ptr<TKuraTable> OpenBooks();
  // Codes 1 to n, names "Book01", ... and notes "even"/"odd".
  static std::vector<TBookRow> NumberedBooks(int n);
  // The codes from the table's position to its end.
  static std::vector<int> Codes(TKuraTable& table);
  static std::vector<int> AllCodes(TKuraTable& table);
};

}  // namespace kura::testing
