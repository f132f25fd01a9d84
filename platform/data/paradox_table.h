#pragma once
// A Paradox table (".DB") of the older product generations, read whole. The
// reader knows the field types those books use (A text, S short, I long,
// $ money, N number, D date); texts come back as the raw bytes of the file,
// with no conversion, so that CP932 names stay CP932.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/date_time.h"

namespace platform {

// A table that is missing, unreadable or not a Paradox table.
class EParadoxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One field's definition: its name as the file holds it (raw bytes), its
// type letter ('A', 'S', 'I', '$', 'N', 'D'; '?' for any other) and, for
// texts, its length in bytes.
struct TParadoxField {
  std::string Name;
  char Type = '?';
  int Length = 0;
};

// One value: empty (`Null`), or the text bytes, the whole number or the
// floating value the field type holds. A date is a TDateTime in `Number`.
struct TParadoxValue {
  char Type = '?';
  bool Null = true;
  std::string Text;
  std::int64_t Integer = 0;
  double Number = 0;
};

using TParadoxRow = std::vector<TParadoxValue>;

class TParadoxTable {
 public:
  // Reads every field definition and every row of the file `path`;
  // EParadoxError names the file when it cannot.
  static TParadoxTable Read(const std::string& path);

  const std::vector<TParadoxField>& Fields() const { return fields_; }
  const std::vector<TParadoxRow>& Rows() const { return rows_; }

 private:
  std::vector<TParadoxField> fields_;
  std::vector<TParadoxRow> rows_;
};

// The letter of a pxlib field type code as the older books' layouts write it.
char ParadoxTypeLetter(int px_type);

}  // namespace platform
