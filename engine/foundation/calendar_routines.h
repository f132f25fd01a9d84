#pragma once
// Calendar arithmetic for EXTRACT and the date functions. Dates are date-time
// values: days since 30 December 1899, the time of day as the fraction; only
// the whole days (truncated toward zero) count here.

namespace kura {

// 1 for Monday through 7 for Sunday.
int DayOfWeekFromMonday(double date);
// Whole days since 1 January of the date's year, plus 1.
int DayOfYear(double date);
// The Monday that starts week 1 of `year`: the week holding 4 January.
double FirstMondayOfWeekOne(int year);
// The week number, 1 to 53; the first days of January may belong to the
// last week of the year before, the last days of December to week 1.
int WeekOfYear(double date);

}  // namespace kura
