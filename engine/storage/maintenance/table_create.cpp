// The table's side of making a table: the definition's checks, the files'
// definition made of it, and what the new table starts with.

#include "engine/storage/maintenance/table_create.h"

#include "engine/foundation/file_handler.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/table/data_table.h"

namespace kura {

namespace {

bool IsEmptyCreateCharSet(const TCharSet& set) { return set == TCharSet{}; }

}  // namespace

TTableFilesDefinition CheckedFilesForCreate(const TDefinitionContext& context,
                                            TTableCreateDefinition& d) {
  ValidateTableDefinition(context, d.LanguageId, d.SortId, d.Fields, 0, d.Indexes,
                          d.SecondaryIndexCount, d.BlobBlockSize, d.Encrypted, d.Password,
                          d.PrimaryMayBeEmpty);
  TTableFilesDefinition files = d;
  // The text index's keys have the engine's own form: only its key fields
  // come from the definition.
  TIndexDescriptor& text = files.Indexes[kTextIndexSlot];
  const TIndexDescriptor given = text;
  text = TIndexHeader::Fresh().Slots[kTextIndexSlot];
  text.FieldNumbers = given.FieldNumbers;
  text.KeyFieldCount = given.KeyFieldCount;
  return files;
}

TTextIndexParams TextIndexParamsForCreate(const TTableCreateDefinition& d) {
  // A new set of its language holds the defaults already, sorted.
  TTextIndexParams params(d.LanguageId, d.SortId);
  if (d.StopWords != nullptr) {
    params.StopWords.Clear();
    for (int i = 0; i < d.StopWords->Count(); ++i) params.StopWords.Add(d.StopWords->Strings(i));
  }
  if (!IsEmptyCreateCharSet(d.SpaceChars)) params.SpaceChars = d.SpaceChars;
  if (!IsEmptyCreateCharSet(d.IncludeChars)) params.IncludeChars = d.IncludeChars;
  return params;
}

void DropInheritedBlobFile(TDataTable& table, TFileHandler& blob) {
  if (table.DataFile().GetBlobFieldCount() != 0) return;
  if (blob.FileExists()) blob.DeleteFile();
}

}  // namespace kura
