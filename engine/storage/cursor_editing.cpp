// Record editing: InitRecord, AppendRecord, ModifyRecord, DeleteRecord and
// CancelRecord. Placeholder bodies until the editing code lands.
#include <stdexcept>

#include "engine/storage/data_cursor.h"

namespace kura {

namespace {
[[noreturn]] void NotYet() { throw std::logic_error("record editing is not built yet"); }
}  // namespace

void TDataCursor::InitRecord(std::uint8_t*) { NotYet(); }
void TDataCursor::AppendRecord(std::uint8_t*, bool) { NotYet(); }
void TDataCursor::ModifyRecord(std::uint8_t*, bool, bool) { NotYet(); }
void TDataCursor::DeleteRecord(std::uint8_t*, bool) { NotYet(); }
void TDataCursor::CancelRecord() { NotYet(); }
void TDataCursor::ValidateRecord(const std::uint8_t*) { NotYet(); }
void TDataCursor::WriteLockTable() { NotYet(); }
void TDataCursor::WriteUnlockTable() { NotYet(); }
void TDataCursor::FlushChanges(bool, bool, bool, bool, bool) { NotYet(); }

}  // namespace kura
