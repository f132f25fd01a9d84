// Adding, deleting and selecting indexes. Placeholder bodies until the
// index maintenance code lands.
#include <stdexcept>

#include "engine/storage/data_cursor.h"

namespace kura {

namespace {
[[noreturn]] void NotYet() { throw std::logic_error("index maintenance is not built yet"); }
}  // namespace

void TDataCursor::AddPrimaryIndex(TIndexDescriptor&, bool) { NotYet(); }
void TDataCursor::AddSecondaryIndex(TIndexDescriptor&, bool) { NotYet(); }
void TDataCursor::DeleteIndex(std::string_view, bool) { NotYet(); }
void TDataCursor::DeleteIndexSlot(std::uint8_t, bool) { NotYet(); }
std::uint8_t TDataCursor::GetIndexCount() const { NotYet(); }
void TDataCursor::SwitchToIndex(std::uint8_t) { NotYet(); }
void TDataCursor::SetIndexName(std::string_view) { NotYet(); }
void TDataCursor::LoadActiveIndexInfo() {}
void TDataCursor::FreeKeyFieldDescs() {}

}  // namespace kura
