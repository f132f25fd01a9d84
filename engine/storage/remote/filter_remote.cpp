// Filters of a cursor of a remote session travel to the database server:
// adding one gives it the server's handle (and, for an expression, the
// server's optimisation level), switching and dropping move the cursor
// where the server says. A callback filter stays on the client: the server
// asks for its answer record by record while a request waits.
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/exp_token_serial.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/protocol/remote_request.h"

namespace kura {
namespace {

// Servers from these versions on read the full form of a tree, and take
// the estimate-counts flag.
constexpr std::int64_t kFullTreeServerVersion = 30400;
constexpr std::int64_t kEstimateCountsServerVersion = 31100;

constexpr std::uint16_t REQUEST_ADDEXPRFILTER = 69;
constexpr std::uint16_t REQUEST_ADDCALLBACKFILTER = 70;
constexpr std::uint16_t REQUEST_DROPFILTER = 71;
constexpr std::uint16_t REQUEST_ACTIVATEFILTER = 72;
constexpr std::uint16_t REQUEST_DEACTIVATEFILTER = 73;

}  // namespace

void TDataCursor::SendFilterRequest(TFilterRequest request, TFilter* filter) {
  const std::int64_t version = GetServerEngineVersion();
  const auto add_flags = [&](TRemoteRequest& r) {
    r.AddFlag(filter->AfterOtherFilters != 0);
    r.AddFlag(filter->CostChecks != 0);
    if (version >= kEstimateCountsServerVersion) r.AddFlag(filter->EstimateCounts != 0);
  };
  switch (request) {
    case TFilterRequest::AddExpression: {
      std::vector<std::uint8_t> tree;
      if (version >= kFullTreeServerVersion) {
        WriteExpressionTree(filter->Expression, tree);
      } else {
        // The older form changes the tree: it is written from a copy.
        TExpTreeHolder copy(CopyExpressionTree(filter->Expression));
        ConvertArgumentLists(copy.get());
        WriteExpressionTreeCompact(copy.get(), tree);
      }
      SendRequest(REQUEST_ADDEXPRFILTER, remote_handle_, [&](TRemoteRequest& r) {
        r.AddU32(static_cast<std::uint32_t>(tree.size()));
        r.AddRequestParam(tree.data(), tree.size());
        r.AddFlag(filter->OwnsExpression != 0);
        add_flags(r);
      });
      filter->ServerHandle = remote_reply_.ReadU32();
      filter->OptimizeLevel = remote_reply_.ReadU8();
      return;
    }
    case TFilterRequest::AddCallback:
      SendRequest(REQUEST_ADDCALLBACKFILTER, remote_handle_, add_flags);
      filter->ServerHandle = remote_reply_.ReadU32();
      return;
    case TFilterRequest::Drop:
    case TFilterRequest::Activate:
    case TFilterRequest::Deactivate: {
      const std::uint16_t code = request == TFilterRequest::Drop       ? REQUEST_DROPFILTER
                                 : request == TFilterRequest::Activate ? REQUEST_ACTIVATEFILTER
                                                                       : REQUEST_DEACTIVATEFILTER;
      SendPositioned(code, [&](TRemoteRequest& r) {
        r.AddU32(filter != nullptr ? filter->ServerHandle : 0);
      });
      ReadCursorState(remote_reply_);
      return;
    }
  }
}

bool TDataCursor::CallbackFilter(std::span<const std::uint8_t> record, std::uint32_t value) {
  for (const auto& filter : filters_.Filters()) {
    if (filter->IsCallback != 0 && filter->Callback != nullptr) {
      return filter->Callback(filter->CallbackData, *this, record.data(), value);
    }
  }
  return false;
}

}  // namespace kura
