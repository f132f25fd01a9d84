// Copying a whole BLOB value from one cursor's record into another's, as
// optimisation and restructuring do for every BLOB field they carry over.
#include <vector>

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

namespace {
constexpr std::uint8_t kBlobReadMode = 1;
constexpr std::uint8_t kBlobWriteMode = 2;
}  // namespace

// Carries the value through memory: open and read at the source, then open and write at the
// target. Neither BLOB is freed here, so both records are left referring to open BLOBs that the
// caller has to free.
void TDataCursor::CopyBlobTo(TDataCursor& target, std::uint16_t field, std::uint8_t* record,
                             std::uint16_t target_field, std::uint8_t* target_record,
                             bool table_descriptors) {
  const std::string name = BlobFieldDesc(field, table_descriptors).Name;
  const std::string target_name = target.BlobFieldDesc(target_field, table_descriptors).Name;
  std::uint32_t size = 0;
  CheckFieldError(
      OpenBlob(field, record, kBlobReadMode, {.TableDescriptors = table_descriptors}, size), name);
  // Sized from what the open reported, so the read asks for exactly the whole value and GetBlob
  // has no cause to answer KURA_ENDOFBLOB.
  std::vector<std::uint8_t> data(size);
  std::uint32_t read = 0;
  if (size > 0) {
    CheckFieldError(GetBlob(field, record, 0, data.data(), size, read, table_descriptors), name);
  }
  std::uint32_t unused = 0;
  target.CheckFieldError(target.OpenBlob(target_field, target_record, kBlobWriteMode,
                                         {.TableDescriptors = table_descriptors}, unused),
                         target_name);
  // An empty value is put too, with a length of 0.
  target.CheckFieldError(
      target.PutBlob(target_field, target_record, 0, data.data(), read, table_descriptors),
      target_name);
}

}  // namespace kura
