#pragma once
// UNION: the part's rows appended to the master's result table, duplicates
// removed by a unique sort unless the UNION is ALL.

namespace kura {

class TDataQuery;

// At preparation of a master: its part has as many columns, each of the
// same type.
void CheckUnionColumns(TDataQuery& master);
// After the part ran (and took its own parts' rows): its rows into the
// master's result table.
void AppendUnionRows(TDataQuery& master);

}  // namespace kura
