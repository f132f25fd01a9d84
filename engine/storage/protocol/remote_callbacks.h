#pragma once
// While a cursor waits for the reply to its request, the server may call
// back: a reply with code 11284 KURA_REMOTECALLBACK whose first parameter is
// the u16 callback kind. The cursor answers those that ask for an answer and
// keeps waiting; only a reply with another code ends the request.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kura {

class TRemoteReply;
class TRemoteRequest;

enum TRemoteCallbackKind : std::uint16_t {
  rcPassword = 0,
  rcFilter = 1,
  rcStepProgress = 2,
  rcLog = 3,
  rcIndexProgress = 4,
  rcCopyProgress = 5,
  rcOptimizeProgress = 6,
  rcRestructureProgress = 7,
  rcDataLost = 8,
  rcUpgradeProgress = 9,
  rcUpgradeLog = 10,
  rcImportProgress = 15,
  rcExportProgress = 16,
};

// What a callback reaches on the client: the cursor's event slots. Each
// default does what an unassigned slot does.
class TRemoteCallbackTarget {
 public:
  virtual ~TRemoteCallbackTarget() = default;

  // The cursor's record-buffer size: a callback record longer than this is
  // refused.
  virtual std::size_t RecordBufferSize() const { return 0; }

  virtual bool PasswordEvent() { return false; }
  // The first callback filter; false when the cursor has none. `record` holds
  // RecordBufferSize() bytes.
  virtual bool CallbackFilter(std::span<const std::uint8_t> record, std::uint32_t value) {
    (void)record;
    (void)value;
    return false;
  }
  virtual void StepProgress(std::string_view step, std::uint16_t percent) {
    (void)step;
    (void)percent;
  }
  virtual void Log(std::string_view line) { (void)line; }
  virtual void IndexProgress(std::uint16_t percent) { (void)percent; }
  virtual void CopyProgress(std::uint16_t percent) { (void)percent; }
  virtual void OptimizeProgress(std::uint16_t percent) { (void)percent; }
  virtual void RestructureProgress(std::uint16_t percent) { (void)percent; }
  // The handler may change both flags; they go back to the server.
  virtual void DataLost(std::uint8_t cause, std::string_view context, bool& continue_work,
                        bool& stop_asking) {
    (void)cause;
    (void)context;
    (void)continue_work;
    (void)stop_asking;
  }
  virtual void UpgradeProgress(std::string_view step, std::uint16_t percent) {
    (void)step;
    (void)percent;
  }
  virtual void UpgradeLog(std::string_view line) { (void)line; }
  virtual void ImportProgress(std::uint16_t percent) { (void)percent; }
  virtual void ExportProgress(std::uint16_t percent) { (void)percent; }
};

// Reads the callback from `reply` (a reply of code 11284), calls the target
// and, when the kind asks for an answer, builds it in `answer` (request 75,
// not yet finished) and returns true. Unknown kinds are ignored. A malformed
// callback raises 15002 KURA_UNCOMPRESS.
bool HandleRemoteCallback(TRemoteReply& reply, TRemoteCallbackTarget& target,
                          TRemoteRequest& answer);

}  // namespace kura
