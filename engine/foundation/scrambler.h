#pragma once
// The scrambler of encrypted tables. Scrambling is its own inverse: a
// two-byte rolling key XORs every byte, its low byte counting up and its
// high byte counting down from the two seeds. Each table file class picks
// its own pair of seeds per kind of data.

#include <cstddef>
#include <cstdint>

namespace kura {

void ScrambleBuffer(void* buffer, std::size_t count, std::uint8_t first_seed,
                    std::uint8_t second_seed);
void UnscrambleBuffer(void* buffer, std::size_t count, std::uint8_t first_seed,
                      std::uint8_t second_seed);

}  // namespace kura
