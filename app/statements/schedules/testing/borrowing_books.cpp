#include "app/statements/schedules/testing/borrowing_books.h"

#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"

namespace app::testing {

namespace {

TBookAccount BorrowingAccount(const char* code, const char* name, int fund_kind) {
  TBookAccount account;
  account.code = code;
  account.name = name;
  account.FlgA = 0;
  account.FlgB = 1;
  account.FlgC = 1;
  account.FlgH = fund_kind;
  return account;
}

}  // namespace

TBookLine ScheduleLine(int sno, const char* date, const char* debit, const char* debit_sub, const char* credit,
                       const char* credit_sub, Yen amount, const char* description) {
  TBookLine line;
  line.SNo = sno;
  line.date = date;
  line.Lcode = debit;
  line.LHcode = debit_sub;
  line.Rcode = credit;
  line.RHcode = credit_sub;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = description;
  return line;
}

TBook BorrowingBook() {
  TBook book = BookA();
  book.accounts.push_back(BorrowingAccount("21000", "長期借入金", 210));
  book.accounts.push_back(BorrowingAccount("22000", "短期借入金", 220));
  book.accounts.push_back(BorrowingAccount("22010", "一年以内 返済予定　長期借入金", 221));
  book.sub_accounts.push_back({"21000", "101", "Ａ公庫"});
  book.sub_accounts.push_back({"21000", "201", "Ｂ銀行"});
  book.sub_accounts.push_back({"22000", "301", "Ｃ商事"});
  book.openings["21000"] = 2000000;
  book.openings["22010"] = 300000;
  book.sub_openings[{"21000", "101"}] = 1200000;
  book.sub_openings[{"21000", "201"}] = 800000;
  book.lines.push_back(ScheduleLine(21, "2024-04-15", "10120", "001", "21000", "201", 500000, "借入"));
  book.lines.push_back(ScheduleLine(22, "2024-05-10", "21000", "101", "10120", "001", 100000, "返済"));
  book.lines.push_back(ScheduleLine(23, "2024-05-31", "21000", "201", "22010", "", 200000, "振替"));
  book.lines.push_back(ScheduleLine(24, "2024-06-10", "22010", "", "10120", "001", 50000, "短期返済"));
  book.lines.push_back(ScheduleLine(25, "2024-06-15", "10120", "001", "21000", "", 70000, "補助なし"));
  TBookLine adjusting = ScheduleLine(26, "2024-06-30", "21000", "101", "10120", "001", 9000, "決算整理");
  adjusting.FlgU = 1;
  book.lines.push_back(adjusting);
  book.lines.push_back(ScheduleLine(27, "2024-07-05", "21000", "101", "10120", "001", 30000, "期間外"));
  return book;
}

std::vector<std::string> TableRows(const std::string& database, const std::string& table,
                                   const std::vector<std::string>& fields) {
  kura::TKuraTable rows;
  PointTable(rows, database, table);
  rows.Open();
  std::vector<std::string> result;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) row += "|";
      const platform::TField* field = rows.FieldByName(Cp932Name(fields[i].c_str()));
      if (field->IsNull()) continue;
      if (field->DataType() == platform::ftCurrency)
        row += std::to_string(field->AsCurrency() / platform::kCurrencyScale);
      else
        row += field->AsString().ToUtf8();
    }
    result.push_back(row);
  }
  rows.Close();
  return result;
}

}  // namespace app::testing
