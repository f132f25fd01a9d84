// A table on a server: its files are not opened here; their headers come
// with the replies to the cursor requests that open the table, and their
// counters with every reply that carries a cursor's state.

#include <string_view>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/protocol/remote_request.h"

namespace kura {
namespace {

// Servers before this one do not say whether they opened the table
// read-only.
constexpr std::int64_t kReadOnlyStateServerVersion = 30800;

}  // namespace

void TDataTable::ReadRemoteState(TRemoteReply& reply, std::int64_t server_version) {
  bool read_only = false;
  if (server_version >= kReadOnlyStateServerVersion) {
    read_only = reply.ReadFlag();
  }
  const bool attribute = reply.ReadFlag();

  data_file_->ReadRemoteHeader(reply);
  // A header no local open would accept would lead the cursor outside its
  // record buffers and key buffers: refused the same way.
  data_file_->ValidateHeader();
  const std::span<const std::uint8_t> index = reply.NextParam();
  if (index.size() != kIndexHeaderSize) RaiseEngineError(KURA_UNCOMPRESS);
  index_file_->ReadHeaderFromReply(index.data(), index.size());
  index_file_->ValidateHeader();
  if (data_file_->GetBlobFieldCount() > 0) {
    const std::span<const std::uint8_t> blob = reply.NextParam();
    blob_file_->SetBlockSize(data_file_->GetBlobBlockSize());
    blob_file_->ReadHeaderFromReply(
        std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
  }
  read_only_attribute_ = attribute;
  read_only_ = read_only || attribute;
}

void TDataTable::ReadRemoteCounters(TRemoteReply& reply) {
  SetRemoteCounters(ReadRemoteTableCounters(reply));
}

void TDataTable::SetRemoteCounters(const TRemoteTableCounters& counters) {
  data_file_->SetRemoteCounters(counters.Data);
  std::uint8_t count[4];
  PutU32(count, counters.ActiveRecordCount);
  index_file_->ReadActiveRecordCountFromReply(count, sizeof count);
}

}  // namespace kura
