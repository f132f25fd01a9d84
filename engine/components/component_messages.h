/*
 * Gives the dataset components one shared set of error texts for sessions, databases, tables,
 * fields and queries, so that code and tests can refer to the same wording by name. Being `inline
 * constexpr` views of literals, they can be included in many source files without a second
 * definition and need no start-up code.
 */
#pragma once
// The dataset components' own messages (English, as the engine's). Each "%s"
// takes one argument, filled in with platform::FormatMessage.

#include <string_view>

namespace kura {

inline constexpr std::string_view SSessionNameMissing = "Session name is missing.";
inline constexpr std::string_view SInvalidSessionName = "Session name %s is not valid.";
inline constexpr std::string_view SDuplicateSessionName = "Session name %s already exists.";
inline constexpr std::string_view SSessionActive =
    "Cannot perform this operation on an active session.";
inline constexpr std::string_view SAutoSessionActive =
    "Cannot perform this operation on the active auto-session.";
inline constexpr std::string_view SAutoSessionExclusive =
    "The active auto-session can be the only active session.";
inline constexpr std::string_view SAutoSessionExists = "This auto-session already exists.";

// One text covers three causes: a filter, a range and calculated fields. The caller does not learn
// from it which one applied.
inline constexpr std::string_view SScanNarrowed =
    "Cannot scan a dataset whose records a filter or range narrows, or one with calculated fields.";

inline constexpr std::string_view SDatabaseNameMissing = "Database name is missing.";
inline constexpr std::string_view SInvalidDatabaseName = "Database name %s is not valid.";
inline constexpr std::string_view SDuplicateDatabaseName = "Database name %s already exists.";
inline constexpr std::string_view SDatabaseOpen =
    "Cannot perform this operation on an open database.";
inline constexpr std::string_view SDatabaseClosed =
    "Cannot perform this operation on a closed database.";
inline constexpr std::string_view SActiveTransaction =
    "Database %s already has an active transaction.";
inline constexpr std::string_view SNoActiveTransaction = "Database %s has no active transaction.";

inline constexpr std::string_view SHandleError = "Error creating table handle.";
// Has no placeholder, so the BLOB stream raises it as a plain string without FormatMessage.
inline constexpr std::string_view SNotEditing = "Table is not in edit or insert mode.";
inline constexpr std::string_view SNotIndexField = "Field %s is not in the current index.";
// The BLOB stream fills this with the field's display name, and its test compares the whole
// formatted text, so a change of wording shows in both.
inline constexpr std::string_view SFieldReadOnly = "Field %s cannot be modified.";
inline constexpr std::string_view SNoFieldIndexes = "No fields defined for the current index.";
inline constexpr std::string_view SFieldIndexError = "Field index out of range.";
inline constexpr std::string_view SIndexFieldMissing = "Cannot access index field %s.";
inline constexpr std::string_view SNoTableName = "Missing table name.";
inline constexpr std::string_view SIncompatibleTables =
    "Source and destination tables are incompatible.";
inline constexpr std::string_view SCircularDataLink = "Circular data links are not allowed.";
inline constexpr std::string_view SNoSQLStatement = "No SQL statement available";
// The quotation marks belong to the text; pass the bare parameter name.
inline constexpr std::string_view SNoParameterValue = "No value for parameter '%s'";
// Takes two arguments in this order: the parameter's name, then the words that end the sentence.
// "Qty" and "is too long" give "The value of parameter 'Qty' is too long".
inline constexpr std::string_view SInvalidParameterValue = "The value of parameter '%s' %s";
inline constexpr std::string_view SMemoryTableDesign =
    "You must define at least one field before you can open an in-memory table at design-time";

// The engine's version as the components report it.
inline constexpr std::string_view kComponentEngineVersion = "3.30";

}  // namespace kura
