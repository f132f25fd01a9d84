/*
 * Turns the parsed model of a statement into one line of text. DumpStatement walks the queries in
 * their stored order and DumpQuery writes each as its kind followed by parts joined with "; ".
 * Conditions and values inside a query go through DumpTree, which recurses over the expression
 * nodes. Settings that were not given are mostly left out, so a text shows what the parser
 * recorded and stays short. The order of the parts is fixed by the code, and moving one changes
 * the text of every statement that has it.
 */
#include "engine/sql/testing/sql_model_dump.h"

#include <string>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/sql/sql_model.h"

namespace kura::testing {
namespace {

// The separator goes in only when something is already there, so a text neither starts nor ends
// with "; ".
void AddPart(std::string& out, const std::string& part) {
  if (!out.empty()) out += "; ";
  out += part;
}

void AddFlag(std::string& out, bool flag, const char* name) {
  if (flag) AddPart(out, name);
}

// Finds the query by address, not by content, and gives its index in Queries. A null pointer or a
// query of another statement gives -1, which then shows as "q-1".
int QueryNumber(const TQueryStatement& statement, const TDataQuery* query) {
  for (std::size_t i = 0; i < statement.Queries.size(); ++i) {
    if (statement.Queries[i].get() == query) return static_cast<int>(i);
  }
  return -1;
}

std::string DumpQuery(const TQueryStatement& statement, const TDataQuery& q) {
  std::string out = std::string(StatementKindName(q.Kind));
  AddFlag(out, q.IsSubQuery, "sub");
  AddFlag(out, q.IsUnionPart, "union-part");
  AddFlag(out, q.Parenthesized, "paren");
  AddFlag(out, q.Distinct, "distinct");
  AddFlag(out, q.SelectAll, "select-all");
  AddFlag(out, q.HasAverage, "avg");
  AddFlag(out, q.HasComputedColumns, "computed");
  AddFlag(out, q.MultipleTables, "multi");
  AddFlag(out, q.NoJoinOptimize, "nojoinopt");
  AddFlag(out, q.InMemory, "memory");
  AddFlag(out, q.WithLocks, "locks");
  AddFlag(out, q.IfExists, "if-exists");
  AddFlag(out, q.IfNotExists, "if-not-exists");
  AddFlag(out, q.NoAutoInc, "noautoinc");
  AddFlag(out, q.NoBackup, "nobackup");
  AddFlag(out, q.CommitFlush, "flush");
  // The Given flag decides, not the number, so an interval written as 0 still shows.
  if (q.CommitIntervalGiven) AddPart(out, "interval " + std::to_string(q.CommitInterval));
  if (!q.TableName.empty()) AddPart(out, "table " + q.TableName);
  if (!q.IndexName.empty()) AddPart(out, "index " + q.IndexName);
  for (const auto& field : q.ResultFields) {
    std::string item = "col " + (field->TableCorrelation.empty() ? "" : field->TableCorrelation + ".") +
                       field->ColumnName;
    if (field->Aggregate != 0) item += " agg" + std::to_string(field->Aggregate);
    if (field->IsExpression) item += " expr[" + field->ExpressionText + "]";
    if (!field->ResultName.empty()) item += " as " + field->ResultName;
    if (!field->DefaultName) item += " (alias)";
    AddPart(out, item);
  }
  for (const auto& table : q.SourceTables) {
    std::string item = "from " + table->TableName;
    // A correlation equal to the table's name adds nothing: table a as x gives "from a x", table a
    // alone gives "from a".
    if (table->CorrelationName != table->TableName) item += " " + table->CorrelationName;
    if (table->InMemory) item += " (memory)";
    // The folder shows only when it differs from the statement's own, so the usual text holds no
    // path that changes between runs. A table in memory is marked as such and its folder is not
    // compared.
    if (!table->InMemory && table->DatabaseDirectory != statement.DatabaseFolder()) {
      item += " in " + table->DatabaseDirectory;
    }
    AddPart(out, item);
  }
  for (const auto& join : q.JoinExpressions) {
    AddPart(out, "join" + std::to_string(join->Kind) + " " + join->Table->CorrelationName + " on " +
                     DumpTree(join->Condition.get()));
  }
  // The flag and the tree are recorded apart: a flag set with no tree shows as "where nil".
  if (q.HasWhere) AddPart(out, "where " + DumpTree(q.WhereCondition.get()));
  for (const auto& item : q.GroupByFields) {
    // A column number other than 0 stands in place of the name, so grouping by the second column
    // gives "group #2". ORDER BY below does the same.
    AddPart(out, "group " + (item->TableCorrelation.empty() ? "" : item->TableCorrelation + ".") +
                     (item->ColumnNumber ? "#" + std::to_string(item->ColumnNumber) : item->ColumnName));
  }
  if (q.HasHaving) AddPart(out, "having " + DumpTree(q.HavingCondition.get()));
  for (const auto& item : q.OrderByFields) {
    AddPart(out, "order " + (item->TableCorrelation.empty() ? "" : item->TableCorrelation + ".") +
                     (item->ColumnNumber ? "#" + std::to_string(item->ColumnNumber) : item->ColumnName) +
                     (item->Descending ? " desc" : ""));
  }
  AddFlag(out, q.OrderByNoCase, "order-nocase");
  // A negative count means none was given, so 0 is a real value and gives "top 0".
  if (q.TopCount >= 0) AddPart(out, "top " + std::to_string(q.TopCount));
  if (q.LanguageGiven) AddPart(out, "language " + std::to_string(q.LanguageId));
  if (q.SortGiven) AddPart(out, "sort " + std::to_string(q.SortId));
  // The password itself is never shown.
  if (q.EncryptionGiven) AddPart(out, q.Encrypted ? "encrypted" : "not-encrypted");
  if (q.HasUnion) {
    // A linked query is shown by its number only; its own text stands at that place, counted from
    // 0, in DumpStatement's output.
    AddPart(out, std::string(q.UnionAll ? "union-all" : "union") + " q" +
                     std::to_string(QueryNumber(statement, q.UnionQuery)));
  }
  if (q.HasInsertQuery) AddPart(out, "insert-query q" + std::to_string(QueryNumber(statement, q.InsertQuery)));
  // Fields and values are paired by index. A field with no value at its index is still shown,
  // without the " = ".
  for (std::size_t i = 0; i < q.UpdateFields.size(); ++i) {
    std::string item = "set " + (q.UpdateFields[i]->TableCorrelation.empty()
                                     ? ""
                                     : q.UpdateFields[i]->TableCorrelation + ".") +
                       q.UpdateFields[i]->ColumnName;
    if (i < q.UpdateValues.size()) item += " = " + DumpTree(q.UpdateValues[i]->Value.get());
    AddPart(out, item);
  }
  // Values beyond the last field follow on their own. With no fields at all, as in an INSERT
  // without a column list, the loop starts at 0 and each value becomes a "value" part.
  for (std::size_t i = q.UpdateFields.size(); i < q.UpdateValues.size(); ++i) {
    AddPart(out, "value " + DumpTree(q.UpdateValues[i]->Value.get()));
  }
  for (const auto& field : q.CreateFields) {
    // The flags are tested in this order, so the first one set names the change; with none set it
    // is a plain field.
    std::string item = field->AddColumn ? "add " : field->RedefineColumn ? "redefine " : field->DropColumn ? "drop " : "field ";
    const TExpToken* token = field->ColumnToken.get();
    // With an old column recorded, both names show, as in "a -> b".
    if (field->OldColumnToken) item += field->OldColumnToken->ColumnName + " -> ";
    item += token->ColumnName;
    // A data type of 0 means the column carries no type, and size and scale are left out with it.
    if (token->DataType != 0) {
      item += " type" + std::to_string(token->DataType) + "/" + std::to_string(token->SubType) +
              " size" + std::to_string(token->ValueSize) + " scale" + std::to_string(token->Scale);
    }
    if (field->Position != 0) item += " at" + std::to_string(field->Position);
    if (field->DescriptionGiven) item += " desc[" + field->Description + "]";
    if (field->Required) item += " required";
    // Because the Given flag is tested and not the text, an empty default shows as "default[]" and
    // differs from no default.
    if (field->DefaultValueGiven) item += " default[" + field->DefaultValue + "]";
    if (field->MinValueGiven) item += " min[" + field->MinValue + "]";
    if (field->MaxValueGiven) item += " max[" + field->MaxValue + "]";
    if (field->CharCaseGiven) item += " case" + std::to_string(field->CharCase);
    AddPart(out, item);
  }
  // Shared by the keys and the text index so that both read alike. A unique key k on a and b gives
  // "key k (a,b) unique".
  const auto dump_index = [&](const char* what, const TCreateIndex& index) {
    std::string item = what;
    if (!index.IndexName.empty()) item += " " + index.IndexName;
    item += " (";
    for (std::size_t i = 0; i < index.FieldNames.size(); ++i) {
      item += (i ? "," : "") + index.FieldNames[i];
    }
    item += ")";
    if (index.Unique) item += " unique";
    if (index.Descending) item += " desc";
    if (index.NoCase) item += " nocase";
    if (index.Compression) item += " compress" + std::to_string(index.Compression);
    if (index.AddIndex) item += " add";
    if (index.RedefineIndex) item += " redefine";
    AddPart(out, item);
  };
  for (const auto& index : q.CreateIndexes) dump_index("key", *index);
  if (q.TextIndex) dump_index("text", *q.TextIndex);
  if (q.StopWordsGiven) AddPart(out, "stop-words " + std::to_string(q.StopWords.Count()));
  if (q.DescriptionGiven) AddPart(out, "description[" + q.Description + "]");
  if (q.BlobBlockSizeGiven) AddPart(out, "blob-block " + std::to_string(q.BlobBlockSize));
  if (q.UserMajorVersionGiven) AddPart(out, "major " + std::to_string(q.UserMajorVersion));
  if (q.UserMinorVersionGiven) AddPart(out, "minor " + std::to_string(q.UserMinorVersion));
  if (q.LastAutoInc >= 0) AddPart(out, "last-autoinc " + std::to_string(q.LastAutoInc));
  return out;
}

}  // namespace

// Leaves give their own text; any other node gives its Text and then its operands in parentheses.
// A node with Text "+" over column t.a and constant 1 becomes "(+ t.a 1)".
std::string DumpTree(const TExpToken* node) {
  if (node == nullptr) return "nil";
  switch (node->Kind) {
    case kKindColumn:
      return (node->TableName.empty() ? "" : node->TableName + ".") + node->ColumnName;
    case kKindConstant:
      // Tested before the data type, so a marker reads "?" whatever type or text its node has.
      if (node->IsParameter) return "?";
      if (node->DataType == 1) return "'" + node->Text + "'";
      return node->Text;
    case kKindSubSelect:
      return "(SELECT)";
    default:
      break;
  }
  std::string out = "(" + node->Text;
  // A missing operand is skipped here and not passed on, which would write "nil"; a node with one
  // operand reads "(NOT x)".
  if (node->Left != nullptr) out += " " + DumpTree(node->Left);
  if (node->Right != nullptr) out += " " + DumpTree(node->Right);
  for (const TExpToken* argument : node->Arguments) out += " " + DumpTree(argument);
  return out + ")";
}

std::string DumpStatement(const TQueryStatement& statement) {
  std::string out;
  for (const auto& query : statement.Queries) {
    if (!out.empty()) out += " || ";
    out += DumpQuery(statement, *query);
  }
  return out;
}

}  // namespace kura::testing
