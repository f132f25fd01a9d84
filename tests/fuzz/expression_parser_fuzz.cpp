// The expression lexer and parser on any text: the first byte picks the
// grammar's options, the rest is the text. A tree that parses must survive
// a copy and a trip through the full serial form unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "tests/fuzz/expression_round_trip.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

std::vector<TBytes> MakeSeeds() {
  // The Japanese names are chosen by their bytes as much as their meaning: in CP932 the second
  // byte of 表, ソ and 予 is 0x5C, an ASCII backslash, and that of ー is 0x5B, an opening bracket. A
  // lexer that stepped byte by byte would misread them.
  const char* texts[] = {
      "Qty * 2 + 1 > 10 AND NOT Name LIKE 'A%' OR Flag",
      "A BETWEEN 1 AND 5 AND B NOT IN (1, 2, 3) AND C IS NOT NULL",
      "SUBSTRING(Name FROM 2 FOR 3) || UPPER(\"x\") = 'it''s' /* note */",
      "CAST(X AS DECIMAL(10, 2)) <> ROUND(Y TO 2) AND TRIM(BOTH ' ' FROM Z) = #65",
      "IF(A > 1 THEN 'a' ELSE 'b') = COALESCE(B, C, 'x') AND EXTRACT(YEAR FROM D) >= 2024",
      "[データ] = '当初予算' AND 表.ソ > 1.5e-3 AND [予] <= .5",
      "COUNT(*) + SUM(T.Amount) > ? AND POS('a' IN B) = REPLACE('a' WITH 'b' IN C)",
      "CURRENT_DATE() > D AND TEXTSEARCH('x' IN Memo) AND LASTAUTOINC(Table1) > 0",
  };
  std::vector<TBytes> seeds;
  for (const char* text : texts) {
    const std::string cp932 = platform::Utf8ToCp932(text);
    // 31 sets all five option bits the target keeps, so each seed starts out under the widest
    // choice of options.
    TBytes seed{31};
    seed.insert(seed.end(), cp932.begin(), cp932.end());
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
  TInputReader input(data, size);
  // Only the low five bits count: 0xFF gives 31 and 32 gives 0. Empty input gives 0 and an empty
  // text.
  const std::uint8_t options = input.U8() & 31;
  const std::string text(reinterpret_cast<const char*>(input.Rest()), input.RestSize());

  TExpressionParser parser;
  parser.ErrorCode = KURA_INVALIDFILTER;
  parser.ClauseName = "filter expression";

  // Every token, and its text.
  Expect([&] {
    parser.SetText(text);
    // The bound stops a lexer that no longer advances from hanging the run: a text of 3 bytes gets
    // at most 4 calls of NextToken.
    for (std::size_t i = 0; i <= text.size() && parser.NextToken() != kTokenEnd; ++i) {
      parser.GetTokenText();
    }
    parser.GetMarkedText();
  });

  TExpToken* root = nullptr;
  Expect([&] {
    // The token pass used up the text, so it is set again, and NextToken must load the first token
    // before ParseExpression.
    parser.SetText(text);
    parser.NextToken();
    parser.MarkStart();
    // If the parse raises, root stays null and the run ends below. If only GetMarkedText raises,
    // root is already set and the tree is still checked and freed.
    root = parser.ParseExpression(options);
    parser.GetMarkedText();
  });
  if (root == nullptr) return 0;

  TExpToken* copy = CopyExpressionTree(root);
  if (!SameExpressionTree(root, copy)) std::abort();
  FreeExpressionTree(copy);

  CheckSerialRoundTrip(root);
  FreeExpressionTree(root);
  return 0;
}
