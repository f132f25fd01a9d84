/*
 * Builds test data in two independent ways. SlipJournalBook fills a TBook in memory with eight
 * journal lines under six voucher numbers, while WriteCyosyo takes rows from the caller and
 * appends them to a table in the work folder. The two share no state, so a test may use either one
 * alone.
 */
#include "app/statements/slips/testing/slip_form_books.h"

#include <cstdio>
#include <map>

#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"

namespace app::testing {

namespace {

using platform::Cp932String;

TBookLine SlipBookLine(int sno, int sub, const char* debit, const char* credit, Yen debit_amount, Yen credit_amount,
                       const char* description) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub;
  // The voucher number doubles as the day of April 2024: voucher 3 gives "2024-04-03". The added
  // zero keeps the day two digits wide, and numbers must stay within 1 to 30 to name a real date.
  line.date = "2024-04-" + std::string(sno < 10 ? "0" : "") + std::to_string(sno);
  line.Lcode = debit;
  line.Rcode = credit;
  // Of the chart's codes only 10120 gets a sub-account, and only on the credit side, so vouchers 2
  // and 4 carry "001".
  if (line.Rcode == "10120") line.RHcode = "001";
  line.Lkingaku = debit_amount;
  line.Rkingaku = credit_amount;
  line.tekiyou1 = description;
  return line;
}

// Reads by fixed position: "2024-04-10" splits at 0, 5 and 8 into 2024, 4 and 10. Text that is too
// short or has no digits there throws from substr or stoi.
platform::TDateTime SlipBookDate(const std::string& ymd) {
  platform::TDateTime date = 0;
  platform::TryEncodeDate(std::stoi(ymd.substr(0, 4)), std::stoi(ymd.substr(5, 2)), std::stoi(ymd.substr(8, 2)), date);
  return date;
}

}  // namespace

TBook SlipJournalBook() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}, {2, "第一支部"}, {3, "第二支部"}, {4, "病院"}, {5, "その他"}};
  book.accounts = SharedChart();
  book.sub_accounts = {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}};
  book.budgets = {{"40100", 5000000}, {"50100", 3000000}, {"50210", 500000}};
  book.lines = {
      SlipBookLine(1, 1, "10110", "40100", 300000, 300000, "入学金"),
      SlipBookLine(2, 1, "50100", "10120", 1200000, 1200000, "給与"),
      SlipBookLine(3, 1, "50210", "10110", 54000, 54000, "文具"),
      SlipBookLine(3, 2, "50210", "10110", 11000, 11000, "コピー用紙"),
      SlipBookLine(4, 1, "10110", "10120", 100000, 100000, "預金引出"),
      SlipBookLine(5, 1, "77777", "10110", 8000, 8000, "不明"),
      SlipBookLine(6, 1, "50210", "", 20000, 0, "備品"),
      SlipBookLine(6, 2, "", "10110", 0, 20000, "備品代"),
  };
  return book;
}

void WriteCyosyo(const std::vector<TCyosyoRow>& rows) {
  kura::TKuraTable table;
  PointTable(table, "WWW", "Cyosyo");
  table.Open();
  // An empty text leaves its field unset instead of assigning an empty string to it.
  auto text = [&table](const char* field, const std::string& value) {
    if (!value.empty()) table.FieldByName(field)->SetAsString(Cp932String::FromUtf8(value));
  };
  for (const TCyosyoRow& row : rows) {
    table.Append();
    table.FieldByName("SNo")->SetAsInteger(row.SNo);
    table.FieldByName("SubNo")->SetAsInteger(row.SubNo);
    table.FieldByName("hiduke")->SetAsDateTime(SlipBookDate(row.hiduke));
    table.FieldByName("bumon")->SetAsInteger(row.bumon);
    // An absent optional leaves the field unset, whereas an optional holding 0 is written as 0, so
    // a test can tell the two apart.
    if (row.kubun) table.FieldByName("kubun")->SetAsInteger(*row.kubun);
    if (row.kin) table.FieldByName("kin")->SetAsFloat(*row.kin);
    if (row.Lkin) table.FieldByName("Lkin")->SetAsFloat(*row.Lkin);
    if (row.Rkin) table.FieldByName("Rkin")->SetAsFloat(*row.Rkin);
    text("kan", row.kan);
    text("kou", row.kou);
    text("moku", row.moku);
    text("setu", row.setu);
    text("teki1", row.teki1);
    text("teki2", row.teki2);
    text("yobi1", row.yobi1);
    text("Lcode", row.Lcode);
    text("Rcode", row.Rcode);
    text("Lteki1", row.Lteki1);
    text("Rteki1", row.Rteki1);
    text("kamokumei", row.kamokumei);
    text("kamokumei1", row.kamokumei1);
    text("Lkamokumei", row.Lkamokumei);
    text("Rkamokumei", row.Rkamokumei);
    table.Post();
  }
  table.Close();
}

}  // namespace app::testing
