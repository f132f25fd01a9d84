#pragma once
// UNION: the parts' rows appended to a result table, duplicates removed by a
// unique sort unless the UNION is ALL.

namespace kura {

class TDataQuery;

// At preparation of a query with a UNION after it: its part has as many
// columns, each of the same type.
void CheckUnionColumns(TDataQuery& master);
// Whether the query collects the rows of the parts after it (see
// AppendUnionRows); the other parts keep their own rows only.
bool GathersUnionParts(const TDataQuery& query);
// After every part ran: the rows of the parts after the query into its
// result table.
void AppendUnionRows(TDataQuery& master);

}  // namespace kura
