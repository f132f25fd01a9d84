/*
 * Loads a whole Paradox table into memory through pxlib. Read opens the file, copies the field
 * definitions and then turns each record, value by value, into rows that own their data. The
 * library's type codes are first reduced to letters, and the value conversion switches on those
 * letters, so a new type needs a case in both switches. Library error texts land in one string
 * that Read adds to its exceptions. Record memory is released by hand, while a smart pointer
 * closes the document.
 */
#include "platform/data/paradox_table.h"

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>

// The library's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace platform {

namespace {

// Paradox dates count days from 1 January of year 1; TDateTime counts from
// 30 December 1899.
constexpr long kJulianOfParadoxDayZero = 1721425;

// The library reports errors through a handler; the last one is kept for
// the exception instead of being printed.
void KeepParadoxError(pxdoc_t* /*doc*/, int /*type*/, const char* message, void* data) {
  if (data != nullptr && message != nullptr) *static_cast<std::string*>(data) = message;
}

struct TParadoxDocCloser {
  void operator()(pxdoc_t* doc) const {
    PX_close(doc);
    PX_delete(doc);
  }
};

// Takes at most the field's length and treats a negative length as zero, so five stored bytes
// "101" plus two zero bytes give "101". The result is a copy because Read frees the library's
// buffer right after the conversion.
std::string ParadoxRawText(const pxval_t& value, int length) {
  if (value.value.str.val == nullptr) return {};
  const int limit = std::min(value.value.str.len, length);
  // The file pads a text with zero bytes; a text ends at the first one.
  const void* end = std::memchr(value.value.str.val, 0, static_cast<std::size_t>(std::max(limit, 0)));
  const std::size_t size = end != nullptr ? static_cast<const char*>(end) - value.value.str.val
                                          : static_cast<std::size_t>(std::max(limit, 0));
  return std::string(value.value.str.val, size);
}

// The types the library hands back as an allocated text.
bool ParadoxHoldsText(int px_type) {
  // Wider than the set of types ParadoxValueOf converts: a memo or BLOB comes back as null, yet
  // its buffer still has to be freed.
  switch (px_type) {
    case pxfAlpha: case pxfMemoBLOb: case pxfBLOb: case pxfFmtMemoBLOb: case pxfOLE: case pxfGraphic:
    case pxfBCD: case pxfBytes:
      return true;
    default:
      return false;
  }
}

TParadoxValue ParadoxValueOf(const TParadoxField& field, const pxval_t& value) {
  TParadoxValue result;
  result.Type = field.Type;
  result.Null = value.isnull != 0;
  if (result.Null) return result;
  switch (field.Type) {
    case 'A':
      result.Text = ParadoxRawText(value, field.Length);
      // A text of nothing but padding counts as null even when the library does not flag it.
      result.Null = result.Text.empty();
      break;
    case 'S':
    case 'I':
      result.Integer = value.value.lval;
      break;
    case '$':
    case 'N':
      result.Number = value.value.dval;
      break;
    case 'D': {
      // A blank date is stored as zero or as the smallest long.
      if (value.value.lval <= 0) {
        result.Null = true;
        break;
      }
      // Goes through the calendar date to change epochs: stored day 735689 plus 1721425 is Julian
      // day 2457114, which is 1 April 2015.
      int year = 0, month = 0, day = 0;
      PX_SdnToGregorian(value.value.lval + kJulianOfParadoxDayZero, &year, &month, &day);
      TDateTime date = 0;
      if (!TryEncodeDate(year, month, day, date)) throw EParadoxError("invalid date " + std::to_string(value.value.lval));
      result.Number = date;
      break;
    }
    // Fields with the letter '?' become null instead of failing, so a table with such columns
    // still loads.
    default:
      result.Null = true;
  }
  return result;
}

}  // namespace

char ParadoxTypeLetter(int px_type) {
  switch (px_type) {
    case pxfAlpha: return 'A';
    case pxfShort: return 'S';
    case pxfLong: return 'I';
    case pxfCurrency: return '$';
    case pxfNumber: return 'N';
    case pxfDate: return 'D';
    default: return '?';
  }
}

TParadoxTable TParadoxTable::Read(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw, so a failed lookup also ends as an EParadoxError.
  if (!std::filesystem::is_regular_file(path, error)) throw EParadoxError(path + ": no such table");
  // Declared before the document so that it outlives it; the error handler keeps this string's
  // address.
  std::string message;
  std::unique_ptr<pxdoc_t, TParadoxDocCloser> doc(PX_new3(KeepParadoxError, nullptr, nullptr, nullptr, &message));
  if (!doc) throw EParadoxError(path + ": out of memory");
  if (PX_open_file(doc.get(), path.c_str()) < 0) throw EParadoxError(path + ": not a readable table " + message);

  TParadoxTable table;
  const int field_count = PX_get_num_fields(doc.get());
  const pxfield_t* fields = PX_get_fields(doc.get());
  if (field_count <= 0 || fields == nullptr) throw EParadoxError(path + ": no fields " + message);
  for (int f = 0; f < field_count; ++f) {
    table.fields_.push_back(
        {fields[f].px_fname != nullptr ? fields[f].px_fname : "", ParadoxTypeLetter(fields[f].px_ftype), fields[f].px_flen});
  }
  const int record_count = PX_get_num_records(doc.get());
  for (int r = 0; r < record_count; ++r) {
    pxval_t** values = PX_retrieve_record(doc.get(), r);
    if (values == nullptr) throw EParadoxError(path + ": row " + std::to_string(r + 1) + " unreadable " + message);
    TParadoxRow row;
    std::string failure;
    for (int f = 0; f < field_count; ++f) {
      // A bad value is remembered, not thrown here, because the rest of the record must still be
      // freed. Later values skip the conversion only.
      if (failure.empty()) {
        try {
          row.push_back(ParadoxValueOf(table.fields_[f], *values[f]));
        } catch (const EParadoxError& bad) {
          failure = bad.what();
        }
      }
      // The text goes first, since its address is held in the value freed next.
      if (ParadoxHoldsText(fields[f].px_ftype) && values[f]->value.str.val != nullptr)
        doc->free(doc.get(), values[f]->value.str.val);
      doc->free(doc.get(), values[f]);
    }
    doc->free(doc.get(), values);
    if (!failure.empty()) throw EParadoxError(path + ": row " + std::to_string(r + 1) + ": " + failure);
    table.rows_.push_back(std::move(row));
  }
  return table;
}

}  // namespace platform
