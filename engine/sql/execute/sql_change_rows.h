#pragma once
// The rows an UPDATE or DELETE changes, found through a unique key when its
// WHERE fixes one.
//
// A statement run once per key (a prepared UPDATE ... WHERE key = ? run for
// thousands of keys in one transaction) would otherwise work out a filter
// over the whole table, and read it in record order, for every execution to
// change one row.

#include <cstdint>

namespace kura {

class TDataQuery;
struct TSqlJoinPlan;

// Right after the levels of an UPDATE or DELETE were planned: when the
// statement changes one table and the conditions on that table fix the whole
// key of one of its unique indexes with values that name no column and no
// sub-select, its one level reads through that key, and the plan is kept
// for the next executions while the parameters keep their shapes (only
// their values go into the conditions, as for a SELECT of one table). Every
// condition is still tested on the row the key finds. Nothing when the plan
// was kept already or another shape does not allow it.
void KeepKeyedChangePlan(TDataQuery& q, TSqlJoinPlan& plan);

// Whether the next planning keeps the plan of a change read through a key
// (the parameters have the shapes it was made for): the key's search then
// brings the cursor up to date with other programs' changes, and a refresh
// of the cursor beforehand, with its search for the record it stood on,
// would be work for nothing.
bool KeptKeyedChangePlanServes(const TDataQuery& q, const TSqlJoinPlan& plan);

// Whether the plan reads through a key, and the value given for it cannot
// be brought to the key field's type, so that the whole index would be read
// while its rows change. The caller then drops the kept plan
// (DropKeyedChangePlan) and plans again: the rows are found by a filter in
// record order, as when no key serves.
bool KeyedChangeReadsWholeIndex(const TSqlJoinPlan& plan);
void DropKeyedChangePlan(TSqlJoinPlan& plan);

// The rows a level read through a key can yield: one at most, none when its
// last seek found that no row can match. The count a progress handler's
// percentage is taken of, as a filter's record count would give it.
bool KeyedChangePlan(const TSqlJoinPlan& plan);
std::uint32_t KeyedChangeRowCount(const TSqlJoinPlan& plan);

}  // namespace kura
