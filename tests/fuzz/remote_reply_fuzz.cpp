// The reader of a remote session's replies on any bytes: the frame checks,
// inflation, the parameter readers, server callbacks, the error texts and the
// table header, the counters and the cursor state a server sends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/protocol/remote_callbacks.h"
#include "engine/storage/protocol/remote_request.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

// Answers every callback the way a cursor with all its events assigned would.
class TTarget : public TRemoteCallbackTarget {
 public:
  explicit TTarget(std::size_t record_size) : record_size_(record_size) {}
  std::size_t RecordBufferSize() const override { return record_size_; }
  bool PasswordEvent() override { return true; }
  bool CallbackFilter(std::span<const std::uint8_t> record, std::uint32_t value) override {
    std::uint32_t sum = value;
    for (std::uint8_t b : record) sum += b;
    return sum % 2 == 0;
  }
  void Log(std::string_view line) override { seen_ += line.size(); }
  void DataLost(std::uint8_t cause, std::string_view, bool& continue_work, bool&) override {
    continue_work = cause % 2 == 0;
  }

 private:
  std::size_t record_size_;
  std::size_t seen_ = 0;
};

TBytes Frame(std::uint16_t code, const std::vector<TBytes>& params, bool compressed) {
  TRemoteRequest request;
  request.SetRequestCode(code);
  request.BeginRequest();
  for (const TBytes& p : params) request.AddRequestParam(p.data(), p.size());
  request.FinishRequest(compressed);
  return TBytes(request.Frame().begin(), request.Frame().end());
}

TBytes Seed(std::uint8_t mode, const TBytes& frame) {
  TBytes seed{mode};
  seed.insert(seed.end(), frame.begin(), frame.end());
  return seed;
}

std::vector<TBytes> MakeSeeds() {
  const TBytes u16_3{3, 0}, u16_8{8, 0}, u32{5, 0, 0, 0};
  const TBytes text{'a', 'b', 'c'};
  TBytes header(127, 0);
  header[23] = 1;
  return {
      Seed(0, Frame(11284, {u16_3, text}, false)),
      Seed(1, Frame(11284, {TBytes{1, 0}, TBytes(8, 7), u32}, true)),
      Seed(0, Frame(11284, {u16_8, TBytes{1}, text, TBytes{1}, TBytes{0}}, false)),
      Seed(2, Frame(10015, {text, text, text, {}, {}, text}, false)),
      Seed(4, Frame(0, {u32, u32, TBytes(8, 0)}, false)),
      Seed(5, Frame(0, {header, TBytes(768, 1)}, true)),
      Seed(0, Frame(11284, {TBytes{1, 0}, text, u16_3}, false)),
      Seed(8, Frame(0, {TBytes(16, 1), TBytes(12, 2), u32, u32, u32, TBytes(8, 0), u32,
                        TBytes(5, 9), TBytes{1}, TBytes{0}},
                    false)),
  };
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kura;
  using namespace kura::fuzz;
  TInputReader input(data, size);
  const std::uint8_t mode = input.U8();
  const bool compressed = (mode & 1) != 0;
  TRemoteReply reply;
  if (!Expect([&] {
        reply.Load(TBytes(input.Rest(), input.Rest() + input.RestSize()), compressed);
      })) {
    return 0;
  }
  switch ((mode >> 1) % 5) {
    case 0: {  // server callbacks until the reply runs out
      TTarget target(mode >> 3);
      TRemoteRequest answer;
      while (reply.Unread() > 0 && Expect([&] { HandleRemoteCallback(reply, target, answer); })) {
      }
      break;
    }
    case 1:  // an error reply's six context texts
      for (int i = 0; i < 6; ++i) Expect([&] { reply.ReadText(); });
      break;
    case 2:
      Expect([&] { ReadRemoteDataCounters(reply); });
      break;
    case 3:
      Expect([&] { ReadRemoteDataHeader(reply); });
      break;
    default:  // a cursor's state, as often as the reply holds one
      while (reply.Unread() > 0 && Expect([&] { ReadRemoteCursorState(reply); })) {
      }
      break;
  }
  return 0;
}
