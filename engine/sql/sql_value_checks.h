#pragma once
// What INSERT and UPDATE check when they are prepared, so that a wrong
// column or a value of the wrong type is refused before any row is read.

#include <cstdint>
#include <string>
#include <string_view>

namespace kura {

class TDataQuery;
class TSourceTable;
class TExpToken;
struct TFieldDescriptor;
struct TParamValue;

// The source table and field number of a column named with an optional
// table correlation; false when no source table has it.
bool FindSourceColumn(const TDataQuery& query, std::string_view correlation,
                      std::string_view column, TSourceTable*& table, std::uint16_t& field);

// For INSERT and UPDATE (their source tables open): binds the target
// columns (an INSERT without a column list takes every column of the
// target), checks the number of values against them and the type of every
// constant value against its column, turning a date, time or timestamp text
// into its column's type; sets the target's automatic numbering as NOAUTOINC
// says.
// Binds a column node (its table name and column name) to the source table
// that has the column: field number, type, size and table; false when none
// has it.
bool BindSourceColumn(const TDataQuery& query, TExpToken& node);

void PrepareDataChangeValues(TDataQuery& query);

// Why a parameter value cannot be taken, or "" when it can: a text (or
// memo) that is not whole CP932 text, a float that is no number (NaN,
// infinite), a date, time or timestamp that no calendar holds.
std::string ParamValueFault(const TParamValue& value);
// Whether the bytes are whole CP932 text.
bool IsCp932Text(std::string_view bytes);

// A new value (the caller frees it) holding `value` converted to the
// field's stored type, size and scale; NULL when it does not convert.
TExpToken* SqlValueAsField(const TFieldDescriptor& desc, const TExpToken& value);
// The same conversion into `typed`, a node the caller keeps and reuses:
// afterwards it holds what a new node from SqlValueAsField would.
void SqlPutValueAsField(const TFieldDescriptor& desc, const TExpToken& value, TExpToken& typed);

}  // namespace kura
