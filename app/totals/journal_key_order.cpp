/*
 * Hands over journal lines by voucher and line number using whole scans of the data. The
 * constructor checks the table's state, then scans once to learn whether each line has both
 * numbers and whether they already ascend. ForEach relies on those two findings: it either scans
 * again and passes records straight on, or copies them all, sorts small key entries and shows the
 * copies in turn. Both ways read the keys afresh, since the journal may have changed after the
 * first scan.
 */
#include "app/totals/journal_key_order.h"

#include <algorithm>
#include <cstddef>

#include "app/totals/record_copies.h"
#include "platform/data/field.h"
#include "platform/data/fields.h"
#include "platform/data/index_defs.h"

namespace app {

namespace {

// Whether the journal walks in the order of its primary key, the voucher
// and line numbers, both ascending.
bool WalksByVoucherNumber(kura::TKuraTable& journal) {
  const platform::TField* sno = journal.FieldByName("SNo");
  const platform::TField* sub_no = journal.FieldByName("Sub_No");
  // The index fields are compared as pointers, so they must be the very field objects that
  // FieldByName returns, in this order.
  if (!journal.IndexName().empty() || journal.IndexFieldCount() != 2 || journal.GetIndexField(0) != sno ||
      journal.GetIndexField(1) != sub_no) {
    return false;
  }
  // With neither an index name nor field names set, the two fields checked above settle it;
  // otherwise the index found for the names must carry the primary option.
  if (journal.IndexFieldNames().empty()) return true;
  journal.IndexDefs().Update();
  const platform::TIndexDef* index = journal.IndexDefs().GetIndexForFields(journal.IndexFieldNames(), false);
  return index != nullptr && (index->Options & platform::ixPrimary) != 0;
}

// A scan shows the stored fields only.
bool OnlyStoredFields(kura::TKuraTable& journal) {
  for (int i = 0; i < journal.Fields().Count(); ++i) {
    if (journal.Fields()[i]->FieldKind() != platform::fkData) return false;
  }
  return true;
}

// The voucher and line numbers as one number that sorts as the pair does.
std::uint64_t SortKey(const std::pair<int, int>& key) {
  constexpr std::uint32_t kSign = 0x80000000u;
  // Flipping the sign bit makes negative numbers sort first as unsigned: -1 becomes 0x7FFFFFFF and
  // 0 becomes 0x80000000. The voucher number fills the high half, so it decides before the line
  // number.
  return (std::uint64_t{static_cast<std::uint32_t>(key.first) ^ kSign} << 32) |
         (static_cast<std::uint32_t>(key.second) ^ kSign);
}

}  // namespace

TJournalKeyOrder::TJournalKeyOrder(kura::TKuraTable& journal, const TRecordVisit& each_as_stored)
    : journal_(journal) {
  // Returning here leaves readable_ false, and ForEach then gives nullopt without touching sno_ or
  // sub_no_, which are still empty.
  if (journal.Filtered() || journal.RangeInForce() || !WalksByVoucherNumber(journal) || !OnlyStoredFields(journal)) {
    return;
  }
  sno_.emplace(journal, "SNo");
  sub_no_.emplace(journal, "Sub_No");
  bool numbered = true;
  in_key_order_ = true;
  std::optional<TKey> last;
  journal.ScanRecordBytes([&](const std::uint8_t* record) {
    if (each_as_stored) each_as_stored(record);
    const std::optional<TKey> key = KeyOf(record);
    if (!key) {
      numbered = false;
      return;
    }
    // An equal key counts as out of order too, so the direct path needs strictly ascending keys.
    if (last && *key <= *last) in_key_order_ = false;
    last = key;
  });
  readable_ = numbered;
}

std::optional<TJournalKeyOrder::TKey> TJournalKeyOrder::KeyOf(const std::uint8_t* record) const {
  const std::optional<int> number = sno_->Integer(record);
  const std::optional<int> line = sub_no_->Integer(record);
  if (!number || !line) return std::nullopt;
  return TKey{*number, *line};
}

std::optional<bool> TJournalKeyOrder::ForEach(const TLineVisit& each) {
  if (!readable_) return std::nullopt;
  return in_key_order_ ? ForEachAsStored(each) : ForEachSorted(each);
}

std::optional<bool> TJournalKeyOrder::ForEachAsStored(const TLineVisit& each) {
  bool in_key_order = true;
  bool stopped = false;
  std::optional<TKey> last;
  journal_.ScanRecordBytes([&](const std::uint8_t* record) {
    // The callback cannot end the scan, so once the outcome is settled the remaining records pass
    // by unused.
    if (!in_key_order || stopped) return;
    const std::optional<TKey> key = KeyOf(record);
    if (!key || (last && *key <= *last)) {
      in_key_order = false;
      return;
    }
    last = key;
    stopped = !each(record);
  });
  if (stopped) return false;
  if (!in_key_order) return std::nullopt;
  return true;
}

std::optional<bool> TJournalKeyOrder::ForEachSorted(const TLineVisit& each) {
  TRecordCopies copies(static_cast<std::size_t>(journal_.ScannedRecordSize()));
  // Each copy's key and number: the sort moves these, not the records.
  struct TPlace {
    std::uint64_t key;
    std::uint32_t number;
    bool operator<(const TPlace& other) const {
      return key != other.key ? key < other.key : number < other.number;
    }
  };
  std::vector<TPlace> order;
  order.reserve(static_cast<std::size_t>(std::max(journal_.RecordCount(), 0)));
  bool numbered = true;
  journal_.ScanRecordBytes([&](const std::uint8_t* record) {
    const std::optional<TKey> key = KeyOf(record);
    if (!key) {
      numbered = false;
      return;
    }
    order.push_back({SortKey(*key), copies.Add(record)});
  });
  // Checked before the first line is handed over, so a missing number found here leaves the caller
  // with nothing to undo.
  if (!numbered) return std::nullopt;
  std::sort(order.begin(), order.end());
  for (const TPlace& place : order) {
    const std::uint8_t* record = copies.At(place.number);
    bool go_on = true;
    journal_.ShowScannedRecord(record, [&] { go_on = each(record); });
    if (!go_on) return false;
  }
  return true;
}

}  // namespace app
