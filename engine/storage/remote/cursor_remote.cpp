// A cursor of a remote session: every positioning and reading operation is
// one request to the server, answered with the cursor's new state (and the
// records read). The cursor never walks pages itself; it keeps the position
// as the server last reported it, with the current key the next request
// starts from (the layout of the state: ReadRemoteCursorState).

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

// Servers from these versions on tell which tables they opened for the
// cursor's kind, and send calculated fields with their expressions.
constexpr std::int64_t kCursorCountServerVersion = 30600;
constexpr std::int64_t kOpenCountServerVersion = 30500;
constexpr std::int64_t kCalculatedFieldServerVersion = 30800;
// A cloned record comes with its BLOBs open on the server from this version.
constexpr std::int64_t kRemoteClientBlobServerVersion = 31100;
// The calculated-field flag of a stored descriptor.
constexpr std::size_t kCalculatedFlagOffset = 247;
// The records a read asks for at once.
constexpr std::uint32_t kRecordsWanted = 1;
constexpr std::uint8_t kBlobReadWrite = 2;

static_assert(kMaxRemoteKeyLength <= kCursorKeyBufferSize);

[[noreturn]] void RaiseMalformedReply() { RaiseEngineError(KURA_UNCOMPRESS); }

bool ValidIndexNumber(std::uint8_t number) {
  return number == kRecordOrderIndex || number <= kTextIndexSlot;
}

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

// ---------------------------------------------------------------------------
// Open and clone

void TDataCursor::OpenRemote(bool no_request) {
  OpenSharedTable();
  try {
    // Without a request of its own the cursor reads what the request that
    // made it left in its reply (a clone).
    if (!no_request) {
      SendRequest(REQUEST_OPENCURSOR, remote_handle_, [&](TRemoteRequest& request) {
        request.AddText(table_name_);
        request.AddFlag(open_mode_.Exclusive);
        request.AddFlag(read_only_);
        request.AddFlag(open_mode_.InMemory);
      });
    }
    TRemoteReply& reply = remote_reply_;
    const std::int64_t version = GetServerEngineVersion();
    bool with_table_state = true;
    if (version >= kCursorCountServerVersion) {
      with_table_state =
          open_mode_.ResultTable != open_mode_.QuerySource || table_->CursorCount() == 1;
    } else if (version >= kOpenCountServerVersion) {
      with_table_state = table_->OpenCount() == 1;
    }
    if (with_table_state) table_->ReadRemoteState(reply);
    if (table_->ReadOnly()) read_only_ = true;
    read_only_attribute_ = table_->ReadOnlyAttribute();
    if (read_only_attribute_) read_only_ = true;

    ReadCursorState(reply);
    const std::uint8_t index = reply.ReadU8();
    if (!ValidIndexNumber(index)) RaiseMalformedReply();

    language_id_ = table_->GetLanguageId();
    sort_id_ = table_->GetSortId();
    GetLanguageCharMap(language_id_, sort_id_, char_map_);
    field_count_ = table_->GetFieldCount();
    record_buffer_size_ = table_->GetRecordLength();
    CopyFieldDescriptors();
    current_record_ = table_->DataFile().PopRecord();
    range_start_key_ = std::make_unique<std::uint8_t[]>(kCursorKeyBufferSize);
    range_end_key_ = std::make_unique<std::uint8_t[]>(kCursorKeyBufferSize);
    const bool range_active = range_active_;
    const std::uint32_t range_start = range_start_;
    const std::uint32_t range_end = range_end_;
    ClearRange();
    // The server's range stands; only the keys it was set from stay here.
    range_active_ = range_active;
    range_start_ = range_start;
    range_end_ = range_end;
    SetActiveIndexNumber(index);
  } catch (...) {
    // The error that stopped the open is the one to report.
    DropFailure([&] {
      Close(true);
    });
    throw;
  }
}

std::unique_ptr<TDataCursor> TDataCursor::CloneRemote() {
  directory_->CheckConnection();
  auto clone = std::make_unique<TDataCursor>(directory_, true);
  SendPositioned(REQUEST_CLONECURSOR);
  clone->remote_handle_ = remote_reply_.ReadU32();
  GiveOpenSettingsTo(*clone);
  // The rest of the reply opens the clone as the reply to its own open
  // would.
  clone->remote_reply_ = remote_reply_;
  clone->remote_reply_code_ = REQUEST_CLONECURSOR;
  remote_reply_.Clear();
  clone->Open(true);
  return clone;
}

// ---------------------------------------------------------------------------
// Records

void TDataCursor::ReadRemoteRecord(std::uint8_t* buffer) {
  const std::span<const std::uint8_t> record = remote_reply_.NextParam();
  // A record longer than the cursor's buffer cannot be the table's.
  if (record.size() > record_buffer_size_) RaiseMalformedReply();
  if (buffer != nullptr) {
    std::memset(buffer, 0, record_buffer_size_);
    std::memcpy(buffer, record.data(), record.size());
  }
  if (current_record_ != nullptr) {
    std::uint8_t* image = current_record_->GetBuffer();
    const std::size_t length = current_record_->RecordLength();
    std::memset(image, 0, length);
    std::memcpy(image, record.data(), std::min(length, record.size()));
  }
}

std::uint16_t TDataCursor::RemoteReadNeighbour(std::uint16_t code, std::uint8_t* buffer) {
  // Records the server sent ahead answer the next reads of the same kind.
  if (!HasBufferedReply(code)) {
    SendPositioned(code, [](TRemoteRequest& request) { request.AddU32(kRecordsWanted); });
  }
  const std::uint16_t result = remote_reply_.ReadU16();
  ReadCursorState(remote_reply_);
  ReadRemoteRecord(buffer);
  if (result != 0 && buffer != nullptr) ClearRecordBuffer(buffer);
  return result;
}

std::uint16_t TDataCursor::RemoteGetCurRecord(std::uint8_t* buffer, bool lock) {
  SendPositioned(REQUEST_GETCURRECORD, [&](TRemoteRequest& request) {
    if (buffer != nullptr) request.AddRequestParam(buffer, record_buffer_size_);
    else request.AddRequestParam(nullptr, 0);
    request.AddFlag(lock);
  });
  const std::uint16_t result = remote_reply_.ReadU16();
  ReadCursorState(remote_reply_);
  if (buffer != nullptr) {
    ReadRemoteRecord(buffer);
    if (result != 0) ClearRecordBuffer(buffer);
  }
  // The server holds the lock; the table remembers it, so that closing the
  // table lets it go.
  if (result == 0 && lock && Session().LockProtocol() == lpPessimistic &&
      position_.PhysicalRecordNo != 0) {
    LockCurrentRecord(position_.PhysicalRecordNo);
  }
  return result;
}

std::uint16_t TDataCursor::RemoteCloneCurRecord(std::uint8_t* buffer) {
  SendPositioned(REQUEST_CLONECURRECORD);
  const std::uint16_t result = remote_reply_.ReadU16();
  ReadCursorState(remote_reply_);
  ReadRemoteRecord(buffer);
  if (result != 0 || GetServerEngineVersion() < kRemoteClientBlobServerVersion) return result;
  // The copy's BLOBs come with the reply and are held here until posted.
  for (std::uint16_t n = 1; n <= fields_.size(); ++n) {
    const TFieldDescriptor& desc = fields_[n - 1].Desc;
    if (desc.FieldType != kFieldTypeBlob || buffer[desc.Offset] == 0) continue;
    std::uint32_t size = 0;
    CheckError(OpenBlob(n, buffer, kBlobReadWrite, false, true, size, true), "");
  }
  return result;
}

std::uint16_t TDataCursor::RemoteReadRecordBlock(std::uint32_t& count, std::uint8_t* block) {
  const std::uint32_t wanted = count;
  SendPositioned(REQUEST_READRECORDBLOCK,
                 [&](TRemoteRequest& request) { request.AddU32(wanted); });
  const std::uint16_t result = remote_reply_.ReadU16();
  ReadCursorState(remote_reply_);
  const std::uint32_t got = remote_reply_.ReadU32();
  const std::span<const std::uint8_t> records = remote_reply_.NextParam();
  // More records than asked for, or a block that is not that many whole
  // records, would not fit the caller's block.
  if (got > wanted || records.size() != std::size_t{got} * record_buffer_size_) {
    RaiseMalformedReply();
  }
  if (!records.empty()) std::memcpy(block, records.data(), records.size());
  count = got;
  return result;
}

// ---------------------------------------------------------------------------
// Posting

void TDataCursor::RemotePostRecord(std::uint16_t code, std::uint8_t* buffer, bool release_lock,
                                   bool reposition) {
  const bool blobs_along =
      code != REQUEST_DELETERECORD && GetServerEngineVersion() >= kRemoteClientBlobServerVersion;
  SendPositioned(code, [&](TRemoteRequest& request) {
    request.AddRequestParam(buffer, record_buffer_size_);
    if (code == REQUEST_MODIFYRECORD) request.AddFlag(release_lock);
    request.AddFlag(reposition);
    if (blobs_along) SaveModifiedBlobs();
  });
  const std::uint32_t n = position_.PhysicalRecordNo;
  const bool has_blobs = table_->GetBlobFieldCount() > 0;
  // The server posted the BLOBs with the record, or freed them.
  if (code == REQUEST_APPENDRECORD && has_blobs) blobs_.Clear();
  if (code == REQUEST_DELETERECORD && has_blobs &&
      GetServerEngineVersion() >= kRemoteClientBlobServerVersion) {
    blobs_.Clear();
  }
  // The server let go of the lock the edit held; so does the cursor's own
  // record of it.
  const bool released =
      (code == REQUEST_MODIFYRECORD && release_lock &&
       Session().LockProtocol() == lpPessimistic) ||
      (code == REQUEST_DELETERECORD && n == locked_record_);
  if (released && n != 0 && table_->IsCursorLocked(n)) UnlockCurrentRecord(n, true);
  ReadCursorState(remote_reply_);
}

// ---------------------------------------------------------------------------
// Keys, ranges, bookmarks

bool TDataCursor::RemoteFindKey(bool key_buffer, const std::uint8_t* source,
                                std::int32_t field_count, bool nearest,
                                std::uint8_t partial_length, std::uint8_t* record) {
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  if (source != nullptr) MakeSourceKey(key_buffer, source, key.data());
  SendPositioned(REQUEST_FIND, [&](TRemoteRequest& request) {
    request.AddRequestParam(key.data(), GetKeyLength());
    request.AddU32(static_cast<std::uint32_t>(field_count));
    request.AddFlag(nearest);
    request.AddU8(partial_length);
    request.AddFlag(record != nullptr);
  });
  const bool found = remote_reply_.ReadFlag();
  ReadCursorState(remote_reply_);
  if (record != nullptr) ReadRemoteRecord(record);
  return found;
}

void TDataCursor::RemoteSetRange(bool key_buffer, const std::uint8_t* start,
                                 std::int32_t start_count, const std::uint8_t* end,
                                 std::int32_t end_count) {
  std::array<std::uint8_t, kCursorKeyBufferSize> start_key{};
  std::array<std::uint8_t, kCursorKeyBufferSize> end_key{};
  // A missing end is open: the lowest (highest) key there is.
  if (start != nullptr) MakeSourceKey(key_buffer, start, start_key.data());
  if (end != nullptr) MakeSourceKey(key_buffer, end, end_key.data());
  else end_key.fill(0xFF);
  const std::uint16_t length = GetKeyLength();
  SendPositioned(REQUEST_SETRANGE, [&](TRemoteRequest& request) {
    request.AddRequestParam(start_key.data(), length);
    request.AddU32(static_cast<std::uint32_t>(start_count));
    request.AddRequestParam(end_key.data(), length);
    request.AddU32(static_cast<std::uint32_t>(end_count));
  });
  ReadCursorState(remote_reply_);
  StoreRangeStartKey(start_key.data());
  StoreRangeEndKey(end_key.data());
  range_active_ = true;
}

bool TDataCursor::RemoteSetToBookmark(const std::uint8_t* bookmark, bool keep_flags,
                                      bool lock_held) {
  SendRequest(REQUEST_SETTOBOOKMARK, remote_handle_, [&](TRemoteRequest& request) {
    request.AddRequestParam(bookmark, BookmarkLength());
    request.AddFlag(keep_flags);
    request.AddFlag(lock_held);
  });
  const bool result = remote_reply_.ReadFlag();
  ReadCursorState(remote_reply_);
  return result;
}

std::uint16_t TDataCursor::RemoteSetToCursor(TDataCursor& other) {
  SendPositioned(REQUEST_SETTOCURSOR, [&](TRemoteRequest& request) {
    request.AddU32(other.remote_handle_);
    other.AddCursorPosition(request);
  });
  const std::uint16_t result = remote_reply_.ReadU16();
  ReadCursorState(remote_reply_);
  return result;
}

}  // namespace kura
