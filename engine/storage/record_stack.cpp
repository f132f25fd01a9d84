#include "engine/storage/record_stack.h"

#include "engine/storage/data_file.h"

namespace kura {

std::unique_ptr<TRecord> TRecordStack::Pop() {
  if (records_.empty()) return std::make_unique<TRecord>(owner_);
  std::unique_ptr<TRecord> record = std::move(records_.back());
  records_.pop_back();
  // The table may have been recreated with another record length since the
  // object was pooled.
  record->SetRecordLength(owner_->GetRecordLength());
  record->Clear(false);
  record->ClearUses();
  return record;
}

void TRecordStack::Push(std::unique_ptr<TRecord>& record) {
  if (!record) return;
  if (records_.size() < kCapacity) {
    records_.push_back(std::move(record));
  } else {
    record.reset();
  }
}

}  // namespace kura
