#pragma once
// What an optimisation's fresh table is made of: the definition of the
// open table, which the copy then takes the place of.

#include "engine/storage/table/table_files_definition.h"
#include "engine/storage/table/text_index.h"

namespace kura {

class TDataTable;

// A fresh table like the open `table`: its header's properties, its fields
// and its indexes but the temporary ones, with `text` as its text-index
// parameters (held by the caller while the definition is in use). It
// overwrites whatever has its name.
TTableCreateDefinition DefinitionLike(TDataTable& table, const TTextIndexParams& text);

}  // namespace kura
