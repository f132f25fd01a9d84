#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/language_string_list.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/files/index_header.h"

namespace kura {

// What a new table's files are made from (the definitions are checked
// before). The cursor's table definition adds what a create asks beside.
struct TTableFilesDefinition {
  std::uint16_t LanguageId = 0;
  std::uint16_t SortId = 0;
  std::uint16_t UserMajorVersion = 0;
  std::uint16_t UserMinorVersion = 0;
  bool Encrypted = false;
  std::string Password;
  std::string Description;
  std::uint16_t BlobBlockSize = 0;
  std::vector<TFieldDescriptor> Fields;
  // Slot 0 the primary index (no key fields: none), slots 1 to
  // SecondaryIndexCount the secondary ones, slot 32 the text index.
  TIndexSlots Indexes{};
  std::uint8_t SecondaryIndexCount = 0;
};

// What a create asks beside the files' definition.
struct TTableCreateDefinition : TTableFilesDefinition {
  TTableCreateDefinition() { BlobBlockSize = 512; }
  bool PrimaryMayBeEmpty = true;
  // None: the default stop words. An empty set: the default set.
  const TLanguageStringList* StopWords = nullptr;
  TCharSet SpaceChars{};
  TCharSet IncludeChars{};
  bool Overwrite = false;
};

}  // namespace kura
