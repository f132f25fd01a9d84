#pragma once
// Copying a row's values into a table of another layout by field name,
// without losing any: a value that the destination field cannot hold as it
// is (a text that does not convert to a number, a text longer than the
// field, a number out of the field's range) stops the copy with an error
// naming the field, rather than being cut or dropped.

#include <stdexcept>
#include <string>

namespace platform {
class TDataSet;
class TField;
}  // namespace platform

namespace app {

class ERowCopy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Assigns `from`'s value to `to` (an empty value empties it); ERowCopy
// naming the field when `to` would not hold the same value.
void AssignKeepingValue(const platform::TField& from, platform::TField& to);

// Assigns every field of `source`'s current record to the field of the same
// name in `destination`'s record being edited or appended; fields the other
// lacks are left alone.
void CopyFieldsByName(platform::TDataSet& source, platform::TDataSet& destination);

}  // namespace app
