#pragma once
// Tests of the link imports on fresh folders: this program's book (the
// shared chart, fund lines, departments 1 to 5) and a product data folder
// beside it with a chart, departments, vouchers and fund budgets of its own.

#include <memory>
#include <string>
#include <vector>

#include "app/journal/transfer/testing/transfer_fixture.h"

namespace kura {
class TKuraDatabase;
}

namespace app::testing {

class LinkFolderTest : public TransferFolderTest {
 protected:
  LinkFolderTest();
  ~LinkFolderTest() override;

  // This program's book with lines of departments 1 and 2; department 3
  // chosen.
  void WriteSchoolBook();
  // The product folder "product/" (database "PRODUCT"): accounts 11000
  // (total), 11100, 41100, 41200, 51100, an account 60000 with an empty
  // level, fund lines 1 to 4, departments (first row 法人本部) 保育所Ａ and
  // 保育所Ｂ, vouchers of product department 1, budgets of department 1.
  std::string WriteProduct();
  // Links 11100→10110, 41100→40100, 51100→50100 (41200 stays unlinked) and
  // fund lines 1→1, 2→1, 3→11.
  void LinkProduct();
  // Runs `sql` (UTF-8) on the product folder.
  void ProductSql(const std::string& sql);
  // One INSERT per row: `head` "INSERT INTO t (fields)", rows "(values)".
  void ProductInsert(const std::string& head, const std::vector<std::string>& rows);

  std::string product_;
  std::unique_ptr<kura::TKuraDatabase> product_db_;
};

}  // namespace app::testing
