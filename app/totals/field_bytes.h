#pragma once
// A text field's stored bytes, as AsString().bytes() gives them, read
// without the buffers AsString makes on the way: the totals read a few codes
// of every journal line, and those buffers were a good part of their time.

#include <array>
#include <string>
#include <string_view>

#include "platform/data/field.h"

namespace app {

class TFieldBytes {
 public:
  explicit TFieldBytes(const platform::TField& field);
  std::string operator()() const;
  // The same bytes, read into `buffer` (or, for a field not read directly,
  // kept here): valid until the next read of either. Never a null pointer,
  // also for an empty value.
  using TBuffer = std::array<char, 256>;
  std::string_view View(TBuffer& buffer) const;

 private:
  const platform::TField& field_;
  bool direct_;  // a plain text field short enough for the stack buffer
  mutable std::string other_;
};

}  // namespace app
