// What a cursor of a remote session keeps of the server's answers: every
// positioning and reading operation is one request to the server (sent by
// the remote side, cursor_access_remote.cpp), answered with the cursor's
// new state (and the records read). The cursor never walks pages itself; it
// keeps the position as the server last reported it, with the current key
// the next request starts from (the layout of the state:
// ReadRemoteCursorState).

#include <algorithm>
#include <cstring>

#include "engine/foundation/collation.h"
#include "engine/foundation/exp_token_serial.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record.h"

namespace kura {
namespace {

// Servers from this version on send calculated fields with their
// expressions.
constexpr std::int64_t kCalculatedFieldServerVersion = 30800;
// The calculated-field flag of a stored descriptor.
constexpr std::size_t kCalculatedFlagOffset = 247;

static_assert(kMaxRemoteKeyLength <= kCursorKeyBufferSize);

[[noreturn]] void RaiseMalformedReply() { RaiseEngineError(KURA_UNCOMPRESS); }

}  // namespace

// ---------------------------------------------------------------------------
// Requests and the cursor state

void TDataCursor::SendRequest(std::uint16_t code, std::uint32_t handle,
                              const std::function<void(TRemoteRequest&)>& add_params) {
  directory_->CheckConnection();
  directory_->SetRequestCode(code);
  directory_->BeginRequest();
  Session().Request().AddU32(handle);
  if (add_params) add_params(Session().Request());
  directory_->FinishRequest();
  if (RemembersRequestHeader(code)) last_request_header_ = Session().Request().Header();
  // The server may call back while it works: the cursor's events answer.
  Session().SendAndReceive(this);
  // The cursor reads its replies from a copy of its own, which keeps records
  // sent ahead for the next reads while other cursors use the session.
  remote_reply_ = Session().Reply();
  remote_reply_code_ = code;
  directory_->CheckReplyError();
}

void TDataCursor::AddCursorPosition(TRemoteRequest& request) const {
  const std::size_t length = std::min<std::size_t>(GetKeyLength(), remote_key_.size());
  request.AddRequestParam(remote_key_.data(), length);
  request.AddFlag(position_.AtBeginning);
  request.AddFlag(position_.AtEnd);
}

void TDataCursor::SendPositioned(std::uint16_t code,
                                 const std::function<void(TRemoteRequest&)>& add_params) {
  SendRequest(code, remote_handle_, [&](TRemoteRequest& request) {
    AddCursorPosition(request);
    if (add_params) add_params(request);
  });
}

bool TDataCursor::HasBufferedReply(std::uint16_t code) const {
  return remote_reply_code_ == code && remote_reply_.Unread() > 0;
}

void TDataCursor::ReadCursorState(TRemoteReply& reply) {
  if (table_ == nullptr) RaiseCursorError(KURA_OSEBADF);
  // Taken over only once the whole state has been read.
  const TRemoteCursorState state = ReadRemoteCursorState(reply);
  table_->SetRemoteCounters(state.Counters);
  position_.RecordNumber = state.RecordNumber;
  position_.PhysicalRecordNo = state.PhysicalRecordNo;
  position_.CurrentPageNumber = state.CurrentPageNumber;
  position_.CurrentEntry = state.CurrentEntry;
  position_.AtBeginning = state.AtBeginning;
  position_.AtEnd = state.AtEnd;
  range_start_ = state.RangeStart;
  range_end_ = state.RangeEnd;
  remote_record_count_ = state.RecordCount;
  range_active_ = state.RangeActive;
  remote_key_.fill(0);
  std::copy(state.Key.begin(), state.Key.end(), remote_key_.begin());
}

void TDataCursor::ReadRemoteCursorInfo(TRemoteReply& reply) {
  CheckClosed();
  const std::uint32_t handle = reply.ReadU32();
  const std::string name = reply.ReadText();
  const bool exclusive = reply.ReadFlag();
  const bool in_memory = reply.ReadFlag();
  const bool temporary = reply.ReadFlag();
  const bool result_table = reply.ReadFlag();
  const bool query_source = reply.ReadFlag();
  remote_handle_ = handle;
  SetTableName(name);
  open_mode_.Exclusive = exclusive;
  open_mode_.InMemory = in_memory;
  open_mode_.Temporary = temporary;
  open_mode_.ResultTable = result_table;
  open_mode_.QuerySource = query_source;
}

void TDataCursor::ReadRemoteFieldDefs(TRemoteReply& reply) {
  const std::uint16_t count = reply.ReadU16();
  if (count > kMaxFieldCount) RaiseMalformedReply();
  const bool with_trees = GetServerEngineVersion() >= kCalculatedFieldServerVersion;
  std::vector<TCursorField> fields;
  fields.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> image = reply.NextParam();
    if (image.size() != kFieldDescriptorSize) RaiseMalformedReply();
    TExpTreeHolder tree;
    if (with_trees && image[kCalculatedFlagOffset] != 0) {
      const std::uint32_t size = reply.ReadU32();
      const std::span<const std::uint8_t> stored = reply.NextParam();
      if (stored.size() != size) RaiseMalformedReply();
      TExpToken* root = nullptr;
      // The reader checks every length against the bytes there are and
      // bounds the depth; a tree it refuses is a malformed reply.
      try {
        ReadExpressionTree(stored.data(), stored.size(), root);
      } catch (const EKuraEngineError&) {
        RaiseMalformedReply();
      }
      tree.reset(root);
    }
    fields.push_back(TCursorField::FromImage(image.data(), tree.get()));
  }
  AssignFieldDefs(fields, kAssignedFieldLimit);
}

}  // namespace kura
