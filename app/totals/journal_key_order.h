#pragma once
// The journal's lines in key order (voucher number, then line number) from
// reads of its data file in the order the file keeps them, with no step
// through the index per line. A journal in use seldom lies in the file in
// key order: corrected vouchers are written anew at other places, lines are
// added to old vouchers, and under per-department numbering the vouchers are
// typed in one order and numbered in another. Walking the index then reads
// the file page by page out of order, which costs more time and memory than
// one read of the whole file and a sort in memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/totals/scanned_line_field.h"
#include "engine/components/kura_table.h"

namespace app {

class TJournalKeyOrder {
 public:
  using TLineVisit = std::function<bool(const std::uint8_t* record)>;

  using TRecordVisit = std::function<void(const std::uint8_t* record)>;

  // `journal` is open, unfiltered and walks its primary index, the voucher
  // and line numbers ascending, with no range and only stored fields
  // (Readable() is false otherwise). Its numbers are read once here, in the
  // order the file keeps the records; `each_as_stored`, when given, sees
  // each record's bytes on that read, with the fields showing it.
  explicit TJournalKeyOrder(kura::TKuraTable& journal, const TRecordVisit& each_as_stored = {});
  TJournalKeyOrder(const TJournalKeyOrder&) = delete;
  TJournalKeyOrder& operator=(const TJournalKeyOrder&) = delete;

  // False when the journal cannot be gone through so: not shaped as the
  // constructor asks, or a line without its voucher or line number (whose
  // place in the index the numbers do not give).
  bool Readable() const { return readable_; }

  // Each line in key order, its record's bytes handed to `each` with the
  // journal's fields showing it, until `each` returns false; true when
  // every line was handed over, false when `each` stopped. nullopt, before
  // any line, when the journal is not Readable(); and, after some lines,
  // when another writer changed the journal since the constructor read its
  // numbers so that the lines went out of key order (the caller then
  // starts again another way).
  std::optional<bool> ForEach(const TLineVisit& each);

 private:
  using TKey = std::pair<int, int>;  // voucher and line number
  std::optional<TKey> KeyOf(const std::uint8_t* record) const;
  // The file already in key order: each record handed over as it is read.
  std::optional<bool> ForEachAsStored(const TLineVisit& each);
  // Else the records copied in file order and handed over sorted.
  std::optional<bool> ForEachSorted(const TLineVisit& each);

  kura::TKuraTable& journal_;
  bool readable_ = false;
  bool in_key_order_ = false;
  std::optional<TScannedLineField> sno_, sub_no_;
};

}  // namespace app
