#include "app/totals/journal_key_order.h"

#include <algorithm>
#include <cstddef>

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
  if (!journal.IndexName().empty() || journal.IndexFieldCount() != 2 || journal.GetIndexField(0) != sno ||
      journal.GetIndexField(1) != sub_no) {
    return false;
  }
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

}  // namespace

TJournalKeyOrder::TJournalKeyOrder(kura::TKuraTable& journal, const TRecordVisit& each_as_stored)
    : journal_(journal) {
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
  // Room for every record at once: growing a buffer this size would hold
  // the old and the new one together.
  const auto size = static_cast<std::size_t>(journal_.ScannedRecordSize());
  const auto expected = static_cast<std::size_t>(std::max(journal_.RecordCount(), 0));
  std::vector<std::uint8_t> records;
  records.reserve(size * expected);
  std::vector<std::pair<TKey, std::size_t>> order;
  order.reserve(expected);
  bool numbered = true;
  journal_.ScanRecordBytes([&](const std::uint8_t* record) {
    const std::optional<TKey> key = KeyOf(record);
    if (!key) {
      numbered = false;
      return;
    }
    order.emplace_back(*key, records.size());
    records.insert(records.end(), record, record + size);
  });
  if (!numbered) return std::nullopt;
  std::sort(order.begin(), order.end());
  for (const auto& [key, at] : order) {
    const std::uint8_t* record = records.data() + at;
    bool go_on = true;
    journal_.ShowScannedRecord(record, [&] { go_on = each(record); });
    if (!go_on) return false;
  }
  return true;
}

}  // namespace app
