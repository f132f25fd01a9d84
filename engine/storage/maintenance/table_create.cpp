// Making a whole table through a cursor: the checks, the shared table made
// with its files, the side's last step, the close.

#include <algorithm>
#include <cstring>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/maintenance/table_create.h"
#include "engine/storage/table/text_index_params_store.h"

namespace kura {

namespace {

bool IsEmptySet(const TCharSet& set) { return set == TCharSet{}; }

}  // namespace

// ---------------------------------------------------------------------------
// Create

void TDataCursor::CreateTable(TTableDefinition& d) { TTableCreate(*this, d).Run(); }

void TTableCreate::Run() {
  TDataCursor& c = cursor_;
  TDataCursor::TTableDefinition& d = definition_;
  c.CheckClosed();
  c.CheckExclusive();
  c.CheckWritable();
  c.CheckTableFileName(c.table_name_);
  const std::string database = c.DatabaseName();
  ValidateTableDefinition({database, c.table_name_}, d.LanguageId, d.SortId, d.Fields, 0,
                          d.Indexes, d.SecondaryIndexCount, d.BlobBlockSize, d.Encrypted,
                          d.Password, d.PrimaryMayBeEmpty);
  if (!d.Overwrite && c.directory_->TableExists(c.table_name_, c.open_mode_.InMemory)) {
    c.RaiseCursorError(KURA_TABLEEXISTS);
  }

  TTableFilesDefinition files = d;
  // The text index's keys have the engine's own form: only its key fields
  // come from the definition.
  TIndexDescriptor& text = files.Indexes[kTextIndexSlot];
  const TIndexDescriptor given = text;
  text = TIndexHeader::Fresh().Slots[kTextIndexSlot];
  text.FieldNumbers = given.FieldNumbers;
  text.KeyFieldCount = given.KeyFieldCount;
  c.FreeFieldDescriptors();
  TDataTable* table = nullptr;
  c.directory_->GetTableForCreate(c.table_name_, table, c.open_mode_, files);
  c.table_ = table;
  c.open_ = true;
  c.SetSyncTable(c.table_);
  c.SetSyncExclusive({.Exclusive = true});

  TFirstError first;
  first.Run([&] { c.access_->FinishCreate(d); });
  // Closing writes the text-index parameters into the new index file.
  first.Run([&] { c.Close(); });
  if (first.Failed() && c.open_) {
    // The error of the create is the one to report.
    DropFailure([&] {
      c.Close(true);
    });
  }
  first.Rethrow();
}

void TTableCreate::TakeTextIndexParams(TDataCursor& c, const TDataCursor::TTableDefinition& d) {
  c.language_id_ = d.LanguageId;
  c.sort_id_ = d.SortId;
  // A table that replaces one with BLOB fields must not inherit its BLOB
  // file.
  if (c.table_->DataFile().GetBlobFieldCount() == 0) {
    TFileHandler blob;
    c.PrepareTableFileHandler(blob, ".BLB");
    if (blob.FileExists()) blob.DeleteFile();
  }
  TTextIndexParams params(d.LanguageId, d.SortId);
  params.StopWords.SetSorted(true);
  GetDefaultTextIndexParams(params.StopWords, params.SpaceChars, params.IncludeChars);
  if (d.StopWords != nullptr) {
    params.StopWords.Clear();
    for (int i = 0; i < d.StopWords->Count(); ++i) params.StopWords.Add(d.StopWords->Strings(i));
  }
  if (!IsEmptySet(d.SpaceChars)) params.SpaceChars = d.SpaceChars;
  if (!IsEmptySet(d.IncludeChars)) params.IncludeChars = d.IncludeChars;
  c.SetTextIndexParams(&params.StopWords, params.SpaceChars, params.IncludeChars);
  c.SaveUpdateCounters();
}

}  // namespace kura
