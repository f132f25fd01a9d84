#pragma once
// GROUP BY: every joined row becomes a record of the query's group table,
// and the record sort folds the records of each group into one while it
// puts the groups in key order (aggregates accumulated, averages finished,
// HAVING tested), so no group is held in memory.

#include <cstdint>

namespace kura {

class TDataQuery;

// Adds HAVING's aggregates and columns to the group table's columns and
// makes the group table when the rows carry more than the result columns;
// after the result table is made.
void PrepareGroupTable(TDataQuery& q);
// The current joined row into the group table: plain columns with their
// values, aggregates with their inputs.
void WriteGroupRow(TDataQuery& q);
// Folds the group table into its groups, keeping at most `limit` of them
// (negative: all), and leaves them in the result table in ascending order
// of the GROUP BY columns.
void ApplyGroupBy(TDataQuery& q, std::int64_t limit);

}  // namespace kura
