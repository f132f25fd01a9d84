// Table and index definitions. The application creates and upgrades every
// table of its folders with these statements, so ALTER TABLE keeps each
// column's field id (the engine carries values over by id), keeps whatever
// table option the statement does not name, and checks every name before
// the engine touches a file.

#include "engine/sql/execute/sql_define.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/collation.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/path_routines.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"

namespace kura {
namespace {

// Never returns, which its callers rely on: they use the iterator they have just compared with
// end() without a further test.
[[noreturn]] void RaiseDefinitionSqlError(const TDataQuery& q, std::string_view message) {
  RaiseEngineError(KURA_SQLPARSE,
                   {.database = q.Statement->Directory->GetDatabaseName(), .message = message});
}

// The data-lost causes of the engine's restructure that a DROP COLUMN
// brings: the dropped field's values.
constexpr std::uint8_t kDefineLossFieldDropped = 3;
// Told apart from the other refused causes so that ALTER TABLE can raise it as a key violation.
constexpr std::uint8_t kDefineLossKeyViolation = 1;

// The directory a definition names, and the table name in it; closed when
// the statement is done with it.
class TDefinitionTarget {
 public:
  // Each definition function creates its target before its cursor. Locals are destroyed in reverse
  // order, so the cursor is gone before the directory it was opened on is closed, also when an
  // error is raised.
  explicit TDefinitionTarget(TDataQuery& q) : session_(q.Statement->Directory->Session()) {
    const std::string normal = NormalizePathDelimiters(q.TableName);
    // The query keeps the normalized name from here on, so the caller's TDataQuery is changed.
    q.TableName = normal;
    name_ = ExtractTableName(normal, ".DAT");
    if (q.InMemory) {
      directory_ = session_->OpenDataDirectory("Memory", "");
    } else if (IsPathQualified(normal)) {
      // Cutting the table part off the end leaves the folder: "sub/orders" gives "sub/", whose
      // delimiter is then removed. The folder is used as written and is not joined to the database
      // folder.
      const std::string folder =
          normal.substr(0, normal.size() - ExtractTableName(normal, "").size());
      directory_ = session_->OpenDataDirectory("", RemoveTrailingPathDelimiters(folder));
    } else {
      // A bare table name belongs to the statement's own database folder.
      directory_ = session_->OpenDataDirectory("", q.Statement->DatabaseFolder());
    }
  }
  ~TDefinitionTarget() { session_->CloseDataDirectory(directory_); }
  TDefinitionTarget(const TDefinitionTarget&) = delete;
  TDefinitionTarget& operator=(const TDefinitionTarget&) = delete;

  TDataDirectory* Directory() const { return directory_; }
  const std::string& Name() const { return name_; }

  // A cursor set up as every definition wants it: exclusive, in memory as
  // the statement says, neither temporary nor a result table.
  std::unique_ptr<TDataCursor> NewCursor(const TDataQuery& q) const {
    auto cursor = std::make_unique<TDataCursor>(directory_);
    SetUp(q, *cursor);
    return cursor;
  }
  // Separate from NewCursor because ALTER TABLE sets the same cursor up a second time, after
  // closing it and before the restructure.
  void SetUp(const TDataQuery& q, TDataCursor& cursor) const {
    cursor.SetTableName(name_);
    cursor.SetExclusive(true);
    cursor.SetInMemory(q.InMemory);
    cursor.SetTemporary(false);
    cursor.SetResultTable(false);
  }
  // Opens the table, asking the statement's password handler for an
  // encrypted one.
  void Open(const TDataQuery& q, TDataCursor& cursor) const {
    if (q.Statement->PasswordHandler()) cursor.SetPasswordEvent(q.Statement->PasswordHandler());
    cursor.Open();
    // The handler serves this one opening and does not stay on the cursor.
    cursor.SetPasswordEvent(nullptr);
  }

 private:
  TDataSession* session_;
  TDataDirectory* directory_ = nullptr;
  std::string name_;
};

// The field descriptor of a column definition (the other items zero).
TFieldDescriptor DescriptorOfColumn(const TCreateField& field, std::uint16_t number) {
  TFieldDescriptor desc;
  desc.FieldNumber = number;
  // A new name given in the definition wins over the name the item was written with.
  desc.Name = field.NewFieldName.empty() ? field.FieldName : field.NewFieldName;
  desc.Description = field.Description;
  desc.FieldType = field.FieldType;
  desc.SubType = field.FieldSubType;
  // A BLOB column has no declared length in the record, so whatever size the statement carried is
  // dropped.
  desc.Size = field.FieldType == kFieldTypeBlob ? 0 : field.Size;
  desc.Decimals = field.Scale;
  desc.Required = field.Required ? 1 : 0;
  desc.CharCase = field.CharCase;
  desc.MinValue = field.MinValue;
  desc.MaxValue = field.MaxValue;
  desc.DefaultValue = field.DefaultValue;
  return desc;
}

// Only what a definition sets of a stored descriptor: the engine lays the
// record out again.
TFieldDescriptor DefinedPartOf(const TFieldDescriptor& stored) {
  TFieldDescriptor desc;
  // This is the field id, not the column's place in the table. It must be copied unchanged, since
  // it ties the column to its stored values when the table is restructured.
  desc.FieldNumber = stored.FieldNumber;
  desc.Name = stored.Name;
  desc.Description = stored.Description;
  desc.FieldType = stored.FieldType;
  desc.SubType = stored.SubType;
  desc.Size = stored.Size;
  desc.Decimals = stored.Decimals;
  desc.Required = stored.Required;
  desc.CharCase = stored.CharCase;
  desc.MinValue = stored.MinValue;
  desc.MaxValue = stored.MaxValue;
  desc.DefaultValue = stored.DefaultValue;
  return desc;
}

using TDefinedFields = std::vector<TFieldDescriptor>;

// Returns end() for an unknown name, which callers must test. The iterator is good only until
// `fields` is next inserted into or erased from.
TDefinedFields::iterator FindDefinedField(TDefinedFields& fields, std::string_view name) {
  return std::find_if(fields.begin(), fields.end(), [&](const TFieldDescriptor& f) {
    return SameTextIgnoringCase(f.Name, name);
  });
}

// The key fields of an index, by name among `fields`, as their field ids.
void SetIndexKeyFields(const TDataQuery& q, const TCreateIndex& definition,
                       TDefinedFields& fields, TIndexDescriptor& index, bool text_index) {
  // Counted up as the fields are stored: after three known columns it is 3.
  index.KeyFieldCount = 0;
  for (std::size_t i = 0; i < definition.FieldNames.size(); ++i) {
    const std::string& column = definition.FieldNames[i];
    const auto found = FindDefinedField(fields, column);
    if (found == fields.end()) {
      RaiseDefinitionSqlError(
          q, "Invalid field name '" + column + "'" +
                 (text_index ? std::string(" specified for text index")
                             : " specified for index " + ("'" + definition.IndexName + "'")));
    }
    // Every name is looked up, so an unknown one raises wherever it stands; this test keeps the
    // write within the fixed FieldNumbers array.
    if (i < index.FieldNumbers.size()) {
      index.FieldNumbers[i] = found->FieldNumber;
      index.KeyFieldCount = static_cast<std::uint8_t>(i + 1);
    }
  }
}

TIndexDescriptor IndexDescriptorOf(const TDataQuery& q, const TCreateIndex& definition,
                                   TDefinedFields& fields) {
  TIndexDescriptor index;
  // A longer name is cut to the length the descriptor can hold, while error messages show it in
  // full.
  index.Name = definition.IndexName.substr(0, kMaxIndexNameLength);
  index.Descending = definition.Descending ? 1 : 0;
  // DESC applies to the index as a whole, so each field's flag is set along with the index's own.
  if (definition.Descending) index.FieldDescending.fill(1);
  index.CaseInsensitive = definition.NoCase ? 1 : 0;
  index.Unique = definition.Unique ? 1 : 0;
  index.Compression = definition.Compression;
  SetIndexKeyFields(q, definition, fields, index, false);
  return index;
}

// Text indexes get a fixed name and full compression whatever the statement says; only the columns
// come from it.
TIndexDescriptor TextIndexDescriptorOf(const TDataQuery& q, TDefinedFields& fields) {
  TIndexDescriptor index;
  index.Name = kTextIndexName;
  index.Compression = kcFull;
  SetIndexKeyFields(q, *q.TextIndex, fields, index, true);
  return index;
}

void DefineCreateTable(TDataQuery& q) {
  TDefinitionTarget target(q);
  // An existing table ends the statement quietly, before its columns or indexes are looked at.
  if (q.IfNotExists && target.Directory()->TableExists(target.Name(), q.InMemory)) return;
  TDataCursor::TTableDefinition definition = TableOptionsOf(q);
  std::uint16_t number = 0;
  for (const auto& field : q.CreateFields) {
    // Columns are numbered from 1 in the order written, and the same number becomes the field id
    // that the index definitions below refer to.
    field->AssignDefinition(++number);
    definition.Fields.push_back(DescriptorOfColumn(*field, number));
  }
  // The first index is the primary key, the others secondary ones; the
  // engine refuses more secondary indexes than it holds.
  for (std::size_t i = 0; i < q.CreateIndexes.size() && i <= static_cast<std::size_t>(kMaxSecondaryIndexes); ++i) {
    // Needs definition.Fields complete, because key columns are resolved by name among them.
    definition.Indexes[i] = IndexDescriptorOf(q, *q.CreateIndexes[i], definition.Fields);
  }
  // With no index at all, size() - 1 would wrap round, so the count is set only inside this test.
  if (!q.CreateIndexes.empty()) {
    // The primary key is stored without a name; DROP INDEX likewise addresses it by an empty one.
    definition.Indexes[kPrimaryIndexSlot].Name.clear();
    // The cap keeps the count from wrapping in its byte: 300 indexes give 299, stored as 255 and
    // not as 43, so the engine still sees too many.
    definition.SecondaryIndexCount =
        static_cast<std::uint8_t>(std::min<std::size_t>(q.CreateIndexes.size() - 1, 255));
  }
  if (q.TextIndex) definition.Indexes[kTextIndexSlot] = TextIndexDescriptorOf(q, definition.Fields);
  // Only a pointer is handed over, so the query must outlive the CreateTable call below.
  if (q.StopWordsGiven) definition.StopWords = &q.StopWords;
  definition.SpaceChars = q.SpaceChars;
  definition.IncludeChars = q.IncludeChars;
  definition.Overwrite = false;
  auto cursor = target.NewCursor(q);
  cursor->CreateTable(definition);
}

void DefineDropTable(TDataQuery& q) {
  TDefinitionTarget target(q);
  // Without IF EXISTS a missing table goes on to DeleteTable, which leaves the outcome to the
  // engine.
  if (q.IfExists && !target.Directory()->TableExists(target.Name(), q.InMemory)) return;
  auto cursor = target.NewCursor(q);
  cursor->DeleteTable();
}

// Where a column item puts its column: AT n from 1, the end for 0 or past
// the last column.
std::size_t ColumnAtPosition(std::int16_t position, std::size_t count) {
  // The result for "the end" is `count` itself. Callers pass one more than the present columns and
  // cap the result: with 3 columns, AT 2 gives index 1, AT 4 gives 3, and AT 9 gives 4, capped to
  // 3.
  if (position <= 0 || static_cast<std::size_t>(position) > count) return count;
  return static_cast<std::size_t>(position) - 1;
}

// Applies one ADD, DROP or redefinition to the column list in memory; the table itself is not
// touched until the restructure.
void ApplyColumnItem(const TDataQuery& q, TCreateField& item, TDefinedFields& fields,
                     std::uint16_t& next_id) {
  item.AssignDefinition(0);
  if (item.AddColumn) {
    // The id is taken from next_id whatever position the column gets, so inserting it in front
    // leaves the other columns' ids as they are.
    const TFieldDescriptor desc = DescriptorOfColumn(item, next_id++);
    const std::size_t at = ColumnAtPosition(item.Position, fields.size() + 1);
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(std::min(at, fields.size())), desc);
    return;
  }
  auto found = FindDefinedField(fields, item.FieldName);
  if (found == fields.end()) RaiseDefinitionSqlError(q, "Column " + item.FieldName + " not found");
  if (item.DropColumn) {
    fields.erase(found);
    return;
  }
  if (item.Position != 0) {
    // The descriptor is copied first because erase invalidates `found`. The position then counts
    // places in the list without this column: of a, b, c, moving a AT 3 gives b, c, a.
    TFieldDescriptor moved = *found;
    fields.erase(found);
    const std::size_t at = ColumnAtPosition(item.Position, fields.size() + 1);
    found = fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(std::min(at, fields.size())),
                          moved);
  }
  TFieldDescriptor& desc = *found;
  // A type of 0 means that the item names none, so type, size and decimals stay together as
  // stored.
  if (item.FieldType != 0) {
    desc.FieldType = item.FieldType;
    desc.SubType = item.FieldSubType;
    desc.Size = item.FieldType == kFieldTypeBlob ? 0 : item.Size;
    desc.Decimals = item.Scale;
  }
  if (!item.NewFieldName.empty()) desc.Name = item.NewFieldName;
  // The Given flags tell an item left out from one set to empty: an empty description that was
  // given clears the stored one.
  if (item.DescriptionGiven) desc.Description = item.Description;
  if (item.CharCaseGiven) desc.CharCase = item.CharCase;
  if (item.RequiredGiven) desc.Required = item.Required ? 1 : 0;
  if (item.DefaultValueGiven) desc.DefaultValue = item.DefaultValue;
  if (item.MinValueGiven) desc.MinValue = item.MinValue;
  if (item.MaxValueGiven) desc.MaxValue = item.MaxValue;
}

// Builds the full new definition from the stored table with the statement's changes laid over it,
// closes the table, and lets the engine restructure it. Names are resolved before the close, so an
// unknown column raises while the table is still unchanged.
void DefineAlterTable(TDataQuery& q) {
  TDefinitionTarget target(q);
  auto cursor = target.NewCursor(q);
  target.Open(q, *cursor);

  TDataCursor::TRestructureDefinition r;
  TDataCursor::TTableDefinition& d = r.Table;
  d.Encrypted = q.EncryptionGiven ? q.Encrypted : cursor->GetTableEncrypted();
  d.Password = q.EncryptionGiven ? q.Password : cursor->GetTablePassword();
  d.LanguageId = q.LanguageGiven ? q.LanguageId : cursor->GetLanguageId();
  // A new language takes the statement's sort order even when none was named, so that the old
  // table's order is not carried into another language.
  d.SortId = q.LanguageGiven || q.SortGiven ? q.SortId : cursor->GetSortId();
  d.BlobBlockSize = q.BlobBlockSizeGiven ? q.BlobBlockSize : cursor->GetBlobBlockSize();
  d.Description = q.DescriptionGiven ? q.Description : cursor->GetTableDescription();
  d.UserMajorVersion = q.UserMajorVersionGiven ? q.UserMajorVersion : cursor->GetUserMajorVersion();
  d.UserMinorVersion = q.UserMinorVersionGiven ? q.UserMinorVersion : cursor->GetUserMinorVersion();

  // Ends one above the highest stored id, not the column count: ids 1, 2 and 5 give 6. It is
  // worked out before any column is dropped, so an added column cannot take a dropped one's id,
  // and with it its values, within the statement.
  std::uint16_t next_id = 1;
  for (std::uint16_t n = 1; n <= cursor->GetFieldCount(); ++n) {
    d.Fields.push_back(DefinedPartOf(cursor->GetTableFieldDesc(n)));
    next_id = std::max<std::uint16_t>(next_id, d.Fields.back().FieldNumber + 1);
  }
  bool drops_values = false;
  for (const auto& item : q.CreateFields) {
    // Items take effect in the order written, so a later one must use a name as an earlier one
    // left it, and its position counts columns already added or dropped.
    ApplyColumnItem(q, *item, d.Fields, next_id);
    drops_values = drops_values || item->DropColumn;
  }

  const std::uint8_t secondary = cursor->GetIndexCount();
  // The count leaves out the primary key, so the loop includes its upper bound: with 2 secondary
  // indexes, slots 0, 1 and 2 are copied.
  for (std::uint8_t slot = 0; slot <= secondary; ++slot) d.Indexes[slot] = cursor->GetIndexDesc(slot);
  d.SecondaryIndexCount = secondary;
  // Follows the items below: dropping the key clears it, so DROP followed by ADD is accepted,
  // while ADD alone on a table with a primary key is refused.
  bool keeps_primary = !cursor->HasNoPrimaryIndex();
  if (!keeps_primary) d.Indexes[kPrimaryIndexSlot] = TIndexDescriptor{};
  for (const auto& item : q.CreateIndexes) {
    // An item that neither adds nor redefines is a DROP of the primary key.
    if (!item->AddIndex && !item->RedefineIndex) {
      d.Indexes[kPrimaryIndexSlot] = TIndexDescriptor{};
      keeps_primary = false;
      continue;
    }
    if (item->AddIndex && keeps_primary) {
      RaiseDefinitionSqlError(q, "Cannot REDEFINE the primary key using the ADD keyword");
    }
    // Resolved against the changed columns, so the key may name a column that this same statement
    // added or renamed.
    d.Indexes[kPrimaryIndexSlot] = IndexDescriptorOf(q, *item, d.Fields);
    d.Indexes[kPrimaryIndexSlot].Name.clear();
  }
  d.Indexes[kTextIndexSlot] =
      q.TextIndex ? TextIndexDescriptorOf(q, d.Fields) : cursor->GetIndexDesc(kTextIndexSlot);
  if (q.StopWordsGiven) {
    d.StopWords = &q.StopWords;
    d.SpaceChars = q.SpaceChars;
    d.IncludeChars = q.IncludeChars;
  }
  r.AutoIncStart = q.LastAutoInc;
  r.NoBackup = q.NoBackup;

  // Whatever the new definition takes from the old table has been read by now; the cursor is
  // closed and set up afresh for the restructure.
  cursor->Close();
  target.SetUp(q, *cursor);
  // A dropped column's values go with it: that loss is what was asked
  // for. Any other loss (a value a redefined type cannot hold, a key that
  // becomes duplicate) stops the restructure, which then leaves the table
  // as it was, and is raised as the engine raises it without a handler.
  std::optional<std::pair<std::uint8_t, std::string>> refused;
  // Without a dropped column no handler is set, and the engine raises any loss itself.
  if (drops_values) {
    cursor->SetDataLostEvent([&](TDataCursor&, std::uint8_t cause, std::string_view context,
                                 bool& go_on, bool&) {
      go_on = cause == kDefineLossFieldDropped;
      // Only the first refusal is kept, and its context is copied into a string because the view
      // belongs to the caller.
      if (!go_on && !refused) refused.emplace(cause, std::string(context));
    });
  }
  if (q.Statement->PasswordHandler()) cursor->SetPasswordEvent(q.Statement->PasswordHandler());
  cursor->RestructureTable(r);
  // The handler refers to local variables of this function, so it is taken off once the
  // restructure is over.
  cursor->SetDataLostEvent(nullptr);
  // Having answered through the handler, the refusal must be turned into an error here, or the
  // statement would end as if it had succeeded.
  if (refused) {
    const std::string database = target.Directory()->GetDatabaseName();
    if (refused->first == kDefineLossKeyViolation) {
      RaiseEngineError(KURA_KEYVIOL, {.database = database, .table = target.Name()});
    }
    // Any cause other than a key violation is reported as a type error, with the handler's context
    // as the field name.
    RaiseEngineError(KURA_INVALIDFLDTYPE,
                     {.database = database, .table = target.Name(), .field = refused->second});
  }
}

void DefineCreateIndex(TDataQuery& q) {
  TDefinitionTarget target(q);
  auto cursor = target.NewCursor(q);
  target.Open(q, *cursor);
  const TCreateIndex& definition = *q.CreateIndexes.front();
  TDefinedFields fields;
  for (std::uint16_t n = 1; n <= cursor->GetFieldCount(); ++n) {
    fields.push_back(cursor->GetTableFieldDesc(n));
    // The stored id is overwritten by the column's position, so the key fields of this index are
    // positions and not the ids ALTER TABLE uses. With ids 1, 2 and 5, the third column is given
    // as 3.
    fields.back().FieldNumber = n;
  }
  // Built before the existence test, so an unknown column raises even if IF NOT EXISTS would then
  // skip the index.
  TIndexDescriptor index = IndexDescriptorOf(q, definition, fields);
  // Only the name is compared: an existing index with other columns also counts as present.
  if (!(q.IfNotExists && cursor->IndexExists(definition.IndexName))) {
    cursor->AddSecondaryIndex(index, false);
  }
  cursor->Close();
}

void DefineDropIndex(TDataQuery& q) {
  TDefinitionTarget target(q);
  auto cursor = target.NewCursor(q);
  target.Open(q, *cursor);
  // PRIMARY in any letter case stands for the unnamed primary key, so it is not looked up by name.
  if (SameTextIgnoringCase(q.IndexName, "PRIMARY")) {
    if (!(q.IfExists && cursor->HasNoPrimaryIndex())) cursor->DeleteIndex("", true);
  } else if (!(q.IfExists && !cursor->IndexExists(q.IndexName))) {
    cursor->DeleteIndex(q.IndexName, true);
  }
  cursor->Close();
}

}  // namespace

// Carries the statement's options as they stand, with no fallback to a stored table, so it suits
// new tables; ALTER TABLE merges its options itself. Fields and indexes are left for the caller to
// fill.
TDataCursor::TTableDefinition TableOptionsOf(const TDataQuery& q) {
  TDataCursor::TTableDefinition definition;
  definition.LanguageId = q.LanguageId;
  definition.SortId = q.SortId;
  definition.UserMajorVersion = q.UserMajorVersion;
  definition.UserMinorVersion = q.UserMinorVersion;
  definition.Encrypted = q.Encrypted;
  definition.Password = q.Password;
  definition.Description = q.Description;
  definition.BlobBlockSize = q.BlobBlockSize;
  return definition;
}

void ExecuteTableDefinition(TDataQuery& query) {
  switch (query.Kind) {
    case kSqlCreateTable:
      DefineCreateTable(query);
      break;
    case kSqlAlterTable:
      DefineAlterTable(query);
      break;
    case kSqlDropTable:
      DefineDropTable(query);
      break;
    case kSqlCreateIndex:
      DefineCreateIndex(query);
      break;
    case kSqlDropIndex:
      DefineDropIndex(query);
      break;
    // Other statement kinds pass through without effect or error.
    default:
      break;
  }
}

}  // namespace kura
