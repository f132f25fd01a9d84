#pragma once
// The in-memory form of an SQL text: TQueryStatement runs one text, and each
// TDataQuery holds one parsed query (a statement, a UNION part, the source
// of an INSERT or a sub-select) with its source tables, result columns,
// join, sort and group items, assignments and table definitions. The parser
// fills these objects; the executor reads them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/language_string_list.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/session/data_directory.h"
#include "engine/foundation/field_descriptor.h"

namespace kura {

class TDataCursor;
class TDataQuery;
class TQueryStatement;

// Statement kinds.
inline constexpr std::uint8_t kSqlSelect = 1;
inline constexpr std::uint8_t kSqlInsert = 2;
inline constexpr std::uint8_t kSqlUpdate = 3;
inline constexpr std::uint8_t kSqlDelete = 4;
inline constexpr std::uint8_t kSqlCreateTable = 5;
inline constexpr std::uint8_t kSqlAlterTable = 6;
inline constexpr std::uint8_t kSqlDropTable = 7;
inline constexpr std::uint8_t kSqlCreateIndex = 8;
inline constexpr std::uint8_t kSqlDropIndex = 9;
inline constexpr std::uint8_t kSqlStartTransaction = 10;
inline constexpr std::uint8_t kSqlRollback = 11;
inline constexpr std::uint8_t kSqlCommit = 12;

// "SELECT", "CREATE TABLE", ...; "UNKNOWN" for any other code.
std::string_view StatementKindName(std::uint8_t kind);
// The index the rights check passes for the kind; -1 for transactions.
int StatementRightIndex(std::uint8_t kind);

// Join kinds.
inline constexpr std::uint8_t kJoinLink = 0;
inline constexpr std::uint8_t kJoinInner = 1;
inline constexpr std::uint8_t kJoinLeft = 2;
inline constexpr std::uint8_t kJoinRight = 3;

// Aggregates of a select item.
inline constexpr std::uint8_t kAggregateNone = 0;
inline constexpr std::uint8_t kAggregateSum = 1;
inline constexpr std::uint8_t kAggregateRunSum = 2;
inline constexpr std::uint8_t kAggregateMin = 3;
inline constexpr std::uint8_t kAggregateMax = 4;
inline constexpr std::uint8_t kAggregateAvg = 5;
inline constexpr std::uint8_t kAggregateCount = 6;

class TSourceTable;

// A join from one source table to another.
struct TJoin {
  TSourceTable* Source = nullptr;
  std::uint8_t Kind = kJoinLink;
  TSourceTable* Target = nullptr;
  TExpTreeHolder Condition;
  std::uint32_t FilterHandle = 0;
};

// One table of a FROM, JOIN, INSERT, UPDATE or DELETE clause.
class TSourceTable {
 public:
  explicit TSourceTable(TDataQuery* query);
  virtual ~TSourceTable();
  TSourceTable(const TSourceTable&) = delete;
  TSourceTable& operator=(const TSourceTable&) = delete;

  // Splits a reference into table name and folder; nothing while the cursor
  // is open.
  void SetTableName(std::string_view name);
  void SetCorrelationName(std::string_view name);

  TDataQuery* Query;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
  bool InMemory = false;
  std::uint16_t JoinLevel = 0;
  std::string DatabaseDirectory;
  std::string TableName;
  std::string CorrelationName;
  std::vector<std::uint8_t> RecordBuffer;
  bool AtEnd = false;
  std::vector<std::unique_ptr<TJoin>> Joins;
  TExpTreeHolder RowFilter;
};

// One JOIN clause as parsed.
struct TJoinExpression {
  TDataQuery* Query = nullptr;
  std::uint8_t Kind = kJoinInner;
  TSourceTable* Table = nullptr;
  TExpTreeHolder Condition;
};

// One select item.
struct TResultField {
  TDataQuery* Query = nullptr;
  std::string ColumnName;
  std::string TableCorrelation;
  std::string ResultName;
  bool DefaultName = true;
  bool IsExpression = false;
  std::uint8_t Aggregate = kAggregateNone;
  std::string ExpressionText;
  TExpTreeHolder Expression;
};

// One sort or group item.
struct TGroupByField {
  TDataQuery* Query = nullptr;
  std::string ColumnName;
  std::string TableCorrelation;
  std::uint16_t ColumnNumber = 0;
};
struct TOrderByField : TGroupByField {
  bool Descending = false;
};

// A target column of INSERT or UPDATE; "*" stands for every column.
struct TUpdateField {
  TDataQuery* Query = nullptr;
  std::string ColumnName;
  std::string TableCorrelation;
  std::string ColumnText;
  TExpTreeHolder Column;
};

// A value of INSERT VALUES or of an UPDATE assignment.
struct TUpdateValue {
  TDataQuery* Query = nullptr;
  std::string ValueText;
  TExpTreeHolder Value;
};

// A column of CREATE TABLE or of an ALTER TABLE item.
struct TCreateField {
  // Copies name, type, subtype and size or scale from ColumnToken; for a
  // REDEFINE that renames, FieldName is the old name and NewFieldName the new.
  void AssignDefinition(std::uint16_t field_number);

  TDataQuery* Query = nullptr;
  std::string FieldName;
  std::string NewFieldName;
  std::uint16_t FieldNumber = 0;
  std::uint8_t FieldType = 0;
  std::uint8_t FieldSubType = 0;
  std::uint8_t Size = 0;
  std::uint8_t Scale = 0;
  std::string Description;
  bool DescriptionGiven = false;
  bool Required = false;
  bool RequiredGiven = false;
  std::uint8_t CharCase = kCharCaseUnchanged;
  bool CharCaseGiven = false;
  std::string MinValue;
  bool MinValueGiven = false;
  std::string MaxValue;
  bool MaxValueGiven = false;
  std::string DefaultValue;
  bool DefaultValueGiven = false;
  bool AddColumn = false;
  bool RedefineColumn = false;
  bool DropColumn = false;
  std::int16_t Position = 0;
  // The column name with its parsed data type; for a REDEFINE that renames,
  // the token of the new name, and OldColumnToken that of the old.
  TExpTreeHolder ColumnToken;
  TExpTreeHolder OldColumnToken;
};

// Index compression.
inline constexpr std::uint8_t kCompressNone = 0;
inline constexpr std::uint8_t kCompressDupByte = 1;
inline constexpr std::uint8_t kCompressTrailByte = 2;
inline constexpr std::uint8_t kCompressFull = 3;

// An index of CREATE INDEX, a primary key, a text index, or an ALTER TABLE
// primary-key item (neither add nor redefine: a drop).
struct TCreateIndex {
  void BuildFieldNames();

  TDataQuery* Query = nullptr;
  std::string IndexName;
  std::vector<std::string> FieldNames;
  bool Descending = false;
  bool Unique = false;
  bool NoCase = false;
  std::uint8_t Compression = kCompressNone;
  bool AddIndex = false;
  bool RedefineIndex = false;
  std::vector<TExpTreeHolder> Columns;
};

// The working state the executor keeps for a query.
struct TQueryExecution;

class TDataQuery {
 public:
  explicit TDataQuery(TQueryStatement* statement);
  virtual ~TDataQuery();
  TDataQuery(const TDataQuery&) = delete;
  TDataQuery& operator=(const TDataQuery&) = delete;

  // Restores the defaults of every clause flag and option before a parse;
  // RequestLive, MaxRowCount, Executed and the item lists stay.
  void Reset();
  TSourceTable* FirstSourceTable() const {
    return SourceTables.empty() ? nullptr : SourceTables.front().get();
  }
  std::uint16_t GetProgressIncrement() const;

  TQueryStatement* Statement;
  TDataDirectory* Directory = nullptr;
  bool Executed = false;
  bool IsSubQuery = false;
  std::uint8_t Kind = 0;
  bool Parenthesized = false;
  double ExecutionTime = 0;
  bool RequestLive = false;
  std::uint32_t RowsAffected = 0;
  std::int32_t MaxRowCount = -1;
  bool Distinct = false;
  bool HasAverage = false;
  bool HasComputedColumns = false;
  bool MultipleTables = false;
  bool NoJoinOptimize = false;
  bool HasWhere = false;
  bool HasHaving = false;
  bool HasOrderBy = false;
  std::vector<std::unique_ptr<TOrderByField>> OrderByFields;
  bool OrderByNoCase = false;
  bool HasGroupBy = false;
  std::vector<std::unique_ptr<TGroupByField>> GroupByFields;
  bool LiveResult = false;
  bool SharedResultCursor = false;
  bool InMemory = false;
  bool HasInsertQuery = false;
  TDataQuery* InsertQuery = nullptr;
  bool IsUnionPart = false;
  bool HasUnion = false;
  bool UnionAll = true;
  TDataQuery* UnionQuery = nullptr;
  TDataQuery* ParentQuery = nullptr;
  std::string TableName;
  std::string IndexName;
  // Not owned when SharedResultCursor.
  TDataCursor* ResultCursor = nullptr;
  bool WithLocks = false;
  std::vector<std::unique_ptr<TSourceTable>> SourceTables;
  std::vector<std::unique_ptr<TSourceTable>> FunctionTables;
  std::vector<std::unique_ptr<TJoinExpression>> JoinExpressions;
  std::vector<std::unique_ptr<TResultField>> ResultFields;
  std::vector<std::unique_ptr<TUpdateField>> UpdateFields;
  std::vector<std::unique_ptr<TUpdateValue>> UpdateValues;
  std::vector<std::unique_ptr<TCreateField>> CreateFields;
  std::vector<std::unique_ptr<TCreateIndex>> CreateIndexes;
  std::unique_ptr<TCreateIndex> TextIndex;
  TExpTreeHolder WhereCondition;
  TExpTreeHolder HavingCondition;
  TExpTreeHolder JoinResidualCondition;
  TExpTreeHolder PostJoinFilter;
  bool Encrypted = false;
  std::string Password;
  std::uint16_t LanguageId = 0;
  std::uint16_t SortId = 0;
  std::uint16_t BlobBlockSize = 512;
  std::string Description;
  std::uint16_t UserMajorVersion = 1;
  std::uint16_t UserMinorVersion = 0;
  std::int32_t LastAutoInc = -1;
  bool NoAutoInc = false;
  bool NoBackup = false;
  std::int32_t CommitInterval = 0;
  bool CommitFlush = false;
  bool EncryptionGiven = false;
  bool LanguageGiven = false;
  bool SortGiven = false;
  bool BlobBlockSizeGiven = false;
  bool DescriptionGiven = false;
  bool UserMajorVersionGiven = false;
  bool UserMinorVersionGiven = false;
  bool CommitIntervalGiven = false;
  std::int32_t TopCount = -1;
  bool IfExists = false;
  bool IfNotExists = false;
  TLanguageStringList StopWords;
  bool StopWordsGiven = false;
  TCharSet SpaceChars{};
  TCharSet IncludeChars{};
  bool SelectAll = false;

  // The executor's working state for this query.
  std::unique_ptr<TQueryExecution> Execution;
};

// Parameter values handed to Execute, one per marker in the order of the
// markers in the text.
struct TParamValue {
  std::uint8_t FieldType = 0;
  std::uint8_t SubType = 0;
  std::uint16_t Scale = 0;
  bool IsNull = true;
  // The value in the engine's stored form (texts NUL-terminated).
  std::vector<std::uint8_t> Value;
};

class TQueryStatement : public TDirectoryStatement {
 public:
  using TProgressHandler = std::function<void(std::uint16_t percent, bool& stop)>;
  using TPasswordHandler = std::function<bool(TDataCursor& cursor)>;

  explicit TQueryStatement(TDataDirectory* directory);
  ~TQueryStatement() override;
  TQueryStatement(const TQueryStatement&) = delete;
  TQueryStatement& operator=(const TQueryStatement&) = delete;

  void SetMaxRowCount(std::int32_t count);
  void SetPasswordHandler(TPasswordHandler handler) { password_handler_ = std::move(handler); }
  void SetProgressHandler(TProgressHandler handler) { progress_handler_ = std::move(handler); }
  const TPasswordHandler& PasswordHandler() const { return password_handler_; }
  const TProgressHandler& ProgressHandler() const { return progress_handler_; }

  // Parses the text's first statement and prepares its queries.
  void Prepare(std::string_view text);
  // Only parses the text's first statement into the queries.
  void Parse(std::string_view text);
  // Whether the text holds no further statement.
  bool AtTextEnd() const { return Parser.IsTokenClass(kTokenEnd); }
  // Parses the statement at the parser's token into a fresh master query.
  void ParseNext();
  // Runs the prepared statement and every further statement of the text;
  // `result` is the cursor of the last statement run when it is a SELECT
  // (owned by the statement), else nullptr. Values bind the markers of all
  // statements of the text by position.
  void Execute(TDataCursor*& result, const std::vector<TParamValue>& values = {});

  // Appends a query; the statement owns it.
  void AddQuery(TDataQuery* query);
  // The folder of the statement's database.
  std::string DatabaseFolder() const;

  TDataDirectory* Directory;
  TExpressionParser Parser;
  TDataQuery* MasterQuery = nullptr;
  std::vector<std::unique_ptr<TDataQuery>> Queries;
  std::vector<TExpToken*> Params;
  std::uint8_t Kind = 0;
  double ExecutionTime = 0;
  bool RequestLive = false;
  std::int32_t MaxRowCount = -1;
  bool LiveResult = false;
  bool SharedResultCursor = false;
  bool SelectAll = false;
  std::uint32_t RowsAffected = 0;

 private:
  // Frees the queries and starts over with an empty master query.
  void ResetQueries();
  // Prepares the queries from the last to the first.
  void FinishPrepare();
  void BindParams(const std::vector<TParamValue>& values);
  TDataCursor* ExecuteQueries();

  TPasswordHandler password_handler_;
  TProgressHandler progress_handler_;
  // Markers bound so far across the statements of the text, and the values.
  std::size_t bound_params_ = 0;
  std::vector<TParamValue> param_values_;
};

// Parses one statement into the query from the statement parser's current
// token (the SQL parser's entry; also the sub-select hook).
struct TStatementPlace {
  // A sub-select inside another statement.
  bool IsSubQuery = false;
  // A select after UNION.
  bool IsUnionPart = false;
};
void ParseStatement(TDataQuery* query, TStatementPlace place, TDataQuery* parent);

// Installs the SQL engine's side of the expression language's hooks.
void InstallSqlHooks();

}  // namespace kura
