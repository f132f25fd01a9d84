#include "app/totals/testing/fund_routing_book.h"

#include <optional>

namespace app::testing {

TBookLine FundJournalLine(int sno, const char* date, const char* debit, const char* credit, Yen left, Yen right) {
  TBookLine line;
  line.SNo = sno;
  line.date = date;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = left;
  line.Rkingaku = right < 0 ? left : right;
  return line;
}

TBook RoutingBook() {
  auto account = [](const char* code, int statement, int side, std::optional<int> fund, std::optional<int> flgh) {
    TBookAccount a;
    a.code = code;
    a.name = code;
    a.FlgB = statement;
    a.FlgC = side;
    a.FlgG = fund;
    a.FlgH = flgh;
    return a;
  };
  auto fund = [](int sno, const char* code, int level, int statement, int side, std::optional<int> flgh = {}) {
    TBookFundLine f;
    f.SNo = sno;
    f.code = code;
    f.name = code;
    f.FlgA = level;
    f.FlgB = statement;
    f.FlgC = side;
    f.FlgH = flgh;
    return f;
  };
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}};
  book.accounts = {
      account("10110", 1, 0, 1, 10),   // cash
      account("10120", 1, 0, 1, 10),   // deposit
      account("10130", 1, 0, 1, 20),   // a fund held apart, subtracted
      account("10200", 1, 0, {}, 11),  // receivable: debits to "-1011"
      account("10300", 1, 0, {}, 14),  // prepaid: debits to "-1020", absent, so its own line
      account("10400", 1, 0, {}, {}),  // building
      account("20100", 1, 1, {}, 13),  // accrued: credits to "-0011"
      account("20200", 1, 1, {}, 18),  // advance: "-0012" absent and no line of its own
      account("20300", 1, 1, 0, 25),   // loans: credits to the line with FlgH 25
      account("20400", 1, 1, 0, 27),   // no line with FlgH 27
      account("30100", 1, 1, {}, {}),
      account("40100", 2, 1, {}, {}),  // tuition
      account("50100", 2, 0, {}, {}),  // staff
      account("50300", 2, 0, {}, {}),  // depreciation, no fund line
  };
  book.fund_lines = {
      fund(1, "40100", 0, 2, 1, 216), fund(2, "-1011", 0, 2, 1),   fund(3, "10300", 0, 2, 1),
      fund(4, "K0025", 0, 2, 1, 25),  fund(5, "#1020", 0, 1, 1),   fund(6, "", 4, 2, 1),
      fund(11, "50100", 0, 2, 0, 213), fund(12, "-0011", 0, 2, 0), fund(13, "#0020", 0, 1, 0),
      fund(14, "", 4, 2, 0),          fund(20, "T215", 9, 2, 0, 215),
  };
  book.openings = {{"10110", 1000000}, {"10130", 200000}, {"30100", 800000}};
  return book;
}

}  // namespace app::testing
