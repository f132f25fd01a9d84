/*
 * Imports one department's lines from an accounting office's CSV file into the journal. FormShow
 * loads the names that Button2Click passes on with the chosen department. Button2Click numbers the
 * file's lines, keeps those of the department and checks them against the journal rules and the
 * voucher numbers already taken. Its refusals come before the transaction that appends the rows,
 * so a refused file adds nothing to the journal.
 */
#include "app/journal/transfer/customer_csv_model.h"

#include <algorithm>
#include <utility>

#include "app/core/amount_text.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/journal/transfer/csv_lines.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/department_refusal.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

void CCsvRefuse(const std::string& utf8) {
  platform::MessageDlg(TransferText(utf8), platform::TMsgDlgType::mtError, platform::mbOK);
}

const std::string& CCsvColumn(const TCsvRecord& r, std::size_t column) {
  static const std::string empty;
  // Columns count from 1. A short line gives an empty value for the columns it lacks; column 0
  // would wrap to a huge index and give the same.
  return column - 1 < r.Values.size() ? r.Values[column - 1] : empty;
}

bool CCsvBlank(const std::string& text) { return TrimSpaces(Cp932String(text)).empty(); }

// An amount column: a comma inside its quotes is a thousands separator, a
// negative amount has "-" or "△" in front; blank is no amount.
std::optional<std::optional<Yen>> CCsvAmount(const std::string& text) {
  // The outer optional is empty when the text cannot be read, the inner one when the column is
  // blank. The caller refuses the first and leaves the second to the journal rules.
  const TAmountReading reading = ReadAmount(Cp932String(text));
  if (!reading.Ok()) return std::nullopt;
  return reading.Value;
}

// The office file's columns: their names, and the column that holds each
// field of a journal line (the voucher as a whole is its date's; a field
// the file does not hold is told at the code it goes with).
constexpr const char* kCCsvColumnNames[] = {"部門コード", "部門名", "年月日", "借方コード", "借方科目", "借方金額",
                                            "貸方コード", "貸方科目", "貸方金額", "摘要名１（半30文字）", "読込列"};
std::size_t CCsvFileColumn(int journal_column) {
  // Turns the column number of a rule breach into a file column, counted from 1. Breach column 8,
  // for instance, is told at file column 6, and a number without a case at the date.
  switch (journal_column) {
    case 4: case 6: return 4;
    case 5: case 7: return 7;
    case 8: return 6;
    case 9: return 9;
    case 10: return 10;
    case 14: return 1;
    default: return 3;
  }
}

}  // namespace

CustomerCsvModel::CustomerCsvModel(TProgram& program, TTransferFileChooser chooser)
    : program_(program), chooser_(std::move(chooser)) {}

void CustomerCsvModel::FormShow() {
  dept_names_.assign(kDeptCount, Cp932String());
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL("SELECT code, Bumonmei FROM BUMON ORDER BY code");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    // A null code becomes -1 and fails the range test. A department missing from the table keeps
    // an empty name, so the index stays the department number.
    const int code = q.Fields()[0]->IsNull() ? -1 : q.Fields()[0]->AsInteger();
    if (code >= 0 && code < kDeptCount) dept_names_[code] = q.Fields()[1]->AsString();
  }
  q.Close();
  const int chosen = program_.Department().DeptIndex;
  if (chosen < 0) program_.ChooseDepartment(1, dept_names_[1]);
  DeptItem = std::clamp(program_.Department().DeptIndex, 0, kDeptCount - 1);
}

int CustomerCsvModel::Button2Click(int item) {
  if (item < 0 || item >= kDeptCount) return 0;
  // Asked before ChooseDepartment, so that a refused department does not become the program's
  // current one. A choice once made stands even if the import is refused further down.
  if (RefuseDepartmentWithoutAccess(program_, item)) return 0;
  program_.ChooseDepartment(item, item < static_cast<int>(dept_names_.size()) ? dept_names_[item] : Cp932String());
  DeptItem = item;
  // Read after the choice, since column 1 of the file is compared with it byte for byte.
  const std::string dept_text = program_.Department().DeptIdText.bytes();

  const int highest =
      HighestVoucherNo("AAA", program_.Settings().HeadPM1 == 1 ? std::optional<int>(item) : std::nullopt);
  const TVoucherNumber next = NextVoucherNo(item, program_.Settings().HeadPM1, highest);
  if (!next.Ok()) {
    platform::MessageDlg(next.Error, platform::TMsgDlgType::mtError, platform::mbOK);
    return 0;
  }
  const std::optional<Cp932String> file_name =
      chooser_(false, Cp932String(program_.Settings().CorporationName.bytes() + ".CSV"));
  if (!file_name) return 0;
  const TFileText text = ReadFileText(*file_name);
  if (!text.Error.empty()) {
    CCsvRefuse(text.Error);
    return 0;
  }
  const TCsvLines lines = ReadLimitedCsvLines(text.text);
  if (!lines.Ok()) {
    CCsvRefuse(lines.Error);
    return 0;
  }

  // Every line is numbered, taken or not; the taken ones are kept.
  int number = next.Number - 1;
  int sub_no = 1;
  // Stands for no previous date, so that the first line moves number up to next.Number.
  platform::TDateTime previous = -1;
  int read = 0;
  std::vector<VoucherLine> rows;
  std::vector<const TCsvRecord*> sources;
  // Taken once, so that lines without a readable date share one day even if the run passes
  // midnight.
  const platform::TDateTime today = TodayDate();
  for (const TCsvRecord& r : lines.records) {
    // A blank debit code ends the data; lines after it are neither taken nor counted.
    if (CCsvBlank(CCsvColumn(r, 4))) break;
    ++read;
    platform::TDateTime date = 0;
    if (!ReadCsvDate(CCsvColumn(r, 3), date)) date = today;
    // Compared with the line just before, not with earlier ones: the dates 4/1, 4/2, 4/1 give
    // three vouchers.
    if (date == previous) {
      ++sub_no;
    } else {
      ++number;
      sub_no = 1;
    }
    previous = date;
    // Skipped after numbering, so a kept line holds its place in the file: if the second of three
    // lines of a date is skipped, the voucher has Sub_No 1 and 3.
    if (CCsvColumn(r, 1) != dept_text || !CCsvBlank(CCsvColumn(r, 11))) continue;
    VoucherLine v;
    v.SNo = number;
    v.Sub_No = sub_no;
    v.hizuke = date;
    v.FlgT = item;
    v.Lcode = TrimSpaces(Cp932String(CCsvColumn(r, 4)));
    v.Rcode = TrimSpaces(Cp932String(CCsvColumn(r, 7)));
    const auto debit = CCsvAmount(CCsvColumn(r, 6));
    const auto credit = CCsvAmount(CCsvColumn(r, 9));
    std::string fault;
    int column = 0;
    // The comma operator sets text and column under one condition. The else chain tells the first
    // fault found, codes before amounts.
    if (v.Lcode.size() > 5) fault = "4 列目（借方コード）", column = 4;
    else if (v.Rcode.size() > 5) fault = "7 列目（貸方コード）", column = 7;
    else if (!debit) fault = "6 列目（借方金額）", column = 6;
    else if (!credit) fault = "9 列目（貸方金額）", column = 9;
    if (!fault.empty()) {
      // The value as it is in the file, so that the user finds it there.
      const std::string value = Cp932String(CCsvColumn(r, column)).ToUtf8();
      // CCsvAmount does not say why it failed, so the value is read again to tell an amount that
      // is too large from one that is unreadable.
      const bool too_large = (column == 6 || column == 9) &&
                             ReadAmount(Cp932String(CCsvColumn(r, column))).Fault == TAmountFault::TooLarge;
      CCsvRefuse(std::to_string(r.Line) + " 行目の " + fault + "「" + value + "」" +
                 (too_large ? "は扱える金額（" + AmountShownText(kLargestAmount).bytes() + "円）を超えます。"
                            : std::string("が読めません。")) +
                 "ファイルは読み込みませんでした。");
      return 0;
    }
    v.Lkingaku = *debit;
    v.Rkingaku = *credit;
    v.tekiyou1 = Cp932String(platform::Cp932Cut(CCsvColumn(r, 10), 40));
    v.FlgW = 0;
    rows.push_back(std::move(v));
    // Points into lines.records, which is const and outlives this vector; both vectors share one
    // index.
    sources.push_back(&r);
  }
  const std::vector<TJournalBreach> breaches = TJournalRules::Of("AAA").Check(rows);
  if (!breaches.empty()) {
    CCsvRefuse("帳簿の決まりに合わない行があるため、ファイルは読み込みませんでした。\n" +
               JournalBreachText(breaches, [&](std::size_t index, int column) {
                 const std::size_t at = CCsvFileColumn(column);
                 return std::to_string(sources[index]->Line) + " 行目の " + std::to_string(at) + " 列目（" +
                        kCCsvColumnNames[at - 1] + "）「" + Cp932String(CCsvColumn(*sources[index], at)).ToUtf8() +
                        "」";
               }));
    return 0;
  }
  // The numbers to be written must be free and, per department, stay in the
  // department's range.
  if (!rows.empty()) {
    // Numbers rise with the lines, so the last kept row has the highest. With an offset of 30000
    // it may be 39999 but not 40000; department 0 is not held to a range.
    const int last = rows.back().SNo;
    if (program_.Settings().HeadPM1 == 1 && item != 0 && last >= DepartmentVoucherOffset(item) + 10000) {
      CCsvRefuse("部門の伝票番号の範囲を超えるため、読み込みませんでした。");
      return 0;
    }
    // Looks at all departments, because under per-department numbering the start follows the
    // department's own highest number, and another department's voucher may still lie in the
    // range.
    kura::TKuraQuery taken;
    taken.SetSessionName("BBB");
    taken.SetDatabaseName("AAA");
    taken.SetSQL("SELECT SNo FROM denpyou1 WHERE SNo >= :A AND SNo <= :B");
    taken.ParamByName("A").SetAsInteger(next.Number);
    taken.ParamByName("B").SetAsInteger(last);
    taken.Open();
    const bool clash = !taken.IsEmpty();
    const int at = clash ? taken.Fields()[0]->AsInteger() : 0;
    taken.Close();
    if (clash) {
      CCsvRefuse("伝票番号 " + std::to_string(at) + " が既にあるため、読み込みませんでした。");
      return 0;
    }
  }
  InJournalTransaction(*program_.DM().KuraDatabase1, [&] {
    kura::TKuraTable journal;
    PointTable(journal, "AAA", "denpyou1");
    journal.Open();
    const TVoucherLineFields fields(journal);
    for (const VoucherLine& v : rows) {
      journal.Append();
      fields.Write(v);
      journal.Post();
    }
    journal.Close();
  });
  const int written = static_cast<int>(rows.size());
  platform::ShowMessage(TransferText("仕訳件数【" + std::to_string(read) + "】のデータ読込が完了しました。" +
                          "（書き込んだ行 " + std::to_string(written) + "、読み飛ばした行 " +
                          std::to_string(read - written) + "）"));
  return written;
}

}  // namespace app
