/*
 * Exports a range of vouchers to CSV and imports such a file into the journal. An import passes
 * through stages that each may end it: the file is read and parsed, its lines are given their
 * final numbers, the keys and the books' rules are checked, and only then does one transaction
 * write the rows. The rows to write stay parallel to the parsed file lines throughout, because
 * messages and the last column are taken from the file line with the same index. The import mode
 * is kept between showings in a settings row.
 */
#include "app/journal/transfer/voucher_csv_model.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "app/core/amount_text.h"
#include "app/core/table_csv.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/journal/transfer/csv_lines.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

constexpr int kVCsvVoucherCsvRegistId = 501;

std::optional<long long> VCsvWholeValue(const std::string& text) {
  return WholeNumberText(TrimSpaces(Cp932String(text)));
}

bool VCsvBlank(const std::string& text) { return TrimSpaces(Cp932String(text)).empty(); }

// A line's column values converted to the journal's fields; the first
// value that does not convert names its line and column.
class TVCsvLineReader {
 public:
  // Keeps a reference to the record, so the record must outlive the reader. Every converter
  // returns a usable filler value after a failure, so the caller has to look at Error before it
  // uses anything that was read.
  TVCsvLineReader(const TCsvRecord& record) : record_(record) {}
  // Columns count from 1, as in the messages. A record shorter than the column asked for reads as
  // an empty text, so short lines are not an error here.
  const std::string& Text(std::size_t column) const {
    static const std::string empty;
    return column - 1 < record_.Values.size() ? record_.Values[column - 1] : empty;
  }
  std::string Error;

  int Int(std::size_t column) {
    const auto v = VCsvWholeValue(Text(column));
    // The range is checked on the wide value first, because the cast to int below would otherwise
    // change a number too large for it.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return Fail(column, "整数"), 0;
    return static_cast<int>(*v);
  }
  // The flag columns are small integers in the journal.
  std::optional<int> OptionalInt(std::size_t column) {
    if (VCsvBlank(Text(column))) return std::nullopt;
    const int value = Int(column);
    if (value < -32768 || value > 32767) return Fail(column, "-32768 から 32767 の整数"), 0;
    return value;
  }
  std::optional<Yen> Amount(std::size_t column) {
    if (VCsvBlank(Text(column))) return std::nullopt;
    // As the export writes it, or as a person types it ("-300", "△300").
    const TAmountReading reading = ReadAmount(Cp932String(Text(column)));
    // Asked before the test for a value, so that an amount over the limit gets its own message
    // instead of being called unreadable.
    if (reading.Fault == TAmountFault::TooLarge)
      return Refuse(column, "は扱える金額（" + AmountShownText(kLargestAmount).bytes() + "円）を超えます。"), std::nullopt;
    if (!reading.Value) return Fail(column, "金額"), std::nullopt;
    return *reading.Value;
  }
  platform::TDateTime Date(std::size_t column) {
    // A blank date is no conversion error. It passes as 0 and is left to the check of the books'
    // rules, which refuses it.
    if (VCsvBlank(Text(column))) return 0;
    platform::TDateTime value = 0;
    if (!ReadCsvDate(Text(column), value)) Fail(column, "日付");
    return value;
  }
  Cp932String Code(std::size_t column) {
    const Cp932String code = TrimSpaces(Cp932String(Text(column)));
    if (code.size() > 5) Fail(column, "5 文字までの科目コード");
    return code;
  }
  // Sub-account codes: a number with at least three digits, 000 for text
  // that is not a number.
  Cp932String SubCode(std::size_t column) {
    if (VCsvBlank(Text(column))) return Cp932String();
    const auto v = VCsvWholeValue(Text(column));
    char buffer[32];
    // The precision pads with zeros but never shortens: 7 becomes "007", while 1234 stays at four
    // characters and is refused. A minus sign counts as a character too, so -7 gives "-007" and is
    // refused.
    std::snprintf(buffer, sizeof buffer, "%.3lld", v ? *v : 0LL);
    if (std::string(buffer).size() > 3) Fail(column, "3 桁までの補助コード");
    return Cp932String(buffer);
  }
  Cp932String Description(std::size_t column) { return Cp932String(platform::Cp932Cut(Text(column), 40)); }

 private:
  void Fail(std::size_t column, const char* expected) {
    Refuse(column, std::string("は") + expected + "として読めません。");
  }
  // The value as it is in the file, then `why`.
  void Refuse(std::size_t column, const std::string& why) {
    // Only the first failure is kept; later ones on the same line are dropped, so the message
    // names the leftmost bad column in reading order.
    if (!Error.empty()) return;
    Error = std::to_string(record_.Line) + " 行目の " + std::to_string(column) + " 列目（" +
            kJournalFieldNames[column - 1] + "）「" + Cp932String(Text(column)).ToUtf8() + "」" + why;
  }
  const TCsvRecord& record_;
};

void VCsvTell(const std::string& utf8) { platform::ShowMessage(TransferText(utf8)); }
void VCsvRefuse(const std::string& utf8) {
  platform::MessageDlg(TransferText(utf8), platform::TMsgDlgType::mtError, platform::mbOK);
}

std::string VCsvCounts(int written, int skipped) {
  return "（書き込んだ行 " + std::to_string(written) + "、読み飛ばした行 " + std::to_string(skipped) + "）";
}

// The books' rules over every voucher the import would leave: the file's
// lines and, in the overwrite-sync mode, the lines of the same vouchers that
// the journal keeps. Each breach names its file line and column (or the
// journal's line); empty when every voucher obeys them.
std::string VCsvBreaches(const TVoucherCsvFile& file, const std::vector<VoucherLine>& rows, bool keeps_others) {
  // The file's rows come first and the journal's kept lines are added behind them. The message
  // code below relies on this order to tell the two apart by index.
  std::vector<VoucherLine> after = rows;
  if (keeps_others && !rows.empty()) {
    std::set<std::pair<int, int>> keys;
    std::set<int> numbers;
    // The keys say which lines the file replaces; the numbers say which vouchers it touches.
    for (const VoucherLine& v : rows) keys.insert({v.SNo, v.Sub_No}), numbers.insert(v.SNo);
    // One query reads everything between the lowest and highest number, and the loop below filters
    // it. For a file with vouchers 5 and 9 it also reads 6 to 8, which are dropped because the
    // file does not touch them. Lines whose key the file holds are dropped too, since the file's
    // version stands in for them.
    const std::vector<VoucherLine> kept =
        ReadJournalLines("AAA", "Select * From denpyou1 where SNo>=:A and SNo<=:B Order By SNo, Sub_No",
                         [&](kura::TKuraQuery& q) {
                           q.ParamByName("A").SetAsInteger(*numbers.begin());
                           q.ParamByName("B").SetAsInteger(*numbers.rbegin());
                         });
    for (const VoucherLine& v : kept)
      if (numbers.count(v.SNo) && !keys.count({v.SNo, v.Sub_No})) after.push_back(v);
  }
  const std::vector<TJournalBreach> breaches = TJournalRules::Of("AAA").Check(after);
  return JournalBreachText(breaches, [&](std::size_t index, int column) {
    const std::string name = kJournalFieldNames[static_cast<std::size_t>(column - 1)];
    // An index below the number of file lines is a line of the file, quoted with its original
    // text. A higher one is a line kept from the journal, which has no file line and is named by
    // its voucher number instead.
    if (index < file.lines.size())
      return std::to_string(file.lines[index].Line) + " 行目の " + std::to_string(column) + " 列目（" + name + "）「" +
             Cp932String(file.lines[index].Texts[static_cast<std::size_t>(column - 1)]).ToUtf8() + "」";
    const VoucherLine& kept = after[index];
    return "仕訳帳の伝票番号 " + std::to_string(kept.SNo) + " の " + std::to_string(kept.Sub_No) + " 行目の" + name +
           "「" + JournalFieldText(kept, column) + "」";
  });
}

}  // namespace

// Stops at the first line that fails to convert and then returns no lines at all, so a caller that
// sees Ok() has the whole file. A caller that wants the file's own voucher numbers must set
// `numbers`; otherwise both numbers keep their defaults.
TVoucherCsvFile ParseVoucherCsv(std::string_view text, const std::function<bool(const std::string&)>& take,
                                bool numbers) {
  TVoucherCsvFile file;
  TCsvLines lines = ReadLimitedCsvLines(text);
  if (!lines.Ok()) {
    file.Error = lines.Error;
    return file;
  }
  for (const TCsvRecord& record : lines.records) {
    TVCsvLineReader r(record);
    // The choice is made before anything is converted, so a bad value in a line that is passed
    // over does not refuse the file.
    if (!take(r.Text(14))) {
      ++file.Skipped;
      continue;
    }
    TVoucherCsvLine line;
    line.Line = record.Line;
    line.Group = r.Text(1);
    for (std::size_t column = 1; column <= kJournalFieldNames.size(); ++column) line.Texts.push_back(r.Text(column));
    VoucherLine& v = line.Values;
    // Without this step the first two columns may hold any text. The raw first column is still
    // kept in Group, which is all the append mode needs.
    if (numbers) {
      v.SNo = r.Int(1);
      v.Sub_No = r.Int(2);
    }
    v.hizuke = r.Date(3);
    v.Lcode = r.Code(4);
    v.Rcode = r.Code(5);
    v.LHcode = r.SubCode(6);
    v.RHcode = r.SubCode(7);
    v.Lkingaku = r.Amount(8);
    v.Rkingaku = r.Amount(9);
    v.tekiyou1 = r.Description(10);
    v.tekiyou2 = r.Description(11);
    v.LflgS = r.OptionalInt(12);
    v.RflgS = r.OptionalInt(13);
    v.FlgT = r.OptionalInt(14).value_or(0);
    v.FlgU = r.OptionalInt(15);
    v.FlgV = r.OptionalInt(16);
    line.FlgW = r.OptionalInt(17);
    // The line's own field holds 0 for a blank, so the optional beside it is kept to tell the two
    // apart when writing.
    v.FlgW = line.FlgW.value_or(0);
    if (!r.Error.empty()) {
      file.Error = r.Error + "ファイルは読み込みませんでした。";
      file.lines.clear();
      return file;
    }
    file.lines.push_back(std::move(line));
  }
  return file;
}

VoucherCsvModel::VoucherCsvModel(TProgram& program, TTransferFileChooser chooser)
    : program_(program), chooser_(std::move(chooser)) {}

bool VoucherCsvModel::ShowsImportDept() const { return program_.Settings().HeadPM1 == 1; }

// Any stored value other than the append mode, a null included, falls back to overwrite-sync. When
// the row is not found, ImportMode keeps the value it has.
void VoucherCsvModel::FormActivate() {
  kura::TKuraTable& reg = *program_.DM().RegTB;
  reg.Open();
  if (reg.Locate("ID", platform::TVariant(kVCsvVoucherCsvRegistId), 0)) {
    platform::TField& p1 = *reg.FieldByName("P1");
    ImportMode = !p1.IsNull() && p1.AsInteger() == kAppendMode ? kAppendMode : kOverwriteSyncMode;
  }
  reg.Close();
}

void VoucherCsvModel::FormClose() {
  WriteRegistRow(program_.DM(), kVCsvVoucherCsvRegistId, [&](kura::TKuraTable& reg) {
    reg.FieldByName("P1")->SetAsInteger(ImportMode);
  });
}

void VoucherCsvModel::Button1Click(const Cp932String& from, const Cp932String& to) {
  const auto low = WholeNumberText(TrimSpaces(from));
  const auto high = WholeNumberText(TrimSpaces(to));
  // Both ends must fit an int because the query parameters are set through a cast. The check comes
  // before the file dialog, so a mistyped range is refused without asking for a file.
  if (!low || !high || *low < INT32_MIN || *low > INT32_MAX || *high < INT32_MIN || *high > INT32_MAX) {
    VCsvRefuse("始点と終点の伝票番号は整数で入力してください。");
    return;
  }
  const std::optional<Cp932String> file = chooser_(true, Cp932String("Denpyo.CSV"));
  if (!file) return;
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL("Select * From denpyou1\nwhere SNo>=:PM1 and SNo<=:PM2\nOrder By SNo, Sub_No");
  query.ParamByName("PM1").SetAsInteger(static_cast<int>(*low));
  query.ParamByName("PM2").SetAsInteger(static_cast<int>(*high));
  ExportTableCsvNoPrompt(query, *file);
  VCsvTell("ＣＳＶ出力が完了しました。");
}

// Returns 0 for a cancel, a refusal or a stop, as well as for a file with no line to write. The
// mode and the numbering setting are read once at the start, so parsing, checking and writing all
// follow the same ones.
int VoucherCsvModel::Button5Click() {
  const int mode = ImportMode;
  const bool per_dept = program_.Settings().HeadPM1 == 1;
  const std::optional<Cp932String> file_name = chooser_(false, Cp932String());
  if (!file_name) return 0;
  const TFileText text = ReadFileText(*file_name);
  if (!text.Error.empty()) {
    VCsvRefuse(text.Error);
    return 0;
  }
  const std::string dept_text = ImportDeptIdText.bytes();
  // Per department, column 14 must equal the department's ID as text, so "03" is not taken for
  // "3". Otherwise any line with something in column 14 is taken. The file's voucher numbers are
  // converted only for overwrite-sync, the one mode that uses them.
  const TVoucherCsvFile file = ParseVoucherCsv(
      text.text, [&](const std::string& col14) { return per_dept ? col14 == dept_text : !VCsvBlank(col14); },
      mode == kOverwriteSyncMode);
  if (!file.Ok()) {
    VCsvRefuse(file.Error);
    return 0;
  }

  std::vector<VoucherLine> rows;
  rows.reserve(file.lines.size());
  if (mode == kAppendMode) {
    int number = HighestVoucherNo("AAA", per_dept ? std::optional<int>(ImportDeptIndex) : std::nullopt);
    // A highest number below 10000 is not yet in a department's range, so the department's offset
    // is added. Department 3 with no vouchers thus starts at 30001, while department 1 with 10004
    // goes on to 10005.
    if (per_dept && number < 10000) number += DepartmentVoucherOffset(ImportDeptIndex);
    const int first = number + 1;
    std::string previous;
    bool started = false;
    int sub_no = 0;
    for (const TVoucherCsvLine& line : file.lines) {
      // A line is compared only with the one before it, so column 1 values 5, 5, 7, 5 make three
      // vouchers. The flag is needed because a first line with an empty column 1 would otherwise
      // equal the initial `previous` and get no new number.
      if (!started || line.Group != previous) {
        ++number;
        sub_no = 0;
      }
      started = true;
      previous = line.Group;
      VoucherLine v = line.Values;
      v.SNo = number;
      v.Sub_No = ++sub_no;
      rows.push_back(std::move(v));
    }
    // The new numbers must fall on no existing voucher and, per department,
    // stay in the department's range.
    if (!rows.empty()) {
      // Numbers only rise in the loop above, so the last row holds the highest one.
      const int last = rows.back().SNo;
      if (per_dept && last >= DepartmentVoucherOffset(ImportDeptIndex) + 10000) {
        VCsvRefuse("部門の伝票番号の範囲を超えるため、読み込みませんでした。");
        return 0;
      }
      // The query has no department condition, so it also finds a number that is held by a line of
      // another department.
      kura::TKuraQuery taken;
      taken.SetSessionName("BBB");
      taken.SetDatabaseName("AAA");
      taken.SetSQL("SELECT SNo FROM denpyou1 WHERE SNo >= :A AND SNo <= :B");
      taken.ParamByName("A").SetAsInteger(first);
      taken.ParamByName("B").SetAsInteger(last);
      taken.Open();
      const bool clash = !taken.IsEmpty();
      const int at = clash ? taken.Fields()[0]->AsInteger() : 0;
      taken.Close();
      if (clash) {
        VCsvRefuse("伝票番号 " + std::to_string(at) + " が既にあるため、読み込みませんでした。");
        return 0;
      }
    }
  } else {
    // One row per file line, in file order, as in the append branch. The checks and the writing
    // below depend on equal indexes.
    for (const TVoucherCsvLine& line : file.lines) rows.push_back(line.Values);
    // A key held by another department's line is not the department's to
    // overwrite.
    if (per_dept && !rows.empty()) {
      int low = rows.front().SNo, high = low;
      // The file need not be sorted, so the range for the query is found by going over every row.
      for (const VoucherLine& v : rows) low = std::min(low, v.SNo), high = std::max(high, v.SNo);
      std::map<std::pair<int, int>, int> owners;
      kura::TKuraQuery keys;
      keys.SetSessionName("BBB");
      keys.SetDatabaseName("AAA");
      keys.SetSQL("SELECT SNo, Sub_No, FlgT FROM denpyou1 WHERE SNo >= :A AND SNo <= :B");
      keys.ParamByName("A").SetAsInteger(low);
      keys.ParamByName("B").SetAsInteger(high);
      keys.Open();
      for (keys.First(); !keys.Eof(); keys.Next())
        owners[{keys.Fields()[0]->AsInteger(), keys.Fields()[1]->AsInteger()}] =
            keys.Fields()[2]->IsNull() ? 0 : keys.Fields()[2]->AsInteger();
      keys.Close();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto owner = owners.find({rows[i].SNo, rows[i].Sub_No});
        // A key the journal does not hold is free to use. A held one must already belong to the
        // importing department, and a line without a department counts as 0.
        if (owner != owners.end() && owner->second != ImportDeptIndex) {
          VCsvRefuse(std::to_string(file.lines[i].Line) + " 行目の伝票番号 " + std::to_string(rows[i].SNo) + "-" +
                 std::to_string(rows[i].Sub_No) + " は他の部門の伝票にあるため、読み込みませんでした。");
          return 0;
        }
      }
    }
  }

  // The last check before anything is written. The journal's kept lines matter only in
  // overwrite-sync, because the append branch has just made sure that its numbers meet no existing
  // voucher.
  if (const std::string breaches = VCsvBreaches(file, rows, mode == kOverwriteSyncMode); !breaches.empty()) {
    VCsvRefuse("帳簿の決まりに合わない行があるため、ファイルは読み込みませんでした。\n" + breaches);
    return 0;
  }

  // Thrown to leave the transaction, which rolls it back.
  struct TImportStopped {};
  const int total = static_cast<int>(rows.size());
  try {
    InJournalTransaction(*program_.DM().KuraDatabase1, [&] {
      kura::TKuraTable journal;
      PointTable(journal, "AAA", "denpyou1");
      journal.Open();
      const TVoucherLineFields fields(journal);
      int done = 0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const VoucherLine& v = rows[i];
        // The count passed is the number of lines already posted, so with three lines the step
        // hears 0, 1 and 2 here. A stop at 0 comes before anything is written.
        if (!GoOn(ImportSteps, done++, total)) throw TImportStopped{};
        // Overwrite-sync edits the line with the same key if there is one and appends otherwise.
        // The append mode skips the lookup, since its keys are known to be new.
        if (mode == kOverwriteSyncMode &&
            journal.FindKey({platform::TVariant(v.SNo), platform::TVariant(v.Sub_No)}))
          journal.Edit();
        else
          journal.Append();
        fields.Write(v);
        // As the file holds it: the 0 the voucher screen stores stays 0, a
        // blank stays blank, so that an export imported again changes
        // nothing.
        fields.WriteFlgW(file.lines[i].FlgW);
        journal.Post();
      }
      // The step is asked once more with the full count, while the transaction is still open, so
      // even a stop after the last line undoes everything.
      if (!GoOn(ImportSteps, total, total)) throw TImportStopped{};
      journal.Close();
    });
  } catch (const TImportStopped&) {
    VCsvTell("データ読込を中止しました。仕訳は読み込む前のままです。");
    return 0;
  }
  // Reached only when the transaction has ended without a stop, so every row was posted. The count
  // is 0 when no line of the file was taken.
  const int written = total;
  if (written == 0)
    VCsvTell("データ読込が完了しましたが、書き込んだ行はありません。" + VCsvCounts(0, file.Skipped));
  else
    VCsvTell("データ読込が完了しました。" + VCsvCounts(written, file.Skipped));
  return written;
}

}  // namespace app
