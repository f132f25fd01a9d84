#pragma once
// What an index file needs to know of its shared table beyond what every
// table file asks.

#include <cstdint>
#include <optional>

#include "engine/storage/field_descriptor.h"
#include "engine/storage/table_file_owner.h"

namespace kura {

class TIndexFileOwner : public TTableFileOwner {
 public:
  // The table's files are memory files.
  virtual bool InMemory() const = 0;
  // The data file's descriptor that carries `field_number`, when there is one
  // within the data file's field count.
  virtual std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t field_number) const = 0;
};

}  // namespace kura
