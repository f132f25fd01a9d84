#pragma once
// The pool of free record objects of one data file. Records evicted from the
// cache or used as scratch come back here, so that reading through a large
// table does not allocate a record object per record.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/storage/record.h"

namespace kura {

class TDataFile;

class TRecordStack {
 public:
  // The pool keeps at most this many objects; more are freed.
  static constexpr std::size_t kCapacity = 64;

  explicit TRecordStack(TDataFile* owner) : owner_(owner) {}
  TRecordStack(const TRecordStack&) = delete;
  TRecordStack& operator=(const TRecordStack&) = delete;

  // The last pooled object, cleared (zero bytes, number kept) and unpinned,
  // sized to the owner's current record length; a new one when the pool is
  // empty.
  std::unique_ptr<TRecord> Pop();
  // Keeps the object while fewer than kCapacity are pooled, else frees it;
  // `record` is empty afterwards either way.
  void Push(std::unique_ptr<TRecord>& record);

  std::size_t Count() const { return records_.size(); }

 private:
  TDataFile* owner_;
  std::vector<std::unique_ptr<TRecord>> records_;
};

}  // namespace kura
