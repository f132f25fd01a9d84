/*
 * Creates a Paradox table file through pxlib and fills it row by row. The field specifications are
 * translated to the library's type codes and lengths, the file is created, and each row becomes an
 * array of library values that is inserted and freed. A library failure releases the document and
 * is thrown as std::runtime_error.
 */
#include "platform/data/testing/paradox_writer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

// The library's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace platform::testing {

namespace {

int ParadoxTypeCode(char letter) {
  switch (letter) {
    case 'A': return pxfAlpha;
    case 'S': return pxfShort;
    case 'I': return pxfLong;
    case '$': return pxfCurrency;
    case 'N': return pxfNumber;
    case 'D': return pxfDate;
    default: throw std::invalid_argument(std::string("no Paradox type ") + letter);
  }
}

// Length counts for 'A' only; the other types have fixed sizes, with 8 bytes for '$' and 'N'.
int ParadoxFieldLength(const TParadoxFieldSpec& field) {
  switch (field.Type) {
    case 'A': return field.Length;
    case 'S': return 2;
    case 'I': case 'D': return 4;
    default: return 8;
  }
}

}  // namespace

void WriteParadoxTable(const std::string& path, const std::vector<TParadoxFieldSpec>& fields,
                       const std::vector<std::vector<TParadoxCell>>& rows) {
  // A table that does not exist yet is no error here.
  std::filesystem::remove(path);
  pxdoc_t* doc = PX_new();
  if (doc == nullptr) throw std::runtime_error("PX_new failed");
  // The library owns the field array from here and frees it with the
  // document, so it is allocated with the library's allocator.
  auto* px_fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "fields"));
  for (std::size_t f = 0; f < fields.size(); ++f) {
    px_fields[f].px_fname = PX_strdup(doc, fields[f].Name.c_str());
    px_fields[f].px_ftype = static_cast<char>(ParadoxTypeCode(fields[f].Type));
    px_fields[f].px_flen = ParadoxFieldLength(fields[f]);
    px_fields[f].px_fdc = 0;
  }
  if (PX_create_file(doc, px_fields, static_cast<int>(fields.size()), path.c_str(), pxfFileTypNonIndexDB) < 0) {
    PX_delete(doc);
    throw std::runtime_error("PX_create_file failed: " + path);
  }
  const TParadoxCell empty;
  for (const std::vector<TParadoxCell>& row : rows) {
    std::vector<pxval_t*> values(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
      MAKE_PXVAL(doc, values[f]);
      pxval_t& value = *values[f];
      value.type = ParadoxTypeCode(fields[f].Type);
      // A row shorter than the field list is filled up with nulls; surplus cells are ignored.
      const TParadoxCell& cell = f < row.size() ? row[f] : empty;
      value.isnull = cell.Null ? 1 : 0;
      if (cell.Null) continue;
      switch (fields[f].Type) {
        case 'A':
          // The value borrows the cell's bytes, which live in `rows` beyond the insert. That is
          // why only the value structures are freed below, not their text.
          value.value.str.val = const_cast<char*>(cell.Text.c_str());
          value.value.str.len = static_cast<int>(cell.Text.size());
          break;
        case 'S': case 'I':
          // A fraction is dropped, so 2.9 is written as 2.
          value.value.lval = static_cast<long>(cell.Number);
          break;
        case 'D': {
          // The parts are taken by position: "2024-01-15" gives 2024, 1 and 15, so month and day
          // need their leading zeros.
          const int year = std::atoi(cell.Text.substr(0, 4).c_str());
          const int month = std::atoi(cell.Text.substr(5, 2).c_str());
          const int day = std::atoi(cell.Text.substr(8, 2).c_str());
          value.value.lval = PX_GregorianToSdn(year, month, day) - 1721425;
          break;
        }
        default:
          // Reached by '$' and 'N', which are both passed as floating values.
          value.value.dval = cell.Number;
      }
    }
    const int written = PX_insert_record(doc, values.data());
    // Freed before the result is checked, so a refused row releases its values too.
    for (pxval_t* value : values) doc->free(doc, value);
    if (written < 0) {
      PX_close(doc);
      PX_delete(doc);
      throw std::runtime_error("PX_insert_record failed: " + path);
    }
  }
  PX_close(doc);
  PX_delete(doc);
}

}  // namespace platform::testing
