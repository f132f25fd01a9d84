/*
 * Builds in-memory books for the schedule tests on top of what `BookA` returns, and reads table
 * rows back as text for comparison. `BorrowingBook` and `BasicFundBook` each extend their own copy
 * with accounts, sub-accounts, openings, journal lines made by `ScheduleLine`, and the fund lines
 * that carry the cash movements. Both just return data, while `WriteBasicFundRemarks` and
 * `TableRows` work on the database, so a book's journal has to be stored there before its remarks
 * can be updated. Where an account is given sub-account openings, these add up to its own opening,
 * and the two have to be changed together.
 */
#include "app/statements/schedules/testing/borrowing_books.h"

#include "app/tables/table_access.h"
#include <optional>
#include <utility>

#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"

namespace app::testing {

namespace {

// Fills the flags the borrowing accounts have in common; `fund_kind` goes to `FlgH`, the one flag
// in which they differ (210, 220 or 221).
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
  // One amount fills both sides, so a line made here balances, also when the amount is negative.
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
  // Equals the lenders' openings below: 1,200,000 + 800,000 = 2,000,000.
  book.openings["21000"] = 2000000;
  book.openings["22010"] = 300000;
  book.sub_openings[{"21000", "101"}] = 1200000;
  book.sub_openings[{"21000", "201"}] = 800000;
  // The fund lines the loans move cash through, so that the fund statement
  // takes every movement.
  book.fund_lines.push_back({4, "21000", "長期借入金収入", 0, 2, 1, {}});
  book.fund_lines.push_back({15, "21000", "長期借入金返済支出", 0, 2, 0, {}});
  book.fund_lines.push_back({16, "22010", "一年以内返済予定長期借入金返済支出", 0, 2, 0, {}});
  book.lines.push_back(ScheduleLine(21, "2024-04-15", "10120", "001", "21000", "201", 500000, "借入"));
  book.lines.push_back(ScheduleLine(22, "2024-05-10", "21000", "101", "10120", "001", 100000, "返済"));
  book.lines.push_back(ScheduleLine(23, "2024-05-31", "21000", "201", "22010", "", 200000, "振替"));
  book.lines.push_back(ScheduleLine(24, "2024-06-10", "22010", "", "10120", "001", 50000, "短期返済"));
  // Credits 21000 with no sub-account, so the lenders no longer add up to the account: 101 and 201
  // both reach 1,100,000, together 2,200,000, against 2,270,000 on 21000.
  book.lines.push_back(ScheduleLine(25, "2024-06-15", "10120", "001", "21000", "", 70000, "補助なし"));
  TBookLine adjusting = ScheduleLine(26, "2024-06-30", "21000", "101", "10120", "001", 9000, "決算整理");
  // `FlgU` is what sets the adjusting voucher apart from an ordinary one; counting it would lower
  // 21000 by a further 9,000, to 2,261,000.
  adjusting.FlgU = 1;
  book.lines.push_back(adjusting);
  // Dated after the period, so a total that includes these 30,000 has missed the end date.
  book.lines.push_back(ScheduleLine(27, "2024-07-05", "21000", "101", "10120", "001", 30000, "期間外"));
  return book;
}

TBook BasicFundBook() {
  TBook book = BookA();
  std::vector<TBookAccount> chart;
  // Drops 30100 and 31000 from the copied chart; 31000 is added again below as a level-3 heading,
  // and without this step its code would stand in the chart twice.
  for (const TBookAccount& account : book.accounts)
    if (account.code != "30100" && account.code != "31000") chart.push_back(account);
  // Makes a chart row; passing `{}` as `kind` leaves `FlgG` empty, as for headings, totals and the
  // incorporation accounts, which belong to none of the kinds 800 to 804.
  auto account = [](const char* code, const char* name, int level, int statement, int side,
                    std::optional<int> kind) {
    TBookAccount a;
    a.code = code;
    a.name = name;
    a.FlgA = level;
    a.FlgB = statement;
    a.FlgC = side;
    a.FlgG = kind;
    return a;
  };
  chart.push_back(account("11100", "建物", 0, 1, 0, 800));
  chart.push_back(account("11200", "機器備品", 0, 1, 0, 800));
  chart.push_back(account("11300", "図書", 0, 1, 0, 800));
  chart.push_back(account("31000", "基本金", 3, 1, 1, {}));
  chart.push_back(account("31010", "第１号基本金", 0, 1, 1, 801));
  chart.push_back(account("31020", "第２号基本金", 0, 1, 1, 802));
  chart.push_back(account("31025", "第２号基本金（特定）", 0, 1, 1, 802));
  chart.push_back(account("31030", "第３号基本金", 0, 1, 1, 803));
  chart.push_back(account("31040", "第４号基本金", 0, 1, 1, 804));
  chart.push_back(account("31999", "基本金合計", 4, 1, 1, {}));
  chart.push_back(account("61040", "基本金組入額合計", 0, 2, 0, {}));
  chart.push_back(account("79510", "第１号基本金組入額", 0, 2, 0, {}));
  book.accounts = chart;
  // The account has left the chart, so its opening must go too; 31010 takes over as the first
  // fund's account.
  book.openings.erase("30100");
  // Matches the sub-account openings below: 3,000,000 − 500,000 = 2,500,000. In the same way 31040
  // has 800,000 − 100,000 = 700,000.
  book.openings["31010"] = 2500000;
  book.openings["31020"] = 500000;
  book.openings["31025"] = 40000;
  book.openings["31030"] = 1000000;
  book.openings["31040"] = 700000;
  for (const auto& [sub, name] : std::vector<std::pair<const char*, const char*>>{
           {"001", "前期繰越"}, {"100", "組入"}, {"101", "校舎増築"}, {"102", "図書購入"}, {"103", "未使用"},
           {"999", "過年度"}})
    book.sub_accounts.push_back({"79510", sub, name});
  for (const auto& [sub, name] : std::vector<std::pair<const char*, const char*>>{
           {"100", "組入済"}, {"150", "当期未組入"}, {"200", "未組入"}, {"999", "過年度未組入"}})
    book.sub_accounts.push_back({"31010", sub, name});
  book.sub_accounts.push_back({"31040", "100", "組入済"});
  book.sub_accounts.push_back({"31040", "200", "未組入"});
  book.sub_openings[{"31010", "100"}] = 3000000;
  book.sub_openings[{"31010", "200"}] = -500000;
  book.sub_openings[{"31040", "100"}] = 800000;
  book.sub_openings[{"31040", "200"}] = -100000;
  book.lines.push_back(ScheduleLine(31, "2024-04-20", "11100", "", "10120", "001", 1000000, "校舎増築工事"));
  book.lines.push_back(ScheduleLine(32, "2024-05-20", "10120", "001", "11100", "", 200000, "旧校舎売却"));
  book.lines.push_back(ScheduleLine(33, "2024-06-01", "11300", "", "10120", "001", 80000, "図書"));
  // In the lines up to the end of June 31010 grows by 630,000 to 3,130,000: 540,000 on sub-account
  // 100 (400,000 + 80,000 + 60,000), 100,000 on 150 and −10,000 on 999. Seen from the debit side,
  // the same sum is 490,000 for item 101, 80,000 for 102 and 60,000 for 999.
  book.lines.push_back(ScheduleLine(34, "2024-04-30", "79510", "101", "31010", "100", 400000, "校舎増築"));
  book.lines.push_back(ScheduleLine(35, "2024-05-31", "79510", "101", "31010", "150", 100000, "校舎増築未組入"));
  book.lines.push_back(ScheduleLine(36, "2024-06-10", "79510", "102", "31010", "100", 80000, "図書購入"));
  // A negative amount on the usual sides, not a swapped entry; with the next line it leaves
  // −10,000 on sub-account 999.
  book.lines.push_back(ScheduleLine(37, "2024-06-20", "79510", "101", "31010", "999", -30000, "要組入の調整"));
  book.lines.push_back(ScheduleLine(38, "2024-06-21", "79510", "101", "31010", "999", 20000, "過年度未組入"));
  book.lines.push_back(ScheduleLine(39, "2024-06-25", "79510", "999", "31010", "100", 60000, "過年度分の組入"));
  // No item on the debit side, so these 300,000 count towards 79510 but towards none of its
  // sub-accounts. 31020 ends at 500,000 + 300,000 − 50,000 = 750,000.
  book.lines.push_back(ScheduleLine(40, "2024-05-01", "79510", "", "31020", "", 300000, "第２号基本金組入"));
  book.lines.push_back(ScheduleLine(41, "2024-06-05", "31020", "", "10120", "001", 50000, "第２号基本金取崩"));
  book.lines.push_back(ScheduleLine(42, "2024-05-02", "10120", "001", "31030", "", 200000, "第３号基本金組入"));
  book.lines.push_back(ScheduleLine(43, "2024-06-06", "31030", "", "10120", "001", 100000, "第３号基本金取崩"));
  book.lines.push_back(ScheduleLine(44, "2024-05-03", "79510", "", "31040", "100", 70000, "第４号基本金組入"));
  // The odd amount of 999 makes a wrongly included line easy to spot in a total.
  book.lines.push_back(ScheduleLine(45, "2024-07-05", "79510", "101", "31010", "100", 999, "期間外"));
  // The fund lines of the accounts the deposit pays or receives on, so that
  // the fund statement takes every amount: the sale of the building on its
  // payments line, negated, as the routing books a credit on an account
  // with a payments line only.
  auto fund = [](int sno, const char* code, const char* name, int side) {
    return TBookFundLine{sno, code, name, 0, 1, side, {}};
  };
  book.fund_lines.push_back(fund(21, "11100", "建物支出", 0));
  book.fund_lines.push_back(fund(22, "11300", "図書支出", 0));
  book.fund_lines.push_back(fund(23, "31020", "第２号基本金引当特定資産繰入支出", 0));
  book.fund_lines.push_back(fund(24, "31030", "第３号基本金引当特定資産取崩収入", 1));
  return book;
}

void WriteBasicFundRemarks() {
  kura::TKuraQuery update;
  update.SetSessionName("BBB");
  update.SetDatabaseName("AAA");
  // Voucher 34 is the 400,000 line of 04-30. The statement is converted from UTF-8 because it
  // holds Japanese text, and it changes nothing if that voucher is not in the table yet.
  update.SetSQL(Cp932String::FromUtf8("Update denpyou1 Set tekiyou2='第1期' where SNo=34").bytes());
  update.ExecSQL();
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
      // The separator is written before the null test, so an empty field keeps its place: the
      // values 1, null, 3 give "1||3".
      if (i > 0) row += "|";
      const platform::TField* field = rows.FieldByName(Cp932Name(fields[i].c_str()));
      if (field->IsNull()) continue;
      // Currency values are held scaled; dividing by the scale gives whole yen and drops any
      // fraction.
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
