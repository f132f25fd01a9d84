// The reader of the full serial form of expression trees on any bytes. A
// stream it accepts must write back to a stream that reads as the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/exp_token_serial.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "tests/fuzz/expression_round_trip.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

std::vector<TBytes> MakeSeeds() {
  const char* texts[] = {
      "A = 1",
      "Qty * 2 + 1 > 10 AND NOT Name LIKE 'A%' OR Flag IS NULL",
      "A IN (1, 2, 3) AND SUBSTRING(B FROM 1 FOR 2) = 'x'",
      "CAST(X AS DECIMAL(10, 2)) > ROUND(Y TO 2) AND [データ] = '当初予算'",
  };
  std::vector<TBytes> seeds;
  for (const char* text : texts) {
    TExpressionParser parser;
    parser.ErrorCode = KURA_INVALIDFILTER;
    parser.SetText(platform::Utf8ToCp932(text));
    parser.NextToken();
    TExpToken* root = parser.ParseExpression(31);
    TBytes seed;
    WriteExpressionTree(root, seed);
    FreeExpressionTree(root);
    seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kura::StartEngineLibrary();
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kura;
  using namespace kura::fuzz;
  TExpToken* root = nullptr;
  std::uint32_t consumed = 0;
  Expect([&] { consumed = ReadExpressionTree(data, size, root); });
  if (root == nullptr) return 0;
  if (consumed > size) std::abort();

  // What a stream brings back compares equal to itself through a copy.
  TExpToken* copy = CopyExpressionTree(root);
  if (!SameExpressionTree(root, copy)) std::abort();
  FreeExpressionTree(copy);
  CheckSerialRoundTrip(root);
  FreeExpressionTree(root);
  return 0;
}
