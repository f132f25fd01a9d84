/*
 * Prepares the two sides of an import for the tests: the school's own book and a product folder to
 * read from. WriteSchoolBook comes first, then WriteProduct, which makes the folder as a copy and
 * refills it through a database named PRODUCT, and LinkProduct, which joins accounts of the two by
 * code. The codes and numbers agree across the three, so a change to one usually needs the others
 * changed too.
 */
#include "app/journal/link/testing/link_fixture.h"

#include "app/journal/link/link_tables.h"
#include "app/program/program.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_database.h"

namespace app::testing {

LinkFolderTest::LinkFolderTest() = default;
LinkFolderTest::~LinkFolderTest() = default;

void LinkFolderTest::WriteSchoolBook() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  // Departments 1 to 3 get one voucher each, so a test can tell the chosen department's old
  // voucher from those that must stay.
  book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}, {4, "小学"}, {5, "幼稚園"}};
  book.accounts = SharedChart();
  book.fund_lines = BookAFundLines();
  book.lines = {TransferLine(10001, 1, "2024-04-05", 1, "50100", "10110", 1000, "本部"),
                TransferLine(20001, 1, "2024-04-06", 2, "50100", "10110", 2000, "中学"),
                TransferLine(30001, 1, "2024-04-07", 3, "50100", "10110", 3000, "高校の古い仕訳")};
  Write(book);
  // Comes after Write, since the department has to be in the book before it is chosen.
  Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
}

void LinkFolderTest::ProductSql(const std::string& sql) { RunSql("PRODUCT", sql); }

void LinkFolderTest::ProductInsert(const std::string& head, const std::vector<std::string>& rows) {
  // `head` ends before VALUES, and each row is sent as a statement of its own.
  for (const std::string& row : rows) ProductSql(head + " VALUES " + row);
}

std::string LinkFolderTest::WriteProduct() {
  // A copied folder brings the tables with their columns, so none has to be created here.
  product_ = CopyDataFolder("product");
  product_db_ = std::make_unique<kura::TKuraDatabase>();
  product_db_->SetSessionName("BBB");
  product_db_->SetDatabaseName("PRODUCT");
  product_db_->SetDirectory(product_);
  // Empties the copied tables, so that just the rows below are in them.
  for (const char* table : {"denpyou1", "BUMON", "kamoku", "kamoku2", "Mkamoku", "Mkamoku2"})
    ProductSql(std::string("DELETE FROM ") + table);
  // Covers a total (11000, level 3), posting accounts (level 0) and 60000, which has no level at
  // all.
  ProductInsert("INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, FlgH)",
                {"('11000', '流動資産計', 3, 1, 0, NULL)",
                 "('11100', '現金', 0, 1, 0, NULL)",
                 "('41100', '保育料収入', 0, 2, 1, 5)",
                 "('41200', '補助金収入', 0, 2, 1, NULL)",
                 "('51100', '職員給料', 0, 2, 0, NULL)",
                 "('60000', '未定義', NULL, 2, 0, NULL)"});
  ProductInsert("INSERT INTO kamoku2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgG, FlgH)",
                {"(1, '41100', '保育料収入', 0, 2, 1, NULL, NULL)",
                 "(2, '41200', '補助金収入', 0, 2, 1, NULL, NULL)",
                 "(3, '51100', '職員給料支出', 0, 2, 0, NULL, NULL)",
                 "(4, '', '支出計', 4, 2, 0, NULL, NULL)"});
  ProductInsert("INSERT INTO BUMON (code, Bumonmei)",
                {"(0, '法人本部')",
                 "(1, '保育所Ａ')",
                 "(2, '保育所Ｂ')"});
  // Voucher 10025 has two lines: 3000 on the left against 2000 and 1000 on the right, the second
  // line without an Lcode. 20001 is the one with FlgT 2, marked as another department's.
  ProductInsert("INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT)",
                {"(10023, 1, '2024-04-10', '11100', '41100', 5000, 5000, '保育料', 1)",
                 "(10024, 1, '2024-04-11', '11100', '41200', 7000, 7000, '補助金', 1)",
                 "(10025, 1, '2024-04-12', '11100', '41100', 3000, 2000, '複合', 1)",
                 "(10025, 2, '2024-04-12', NULL, '41100', NULL, 1000, '複合', 1)",
                 "(20001, 1, '2024-04-12', '51100', '11100', 900, 900, '他部門', 2)"});
  ProductInsert("INSERT INTO Mkamoku2 (B_ID, SNo, 当初予算, 予算, 注記)",
                {"(1, 1, 100000, 100000, '保育料')",
                 "(1, 2, 50000, 50000, '補助金')",
                 "(1, 3, 80000, 80000, '給料')",
                 "(2, 1, 999, 999, '他部門')"});
  return product_;
}

void LinkFolderTest::LinkProduct() {
  // The tables must exist before the first row is saved.
  CreateLinkTables();
  auto account = [](const char* s, const char* name, const char* g, const char* gname, int level) {
    TLinkRow r;
    r.SCode = Cp932String(s);
    r.SName = Cp932String::FromUtf8(name);
    r.GCode = Cp932String(g);
    r.GName = Cp932String::FromUtf8(gname);
    r.S[0] = level;
    return r;
  };
  SaveLinkRow(TLinkKind::Link, account("11100", "現金", "10110", "現金", 0));
  SaveLinkRow(TLinkKind::Link, account("41100", "保育料収入", "40100", "授業料", 0));
  // Left without a school account, as the case of an account not yet linked.
  SaveLinkRow(TLinkKind::Link, account("41200", "補助金収入", "", "", 0));
  SaveLinkRow(TLinkKind::Link, account("51100", "職員給料", "50100", "人件費", 0));
  auto fund = [](int sno, const char* code, int gsno) {
    TLinkRow r;
    r.SNo = sno;
    r.SCode = Cp932String(code);
    // 0 means no link and leaves GSNo unset, so it is not stored as a number.
    if (gsno != 0) r.GSNo = gsno;
    r.S[0] = 0;
    return r;
  };
  SaveLinkRow(TLinkKind::LinkCF, fund(1, "41100", 1));
  SaveLinkRow(TLinkKind::LinkCF, fund(2, "41200", 1));
  SaveLinkRow(TLinkKind::LinkCF, fund(3, "51100", 11));
}

}  // namespace app::testing
