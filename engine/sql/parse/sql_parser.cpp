// The SQL parser: turns the text of one statement into the TDataQuery
// objects of the statement model. It reads its tokens from the statement's
// expression parser and hands every expression to that parser's grammar with
// the features allowed where the expression stands. It only records what the
// text says; names are resolved when the statement is prepared.

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/foundation/collation.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/text_index_words.h"
#include "engine/foundation/text_routines.h"
#include "engine/sql/sql_model.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/language_list.h"

namespace kura {
namespace {

// The clause name the expression parser holds between expressions. ReadExpression and
// ParseColumnDefinition lend it the name of their own place for the length of one read and then
// put this one back.
constexpr std::string_view kStatementContext = "SQL statement";

// Every UNION part is a query with a result table of its own: a bound on
// the parts of one chain keeps a statement within the files and memory a
// session can give it.
constexpr int kMaxUnionParts = 256;

// Where an expression stands: its context name, the features it allows and
// the message for an empty expression.
struct TSqlExpressionPlace {
  // Handed to the expression parser as ClauseName while the expression is read.
  std::string_view context;
  // A bit mask of the kAllow flags, passed unchanged to the grammar. Zero asks for none of the
  // optional features, as for column names and table options.
  std::uint8_t options;
  // Raised both when the statement ends before the expression starts and when the grammar returns
  // no tree. It goes through Fail, so it is a complete sentence and must not end in an open quote
  // as the "instead found '" texts do.
  std::string_view empty_message;
};

// Aggregates are let in anywhere in the item here; ParseSelectItem then rejects those that are
// nested or buried in a larger expression. Parameters are not among the allowed features, unlike
// in WHERE, JOIN and values.
constexpr TSqlExpressionPlace kSelectItemPlace{
    "source column expression", kAllowAggregates | kAllowAllColumns | kAllowExtendedPredicates,
    "Source column expression is empty"};
constexpr TSqlExpressionPlace kJoinPlace{
    "JOIN clause", kAllowExtendedPredicates | kAllowParameters, "JOIN clause is empty"};
// The one place in this table of places that allows sub-selects.
constexpr TSqlExpressionPlace kWherePlace{
    "WHERE clause", kAllowExtendedPredicates | kAllowParameters | kAllowSubSelects,
    "WHERE clause is empty"};
// HAVING allows aggregates but asks for neither parameters nor the extended predicates that WHERE
// and JOIN take.
constexpr TSqlExpressionPlace kHavingPlace{"HAVING clause", kAllowAggregates,
                                           "HAVING clause is empty"};
constexpr TSqlExpressionPlace kTableColumnPlace{"table column", 0, "Table column name is empty"};
constexpr TSqlExpressionPlace kValuePlace{"value expression", kAllowParameters,
                                          "Value expression is empty"};
constexpr TSqlExpressionPlace kIndexColumnPlace{"index column", 0, "Index column name is empty"};
constexpr TSqlExpressionPlace kIndexNamePlace{"index name expression", 0,
                                              "Index name expression is empty"};
constexpr TSqlExpressionPlace kAutoIncPlace{"next auto-increment number", 0,
                                            "Next auto-increment number is empty"};
constexpr TSqlExpressionPlace kStopWordsPlace{"stop words", 0, "Stop words are empty"};
constexpr TSqlExpressionPlace kCharSetPlace{"character set", 0, "Character set is empty"};

// How much of the grammar an expression is read with.
enum class TSqlReadLevel { kExpression, kUnary, kAdditive, kOperand };

// Words that start the primary key of CREATE TABLE and ALTER TABLE.
constexpr std::string_view kPrimaryKeyStarts[] = {
    "CONSTRAINT", "PRIMARY", "UNIQUE", "ASC", "ASCENDING", "DESC", "DESCENDING", "NOCASE"};
// Words that may follow a table in the FROM clause of an UPDATE. ReadAlias takes a bare name as a
// correlation name, so in "FROM t WHERE n = 1" the word WHERE must be listed here to stay unread
// for ParseWhere.
constexpr std::string_view kUpdateAliasStops[] = {
    "LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "NOAUTOINC", "COMMIT", "NOJOINOPTIMIZE"};

// Searches the operands and the function arguments, at any depth; an empty tree has no aggregate.
// The test is a closed range of function codes, from kFuncSum to kFuncAvg, while
// AggregateOfFunction names each code, so a new aggregate has to fit both.
bool AnyAggregate(const TExpToken* node) {
  if (node == nullptr) return false;
  if (node->Kind == kKindFunction && node->Code >= kFuncSum && node->Code <= kFuncAvg) return true;
  if (AnyAggregate(node->Left) || AnyAggregate(node->Right)) return true;
  for (const TExpToken* argument : node->Arguments) {
    if (AnyAggregate(argument)) return true;
  }
  return false;
}

// Maps a function code to the aggregate stored in a result field. kAggregateNone is the answer for
// every other function, and ParseSelectItem uses it to tell an aggregate item from an ordinary
// expression.
std::uint8_t AggregateOfFunction(std::uint8_t code) {
  switch (code) {
    case kFuncSum: return kAggregateSum;
    case kFuncRunSum: return kAggregateRunSum;
    case kFuncMin: return kAggregateMin;
    case kFuncMax: return kAggregateMax;
    case kFuncAvg: return kAggregateAvg;
    case kFuncCount: return kAggregateCount;
    default: return kAggregateNone;
  }
}

// Where a PRIMARY KEY clause stands.
struct TPrimaryKeyClause {
  // In ALTER TABLE ... ADD.
  bool Add = false;
  // In ALTER TABLE ... REDEFINE.
  bool Redefine = false;
};

// Keeps no token position of its own: the position lives in the statement's expression parser,
// held by reference, so another TSqlParser made for the same statement goes on at the same token.
// The query objects are filled in place while the text is read from left to right, with one
// current token and no going back.
class TSqlParser {
 public:
  explicit TSqlParser(TQueryStatement& statement) : statement_(statement), p_(statement.Parser) {}

  void ParseStatement(TDataQuery& q, TStatementPlace place, TDataQuery* parent);

 private:
  // --- Tokens ---------------------------------------------------------------
  bool Is(std::string_view word) const { return p_.IsKeyword(word); }
  // Tests the current token without reading it, so the caller still has to call Next when it wants
  // the word consumed.
  bool IsAny(std::span<const std::string_view> words) const {
    for (const std::string_view word : words) {
      if (p_.IsKeyword(word)) return true;
    }
    return false;
  }
  // The span points into the array behind the braces, which lives as long as the call. It is fine
  // for this immediate test but must not be stored.
  bool IsAny(std::initializer_list<std::string_view> words) const {
    return IsAny(std::span<const std::string_view>(words.begin(), words.size()));
  }
  // A symbol's token class is its character code, so '(' or ';' can be compared directly with the
  // class.
  bool IsSymbol(char c) const { return p_.IsTokenClass(static_cast<std::uint8_t>(c)); }
  bool IsName() const { return p_.IsNameToken(); }
  bool AtEnd() const { return p_.IsTokenClass(kTokenEnd); }
  std::string Text() const { return p_.GetTokenText(); }
  void Next() { p_.NextToken(); }

  // Callers rely on this not returning: after a failed check they go on as if the condition held,
  // with no return of their own.
  [[noreturn]] void Fail(std::string_view message) const { p_.SyntaxError(message); }
  // The fixed text, the current token and a closing quote.
  [[noreturn]] void FailFound(std::string_view message) const {
    // The message must end with an opening quote. "FROM keyword expected, instead found '" with
    // the current token WHERE becomes "FROM keyword expected, instead found 'WHERE'". The token
    // must therefore still be unread when a check fails.
    Fail(std::string(message) + Text() + "'");
  }
  void Require(std::string_view word, std::string_view message) {
    // The check comes before Next so that the error quotes the token that was found and not the
    // one after it.
    if (!Is(word)) FailFound(message);
    Next();
  }
  void RequireSymbol(char c, std::string_view message) {
    if (!IsSymbol(c)) FailFound(message);
    Next();
  }
  // Reads the word when it is the current token.
  bool Accept(std::string_view word) {
    // For optional words: when the word is absent nothing is read and the parse goes on with the
    // same token.
    if (!Is(word)) return false;
    Next();
    return true;
  }

  // Reads one expression at the place, restoring the statement context.
  TExpToken* ReadExpression(const TSqlExpressionPlace& place,
                            TSqlReadLevel level = TSqlReadLevel::kExpression);
  // A column name read as a single operand (CREATE TABLE, indexes): a
  // non-empty single-quoted text becomes a column reference.
  TExpToken* ReadColumnOperand(const TSqlExpressionPlace& place, TSqlReadLevel level);

  // Does not check the token class itself, so callers test IsName first. The text is copied before
  // Next replaces the current token.
  std::string ReadName() {
    std::string name = Text();
    Next();
    return name;
  }

  // --- Common ground -----------------------------------------------------------
  void ParseStatementEnd(const TDataQuery& q);
  // A table reference; `paren_count` (when given) counts "(" before it.
  std::string ReadTableReference(std::string_view missing, int* paren_count, bool& in_memory);
  TSourceTable* AddSourceTable(TDataQuery& q, std::string_view missing, int* paren_count);
  void ReadAlias(TDataQuery& q, TSourceTable& table, std::span<const std::string_view> stop_words,
                 bool extra_insert_words);
  void ReadAlias(TDataQuery& q, TSourceTable& table,
                 std::initializer_list<std::string_view> stop_words, bool extra_insert_words) {
    ReadAlias(q, table, std::span<const std::string_view>(stop_words.begin(), stop_words.size()),
              extra_insert_words);
  }
  void CheckDuplicateAlias(const TDataQuery& q, const TSourceTable& table) const;
  bool IsInsertSubQuery(const TDataQuery& q) const;

  // --- SELECT ------------------------------------------------------------------
  void ParseSelect(TDataQuery& q);
  void ParseSelectItem(TDataQuery& q, TResultField& field);
  void ParseInto(TDataQuery& q);
  void ParseJoin(TDataQuery& q, int& paren_count);
  void ParseWhere(TDataQuery& q);
  void ParseGroupBy(TDataQuery& q);
  void ParseHaving(TDataQuery& q);
  void ParseOrderBy(TDataQuery& q);
  void ParseTop(TDataQuery& q);
  void ParseWithLocks(TDataQuery& q);
  void ParseLanguage(TDataQuery& q);
  void ParseEncrypted(TDataQuery& q);
  void ParseNoJoinOptimize(TDataQuery& q);
  // Reads the UNION after `q` and the part that follows it; returns the part.
  TDataQuery* ParseUnion(TDataQuery& q);
  // Fills a group or order item; false when the token is neither a name nor
  // an integer.
  bool ParseSortItem(TGroupByField& item);
  // The comma-separated items of a GROUP BY or ORDER BY list (`clause`
  // names it in the error); `after_item` reads what may follow one item.
  template <typename TItem, typename TAfterItem>
  void ParseSortList(TDataQuery& q, std::vector<std::unique_ptr<TItem>>& list,
                     std::string_view clause, TAfterItem after_item);

  // --- Data changes --------------------------------------------------------------
  void ParseInsert(TDataQuery& q);
  void ParseUpdate(TDataQuery& q);
  void ParseDelete(TDataQuery& q);
  void ParseNoAutoInc(TDataQuery& q);
  void ParseCommit(TDataQuery& q);
  void ParseStartTransaction(TDataQuery& q);
  void ParseRollback(TDataQuery& q);
  void ParseCommitStatement(TDataQuery& q);

  // --- Definitions ---------------------------------------------------------------
  void ParseCreateTable(TDataQuery& q);
  void ParseCreateIndex(TDataQuery& q);
  void ParseAlterTable(TDataQuery& q);
  void ParseDropTable(TDataQuery& q);
  void ParseDropIndex(TDataQuery& q);
  void ReadDefinitionTable(TDataQuery& q, std::string_view missing);
  void ParseIfNotExists(TDataQuery& q);
  void ParseIfExists(TDataQuery& q);
  void ParseColumnDefinition(TDataQuery& q, TCreateField& field, bool type_optional);
  std::string ParseConstantValue(std::string_view message);
  void ParseColumnOptions(TCreateField& field);
  void ParseIndexOptions(TCreateIndex& index);
  void ParseIndexColumns(TCreateIndex& index);
  void ParseIndexCompression(TCreateIndex& index);
  void ParsePrimaryKey(TDataQuery& q, TPrimaryKeyClause clause);
  void ParseTableOptions(TDataQuery& q, bool alter);
  void ParseTextIndex(TDataQuery& q);
  std::string EvaluateText(const TSqlExpressionPlace& place);
  void ParseDescription(TDataQuery& q);
  void ParseBlobBlockSize(TDataQuery& q);
  void ParseUserVersion(TDataQuery& q);
  void ParseLastAutoInc(TDataQuery& q);
  void ParseNoBackup(TDataQuery& q);
  // The integer value of the current token, or fails with the message.
  std::int64_t ReadInteger(std::string_view message, std::int64_t low, std::int64_t high);

  TQueryStatement& statement_;
  TExpressionParser& p_;
  // UNION parts read so far by this parser (one statement, or one
  // sub-select with its own chain).
  int union_parts_ = 0;
};

// --- Tokens and expressions ---------------------------------------------------

TExpToken* TSqlParser::ReadExpression(const TSqlExpressionPlace& place, TSqlReadLevel level) {
  // Reads an expression and returns a tree the caller owns; it never returns null, since an empty
  // expression raises the place's message. The level decides where the grammar stops: a lower
  // level leaves operators unread for the caller, as UPDATE needs for its "=".
  if (AtEnd()) Fail(place.empty_message);
  p_.ClauseName = place.context;
  TExpToken* node = nullptr;
  switch (level) {
    case TSqlReadLevel::kExpression: node = p_.ParseExpression(place.options); break;
    case TSqlReadLevel::kUnary: node = p_.ParseUnary(place.options); break;
    case TSqlReadLevel::kAdditive: node = p_.ParseAdditive(place.options); break;
    case TSqlReadLevel::kOperand: node = p_.ParsePrimary(place.options); break;
  }
  p_.ClauseName = kStatementContext;
  if (node == nullptr) Fail(place.empty_message);
  return node;
}

// Whether the name was quoted must be noted before the read, because afterwards the current token
// is the one that follows the name.
TExpToken* TSqlParser::ReadColumnOperand(const TSqlExpressionPlace& place, TSqlReadLevel level) {
  const bool quoted = p_.IsTokenClass(kTokenSingleQuoted);
  // The holder frees the tree if something raises before release hands it to the caller.
  TExpTreeHolder node(ReadExpression(place, level));
  // A leading quote alone is not enough. At the expression level the text may be the start of
  // something longer, such as a concatenation, whose root is no constant and is left as it is.
  if (quoted && node->Kind == kKindConstant && !node->IsNull) {
    node->Kind = kKindColumn;
    node->ColumnName = node->Text;
    // Zero means no type yet. It drops the type of the text constant, which would otherwise look
    // like the column's own.
    node->DataType = 0;
  }
  return node.release();
}

// A statement ends at a semicolon or at the end of the text. The semicolon is consumed, leaving
// the first token after it current. Any other token is an error, and this is also where a clause
// written in the wrong order comes to light, since the clause readers simply pass over words that
// are not theirs.
void TSqlParser::ParseStatementEnd(const TDataQuery& q) {
  if (IsSymbol(';')) {
    Next();
    return;
  }
  if (AtEnd()) return;
  FailFound("End of " + std::string(StatementKindName(q.Kind)) + " statement expected, " +
            "instead found '");
}

// --- Table references ---------------------------------------------------------

std::string TSqlParser::ReadTableReference(std::string_view missing, int* paren_count,
                                           bool& in_memory) {
  // Opening parentheses are counted here and closed in ParseJoin, which takes the same counter.
  // With a null counter a "(" is not accepted and fails as a missing name.
  if (paren_count != nullptr) {
    while (IsSymbol('(')) {
      Next();
      ++*paren_count;
    }
  }
  // Only ever set to true here, so the caller must start the flag at false.
  if (Is("MEMORY")) {
    in_memory = true;
    Next();
  }
  if (!IsName()) FailFound(missing);
  std::string name = ReadName();
  // One folder level is taken: data\orders gives the name "data\orders", and a second backslash is
  // left unread.
  if (IsSymbol('\\')) {
    Next();
    if (!IsName()) FailFound(missing);
    name += "\\" + ReadName();
  }
  return name;
}

TSourceTable* TSqlParser::AddSourceTable(TDataQuery& q, std::string_view missing,
                                         int* paren_count) {
  // The query owns the table. The plain pointer returned stays valid while more tables are added,
  // because the list holds pointers and growing it does not move the table itself.
  q.SourceTables.push_back(std::make_unique<TSourceTable>(&q));
  TSourceTable* table = q.SourceTables.back().get();
  bool in_memory = false;
  const std::string name = ReadTableReference(missing, paren_count, in_memory);
  table->InMemory = in_memory;
  table->SetTableName(name);
  return table;
}

// True for a sub-query of a statement whose master is INSERT ... SELECT. ParseSelect then keeps
// NOAUTOINC and COMMIT from being read as table aliases, so in "INSERT INTO a SELECT * FROM b
// COMMIT FLUSH" the word COMMIT is left for ParseInsert. It relies on ParseInsert setting
// HasInsertQuery before it parses the source.
bool TSqlParser::IsInsertSubQuery(const TDataQuery& q) const {
  const TDataQuery* master = statement_.MasterQuery;
  return q.IsSubQuery && master != nullptr && master != &q && master->Kind == kSqlInsert &&
         master->HasInsertQuery;
}

void TSqlParser::ReadAlias(TDataQuery& q, TSourceTable& table,
                           std::span<const std::string_view> stop_words, bool extra_insert_words) {
  // After AS any name is taken, even one of the stop words. Without AS a stop word ends the table
  // reference and the next clause reads it.
  if (Is("AS")) {
    Next();
    if (!IsName()) FailFound("Symbol or string expected after AS keyword, instead found '");
    table.SetCorrelationName(ReadName());
  } else if (IsName() && !IsAny(stop_words) &&
             !(extra_insert_words && IsAny({"NOAUTOINC", "COMMIT"}))) {
    table.SetCorrelationName(ReadName());
  }
  // Run whether or not an alias was given. The table is already in the query's list at this point,
  // which is why the check has to skip the table itself.
  CheckDuplicateAlias(q, table);
}

void TSqlParser::CheckDuplicateAlias(const TDataQuery& q, const TSourceTable& table) const {
  // Names are compared ignoring case, so "FROM v a, w A" is rejected.
  for (const auto& other : q.SourceTables) {
    if (other.get() == &table) continue;
    if (SameTextIgnoringCase(other->CorrelationName, table.CorrelationName)) {
      Fail("Duplicate table correlation name '" + table.CorrelationName + "'" +
           " found in source tables");
    }
  }
}

// --- Dispatch -------------------------------------------------------------------

void TSqlParser::ParseStatement(TDataQuery& q, TStatementPlace place, TDataQuery* parent) {
  // A query that has been executed is left as it is, and no token is read for it.
  if (q.Executed) return;
  q.Reset();
  // The flags of the place must be in before the dispatch: ParseSelect, ParseInto and
  // IsInsertSubQuery read them to decide which clauses belong to this query and who checks the end
  // of the statement.
  q.IsSubQuery = place.IsSubQuery;
  q.IsUnionPart = place.IsUnionPart;
  q.ParentQuery = parent;
  p_.ClauseName = kStatementContext;
  // Only a SELECT may be parenthesized. The flag makes ParseSelect ask for the closing parenthesis
  // once it has read the query's own clauses, before any UNION.
  if (IsSymbol('(')) {
    Next();
    if (!Is("SELECT")) FailFound("SELECT keyword expected, instead found '");
    q.Parenthesized = true;
    q.Kind = kSqlSelect;
    ParseSelect(q);
  } else if (Is("SELECT")) {
    q.Kind = kSqlSelect;
    ParseSelect(q);
  } else if (Is("INSERT")) {
    q.Kind = kSqlInsert;
    ParseInsert(q);
  } else if (Is("UPDATE")) {
    q.Kind = kSqlUpdate;
    ParseUpdate(q);
  } else if (Is("DELETE")) {
    q.Kind = kSqlDelete;
    ParseDelete(q);
  } else if (Is("CREATE")) {
    // The statement methods begin with Next to skip their own keyword, so they are called with
    // that keyword current. ParseCreateIndex is the exception: its first token may be an option
    // such as UNIQUE, which it has to see.
    Next();
    if (Is("TABLE")) {
      q.Kind = kSqlCreateTable;
      ParseCreateTable(q);
    } else if (IsAny({"INDEX", "UNIQUE", "ASC", "ASCENDING", "DESC", "DESCENDING", "NOCASE"})) {
      q.Kind = kSqlCreateIndex;
      ParseCreateIndex(q);
    } else {
      FailFound(
          "TABLE, INDEX, UNIQUE, ASC, ASCENDING, DESC, DESCENDING, or NOCASE keyword expected, "
          "instead found '");
    }
  } else if (Is("ALTER")) {
    Next();
    if (!Is("TABLE")) FailFound("TABLE keyword expected, instead found '");
    q.Kind = kSqlAlterTable;
    ParseAlterTable(q);
  } else if (Is("DROP")) {
    Next();
    if (Is("TABLE")) {
      q.Kind = kSqlDropTable;
      ParseDropTable(q);
    } else if (Is("INDEX")) {
      q.Kind = kSqlDropIndex;
      ParseDropIndex(q);
    } else {
      FailFound("TABLE or INDEX keyword expected, instead found '");
    }
  } else if (Is("START")) {
    Next();
    if (!Is("TRANSACTION")) FailFound("TRANSACTION keyword expected, instead found '");
    q.Kind = kSqlStartTransaction;
    ParseStartTransaction(q);
  } else if (Is("ROLLBACK")) {
    q.Kind = kSqlRollback;
    ParseRollback(q);
  } else if (Is("COMMIT")) {
    q.Kind = kSqlCommit;
    ParseCommitStatement(q);
  } else {
    FailFound(
        "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found '");
  }
}

// --- SELECT -----------------------------------------------------------------------

void TSqlParser::ParseSelect(TDataQuery& q) {
  // Reads the clauses in one fixed order. Each clause method returns at once when its first word
  // is not the current token, so clauses can be left out but not swapped: with "TOP 5 ORDER BY n"
  // the ORDER BY is passed over, TOP is read, and ORDER is still there when the end is checked.
  Next();
  if (Is("ALL")) {
    Next();
  } else if (Is("DISTINCT")) {
    Next();
    q.Distinct = true;
  }
  for (;;) {
    q.ResultFields.push_back(std::make_unique<TResultField>());
    TResultField& field = *q.ResultFields.back();
    field.Query = &q;
    ParseSelectItem(q, field);
    bool named = false;
    // After AS any name is accepted as the column name; without AS the words INTO and FROM end the
    // item, so that "SELECT n FROM v" does not name the column FROM.
    if (Is("AS")) {
      Next();
      if (!IsName()) FailFound("Symbol or string expected after AS keyword, instead found '");
      named = true;
    } else if (IsName() && !IsAny({"INTO", "FROM"})) {
      named = true;
    }
    if (named) {
      field.ResultName = ReadName();
      field.DefaultName = false;
      // With a name in two parts, as in "n AS a.b", the last part becomes the result name and the
      // first is dropped.
      if (IsSymbol('.')) {
        Next();
        if (!IsName()) {
          FailFound("Symbol or string expected after table correlation name, instead found '");
        }
        field.ResultName = ReadName();
      }
    }
    if (!IsSymbol(',')) break;
    Next();
  }
  // Holds for a lone, unqualified star. "SELECT v.*" has a table correlation and "SELECT *, n" has
  // two fields, so neither counts.
  q.SelectAll = q.ResultFields.size() == 1 && q.ResultFields.front()->ColumnName == "*" &&
                q.ResultFields.front()->TableCorrelation.empty();
  ParseInto(q);
  if (!Is("FROM")) FailFound("FROM keyword expected, instead found '");
  Next();
  const bool insert_sub = IsInsertSubQuery(q);
  // Counts parentheses opened before the tables of this FROM clause. ParseJoin takes it by
  // reference and counts it down as joins are closed.
  int paren_count = 0;
  for (;;) {
    TSourceTable* table =
        AddSourceTable(q, "Table name expected after FROM keyword, instead found '", &paren_count);
    // Every word that can start a later clause of SELECT has to be in this list. A new clause
    // whose word is missing here would have that word taken as the alias of the last table.
    ReadAlias(q, *table,
              {"LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "ORDER", "GROUP", "HAVING", "TOP",
               "RANGE", "WITH", "ENCRYPTED", "LANGUAGE", "NOJOINOPTIMIZE", "UNION"},
              insert_sub);
    ParseJoin(q, paren_count);
    if (!IsSymbol(',')) break;
    q.MultipleTables = true;
    Next();
  }
  ParseWhere(q);
  ParseGroupBy(q);
  ParseHaving(q);
  // An ORDER BY after a UNION chain sorts the whole result, so a part leaves it unread and the
  // query at the head of the chain reads it after the last part.
  if (!q.IsUnionPart) ParseOrderBy(q);
  ParseTop(q);
  ParseWithLocks(q);
  ParseLanguage(q);
  ParseEncrypted(q);
  ParseNoJoinOptimize(q);
  if (q.Parenthesized) {
    RequireSymbol(')', "Right parentheses expected after SELECT statement, instead found '");
  }
  // A chain of UNION parts is read here, by the query before the first
  // UNION, one part after the other: a part does not read the parts after
  // it, so a long chain does not recurse.
  if (!q.IsUnionPart) {
    // ParseUnion links a part to the query before it and returns that part, which then takes the
    // next one. "A UNION B UNION ALL C" calls it with A and then with B, giving A to B to C
    // through UnionQuery.
    for (TDataQuery* last = &q; Is("UNION");) last = ParseUnion(*last);
  }
  // What follows the chain is stored in its first query. A TOP written directly after an
  // unparenthesized last part has already been read by that part; one that follows the ORDER BY
  // arrives here.
  if (q.HasUnion && !q.IsUnionPart) {
    ParseOrderBy(q);
    ParseTop(q);
    // A sub-query does not check the end, because its text goes on with tokens of the statement
    // around it, such as a closing parenthesis or the COMMIT of an INSERT.
    if (!q.IsSubQuery) ParseStatementEnd(q);
  } else if (!q.IsSubQuery && !q.IsUnionPart && !q.HasUnion) {
    ParseStatementEnd(q);
  }
}

void TSqlParser::ParseSelectItem(TDataQuery& q, TResultField& field) {
  // The mark is set before the expression so that GetMarkedText can later give the source text of
  // the whole item.
  p_.MarkStart();
  field.Expression.reset(ReadExpression(kSelectItemPlace));
  TExpToken* node = field.Expression.get();
  // A plain column is stored by its names alone, with no expression flag. The star gets no result
  // name, since it does not stand for a single column.
  if (node->Kind == kKindColumn) {
    field.TableCorrelation = node->TableName;
    field.ColumnName = node->ColumnName;
    if (field.ColumnName != "*") field.ResultName = field.ColumnName;
    return;
  }
  // An aggregate counts as one only when it is the root of the item. "SUM(n)" is handled here,
  // while "SUM(n) + 1" has an operator at its root and is rejected below.
  if (node->Kind == kKindFunction && AggregateOfFunction(node->Code) != kAggregateNone) {
    field.Aggregate = AggregateOfFunction(node->Code);
    if (field.Aggregate == kAggregateAvg) q.HasAverage = true;
    TExpToken* argument = node->GetArgument(0);
    if (argument != nullptr) {
      // The outer function has been taken off already, so an aggregate found in the argument is a
      // nested one, as in SUM(MAX(n)).
      if (AnyAggregate(argument)) Fail("Aggregate functions cannot be nested");
      // SUM(m) is stored as the column m with an aggregate and is no computed column. SUM(m * 2)
      // goes on to the expression fields, and its text covers the function too, because the mark
      // stands before it.
      if (argument->Kind == kKindColumn) {
        field.TableCorrelation = argument->TableName;
        field.ColumnName = argument->ColumnName;
        return;
      }
      field.IsExpression = true;
      field.ExpressionText = p_.GetMarkedText();
      q.HasComputedColumns = true;
    }
    return;
  }
  if (AnyAggregate(node)) Fail("Aggregate functions cannot be used within expressions");
  field.IsExpression = true;
  field.ExpressionText = p_.GetMarkedText();
  q.HasComputedColumns = true;
}

void TSqlParser::ParseInto(TDataQuery& q) {
  if (!Is("INTO")) return;
  // Checked while INTO is still unread. The source of an INSERT, a sub-select and a UNION part are
  // all different queries from the master, so none of them can write into a table of its own
  // choosing.
  if (&q != statement_.MasterQuery || q.IsSubQuery || q.IsUnionPart) {
    Fail("The INTO clause can only be used with the master query");
  }
  Next();
  if (Is("MEMORY")) {
    Next();
    q.InMemory = true;
    q.TableName.clear();
    if (IsName()) q.TableName = ReadName();
    return;
  }
  constexpr std::string_view kMissing = "Result table name expected in INTO clause, instead found '";
  if (!IsName()) FailFound(kMissing);
  std::string name = ReadName();
  if (IsSymbol('\\')) {
    Next();
    if (!IsName()) FailFound(kMissing);
    name += "\\" + ReadName();
  }
  q.TableName = name;
}

void TSqlParser::ParseJoin(TDataQuery& q, int& paren_count) {
  if (!p_.IsTokenClass(kTokenIdentifier) || !IsAny({"JOIN", "INNER", "LEFT", "RIGHT"})) return;
  while (IsAny({"JOIN", "INNER", "LEFT", "RIGHT", "FULL"})) {
    // A bare JOIN keeps this value and so means the same as INNER JOIN.
    std::uint8_t kind = kJoinInner;
    if (Is("INNER")) {
      Next();
      if (!Is("JOIN")) FailFound("JOIN keyword expected after INNER keyword, instead found '");
    } else if (Is("LEFT") || Is("RIGHT")) {
      const bool left = Is("LEFT");
      kind = left ? kJoinLeft : kJoinRight;
      Next();
      Accept("OUTER");
      if (!Is("JOIN")) {
        FailFound(left ? "JOIN keyword expected after LEFT or OUTER keyword, instead found '"
                       : "JOIN keyword expected after RIGHT or OUTER keyword, instead found '");
      }
    } else if (Is("FULL")) {
      Fail("Full outer joins are currently not supported in SQL SELECT statements");
    }
    q.MultipleTables = true;
    // Each branch above that does not fail leaves JOIN as the current token, so this one call
    // skips it for all kinds of join.
    Next();  // JOIN
    TSourceTable* table =
        AddSourceTable(q, "Table name expected after JOIN keyword, instead found '", nullptr);
    // ON is the one word that must not become the alias, since a condition is required right after
    // the table.
    ReadAlias(q, *table, {"ON"}, false);
    if (!Is("ON")) FailFound("ON keyword expected in JOIN clause, instead found '");
    Next();
    auto join = std::make_unique<TJoinExpression>();
    join->Query = &q;
    join->Kind = kind;
    join->Table = table;
    join->Condition.reset(ReadExpression(kJoinPlace));
    q.JoinExpressions.push_back(std::move(join));
    // Closes parentheses that were opened before a table. For "(a JOIN b ON a.n = b.n) JOIN c ON
    // ..." the count is 1 on arrival, falls to 0 at the ")" and the outer loop goes on with JOIN
    // c. Stopping at 0 leaves the ")" of a parenthesized SELECT for ParseSelect.
    while (paren_count > 0 && IsSymbol(')')) {
      Next();
      --paren_count;
    }
  }
  // Something opened before the first table was not closed after any of the joins.
  if (paren_count != 0) Fail("Mismatched join parentheses");
}

void TSqlParser::ParseWhere(TDataQuery& q) {
  if (!Is("WHERE")) return;
  Next();
  q.HasWhere = true;
  q.WhereCondition.reset(ReadExpression(kWherePlace));
}

// Takes "name", "table.name" or a column number. When it returns false the offending token has not
// been read, so the caller's error can quote it.
bool TSqlParser::ParseSortItem(TGroupByField& item) {
  if (IsName()) {
    std::string name = ReadName();
    if (IsSymbol('.')) {
      Next();
      item.TableCorrelation = name;
      item.ColumnName = Text();
      Next();
    } else {
      item.ColumnName = name;
    }
    return true;
  }
  if (p_.IsTokenClass(kTokenInteger)) {
    const std::string digits = Text();
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole token must convert and fit the 16-bit column number: 65535 is taken, while 65536
    // gives false and so the caller's error.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF) {
      return false;
    }
    item.ColumnNumber = static_cast<std::uint16_t>(value);
    Next();
    return true;
  }
  return false;
}

// Works for any item type that ParseSortItem can fill as a TGroupByField. An item is added to the
// list once it and whatever after_item reads are complete, and the comma is looked for after that.
template <typename TItem, typename TAfterItem>
void TSqlParser::ParseSortList(TDataQuery& q, std::vector<std::unique_ptr<TItem>>& list,
                               std::string_view clause, TAfterItem after_item) {
  for (;;) {
    auto item = std::make_unique<TItem>();
    item->Query = &q;
    if (!ParseSortItem(*item)) {
      FailFound("Column name or column number expected in " + std::string(clause) +
                " clause, instead found '");
    }
    after_item(*item);
    list.push_back(std::move(item));
    if (!IsSymbol(',')) break;
    Next();
  }
}

void TSqlParser::ParseGroupBy(TDataQuery& q) {
  if (!Is("GROUP")) return;
  Next();
  Require("BY", "BY keyword expected after GROUP keyword, instead found '");
  q.HasGroupBy = true;
  ParseSortList(q, q.GroupByFields, "GROUP BY", [](TGroupByField&) {});
}

void TSqlParser::ParseHaving(TDataQuery& q) {
  if (!Is("HAVING")) return;
  Next();
  q.HasHaving = true;
  q.HavingCondition.reset(ReadExpression(kHavingPlace));
}

void TSqlParser::ParseOrderBy(TDataQuery& q) {
  if (!Is("ORDER")) return;
  Next();
  Require("BY", "BY keyword expected after ORDER keyword, instead found '");
  q.HasOrderBy = true;
  // The direction belongs to one item: in "ORDER BY t DESC, n" only t is descending.
  ParseSortList(q, q.OrderByFields, "ORDER BY", [this](TOrderByField& item) {
    if (IsAny({"ASC", "ASCENDING"})) {
      Next();
    } else if (IsAny({"DESC", "DESCENDING"})) {
      Next();
      item.Descending = true;
    }
  });
  // Read once after the list, so NOCASE holds for the whole ORDER BY and cannot stand between two
  // items.
  if (Accept("NOCASE")) q.OrderByNoCase = true;
}

// Both limits are included. Callers pass the largest value of their own field as the upper one,
// and that is what makes their narrowing casts keep the value: INT32_MAX for TOP, 0xFFFF for a
// block size, INT16_MAX for a column position.
std::int64_t TSqlParser::ReadInteger(std::string_view message, std::int64_t low,
                                     std::int64_t high) {
  if (!p_.IsTokenClass(kTokenInteger)) FailFound(message);
  const std::string digits = Text();
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Covers a number too large for 64 bits, text left over after the digits and a value outside the
  // limits. The token is still unread, so all three quote the number itself.
  if (error != std::errc() || end != digits.data() + digits.size() || value < low ||
      value > high) {
    FailFound(message);
  }
  Next();
  return value;
}

void TSqlParser::ParseTop(TDataQuery& q) {
  if (!Is("TOP")) return;
  Next();
  q.TopCount = static_cast<std::int32_t>(
      ReadInteger("Integer value expected after TOP keyword, instead found '", 0, INT32_MAX));
}

void TSqlParser::ParseWithLocks(TDataQuery& q) {
  if (!Is("WITH")) return;
  Next();
  Require("LOCKS", "LOCKS keyword expected after WITH keyword, instead found '");
  q.WithLocks = true;
}

void TSqlParser::ParseLanguage(TDataQuery& q) {
  // The language text is checked before its ID is looked up. The message puts its own quotes round
  // the name, which is why it goes through Fail.
  if (!Is("LANGUAGE")) return;
  Next();
  const std::string language = Text();
  if (!LanguageExists(language)) {
    Fail("Invalid language constant '" + language + "'" + " specified after LANGUAGE keyword");
  }
  q.LanguageId = GetLanguageId(language);
  q.LanguageGiven = true;
  Next();
  // SORT can only follow a LANGUAGE, because a sort order is looked up within the language just
  // read.
  if (!Is("SORT")) return;
  Next();
  const std::string sort = Text();
  if (!SortOrderExists(q.LanguageId, sort)) {
    Fail("Invalid sort constant '" + sort + "'" + " specified after SORT keyword");
  }
  q.SortId = GetSortOrderId(q.LanguageId, sort);
  q.SortGiven = true;
  Next();
}

void TSqlParser::ParseEncrypted(TDataQuery& q) {
  if (!Is("ENCRYPTED")) return;
  Next();
  if (!Is("WITH")) FailFound("WITH keyword expected after ENCRYPTED keyword, instead found '");
  // The token after WITH is the password: a lexer error there would quote
  // it, so its message is replaced by one that does not.
  try {
    Next();
  } catch (const EKuraEngineError&) {
    Fail("Password expected after WITH keyword is not properly quoted");
  }
  q.Password = Text();
  // An empty password means not encrypted, yet the clause still counts as given. That keeps
  // "ENCRYPTED WITH" an empty text apart from a statement that says nothing about encryption.
  q.Encrypted = !q.Password.empty();
  q.EncryptionGiven = true;
  Next();
}

void TSqlParser::ParseNoJoinOptimize(TDataQuery& q) {
  if (Accept("NOJOINOPTIMIZE")) q.NoJoinOptimize = true;
}

TDataQuery* TSqlParser::ParseUnion(TDataQuery& q) {
  // Only the first query of a chain can get here with an ORDER BY, since parts do not read one.
  if (q.HasOrderBy) Fail("You cannot use an ORDER BY clause within a UNIONed query");
  // Counted before the part is created. The first query is not counted, so 256 parts make a chain
  // of 257 queries and the next UNION fails.
  if (++union_parts_ > kMaxUnionParts) {
    Fail("More than " + std::to_string(kMaxUnionParts) + " UNION parts in SQL statement");
  }
  q.HasUnion = true;
  q.RequestLive = true;
  auto part = std::make_unique<TDataQuery>(&statement_);
  TDataQuery* union_query = part.get();
  // The statement takes ownership of the part; UnionQuery and the local pointer only refer to it.
  statement_.AddQuery(part.release());
  q.UnionQuery = union_query;
  union_query->RequestLive = true;
  Next();
  // ALL is stored on the query before the UNION, not on the part after it. CheckUnionColumns,
  // GathersUnionParts and AppendUnionRows all read it from there.
  q.UnionAll = Accept("ALL");
  // Passing q as the parent sets the link back along the chain, which GathersUnionParts follows to
  // look at the UNIONs before a part.
  ParseStatement(*union_query, {.IsSubQuery = false, .IsUnionPart = true}, &q);
  return union_query;
}

// --- Data changes ------------------------------------------------------------------

void TSqlParser::ParseInsert(TDataQuery& q) {
  q.RequestLive = true;
  Next();
  Require("INTO", "INTO keyword expected, instead found '");
  if (!IsName()) FailFound("Table name expected after INTO clause, instead found '");
  TSourceTable* table =
      AddSourceTable(q, "Table name expected after INTO keyword, instead found '", nullptr);
  // VALUES and SELECT start the next clause here; any other name is an alias for the table.
  if (IsName() && !IsAny({"VALUES", "SELECT"})) table->SetCorrelationName(ReadName());
  CheckDuplicateAlias(q, *table);
  // A single "*" entry stands for an INSERT that lists no columns.
  const auto all_columns = [&] {
    auto field = std::make_unique<TUpdateField>();
    field->Query = &q;
    field->ColumnName = "*";
    field->ColumnText = "*";
    q.UpdateFields.push_back(std::move(field));
  };
  if (IsSymbol('(')) {
    Next();
    if (Is("SELECT")) {
      all_columns();
    } else {
      // Column names are read at the full expression level, as a comma or the closing parenthesis
      // ends each of them. The text is kept next to the tree for each column.
      for (;;) {
        auto field = std::make_unique<TUpdateField>();
        field->Query = &q;
        p_.MarkStart();
        field->Column.reset(ReadColumnOperand(kTableColumnPlace, TSqlReadLevel::kExpression));
        field->ColumnText = p_.GetMarkedText();
        field->ColumnName = field->Column->ColumnName;
        field->TableCorrelation = field->Column->TableName;
        q.UpdateFields.push_back(std::move(field));
        if (!IsSymbol(',')) break;
        Next();
      }
      RequireSymbol(')', "Right parentheses expected after list of table columns, instead found '");
    }
  } else {
    all_columns();
  }
  if (Is("VALUES")) {
    Next();
    RequireSymbol('(', "Left parentheses expected after VALUES keyword, instead found '");
    // The values are collected in the order written, and their number is not compared with the
    // column list here.
    for (;;) {
      auto value = std::make_unique<TUpdateValue>();
      value->Query = &q;
      p_.MarkStart();
      value->Value.reset(ReadExpression(kValuePlace));
      value->ValueText = p_.GetMarkedText();
      q.UpdateValues.push_back(std::move(value));
      if (!IsSymbol(',')) break;
      Next();
    }
    RequireSymbol(')', "Right parentheses expected after list of values, instead found '");
  } else if (Is("SELECT")) {
    // Must be set before the source is parsed, because IsInsertSubQuery looks at it to leave
    // NOAUTOINC and COMMIT to this method.
    q.HasInsertQuery = true;
    auto source = std::make_unique<TDataQuery>(&statement_);
    TDataQuery* insert_query = source.get();
    statement_.AddQuery(source.release());
    q.InsertQuery = insert_query;
    insert_query->RequestLive = true;
    // As a sub-query the source does not check the end of the statement; that happens below, after
    // the options of the INSERT itself.
    ParseStatement(*insert_query, {.IsSubQuery = true}, nullptr);
  } else {
    FailFound("VALUES or SELECT  keyword expected, instead found '");
  }
  ParseNoAutoInc(q);
  ParseCommit(q);
  ParseStatementEnd(q);
}

void TSqlParser::ParseUpdate(TDataQuery& q) {
  q.RequestLive = true;
  Next();
  constexpr std::string_view kMissing = "Table name expected, instead found '";
  // This check also keeps a "(" from being accepted before the updated table, so the counter is
  // still 0 when the FROM clause starts using it.
  if (!IsName()) FailFound(kMissing);
  int paren_count = 0;
  TSourceTable* table = AddSourceTable(q, kMissing, &paren_count);
  if (Is("AS")) {
    Next();
    if (!IsName()) FailFound("Symbol or string expected after AS keyword, instead found '");
    table->SetCorrelationName(ReadName());
  } else if (IsName() && !Is("SET")) {
    table->SetCorrelationName(ReadName());
  }
  Require("SET", "SET keyword expected, instead found '");
  for (;;) {
    auto field = std::make_unique<TUpdateField>();
    field->Query = &q;
    p_.MarkStart();
    // Read as a single operand so that "=" stays unread. At the full expression level "n = 1"
    // would be one comparison, with no assignment left to find.
    field->Column.reset(ReadColumnOperand(kTableColumnPlace, TSqlReadLevel::kOperand));
    field->ColumnText = p_.GetMarkedText();
    field->ColumnName = field->Column->ColumnName;
    field->TableCorrelation = field->Column->TableName;
    q.UpdateFields.push_back(std::move(field));
    RequireSymbol('=', "Assignment (=) operator expected after column name, instead found '");
    // Each turn of the loop adds one field and one value, so entry i of UpdateValues belongs to
    // entry i of UpdateFields.
    auto value = std::make_unique<TUpdateValue>();
    value->Query = &q;
    p_.MarkStart();
    value->Value.reset(ReadExpression(kValuePlace));
    value->ValueText = p_.GetMarkedText();
    q.UpdateValues.push_back(std::move(value));
    if (!IsSymbol(',')) break;
    Next();
  }
  if (Is("FROM")) {
    Next();
    constexpr std::string_view kFromMissing = "Table name expected after FROM keyword, instead found '";
    constexpr std::string_view kMismatch =
        "The first source table specified in FROM clause must match the table being updated in "
        "the UPDATE statement";
    bool in_memory = false;
    // The first table of FROM names the updated table once more. It is read just to be compared
    // and is not added to SourceTables, where the updated table already stands first.
    const std::string name = ReadTableReference(kFromMissing, &paren_count, in_memory);
    // One-sided: MEMORY in FROM needs MEMORY on the updated table, while a FROM without the word
    // is accepted either way.
    if (in_memory && !table->InMemory) Fail(kMismatch);
    if (!SameTextIgnoringCase(ExtractTableName(name, ".DAT"), table->TableName)) Fail(kMismatch);
    std::string alias;
    if (Is("AS")) {
      Next();
      if (!IsName()) FailFound("Symbol or string expected after AS keyword, instead found '");
      alias = ReadName();
    } else if (IsName() && !IsAny(kUpdateAliasStops)) {
      alias = ReadName();
    }
    // The alias may be left out here, but if it is given it must be the updated table's
    // correlation name, ignoring case.
    if (!alias.empty() && !SameTextIgnoringCase(alias, table->CorrelationName)) Fail(kMismatch);
    ParseJoin(q, paren_count);
    while (IsSymbol(',')) {
      q.MultipleTables = true;
      Next();
      TSourceTable* other = AddSourceTable(q, kFromMissing, &paren_count);
      ReadAlias(q, *other, kUpdateAliasStops, false);
      ParseJoin(q, paren_count);
    }
  }
  ParseWhere(q);
  ParseNoAutoInc(q);
  ParseCommit(q);
  ParseNoJoinOptimize(q);
  ParseStatementEnd(q);
}

// Tables and joins are read as in the FROM of a SELECT, with a shorter list of words that end a
// table. There is no NOAUTOINC here, and the clauses after the tables have the fixed order WHERE,
// COMMIT, NOJOINOPTIMIZE.
void TSqlParser::ParseDelete(TDataQuery& q) {
  q.RequestLive = true;
  Next();
  Require("FROM", "FROM keyword expected, instead found '");
  int paren_count = 0;
  for (;;) {
    TSourceTable* table =
        AddSourceTable(q, "Table name expected after FROM keyword, instead found '", &paren_count);
    ReadAlias(q, *table, {"LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "COMMIT", "NOJOINOPTIMIZE"},
              false);
    ParseJoin(q, paren_count);
    if (!IsSymbol(',')) break;
    q.MultipleTables = true;
    Next();
  }
  ParseWhere(q);
  ParseCommit(q);
  ParseNoJoinOptimize(q);
  ParseStatementEnd(q);
}

void TSqlParser::ParseNoAutoInc(TDataQuery& q) {
  if (Accept("NOAUTOINC")) q.NoAutoInc = true;
}

void TSqlParser::ParseCommit(TDataQuery& q) {
  // Accepts "COMMIT INTERVAL 100", "COMMIT INTERVAL 100 FLUSH" and "COMMIT FLUSH". COMMIT with
  // nothing after it is an error in this clause, though it is a whole statement in
  // ParseCommitStatement.
  if (!Is("COMMIT")) return;
  Next();
  if (Is("INTERVAL")) {
    Next();
    q.CommitInterval = static_cast<std::int32_t>(
        ReadInteger("Integer value expected after INTERVAL keyword, instead found '", 0, INT32_MAX));
    // Tells an interval of 0 that was written out from one that was not given.
    q.CommitIntervalGiven = true;
    if (Accept("FLUSH")) q.CommitFlush = true;
  } else if (Is("FLUSH")) {
    Next();
    q.CommitFlush = true;
  } else {
    FailFound("INTERVAL and/or FLUSH keywords expected after COMMIT keyword, instead found '");
  }
}

void TSqlParser::ParseStartTransaction(TDataQuery& q) {
  Next();
  ParseStatementEnd(q);
}

void TSqlParser::ParseRollback(TDataQuery& q) {
  Next();
  Accept("WORK");
  ParseStatementEnd(q);
}

void TSqlParser::ParseCommitStatement(TDataQuery& q) {
  Next();
  Accept("WORK");
  if (Accept("FLUSH")) q.CommitFlush = true;
  ParseStatementEnd(q);
}

// --- Definitions ------------------------------------------------------------------

void TSqlParser::ReadDefinitionTable(TDataQuery& q, std::string_view missing) {
  if (!IsName()) FailFound(missing);
  bool in_memory = false;
  q.TableName = ReadTableReference(missing, nullptr, in_memory);
  if (in_memory) q.InMemory = true;
  // The expression parser gets the table name too, and EvaluateText later passes it on from there
  // to the type check.
  p_.TableName = q.TableName;
}

void TSqlParser::ParseIfNotExists(TDataQuery& q) {
  if (!Is("IF")) return;
  Next();
  Require("NOT", "NOT keyword expected after IF keyword, instead found '");
  Require("EXISTS", "EXISTS keyword expected after NOT keyword, instead found '");
  q.IfNotExists = true;
}

void TSqlParser::ParseIfExists(TDataQuery& q) {
  if (!Is("IF")) return;
  Next();
  Require("EXISTS", "EXISTS keyword expected after IF keyword, instead found '");
  q.IfExists = true;
}

// Reads a column name and its type. With type_optional the name may stand alone, as it does for
// DROP and for the old name in REDEFINE.
void TSqlParser::ParseColumnDefinition(TDataQuery& q, TCreateField& field, bool type_optional) {
  TExpTreeHolder column(ReadColumnOperand(kTableColumnPlace, TSqlReadLevel::kOperand));
  // ReadColumnOperand has just put the statement context back, so the place has to be set again
  // for the data type.
  p_.ClauseName = kTableColumnPlace.context;
  // Cleared so that a value other than zero afterwards can only come from ParseDataType. The
  // type's arguments are checked in that case alone.
  column->DataType = 0;
  p_.ParseDataType(column.get(), 0, type_optional);
  p_.ClauseName = kStatementContext;
  if (column->DataType != 0) {
    CheckCastTypeArguments(KURA_SQLPARSE, p_.DatabaseName, q.TableName, column.get(),
                           kTableColumnPlace.context);
  }
  // A second call for the same field means a column is being renamed. For "REDEFINE a b INTEGER"
  // the first call stores a, and the second moves a to OldColumnToken and stores b with its type.
  if (field.ColumnToken) field.OldColumnToken = std::move(field.ColumnToken);
  field.ColumnToken = std::move(column);
}

// Returns the constant as source text without evaluating it: a minus sign followed by 5 gives
// "-5". DEFAULT, MIN and MAX share it.
std::string TSqlParser::ParseConstantValue(std::string_view message) {
  std::string sign;
  if (IsSymbol('-') || IsSymbol('+')) {
    sign = Text();
    Next();
  }
  if (!(IsAny({"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "TRUE", "FALSE"}) ||
        p_.IsTokenClass(kTokenSingleQuoted) || p_.IsTokenClass(kTokenInteger) ||
        p_.IsTokenClass(kTokenNumber))) {
    // A sign is joined to whatever token follows it.
    if (sign.empty()) FailFound(message);
  }
  std::string text = sign + Text();
  // Anything longer is cut to 255 bytes without an error.
  if (text.size() > 255) text = text.substr(0, 255);
  Next();
  return text;
}

// The options have one fixed order and each is read at most once, so DEFAULT written after MAX
// stays unread and fails in the caller. The Given flags record that an option was written,
// whatever its value.
void TSqlParser::ParseColumnOptions(TCreateField& field) {
  if (Is("DESCRIPTION")) {
    Next();
    field.Description = Text();
    field.DescriptionGiven = true;
    Next();
  }
  if (Is("NOT")) {
    Next();
    Require("NULL", "NULL keyword expected after NOT keyword, instead found '");
    field.Required = true;
    field.RequiredGiven = true;
  }
  if (Is("DEFAULT")) {
    Next();
    field.DefaultValue =
        ParseConstantValue("Default expression expected after DEFAULT keyword, instead found '");
    field.DefaultValueGiven = true;
  }
  if (IsAny({"MIN", "MINIMUM"})) {
    Next();
    field.MinValue = ParseConstantValue(
        "Minimum expression expected after MIN or MINIMUM keyword, instead found '");
    field.MinValueGiven = true;
  }
  if (IsAny({"MAX", "MAXIMUM"})) {
    Next();
    field.MaxValue = ParseConstantValue(
        "Maximum expression expected after MAX or MAXIMUM keyword, instead found '");
    field.MaxValueGiven = true;
  }
  if (Is("CHARCASE")) {
    Next();
    if (Is("UPPER")) {
      field.CharCase = kCharCaseUpper;
    } else if (Is("LOWER")) {
      field.CharCase = kCharCaseLower;
    } else if (Is("NOCHANGE")) {
      field.CharCase = kCharCaseUnchanged;
    } else {
      FailFound(
          "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found '");
    }
    field.CharCaseGiven = true;
    Next();
  }
}

// The order is UNIQUE, then the direction, then NOCASE. CREATE INDEX and the primary key clauses
// share it, which is why these words come before INDEX or PRIMARY.
void TSqlParser::ParseIndexOptions(TCreateIndex& index) {
  if (Accept("UNIQUE")) index.Unique = true;
  if (IsAny({"ASC", "ASCENDING"})) {
    Next();
    index.Descending = false;
  } else if (IsAny({"DESC", "DESCENDING"})) {
    Next();
    index.Descending = true;
  }
  if (Accept("NOCASE")) index.NoCase = true;
}

void TSqlParser::ParseIndexColumns(TCreateIndex& index) {
  RequireSymbol('(', "Left parentheses expected, instead found '");
  for (;;) {
    TExpTreeHolder column(ReadColumnOperand(kIndexColumnPlace, TSqlReadLevel::kOperand));
    // The operand grammar also accepts "table.column", but an index belongs to the one table
    // already named, so a qualified column is refused.
    if (!column->TableName.empty()) {
      Fail("Invalid use of table correlation name '" + column->TableName + "'" +
           " specified in indexed columns");
    }
    index.Columns.push_back(std::move(column));
    if (!IsSymbol(',')) break;
    Next();
  }
  RequireSymbol(')', "Right parentheses expected, instead found '");
  // Called once the list is complete, as the names are built for all the columns together.
  index.BuildFieldNames();
}

void TSqlParser::ParseIndexCompression(TCreateIndex& index) {
  if (!Is("COMPRESS")) return;
  Next();
  if (Is("FULL")) {
    index.Compression = kCompressFull;
  } else if (Is("DUPBYTE")) {
    index.Compression = kCompressDupByte;
  } else if (Is("TRAILBYTE")) {
    index.Compression = kCompressTrailByte;
  } else if (Is("NONE")) {
    index.Compression = kCompressNone;
  } else {
    FailFound(
        "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead "
        "found '");
  }
  Next();
}

void TSqlParser::ParsePrimaryKey(TDataQuery& q, TPrimaryKeyClause clause) {
  if (Is("CONSTRAINT")) {
    Next();
    Next();  // the constraint's name, not kept
  }
  auto index = std::make_unique<TCreateIndex>();
  index->Query = &q;
  index->AddIndex = clause.Add;
  index->RedefineIndex = clause.Redefine;
  // The options stand before the words PRIMARY KEY, as in "UNIQUE DESC PRIMARY KEY (n)".
  ParseIndexOptions(*index);
  Require("PRIMARY", "PRIMARY keyword expected, instead found '");
  Require("KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
  ParseIndexColumns(*index);
  ParseIndexCompression(*index);
  // Added after the whole clause has been read, so a clause that fails leaves no partly filled
  // index in the query.
  q.CreateIndexes.push_back(std::move(index));
}

// Evaluates a text expression while parsing, with no rows behind it, for options whose value is
// needed as plain text. NULL, or a result that is neither string nor memo, gives an empty text and
// no error.
std::string TSqlParser::EvaluateText(const TSqlExpressionPlace& place) {
  TExpTreeHolder node(ReadExpression(place, TSqlReadLevel::kAdditive));
  CheckExpressionTypes(KURA_SQLPARSE, p_.DatabaseName, p_.TableName, place.context, node.get(),
                       nullptr, nullptr, {.Rewrite = false});
  TExpToken* value = EvaluateExpression(node.get(), nullptr, nullptr, 0, 0);
  std::string text;
  if (!value->IsNull && IsStringOrMemo(value->DataType, value->SubType)) {
    // The text is copied before FreeExpToken releases the value it was read from.
    text = std::string(NodeText(*value));
  }
  FreeExpToken(value);
  return text;
}

// The word lists and character sets after the columns are each optional but must come in the order
// STOP WORDS, SPACE CHARS, INCLUDE CHARS.
void TSqlParser::ParseTextIndex(TDataQuery& q) {
  if (!Is("TEXT")) return;
  Next();
  q.TextIndex = std::make_unique<TCreateIndex>();
  q.TextIndex->Query = &q;
  Require("INDEX", "INDEX keyword expected after TEXT keyword, instead found '");
  RequireSymbol('(', "Left parentheses expected after TEXTINDEX keyword, instead found '");
  for (;;) {
    q.TextIndex->Columns.emplace_back(
        ReadColumnOperand(kIndexColumnPlace, TSqlReadLevel::kOperand));
    if (!IsSymbol(',')) break;
    Next();
  }
  RequireSymbol(')', "Right parentheses expected after TEXT INDEX clause, instead found '");
  q.TextIndex->BuildFieldNames();
  if (Is("STOP")) {
    Next();
    Require("WORDS", "WORDS keyword expected after STOP keyword, instead found '");
    StringToWordList(EvaluateText(kStopWordsPlace), q.StopWords);
    q.StopWordsGiven = true;
  }
  if (Is("SPACE")) {
    Next();
    Require("CHARS", "CHARS keyword expected after SPACE keyword, instead found '");
    q.SpaceChars = StringToCharSet(EvaluateText(kCharSetPlace));
  }
  if (Is("INCLUDE")) {
    Next();
    Require("CHARS", "CHARS keyword expected after INCLUDE keyword, instead found '");
    q.IncludeChars = StringToCharSet(EvaluateText(kCharSetPlace));
  }
}

void TSqlParser::ParseDescription(TDataQuery& q) {
  if (!Is("DESCRIPTION")) return;
  Next();
  q.Description = Text();
  q.DescriptionGiven = true;
  Next();
}

void TSqlParser::ParseBlobBlockSize(TDataQuery& q) {
  if (!Is("BLOB")) return;
  Next();
  Require("BLOCK", "BLOCK keyword expected after BLOB keyword, instead found '");
  Require("SIZE", "SIZE keyword expected after BLOCK keyword, instead found '");
  q.BlobBlockSize = static_cast<std::uint16_t>(
      ReadInteger("Integer value expected after SIZE keyword, instead found '", 0, 0xFFFF));
  q.BlobBlockSizeGiven = true;
}

void TSqlParser::ParseUserVersion(TDataQuery& q) {
  if (!Is("USER")) return;
  Next();
  // The word is remembered before it is read, because both the error text and the field to fill
  // depend on it.
  const bool major = Is("MAJOR");
  if (!major && !Is("MINOR")) {
    FailFound("MAJOR or MINOR keyword expected after USER keyword, instead found '");
  }
  Next();
  Require("VERSION", major ? "VERSION keyword expected after MAJOR keyword, instead found '"
                           : "VERSION keyword expected after MINOR keyword, instead found '");
  const auto version = static_cast<std::uint16_t>(
      ReadInteger("Integer value expected after VERSION keyword, instead found '", 0, 0xFFFF));
  if (major) {
    q.UserMajorVersion = version;
    q.UserMajorVersionGiven = true;
  } else {
    q.UserMinorVersion = version;
    q.UserMinorVersionGiven = true;
  }
}

void TSqlParser::ParseLastAutoInc(TDataQuery& q) {
  if (!Is("LAST")) return;
  Next();
  Require("AUTOINC", "AUTOINC keyword expected after LAST keyword, instead found '");
  p_.MarkStart();
  // Read at the unary level so that a sign belongs to the number while anything after it is left
  // for the next option.
  TExpTreeHolder value(ReadExpression(kAutoIncPlace, TSqlReadLevel::kUnary));
  const std::string text = p_.GetMarkedText();
  const TExpToken* constant = value.get();
  std::int64_t sign = 1;
  // Takes off one sign. With two signs the operand is itself a unary node, which then fails the
  // constant test below.
  if (constant->Kind == kKindUnary && constant->Left != nullptr) {
    if (constant->Code == kOpNegate) sign = -1;
    constant = constant->Left;
  }
  if (constant->Kind != kKindConstant || !IsIntegerType(constant->DataType) ||
      constant->IsNull) {
    Fail("Integer constant expected after AUTOINC keyword, instead found '" + text + "'");
  }
  // A signed value keeps its sign; the counter takes no negative start, so a
  // negative number stores as not given.
  const std::int64_t number = sign * NodeInteger(*constant);
  // 100 is stored as 100. Both -5 and 3000000000 become -1, the latter because it is above
  // INT32_MAX.
  q.LastAutoInc = number < 0 || number > INT32_MAX ? -1 : static_cast<std::int32_t>(number);
}

void TSqlParser::ParseNoBackup(TDataQuery& q) {
  if (Accept("NOBACKUP")) q.NoBackup = true;
}

void TSqlParser::ParseTableOptions(TDataQuery& q, bool alter) {
  ParseTextIndex(q);
  ParseDescription(q);
  ParseBlobBlockSize(q);
  ParseLanguage(q);
  ParseEncrypted(q);
  // Each call reads one USER clause, so calling it twice allows MAJOR and MINOR together, in
  // either order.
  ParseUserVersion(q);
  ParseUserVersion(q);
  ParseLastAutoInc(q);
  if (alter) ParseNoBackup(q);
}

void TSqlParser::ParseCreateTable(TDataQuery& q) {
  Next();
  ParseIfNotExists(q);
  ReadDefinitionTable(q, "Table name expected after CREATE TABLE keywords, instead found '");
  RequireSymbol('(', "Left parentheses expected before list of table columns, instead found '");
  // The words that start a key or a table option end the column list, also after a comma: in "n
  // INTEGER, PRIMARY KEY (n)" the comma is read as part of the list and the loop then stops at
  // PRIMARY. A list closed at once by ")" has no columns and passes.
  while (!IsAny(kPrimaryKeyStarts) &&
         !IsAny({"TEXT", "DESCRIPTION", "BLOB", "LANGUAGE", "ENCRYPTED", "USER"}) &&
         !IsSymbol(')')) {
    auto field = std::make_unique<TCreateField>();
    field->Query = &q;
    TCreateField& ref = *field;
    // The query owns the field from here on, and the reference stays good because the list holds a
    // pointer to it.
    q.CreateFields.push_back(std::move(field));
    ParseColumnDefinition(q, ref, false);
    if (!IsSymbol(',')) ParseColumnOptions(ref);
    if (!IsSymbol(',')) break;
    Next();
  }
  if (IsAny(kPrimaryKeyStarts)) ParsePrimaryKey(q, {.Add = false});
  ParseTableOptions(q, false);
  // The closing parenthesis comes after the key and the table options, so these stand inside the
  // parentheses together with the columns.
  RequireSymbol(')', "Right parentheses expected after CREATE TABLE statement, instead found '");
  ParseStatementEnd(q);
}

void TSqlParser::ParseCreateIndex(TDataQuery& q) {
  auto index = std::make_unique<TCreateIndex>();
  index->Query = &q;
  TCreateIndex& ref = *index;
  // Added before it is filled, which is why the rest goes through the reference.
  q.CreateIndexes.push_back(std::move(index));
  ParseIndexOptions(ref);
  Require("INDEX", "INDEX keyword expected, instead found '");
  ParseIfNotExists(q);
  if (!IsName()) FailFound("Index name expected after INDEX keyword, instead found '");
  ref.IndexName = ReadName();
  Require("ON", "ON keyword expected after index name, instead found '");
  ReadDefinitionTable(q, "Table name expected after ON keyword, instead found '");
  ParseIndexColumns(ref);
  ParseIndexCompression(ref);
  ParseStatementEnd(q);
}

void TSqlParser::ParseAlterTable(TDataQuery& q) {
  Next();
  ReadDefinitionTable(q, "Table name expected after ALTER TABLE keywords, instead found '");
  while (IsAny({"ADD", "REDEFINE", "DROP"})) {
    if (IsAny({"ADD", "REDEFINE"})) {
      // Remembered before Next, since the same code reads both ADD and REDEFINE and only this flag
      // tells them apart later.
      const bool add = Is("ADD");
      Next();
      if (IsAny(kPrimaryKeyStarts)) {
        ParsePrimaryKey(q, {.Add = add, .Redefine = !add});
      } else {
        Accept("COLUMN");
        auto field = std::make_unique<TCreateField>();
        field->Query = &q;
        field->AddColumn = add;
        field->RedefineColumn = !add;
        TCreateField& ref = *field;
        q.CreateFields.push_back(std::move(field));
        // ADD needs a type. REDEFINE may go without one here, because a new name can follow the
        // old one before the type is given.
        ParseColumnDefinition(q, ref, !add);
        // Decides whether a second name follows in REDEFINE. A word that starts a column option or
        // a position does not count, so "REDEFINE a NOT NULL" keeps the name a, while "REDEFINE a
        // b INTEGER" renames it to b. A new column option has to be added to this list.
        if (!add && !AtEnd() && !IsSymbol(';') && !IsSymbol(',') &&
            (IsName() || p_.IsTokenClass(kTokenInteger) || p_.IsTokenClass(kTokenNumber) ||
             p_.IsTokenClass(kTokenCharCode)) &&
            !IsAny({"AT", "DESCRIPTION", "NOT", "DEFAULT", "MIN", "MINIMUM", "MAX", "MAXIMUM",
                    "CHARCASE"})) {
          ParseColumnDefinition(q, ref, true);
        }
        if (!IsSymbol(',')) {
          // The position comes before the column options and is read nowhere else, so CREATE TABLE
          // does not take one.
          if (Is("AT")) {
            Next();
            ref.Position = static_cast<std::int16_t>(
                ReadInteger("Integer value expected after AT keyword, instead found '", 0, INT16_MAX));
          }
          ParseColumnOptions(ref);
        }
      }
    } else {
      Next();  // DROP
      if (!IsAny({"CONSTRAINT", "PRIMARY"})) {
        Accept("COLUMN");
        auto field = std::make_unique<TCreateField>();
        field->Query = &q;
        field->DropColumn = true;
        TCreateField& ref = *field;
        q.CreateFields.push_back(std::move(field));
        ParseColumnDefinition(q, ref, true);
      } else {
        if (Is("CONSTRAINT")) {
          // Two steps: the word CONSTRAINT and the name after it, which is not kept.
          Next();
          Next();
        }
        // Dropping the key is recorded as an index entry without columns, on which neither
        // AddIndex nor RedefineIndex is assigned.
        auto index = std::make_unique<TCreateIndex>();
        index->Query = &q;
        q.CreateIndexes.push_back(std::move(index));
        Require("PRIMARY", "PRIMARY keyword expected, instead found '");
        Require("KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
      }
    }
    if (!IsSymbol(',')) break;
    Next();
    // A comma may also lead into the table options, which are read after the loop.
    if (!IsAny({"ADD", "REDEFINE", "DROP"})) break;
  }
  ParseTableOptions(q, true);
  ParseStatementEnd(q);
}

void TSqlParser::ParseDropTable(TDataQuery& q) {
  Next();
  ParseIfExists(q);
  ReadDefinitionTable(q, "Table name expected after DROP TABLE keywords, instead found '");
  ParseStatementEnd(q);
}

void TSqlParser::ParseDropIndex(TDataQuery& q) {
  Next();
  ParseIfExists(q);
  if (Accept("MEMORY")) q.InMemory = true;
  constexpr std::string_view kMissing = "Table name expected after DROP INDEX keywords, instead found '";
  if (!IsName()) FailFound(kMissing);
  // "table.index" has the shape of a qualified column, so it is read as one operand:
  // "orders.byname" gives the table orders as TableName and the index byname as ColumnName.
  TExpTreeHolder target(ReadExpression(kIndexNamePlace, TSqlReadLevel::kOperand));
  if (IsSymbol('\\')) {
    Next();
    if (!IsName()) FailFound(kMissing);
    // With a folder the first operand is just the folder, and the second holds table and index:
    // data\orders.byname gives the table "data\orders" and the index byname. The folder may also
    // have been read as a text constant, whose value is in Text and not in ColumnName.
    const std::string folder = target->ColumnName.empty() ? target->Text : target->ColumnName;
    TExpTreeHolder second(ReadExpression(kIndexNamePlace, TSqlReadLevel::kOperand));
    q.TableName = folder + "\\" + second->TableName;
    q.IndexName = second->ColumnName;
  } else {
    q.TableName = target->TableName;
    q.IndexName = target->ColumnName;
  }
  ParseStatementEnd(q);
}

}  // namespace

// The query must already belong to a statement whose parser stands on the first token of the text
// to read. Each call makes a new TSqlParser, so the count of UNION parts starts at zero for it,
// while the tokens go on from where the statement's parser is.
void ParseStatement(TDataQuery* query, TStatementPlace place, TDataQuery* parent) {
  TSqlParser parser(*query->Statement);
  parser.ParseStatement(*query, place, parent);
}

}  // namespace kura
