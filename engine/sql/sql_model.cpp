// The statement model's objects: their defaults, ownership and the
// resolution of table references, and the statement's parse of a text that
// may hold several statements.

#include "engine/sql/sql_model.h"

#include <string>

#include "engine/foundation/path_routines.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/sql/execute/sql_execute.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"

namespace kura {

std::string_view StatementKindName(std::uint8_t kind) {
  switch (kind) {
    case kSqlSelect: return "SELECT";
    case kSqlInsert: return "INSERT";
    case kSqlUpdate: return "UPDATE";
    case kSqlDelete: return "DELETE";
    case kSqlCreateTable: return "CREATE TABLE";
    case kSqlAlterTable: return "ALTER TABLE";
    case kSqlDropTable: return "DROP TABLE";
    case kSqlCreateIndex: return "CREATE INDEX";
    case kSqlDropIndex: return "DROP INDEX";
    case kSqlStartTransaction: return "START TRANSACTION";
    case kSqlRollback: return "ROLLBACK";
    case kSqlCommit: return "COMMIT";
    default: return "UNKNOWN";
  }
}

// An index statement shares the number of the table statement with the same verb: CREATE INDEX
// gives 4 like CREATE TABLE, and DROP INDEX gives 6 like DROP TABLE. The result is therefore not
// simply the kind minus one.
int StatementRightIndex(std::uint8_t kind) {
  switch (kind) {
    case kSqlSelect: return 0;
    case kSqlInsert: return 1;
    case kSqlUpdate: return 2;
    case kSqlDelete: return 3;
    case kSqlCreateTable: case kSqlCreateIndex: return 4;
    case kSqlAlterTable: return 5;
    case kSqlDropTable: case kSqlDropIndex: return 6;
    default: return -1;
  }
}

// --- Source tables -------------------------------------------------------------

TSourceTable::TSourceTable(TDataQuery* query) : Query(query) {}

// The joins and the cursor go before the directory is closed. The session is reached through Query
// and its Statement, so both must still be alive when a table is destroyed.
TSourceTable::~TSourceTable() {
  Joins.clear();
  Cursor.reset();
  if (Directory != nullptr) Query->Statement->Directory->Session()->CloseDataDirectory(Directory);
}

// The reference takes one of three routes: an in-memory table gets the fixed folder name "Memory",
// a bare name gets the statement's database folder, and a qualified path supplies its own folder.
void TSourceTable::SetTableName(std::string_view name) {
  if (Cursor && Cursor->IsOpen()) return;
  const std::string normal = NormalizePathDelimiters(name);
  // A reference equal to the stored name stops here and keeps the folder already set.
  if (normal == TableName) return;
  if (InMemory) {
    TableName = ExtractTableName(normal, ".DAT");
    DatabaseDirectory = "Memory";
  } else if (!IsPathQualified(normal)) {
    TableName = RemoveFileExtension(normal, ".DAT");
    DatabaseDirectory = Query->Statement->DatabaseFolder();
  } else {
    TableName = ExtractTableName(normal, ".DAT");
    // The folder is everything up to the last delimiter or drive colon. For C:\data\orders.dat the
    // last delimiter is at index 7, so cut is 8, and the folder becomes C:\data once its trailing
    // delimiter is removed.
    std::size_t cut = 0;
    for (std::size_t i = 0; i < normal.size(); ++i) {
      if (IsPathDelimiterAt(normal, i) || normal[i] == ':') cut = i + 1;
    }
    DatabaseDirectory = RemoveTrailingPathDelimiters(normal.substr(0, cut));
  }
  // The table name serves as correlation name only while none is set, so an alias given earlier
  // survives.
  if (CorrelationName.empty()) CorrelationName = TableName;
}

void TSourceTable::SetCorrelationName(std::string_view name) {
  if (Cursor && Cursor->IsOpen()) return;
  if (name != CorrelationName) CorrelationName = name;
}

// --- Items ------------------------------------------------------------------------

void TCreateField::AssignDefinition(std::uint16_t field_number) {
  const TExpToken* token = ColumnToken.get();
  if (OldColumnToken) {
    FieldName = OldColumnToken->ColumnName;
    NewFieldName = token->ColumnName;
  } else {
    FieldName = token->ColumnName;
  }
  FieldType = token->DataType;
  FieldSubType = token->SubType;
  const TExpToken* size = token->GetArgument(1);
  const TExpToken* scale = token->GetArgument(2);
  // Both start at zero, so a type that uses neither size nor scale carries no leftover from an
  // earlier call.
  Size = 0;
  Scale = 0;
  // Type 1 stores one less than the token's byte size, so a ValueSize of 21 gives 20; types 9 and
  // 15 take the size unchanged. Size is a single byte, and the cast keeps just the low eight bits.
  if (FieldType == 1 || FieldType == 9 || FieldType == 15) {
    Size = static_cast<std::uint8_t>(FieldType == 1 ? token->ValueSize - 1 : token->ValueSize);
  } else if (FieldType == 8) {
    Scale = token->Scale;
  } else if (FieldType == 3 && size != nullptr) {
    Size = static_cast<std::uint8_t>(size->Value.empty() ? 0 : size->Value[0]);
  }
  static_cast<void>(scale);
  FieldNumber = field_number;
}

// Keeps the order of Columns, which is the order of the index key. A column written as a constant
// contributes its text, any other node its column name. The list is rebuilt from scratch, so
// repeated calls do not add duplicates.
void TCreateIndex::BuildFieldNames() {
  FieldNames.clear();
  for (const TExpTreeHolder& column : Columns) {
    FieldNames.push_back(column->Kind == kKindConstant ? std::string(column->ValueText())
                                                       : column->ColumnName);
  }
}

// --- Queries ----------------------------------------------------------------------

TDataQuery::TDataQuery(TQueryStatement* statement) : Statement(statement) {}

// A TJoin refers to its tables by plain pointers, so the joins of all tables are freed before the
// first table goes. The executor's working state is released ahead of everything else.
TDataQuery::~TDataQuery() {
  Execution.reset();
  for (auto& table : SourceTables) table->Joins.clear();
  for (auto& table : FunctionTables) table->Joins.clear();
  SourceTables.clear();
  FunctionTables.clear();
  JoinExpressions.clear();
  ResultFields.clear();
  UpdateFields.clear();
  UpdateValues.clear();
  CreateFields.clear();
  CreateIndexes.clear();
  TextIndex.reset();
}

void TDataQuery::Reset() {
  IsSubQuery = false;
  Kind = 0;
  Parenthesized = false;
  Distinct = false;
  HasAverage = false;
  HasComputedColumns = false;
  MultipleTables = false;
  NoJoinOptimize = false;
  HasWhere = false;
  HasHaving = false;
  HasOrderBy = false;
  OrderByNoCase = false;
  HasGroupBy = false;
  LiveResult = false;
  SharedResultCursor = false;
  InMemory = false;
  HasInsertQuery = false;
  // The links to other queries are plain pointers and are merely forgotten here; the statement's
  // Queries list owns the objects.
  InsertQuery = nullptr;
  IsUnionPart = false;
  HasUnion = false;
  UnionAll = true;
  UnionQuery = nullptr;
  ParentQuery = nullptr;
  TableName.clear();
  IndexName.clear();
  WithLocks = false;
  Encrypted = false;
  Password.clear();
  LanguageId = 0;
  SortId = 0;
  BlobBlockSize = 512;
  Description.clear();
  UserMajorVersion = 1;
  UserMinorVersion = 0;
  LastAutoInc = -1;
  NoAutoInc = false;
  NoBackup = false;
  CommitInterval = 0;
  CommitFlush = false;
  EncryptionGiven = LanguageGiven = SortGiven = BlobBlockSizeGiven = false;
  DescriptionGiven = UserMajorVersionGiven = UserMinorVersionGiven = false;
  CommitIntervalGiven = false;
  TopCount = -1;
  IfExists = false;
  IfNotExists = false;
  StopWords.Clear();
  StopWordsGiven = false;
  SpaceChars = TCharSet{};
  IncludeChars = TCharSet{};
  SelectAll = false;
}

// Without a session the increment falls back to 10.
std::uint16_t TDataQuery::GetProgressIncrement() const {
  TDataSession* session = Statement->Directory->Session();
  return session != nullptr ? session->GetProgressIncrement() : 10;
}

// --- Statement ----------------------------------------------------------------------

TQueryStatement::TQueryStatement(TDataDirectory* directory)
    : Directory(directory), Parser(TExpressionOwner(this)) {
  // The hooks must be in place before the first parse, because the expression parser reaches
  // sub-selects and parameters through them. Registration with the directory is undone in the
  // destructor.
  InstallSqlHooks();
  Directory->AddStatement(this);
  Parser.ErrorCode = KURA_SQLPARSE;
  Parser.ClauseName = "SQL statement";
  ResetQueries();
}

// The queries go first because their source tables still use this statement's Directory while
// closing. The statement leaves the directory's list last.
TQueryStatement::~TQueryStatement() {
  Queries.clear();
  Params.clear();
  Directory->RemoveStatement(this);
}

// Params points into expression trees owned by the queries, so the two lists are cleared together.
// Afterwards there is exactly one query, the master at the front; queries added later do not move
// it, since the vector holds pointers.
void TQueryStatement::ResetQueries() {
  Queries.clear();
  Params.clear();
  Queries.push_back(std::make_unique<TDataQuery>(this));
  MasterQuery = Queries.front().get();
}

// Takes over a raw pointer, so the query must come from new and have no other owner.
void TQueryStatement::AddQuery(TDataQuery* query) { Queries.emplace_back(query); }

void TQueryStatement::SetMaxRowCount(std::int32_t count) {
  MaxRowCount = count;
  if (MasterQuery != nullptr) MasterQuery->MaxRowCount = count;
}

std::string TQueryStatement::DatabaseFolder() const {
  return Directory->InMemory() ? std::string("Memory") : Directory->Path();
}

// Expects the parser to stand on the statement's first token. If parsing fails, Kind keeps its
// previous value and the exception goes on to the caller.
void TQueryStatement::ParseNext() {
  ResetQueries();
  try {
    ParseStatement(MasterQuery, {.IsSubQuery = false}, nullptr);
  } catch (...) {
    // The trees holding the markers are gone with the failed parse.
    Params.clear();
    throw;
  }
  Kind = MasterQuery->Kind;
  // The caller's wishes apply to SELECT alone. With RequestLive false and MaxRowCount 100, a
  // SELECT gets exactly those, while an UPDATE gets true and -1.
  if (Kind == kSqlSelect) {
    MasterQuery->RequestLive = RequestLive;
    MasterQuery->MaxRowCount = MaxRowCount;
  } else {
    MasterQuery->RequestLive = true;
    MasterQuery->MaxRowCount = -1;
  }
}

void TQueryStatement::Parse(std::string_view text) {
  Parser.ErrorCode = KURA_SQLPARSE;
  Parser.ClauseName = "SQL statement";
  Parser.DatabaseName = Directory->GetDatabaseName();
  Parser.TableName.clear();
  Parser.SetText(text);
  // Loads the first token, since ParseNext starts from the current token and does not advance to
  // it. The count of bound markers restarts per text rather than per statement, because values are
  // numbered across the whole text.
  Parser.NextToken();
  bound_params_ = 0;
  ParseNext();
}

void TQueryStatement::FinishPrepare() {
  // Added queries stand behind the master, so going backwards prepares them first: master, A, B
  // runs as B, A, master. The master's UNION check reads its part's columns, which must exist by
  // then. The flags below are copied only after the master is prepared.
  for (auto it = Queries.rbegin(); it != Queries.rend(); ++it) PrepareQuery(**it);
  LiveResult = MasterQuery->LiveResult;
  SharedResultCursor = MasterQuery->SharedResultCursor;
  SelectAll = MasterQuery->SelectAll;
}

void TQueryStatement::Prepare(std::string_view text) {
  Parse(text);
  FinishPrepare();
}

// --- Hooks of the expression language ------------------------------------------------

namespace {

// The new query has no owner until HookAddQuery hands it to the statement.
TDataQuery* HookCreateQuery(TQueryStatement* statement) { return new TDataQuery(statement); }
void HookAddQuery(TQueryStatement* statement, TDataQuery* query) { statement->AddQuery(query); }
void HookMarkSubSelect(TDataQuery* query) { query->IsSubQuery = true; }
// RequestLive can be set ahead of the parse because Reset leaves it alone. The sub-select mark is
// passed again with the place, as Reset clears IsSubQuery.
void HookParseStatement(TDataQuery* query, int) {
  query->RequestLive = true;
  ParseStatement(query, {.IsSubQuery = true}, nullptr);
}
// The node stays owned by its tree; the order of these calls decides which value each marker
// receives.
void HookAddParameter(TQueryStatement* statement, TExpToken* node) {
  statement->Params.push_back(node);
}
// Counts select items as parsed, so a "*" counts as one however many columns it covers.
int HookSelectedColumnCount(TDataQuery* query) {
  return static_cast<int>(query->ResultFields.size());
}

const TSqlEngineHooks kSqlHooks{
    .CreateQuery = HookCreateQuery,
    .AddQuery = HookAddQuery,
    .MarkSubSelect = HookMarkSubSelect,
    .ParseStatement = HookParseStatement,
    .AddParameter = HookAddParameter,
    .SelectedColumnCount = HookSelectedColumnCount,
    .BindSubSelectColumn = BindSubSelectColumn,
    .ApplySubSelectFilter = ApplySubSelectFilter,
    .ResultRecordCount = SubSelectRecordCount,
};

}  // namespace

// Each statement's constructor calls this; comparing addresses makes repeated calls do nothing
// once this table is installed.
void InstallSqlHooks() {
  if (SqlEngineHooks() != &kSqlHooks) InstallSqlEngineHooks(&kSqlHooks);
}

}  // namespace kura
