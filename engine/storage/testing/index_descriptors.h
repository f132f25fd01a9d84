#pragma once
// Index descriptors for tests that define tables.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/storage/files/index_header.h"

namespace kura::testing {

// An index whose key is the fields with these ids, in this order.
inline TIndexDescriptor Index(std::string name, std::initializer_list<std::uint16_t> ids,
                              bool unique = false) {
  TIndexDescriptor index;
  index.Name = std::move(name);
  index.Unique = unique ? 1 : 0;
  int j = 0;
  for (const std::uint16_t id : ids) index.FieldNumbers[j++] = id;
  return index;
}

}  // namespace kura::testing
