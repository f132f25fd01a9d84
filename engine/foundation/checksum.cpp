#include "engine/foundation/checksum.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KURA_CRC32_FOLDING 1
#endif

namespace kura {

namespace {

// zlib's table-driven CRC, in steps its interface can take.
std::uint32_t TableCrc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t before) {
  uLong crc = before;
  while (count > 0) {
    const auto step = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
    crc = crc32(crc, bytes, step);
    bytes += step;
    count -= step;
  }
  return static_cast<std::uint32_t>(crc);
}

#ifdef KURA_CRC32_FOLDING

// Below this the folding costs more than the table.
constexpr std::size_t kFoldingMinBytes = 64;

// The CRC of a multiple of 16 bytes (at least 64) without the inversions,
// by folding 64 bytes at a time with carry-less multiplication and a final
// Barrett reduction. The constants are powers of x modulo the polynomial
// (bit-reflected): x^(4*128+32) and x^(4*128-32) for the 64-byte folds,
// x^(128+32) and x^(128-32) for 16 bytes, x^64 for the last 64 bits, and
// the polynomial with its Barrett quotient.
__attribute__((target("sse2"))) inline __m128i LoadCrcBytes(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// a * k (low halves) + a * k (high halves) + next.
__attribute__((target("pclmul,sse2"))) inline __m128i FoldCrcBytes(__m128i a, __m128i k,
                                                                    __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(a, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(a, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) std::uint32_t FoldedCrc32(const std::uint8_t* bytes,
                                                                  std::size_t count,
                                                                  std::uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(LoadCrcBytes(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = LoadCrcBytes(bytes + 16);
  __m128i x3 = LoadCrcBytes(bytes + 32);
  __m128i x4 = LoadCrcBytes(bytes + 48);
  bytes += 64;
  count -= 64;
  while (count >= 64) {
    x1 = FoldCrcBytes(x1, k1k2, LoadCrcBytes(bytes));
    x2 = FoldCrcBytes(x2, k1k2, LoadCrcBytes(bytes + 16));
    x3 = FoldCrcBytes(x3, k1k2, LoadCrcBytes(bytes + 32));
    x4 = FoldCrcBytes(x4, k1k2, LoadCrcBytes(bytes + 48));
    bytes += 64;
    count -= 64;
  }
  x1 = FoldCrcBytes(x1, k3k4, x2);
  x1 = FoldCrcBytes(x1, k3k4, x3);
  x1 = FoldCrcBytes(x1, k3k4, x4);
  while (count >= 16) {
    x1 = FoldCrcBytes(x1, k3k4, LoadCrcBytes(bytes));
    bytes += 16;
    count -= 16;
  }
  // 128 bits to 64 (with 32 zero bits appended), then to 32.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  // Barrett reduction to the 32-bit remainder.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return has;
}

#endif

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t before) {
#ifdef KURA_CRC32_FOLDING
  if (count >= kFoldingMinBytes && HasCarrylessMultiply()) {
    const std::size_t folded = count & ~std::size_t{15};
    const std::uint32_t crc = ~FoldedCrc32(bytes, folded, ~before);
    return TableCrc32(bytes + folded, count - folded, crc);
  }
#endif
  return TableCrc32(bytes, count, before);
}

}  // namespace kura
