/*
 * Prepares the breakdown tables that the department totals tests read. The constructor writes the
 * book, adjusts `BUMON` and then calls Run, which passes the columns to the program, drives the
 * period dialog and adds the personnel lines to its result.
 */
#include "app/ledgers/departments/testing/breakdown_books.h"

#include <gtest/gtest.h>

#include "app/totals/breakdown_dialog_model.h"
#include "app/totals/consolidation_columns.h"
#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

namespace app::testing {

// The engine gets the statement in code page 932, so Japanese column names may be written as UTF-8
// by the caller.
void RunBreakdownSql(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(platform::Cp932String::FromUtf8(sql).bytes());
  query.ExecSQL();
}

TBreakdownBook::TBreakdownBook(const std::string& root, const std::string& prepare_bumon) : books_(root) {
  TBook book = BookD();
  book.fund_lines = BookAFundLines();
  books_.Write(book);
  RunBreakdownSql("AAA", "UPDATE BUMON SET F1=1 WHERE code=0");
  // Comes after the standard mark on department 0, so a caller's statement can override it, and
  // before Run, which reads the columns.
  if (!prepare_bumon.empty()) RunBreakdownSql("AAA", prepare_bumon);
  Run();
}

void TBreakdownBook::Run() {
  TProgram& program = books_.Program();
  program.ChooseDepartment(0, platform::Cp932String::FromUtf8("学園合計"));
  // The columns must be set before the dialog model is built on the program.
  program.SetDeptColumns(ReadConsolidationColumns().Columns);
  BreakdownDialogModel dialog(program);
  dialog.FormActivate();
  dialog.Start = {2024, 4, 1};
  dialog.End = {2025, 3, 31};
  EXPECT_EQ(dialog.Button1Click(), TBreakdownRun::Ok);
  dialog.FormClose();
  RunBreakdownSql("WWW", "UPDATE head SET 施設名='学園合計'");
  // Personnel lines, which the shared chart lacks: the heading (FlgG 500)
  // with the sum, two lines, an empty one and a line the statements leave
  // out (FlgH 510).
  const char* personnel[] = {
      "(901, '', '人件費支出', 1, 2, 0, 500, NULL, 600, 400, 200, 0)",
      "(902, '', '教員人件費支出', 0, 2, 0, 501, NULL, 400, 300, 100, 0)",
      "(903, '', '職員人件費支出', 0, 2, 0, 502, NULL, 200, 100, 100, 0)",
      "(904, '', '役員報酬支出', 0, 2, 0, 503, NULL, 0, 0, 0, 0)",
      "(905, '', '退職金支出', 0, 2, 0, 504, 510, 70, 70, 0, 0)"};
  // Inserted after the dialog's run, into the tables it filled. The heading's 600 is the sum of
  // 400 and 200.
  for (const char* row : personnel)
    RunBreakdownSql("WWW", std::string("INSERT INTO bumonbetu2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgG, FlgH, "
                                       "部門合計, 部門１, 部門２, 部門３) VALUES ") + row);
}

}  // namespace app::testing
