// The cursor's RestructureTable: its checks and the definition's, before
// its side does the work (cursor_restructure_work.h on the local
// side), and the setters of the open table's header and index descriptors.

#include "engine/foundation/engine_error.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_definition_checks.h"

namespace kura {

// ---------------------------------------------------------------------------
// The open table's header and index descriptors

void TDataCursor::SetTableInfo(std::string_view password, std::string_view description,
                               std::uint16_t user_minor_version,
                               std::uint16_t user_major_version, std::uint32_t last_record_id) {
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  table_->DataFile().SetTableInfo(password, description, last_record_id, user_major_version,
                                  user_minor_version);
}

void TDataCursor::SetIndexDescriptor(std::uint8_t slot, const TIndexDescriptor& descriptor) {
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  table_->IndexFile().SetIndexDescriptor(slot, descriptor);
  if (slot == index_position_.ActiveIndexNumber) LoadActiveIndexInfo();
}

void TDataCursor::SetIndexNameAndFields(std::uint8_t slot, const TIndexDescriptor& descriptor) {
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  table_->IndexFile().SetIndexNameAndFields(slot, descriptor);
  if (slot == index_position_.ActiveIndexNumber) LoadActiveIndexInfo();
}

// ---------------------------------------------------------------------------
// The call

void TDataCursor::RestructureTable(TRestructureDefinition& definition) {
  CheckClosed();
  CheckExclusive();
  CheckWritable();
  CheckTableFileName(table_name_);
  TTableDefinition& d = definition.Table;
  ValidateTableDefinition({DatabaseName(), table_name_}, d.LanguageId, d.SortId, d.Fields,
                          definition.AutoIncStart, d.Indexes, d.SecondaryIndexCount,
                          d.BlobBlockSize, d.Encrypted, d.Password, d.PrimaryMayBeEmpty);
  // The server does this work for a remote session and reports back.
  access_->RestructureTable(definition);
}

}  // namespace kura
