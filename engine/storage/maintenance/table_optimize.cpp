// What an optimisation's fresh table is made of: the definition of the
// open table, which the copy then takes the place of.

#include "engine/storage/maintenance/table_optimize.h"

#include <string>

#include "engine/storage/files/data_file.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/table/data_table.h"

namespace kura {

TTableCreateDefinition DefinitionLike(TDataTable& table, const TTextIndexParams& text) {
  TTableCreateDefinition d;
  d.LanguageId = table.GetLanguageId();
  d.SortId = table.GetSortId();
  d.UserMajorVersion = table.DataFile().GetUserMajorVersion();
  d.UserMinorVersion = table.DataFile().GetUserMinorVersion();
  d.Encrypted = table.DataFile().IsEncrypted();
  d.Password = d.Encrypted ? table.DataFile().GetPassword() : std::string();
  d.Description = table.DataFile().GetDescription();
  d.BlobBlockSize = table.GetBlobBlockSize();
  for (std::uint16_t n = 1; n <= table.GetFieldCount(); ++n) {
    d.Fields.push_back(table.GetFieldDesc(n));
  }
  if (!table.GetNoPrimaryIndex()) {
    d.Indexes[kPrimaryIndexSlot] = table.GetIndexDescriptor(kPrimaryIndexSlot);
  }
  // Temporary indexes belong to this program's run, not to the table.
  for (int slot = 1; slot <= table.GetIndexCount(); ++slot) {
    const TIndexDescriptor index = table.GetIndexDescriptor(static_cast<std::uint8_t>(slot));
    if (index.Temporary == 0) d.Indexes[++d.SecondaryIndexCount] = index;
  }
  d.Indexes[kTextIndexSlot] = table.GetIndexDescriptor(kTextIndexSlot);
  d.PrimaryMayBeEmpty = true;
  d.StopWords = &text.StopWords;
  d.SpaceChars = text.SpaceChars;
  d.IncludeChars = text.IncludeChars;
  d.Overwrite = true;
  return d;
}

}  // namespace kura
