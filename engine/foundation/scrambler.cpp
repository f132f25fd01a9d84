/*
 * XORs a buffer in place with a key set only by the seeds and the byte's position, so unscrambling
 * must start at the same byte with the same seeds.
 */
#include "engine/foundation/scrambler.h"

namespace kura {

void ScrambleBuffer(void* buffer, std::size_t count, std::uint8_t first_seed,
                    std::uint8_t second_seed) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint8_t low = first_seed;
  std::uint8_t high = second_seed;
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ low ^ high);
    // Bytes wrap: low from 0xFF to 0x00, high from 0x00 to 0xFF.
    ++low;
    --high;
  }
}

void UnscrambleBuffer(void* buffer, std::size_t count, std::uint8_t first_seed,
                      std::uint8_t second_seed) {
  ScrambleBuffer(buffer, count, first_seed, second_seed);
}

}  // namespace kura
