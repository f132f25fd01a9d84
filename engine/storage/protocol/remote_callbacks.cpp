/*
 * Reads one callback out of a reply, passes it to the target and tells the caller by the return
 * value whether an answer has to be sent. Percentage-only kinds are dispatched through a table,
 * the others through a switch that reads their parameters in wire order. An answer is begun only
 * after the target's handler has returned, and it is left for the caller to finish.
 */
#include "engine/storage/protocol/remote_callbacks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/protocol/remote_request.h"

namespace kura {

bool HandleRemoteCallback(TRemoteReply& reply, TRemoteCallbackTarget& target,
                          TRemoteRequest& answer) {
  // BeginRequest drops the payload the request held before, so flags are added only after this has
  // run.
  const auto begin_answer = [&answer] {
    answer.SetRequestCode(REQUEST_CALLBACKRESPONSE);
    answer.BeginRequest();
  };
  // The kinds that only report a percentage.
  using TProgress = void (TRemoteCallbackTarget::*)(std::uint16_t);
  static constexpr std::pair<std::uint16_t, TProgress> kProgress[] = {
      {rcIndexProgress, &TRemoteCallbackTarget::IndexProgress},
      {rcCopyProgress, &TRemoteCallbackTarget::CopyProgress},
      {rcOptimizeProgress, &TRemoteCallbackTarget::OptimizeProgress},
      {rcRestructureProgress, &TRemoteCallbackTarget::RestructureProgress},
      {rcImportProgress, &TRemoteCallbackTarget::ImportProgress},
      {rcExportProgress, &TRemoteCallbackTarget::ExportProgress},
  };
  const std::uint16_t kind = reply.ReadU16();
  for (const auto& [progress_kind, progress] : kProgress) {
    if (kind != progress_kind) continue;
    (target.*progress)(reply.ReadU16());
    return false;
  }
  switch (kind) {
    case rcPassword: {
      const bool result = target.PasswordEvent();
      begin_answer();
      answer.AddFlag(result);
      return true;
    }
    case rcFilter: {
      // The record is copied into a buffer of the cursor's record size; a
      // longer one would not fit the cursor's record buffer.
      std::vector<std::uint8_t> record(target.RecordBufferSize());
      const std::size_t length = reply.GetReplyParam(record.data(), record.size());
      // The filter sees the full record size: with a size of 100 and a parameter of 60 bytes,
      // bytes 60 to 99 are zero.
      std::fill(record.begin() + static_cast<std::ptrdiff_t>(length), record.end(), 0);
      const std::uint32_t value = reply.ReadU32();
      const bool result = target.CallbackFilter(record, value);
      begin_answer();
      answer.AddFlag(result);
      return true;
    }
    case rcStepProgress: {
      // The text is read in its own statement because C++ does not fix the order in which
      // arguments are evaluated, and the percentage follows it on the wire.
      const std::string step = reply.ReadText();
      target.StepProgress(step, reply.ReadU16());
      return false;
    }
    case rcLog:
      target.Log(reply.ReadText());
      return false;
    case rcDataLost: {
      const std::uint8_t cause = reply.ReadU8();
      const std::string context = reply.ReadText();
      // Both flags start with the server's values, so a handler that leaves them alone sends them
      // back unchanged.
      bool continue_work = reply.ReadFlag();
      bool stop_asking = reply.ReadFlag();
      target.DataLost(cause, context, continue_work, stop_asking);
      begin_answer();
      answer.AddFlag(continue_work);
      answer.AddFlag(stop_asking);
      return true;
    }
    case rcUpgradeProgress: {
      const std::string step = reply.ReadText();
      target.UpgradeProgress(step, reply.ReadU16());
      return false;
    }
    case rcUpgradeLog:
      target.UpgradeLog(reply.ReadText());
      return false;
    default:
      return false;
  }
}

}  // namespace kura
