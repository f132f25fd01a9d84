#pragma once
// Book D run through the department breakdown's period dialog, as the menu
// does before the department totals open: department 0 chosen, the
// consolidation columns of `BUMON` (department 0 marked 1, as the
// consolidation list leaves it), the period of the whole fiscal year, and
// the total's name "学園合計" in the work header. Book A's fund lines give
// the fund statements rows, and five personnel lines (`FlgG` 500 to 504,
// the last with `FlgH` 510) are added to `Bumonbetu2` after the run.

#include <string>

#include "app/testing/book_program.h"
#include "app/testing/books.h"

namespace app::testing {

// Runs `sql` (UTF-8) on the data folder ("AAA") or the work folder ("WWW").
void RunBreakdownSql(const char* database, const std::string& sql);

class TBreakdownBook {
 public:
  // `root` ends with '/' and exists; `prepare_bumon` (UTF-8 SQL on the data
  // folder, may be empty) changes `BUMON` before the columns are read.
  TBreakdownBook(const std::string& root, const std::string& prepare_bumon = "");

  TProgram& Program() { return books_.Program(); }
  TDM& DM() { return books_.DM(); }
  const std::string& WorkDir() const { return books_.WorkDir(); }

  // The period dialog's run again (after a change of `BUMON`).
  void Run();

 private:
  TBookProgram books_;
};

}  // namespace app::testing
