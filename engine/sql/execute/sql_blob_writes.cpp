// BLOB and memo values of INSERT and UPDATE, written through the record's
// open BLOB so that posting the record stores them.

#include "engine/sql/execute/sql_blob_writes.h"

#include <string>
#include <string_view>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/data_cursor.h"

namespace kura {
namespace {

constexpr std::uint8_t kSqlBlobWriteMode = 2;

}  // namespace

void PutBlobValue(TDataCursor& cursor, std::uint16_t field, std::uint8_t* record,
                  const TExpToken& value, bool update) {
  const std::string name = cursor.GetFieldDesc(field).Name;
  if (value.IsNull != 0 && !update) {
    cursor.PutField(field, record, nullptr);
    return;
  }
  std::uint32_t size = 0;
  cursor.CheckFieldError(
      cursor.OpenBlob(field, record, kSqlBlobWriteMode, {.TableDescriptors = false}, size), name);
  if (update) cursor.CheckFieldError(cursor.TruncateBlob(field, record, 0, false), name);
  if (value.IsNull != 0) return;
  std::uint32_t length = value.ValueSize;
  if (value.DataType == kFieldTypeString) {
    length = static_cast<std::uint32_t>(NodeText(value).size());
  } else if (IsStringOrMemo(value.DataType, value.SubType) && length > 0) {
    --length;  // the memo's terminating zero byte
  }
  if (length > value.Value.size()) length = static_cast<std::uint32_t>(value.Value.size());
  if (length == 0) return;
  cursor.CheckFieldError(cursor.PutBlob(field, record, 0, value.Value.data(), length, false), name);
}

}  // namespace kura
