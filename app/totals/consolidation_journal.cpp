#include "app/totals/consolidation_journal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/program/data_module.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/field_bytes.h"
#include "app/totals/journal_key_order.h"
#include "app/totals/scanned_line_field.h"
#include "app/totals/work_tables.h"
#include "engine/components/stored_field.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"

namespace app {

namespace consolidation_journal_detail {

// How the merge reads the source journal: in key order, walking its
// index; or in the order its file keeps it, the lines then merged in key
// order all the same (TJournalKeyOrder), which reads each record once
// whatever order the file keeps them in.
enum class TSourceRead { KeyOrder, FileOrder };

// True when merged, false when stopped, nullopt when the journal could not
// be read in file order (then the merge is to be run in key order).
std::optional<bool> MergeVouchersOf(TDM& dm, const TDeptColumns& columns_, TLineCopy copy, TSourceRead read,
                                    const TProgressStep& step, TWrittenLines* written);

// The column of each department 1 to 20 (0: none).
std::array<int, kDeptCount> ColumnOfDept(const TDeptColumns& columns) {
  std::array<int, kDeptCount> column_of{};
  const int count = std::clamp(columns.DeptColumnCount, 0, kDeptCount - 1);
  for (int k = 1; k <= count; ++k) {
    const std::optional<int> dept = ColumnDept(columns, k);
    if (dept && *dept >= 1 && *dept < kDeptCount && column_of[*dept] == 0) column_of[*dept] = k;
  }
  return column_of;
}

// The parts of a common line, as ColumnSharesOfCommonLine gives them, each
// handed to `each` in turn; `column_of` as ColumnOfDept gives it.
template <typename Each>
void ForEachColumnShare(const TLineAmounts& line, const TDeptPercentages* debit, const TDeptPercentages* credit,
                        const std::array<int, kDeptCount>& column_of, Each&& each) {
  if (debit == nullptr && credit == nullptr) return;
  const TCommonLineShares split = CommonLineShares(line, debit, credit);
  for (int dept = 1; dept < kDeptCount; ++dept) {
    if (column_of[dept] == 0) continue;
    each(TColumnShare{column_of[dept], split[dept]});
  }
}

}  // namespace consolidation_journal_detail

std::vector<TColumnShare> ColumnSharesOfCommonLine(const TLineAmounts& line, const TDeptPercentages* debit,
                                                   const TDeptPercentages* credit, const TDeptColumns& columns) {
  std::vector<TColumnShare> shares;
  consolidation_journal_detail::ForEachColumnShare(line, debit, credit,
                                                   consolidation_journal_detail::ColumnOfDept(columns),
                                                   [&](const TColumnShare& share) { shares.push_back(share); });
  return shares;
}

int FirstSplitVoucher(int largest_source_voucher) {
  return largest_source_voucher >= kFirstSplitVoucher ? largest_source_voucher + 1 : kFirstSplitVoucher;
}

bool THeigou3::MergeVouchers(const TProgressStep& step, TWrittenLines* written) {
  using consolidation_journal_detail::MergeVouchersOf;
  using consolidation_journal_detail::TSourceRead;
  // The field-by-field copy is the reference the whole-record copy is
  // checked against: it reads the source in key order as well.
  std::optional<bool> merged;
  if (copy_ == TLineCopy::WholeRecords) {
    merged = MergeVouchersOf(dm_, columns_, copy_, TSourceRead::FileOrder, step, written);
  }
  if (!merged) merged = MergeVouchersOf(dm_, columns_, copy_, TSourceRead::KeyOrder, step, written);
  if (*merged) return true;
  // Stopped: the lines of the batches already committed go too, so that no
  // total reads a consolidation half made. The stopped batch was rolled
  // back first, so the emptying runs outside any transaction.
  TRefilledTable emptied(*dm_.Wden1TB);
  return false;
}

namespace consolidation_journal_detail {

std::optional<bool> MergeVouchersOf(TDM& dm, const TDeptColumns& columns_, TLineCopy copy, TSourceRead read,
                                    const TProgressStep& step, TWrittenLines* written) {
  kura::TKuraTable& source = *dm.den1TB;
  kura::TKuraTable& work = *dm.Wden1TB;
  TClosingTables closing{&source, dm.AnbunTB};
  TRefilledTable refilled(work);
  const std::array<int, kDeptCount> column_of = ColumnOfDept(columns_);
  const TPercentagesByCode percentages = ReadPercentages(*dm.AnbunTB);

  source.Close();
  source.SetFilterText(platform::Cp932String());
  source.SetFiltered(false);
  source.Open();
  const TScannedLineField flgt(source, "FlgT");
  const TScannedLineField sno(source, "SNo");
  // Only own lines keep their numbers in the work journal; the common
  // vouchers' own numbers (990000 and up under per-department numbering)
  // leave with the split. The largest number of an own line of a department
  // with a column is the largest the work journal keeps; the lines of a
  // department left out cannot collide with the split lines.
  const auto kept_own_number = [&](const std::uint8_t* record) -> std::optional<int> {
    const std::optional<int> dept = flgt.Integer(record);
    const std::optional<int> number = sno.Integer(record);
    if (!dept || !number || *dept < 1 || *dept >= kDeptCount || column_of[*dept] == 0) return std::nullopt;
    return number;
  };
  std::optional<int> largest_own;
  std::optional<TJournalKeyOrder> file_order;
  if (read == TSourceRead::FileOrder) {
    // The file's records read once here, for their numbers; a journal that
    // cannot be read so is merged in key order, from the start.
    file_order.emplace(source, [&](const std::uint8_t* record) {
      const std::optional<int> number = kept_own_number(record);
      if (number && (!largest_own || *number > *largest_own)) largest_own = number;
    });
    if (!file_order->Readable()) return std::nullopt;
  } else {
    // In key order it is that of the last such line.
    for (source.Last(); !source.Bof() && !largest_own; source.Prior()) largest_own = kept_own_number(nullptr);
  }
  const int total = source.RecordCount();
  int sequence = FirstSplitVoucher(largest_own.value_or(0));

  const int columns = std::min(source.FieldCount(), work.FieldCount());
  const TFieldBytes lcode(*source.FieldByName("Lcode"), source.StoredFieldOf("Lcode"));
  const TFieldBytes rcode(*source.FieldByName("Rcode"), source.StoredFieldOf("Rcode"));
  const TScannedLineField lkingaku(source, "Lkingaku");
  const TScannedLineField rkingaku(source, "Rkingaku");
  const TScannedLineField hizuke(source, "hizuke");
  const TScannedLineField flgu(source, "FlgU");
  const TScannedLineField flgv(source, "FlgV");
  platform::TField* work_sno = work.FieldByName("SNo");
  platform::TField* work_lkingaku = work.FieldByName("Lkingaku");
  platform::TField* work_rkingaku = work.FieldByName("Rkingaku");
  platform::TField* work_flgt = work.FieldByName("FlgT");

  // Filled in bulk, the consolidated journal takes no transaction and its
  // lines are appended whole; else its rows are committed in batches.
  TRefillRows rows(refilled, *dm.KuraDatabase2,
                   copy == TLineCopy::WholeRecords ? TRowWrites::WholeRecords : TRowWrites::FieldByField);
  // A file-order read given up part-way (another writer changed the
  // journal meanwhile) begins again in key order, and so does the
  // receiver's count.
  if (written != nullptr) written->Begin(work, total);
  int done = 0;
  TFieldBytes::TBuffer code_buffer, debit_buffer, credit_buffer;
  std::string code;
  // What the receiver hears of a line: the source line's values, with the
  // column and amounts the written line takes.
  TWrittenLine heard;
  const auto hear_source_line = [&](const std::uint8_t* record) {
    heard.Day = hizuke.DateOrNone(record);
    heard.Adjusting = flgu.Integer(record).value_or(0);
    heard.Unsettled = flgv.Integer(record).value_or(0);
    heard.DebitCode = lcode.View(debit_buffer, record);
    heard.CreditCode = rcode.View(credit_buffer, record);
  };
  const auto hear = [&](int column, const TLineAmounts& amounts) {
    heard.Column = column;
    heard.Debit = amounts.Debit;
    heard.Credit = amounts.Credit;
    written->Line(heard);
  };
  // The line shown in the source's fields (and `record`, a scanned record's
  // bytes, nullptr in key order); false when the work is stopped.
  const auto merge_line = [&](const std::uint8_t* record) {
    // Leaving here drops the open batch, or the bulk fill (the table left
    // empty by `refilled`).
    if (!GoOn(step, done++, total)) return false;
    rows.Step();
    const std::optional<int> flgt_value = flgt.Integer(record);
    if (!flgt_value) return true;
    const int line_dept = *flgt_value;
    const TLineAmounts amounts{lkingaku.Amount(record), rkingaku.Amount(record)};
    if (written != nullptr) hear_source_line(record);
    if (line_dept == 0) {
      code.assign(lcode.View(code_buffer, record));
      const TDeptPercentages* debit = PercentagesOf(percentages, code);
      code.assign(rcode.View(code_buffer, record));
      const TDeptPercentages* credit = PercentagesOf(percentages, code);
      ForEachColumnShare(amounts, debit, credit, column_of, [&](const TColumnShare& share) {
        const int number = sequence++;
        if (share.amounts.Debit == 0 && share.amounts.Credit == 0) return;
        rows.NewRowFrom(source, columns);
        work_sno->SetAsInteger(number);
        work_lkingaku->SetAsCurrency(share.amounts.Debit);
        work_rkingaku->SetAsCurrency(share.amounts.Credit);
        work_flgt->SetAsInteger(share.column);
        if (written != nullptr) hear(share.column, share.amounts);
        rows.Post();
      });
      return true;
    }
    if (line_dept < 1 || line_dept >= kDeptCount || column_of[line_dept] == 0) return true;
    if (amounts.Debit == 0 && amounts.Credit == 0) return true;
    rows.NewRowFrom(source, columns);
    work_flgt->SetAsInteger(column_of[line_dept]);
    if (written != nullptr) hear(column_of[line_dept], amounts);
    rows.Post();
    return true;
  };
  if (read == TSourceRead::KeyOrder) {
    for (source.First(); !source.Eof(); source.Next()) {
      if (!merge_line(nullptr)) return false;
    }
  } else {
    const std::optional<bool> merged = file_order->ForEach(merge_line);
    if (!merged) return std::nullopt;
    if (!*merged) return false;
  }
  if (!GoOn(step, total, total)) return false;
  rows.Finish();
  if (written != nullptr) written->End();
  return true;
}

}  // namespace consolidation_journal_detail

}  // namespace app
