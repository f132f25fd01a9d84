#include "app/totals/text_index.h"

#include <cstring>

namespace app {

std::uint64_t TTextIndex::Hash(std::string_view text) {
  // Eight bytes a step, each step one multiply: the texts are short, and a
  // byte-by-byte hash spent a multiply on every byte.
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = text.size() * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + at, 8);
    hash = (hash ^ chunk) * kMultiplier;
    hash ^= hash >> 32;
  }
  if (at < text.size()) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, text.data() + at, text.size() - at);
    hash = (hash ^ chunk) * kMultiplier;
    hash ^= hash >> 32;
  }
  return hash;
}

std::size_t TTextIndex::SlotOf(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::int32_t at = slots_[slot];
    if (at == kNone || texts_[static_cast<std::size_t>(at)] == text) return slot;
  }
}

int TTextIndex::Find(std::string_view text) const {
  if (slots_.empty()) return kNone;
  return slots_[SlotOf(text, Hash(text))];
}

int TTextIndex::FindOrAdd(std::string_view text) {
  // At most half the slots taken, so that a probe ends soon.
  if ((texts_.size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t slot = SlotOf(text, Hash(text));
  if (slots_[slot] == kNone) {
    slots_[slot] = static_cast<std::int32_t>(texts_.size());
    texts_.emplace_back(text);
  }
  return slots_[slot];
}

void TTextIndex::Grow() {
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, kNone);
  for (std::size_t i = 0; i < texts_.size(); ++i)
    slots_[SlotOf(texts_[i], Hash(texts_[i]))] = static_cast<std::int32_t>(i);
}

}  // namespace app
