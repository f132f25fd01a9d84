#pragma once
// The index side a cursor owns: the B-tree descent path of its active index
// and the answers the index pages ask while they descend (which index, how
// keys compare, whether a read must wait for a reposition, where the log
// goes). The answers depend on the cursor's table and position, so they are
// taken from the owning cursor; the path is the part's own.

#include <cstdint>
#include <string>

#include "engine/storage/files/index_cursor.h"

namespace kura {

class TDataCursor;

class TCursorIndexPosition final : public TIndexCursor {
 public:
  explicit TCursorIndexPosition(TDataCursor& cursor) : cursor_(cursor) {}
  TCursorIndexPosition(const TCursorIndexPosition&) = delete;
  TCursorIndexPosition& operator=(const TCursorIndexPosition&) = delete;

  std::uint8_t GetActiveIndexNumber() const override;
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t length) override;
  TKeyOrder KeyOrder() const override;
  bool BeginRead() override;
  void DoLog(const std::string& message) override;
  std::uint32_t GetPhysicalRecordCount() override;
  TIndexFile* GetIndexFile() override;

  // The slot of the index the cursor moves along (kRecordOrderIndex: none,
  // record order).
  std::uint8_t ActiveIndexNumber = 0;

 private:
  TDataCursor& cursor_;
};

}  // namespace kura
