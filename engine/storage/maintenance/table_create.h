#pragma once
// The table's side of making a table: the definition's checks, the files'
// definition made of it, and what the new table starts with. The cursor's
// CreateTable holds the cursor's checks and state around these.

#include "engine/storage/table/table_definition_checks.h"
#include "engine/storage/table/table_files_definition.h"
#include "engine/storage/table/text_index.h"

namespace kura {

class TDataTable;
class TFileHandler;

// Checks the definition (its descriptors are normalised in place) and gives
// the files' definition made of it.
TTableFilesDefinition CheckedFilesForCreate(const TDefinitionContext& context,
                                            TTableCreateDefinition& definition);
// The new table's text-index parameters: the defaults of its language
// where the definition gives none.
TTextIndexParams TextIndexParamsForCreate(const TTableCreateDefinition& definition);
// A table that replaces one with BLOB fields must not inherit its BLOB
// file: `blob` names the new table's, removed when the table has no BLOB
// field.
void DropInheritedBlobFile(TDataTable& table, TFileHandler& blob);

}  // namespace kura
