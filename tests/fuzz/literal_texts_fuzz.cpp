// The readers of date, time, timestamp, boolean, number and currency texts
// on any bytes. What a writer makes of a value read must read back to a
// value that the writer writes as the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/foundation/literal_texts.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

std::vector<TBytes> MakeSeeds() {
  std::vector<TBytes> seeds;
  for (std::string_view text : {"2024-3-7 1:05 pm", "10:00:00.5", "-1.5E-6", "12345.67895",
                                "True", "1899-12-30"}) {
    seeds.emplace_back(text.begin(), text.end());
  }
  return seeds;
}

template <typename Read>
void Try(Read read) {
  try {
    read();
  } catch (const EConvertError&) {
  }
}

// Reads the text, writes the value, and checks that the written text is
// stable under another read and write.
template <typename Reader, typename Writer>
void CheckStable(std::string_view text, Reader read, Writer write) {
  Try([&] {
    const std::string written = write(read(text));
    if (write(read(written)) != written) std::abort();
  });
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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckStable(text, TextToDate, DateToText);
  CheckStable(text, TextToTime, TimeToText);
  CheckStable(text, TextToDateTime, DateTimeToText);
  CheckStable(text, TextToFloat, FloatToText);
  CheckStable(text, TextToBoolean, BooleanToText);
  Try([&] { TextToCurrency(text); });
  std::int64_t integer = 0;
  TryTextToInteger(text, integer);
  IsValidBooleanText(text);
  IsValidFloatText(text);
  IsValidCurrencyText(text);
  IsValidDateText(text);
  IsValidTimeText(text);
  IsValidDateTimeText(text);
  return 0;
}
