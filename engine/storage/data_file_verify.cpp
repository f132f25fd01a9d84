// Checks of a data file's header and field descriptors: the strict check made
// when a table is first opened, and the rule walk of table verification and
// repair with its log lines and fixes.

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/foundation/char_classes.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/field_conversion.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/data_file.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_types.h"
#include "engine/storage/language_list.h"
#include "engine/storage/name_text.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

const char* const kRepairedFieldName = "Repaired_Fld";

bool IsSizedType(std::uint8_t type) { return FieldTypeKeepsSize(type); }

// Physical size and decimals follow from type, size and decimals; whatever the
// file says about them is not trusted. Unlike the checks of a new field
// definition, this takes a damaged descriptor as it is: nothing is refused and
// size and decimals stay for the rules below to judge.
void RecomputePhysicalSize(TFieldDescriptor& desc) {
  desc.PhysicalSize = static_cast<std::uint8_t>(PhysicalFieldSize(desc.FieldType, desc.Size));
}

void RecomputePhysical(TFieldDescriptor& desc) {
  RecomputePhysicalSize(desc);
  desc.PhysicalDecimals = desc.Decimals;
}

std::string CutName(std::string_view name) { return platform::Cp932Cut(name, kFieldNameLength); }

// True when another field's name (trimmed) equals `name` without regard to
// case. `names` are the names as they stand, fixes of earlier fields included.
bool IsDuplicateName(const std::vector<std::string>& names, std::size_t index,
                     std::string_view name) {
  const std::string wanted = TrimBlanks(name);
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (j != index && SameName(TrimBlanks(names[j]), wanted)) return true;
  }
  return false;
}

bool AreValueTextsValid(const TFieldDescriptor& desc) {
  return IsValidFieldValueText(desc.DefaultValue, desc.FieldType) &&
         IsValidFieldValueText(desc.MinValue, desc.FieldType) &&
         IsValidFieldValueText(desc.MaxValue, desc.FieldType);
}

bool IsSizeValid(const TFieldDescriptor& desc) {
  if (IsSizedType(desc.FieldType)) return desc.Size >= 1 && desc.Size <= kMaxFieldSize;
  return desc.Size == 0;
}

// Records that fit in the area after the descriptors.
std::int64_t RecordArea(std::int64_t file_size, std::int64_t header_end) {
  return std::max<std::int64_t>(file_size - header_end, 0);
}

}  // namespace

void TDataFile::ValidateHeader() {
  CheckVersion();
  if (header_.LanguageId != kAnsiStandardLanguageId &&
      !IsLocaleInstalled(MakeLocaleID(header_.LanguageId, header_.SortId))) {
    RaiseTableError(KURA_CANNOTLOADLDDRV);
  }
  auto check = [this](bool sound) {
    if (!sound) RaiseTableError(KURA_HEADERCORRUPT);
  };

  std::vector<std::string> names;
  for (const TFieldDescriptor& desc : descriptors_) names.push_back(desc.Name);
  std::uint32_t running = kRecordHeaderSize;
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    TFieldDescriptor& desc = descriptors_[i];
    const std::uint16_t n = static_cast<std::uint16_t>(i + 1);
    RecomputePhysical(desc);
    const std::string& name = desc.Name;
    check(!TrimBlanks(name).empty());
    check(IsIdentStartChar(static_cast<unsigned char>(name[0])));
    check(name.size() <= kFieldNameLength);
    check(!IsDuplicateName(names, i, name));
    check(std::none_of(descriptors_.begin(), descriptors_.end(), [&](const TFieldDescriptor& other) {
      return &other != &desc && other.FieldNumber == desc.FieldNumber;
    }));
    check(desc.FieldType != kFieldTypeNone);
    check(IsSizeValid(desc));
    check(AreValueTextsValid(desc));
    check(desc.Decimals == 0 || desc.FieldType == kFieldTypeBCD);
    if (IsAutoIncField(desc)) {
      check(desc.Offset == kAutoIncOffset);
    } else {
      check(desc.Offset == running);
      running += desc.PhysicalSize + 1u;
    }
    check(desc.FieldNumber == n);
  }

  check(header_.RecordLength == running);
  const std::int64_t header_end = DataHeaderEnd(header_.FieldCount);
  const std::int64_t area = RecordArea(GetFileSize(), header_end);
  const std::int64_t length = header_.RecordLength;
  check(area % length == 0);
  check(header_.NextRecordNumber == area / length + 1);
  const auto chain_head = static_cast<std::int32_t>(header_.DeletedChainHead);
  check(chain_head >= 0 && chain_head <= area / length);
}

bool TDataFile::VerifyHeader(const TLogHook& log, bool verify_only) {
  bool sound = true;
  auto fault = [&](const std::string& line) {
    sound = false;
    log(line);
  };
  const std::string in_header = " in table header";
  const std::string fixed = verify_only ? in_header : in_header + ", error fixed";
  const std::string not_fixed = verify_only ? in_header : in_header + ", error cannot be fixed";
  const std::string header_fixed = verify_only ? "" : ", error fixed";
  const std::string header_not_fixed = verify_only ? "" : ", error cannot be fixed";
  // A field of unknown layout (unknown type, sized field of size 0) leaves the
  // offsets after it, and so the record length, undecided: they are then not
  // judged, so that nothing is moved or cut on a guess.
  bool offsets_known = true;

  // The names as they stand after the fixes so far. Verifying alone changes
  // no descriptor, yet judges duplicates as a repair would, so that both
  // report the same faults.
  std::vector<std::string> names;
  for (const TFieldDescriptor& desc : descriptors_) names.push_back(desc.Name);
  auto rename = [&](std::size_t i, std::string name) {
    names[i] = name;
    if (!verify_only) descriptors_[i].Name = std::move(name);
  };

  std::uint32_t running = kRecordHeaderSize;
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    TFieldDescriptor& desc = descriptors_[i];
    const std::string number = std::to_string(i + 1);
    RecomputePhysical(desc);

    const std::string name = names[i];  // judged as read, before its own fixes
    if (TrimBlanks(name).empty()) {
      fault("Invalid field name (blank) for field # " + number + fixed);
      rename(i, kRepairedFieldName + number);
    } else {
      if (!IsIdentStartChar(static_cast<unsigned char>(name[0]))) {
        fault("Invalid field name (first character) for field " + desc.Name + fixed);
        rename(i, CutName("_" + names[i]));
      }
      if (name.size() > kFieldNameLength) {
        fault("Invalid field name (too long) for field " + desc.Name + fixed);
        rename(i, CutName(names[i]));
      }
      if (IsDuplicateName(names, i, name)) {
        // The field number in front makes the name unique; the "_" before it
        // keeps it a valid name, which a leading digit is not.
        fault("Invalid field name (duplicate) for field " + desc.Name + fixed);
        rename(i, CutName("_" + number + names[i]));
      }
    }

    bool layout_known = true;
    if (desc.FieldType == kFieldTypeNone) {
      fault("Invalid field data type (Unknown) for field " + desc.Name + not_fixed);
      layout_known = false;
    }

    const std::string size = std::to_string(desc.Size);
    if (IsSizedType(desc.FieldType) && desc.Size > kMaxFieldSize) {
      fault("Invalid field length for field " + desc.Name + in_header + " (" + size +
            (verify_only ? ")" : "), error fixed"));
      if (!verify_only) {
        desc.Size = kMaxFieldSize;
        RecomputePhysicalSize(desc);
      }
    } else if (IsSizedType(desc.FieldType) && desc.Size == 0) {
      fault("Invalid field length for field " + desc.Name + in_header + " (" + size +
            (verify_only ? ")" : "), error cannot be fixed"));
      layout_known = false;
    } else if (!IsSizedType(desc.FieldType) && desc.Size != 0) {
      fault("Invalid field length for field " + desc.Name + fixed);
      if (!verify_only) desc.Size = 0;
    }

    const struct {
      const char* what;
      std::string TFieldDescriptor::*text;
    } texts[] = {{"default", &TFieldDescriptor::DefaultValue},
                 {"minimum", &TFieldDescriptor::MinValue},
                 {"maximum", &TFieldDescriptor::MaxValue}};
    for (const auto& t : texts) {
      if (!IsValidFieldValueText(desc.*t.text, desc.FieldType)) {
        fault(std::string("Invalid ") + t.what + " value for field " + desc.Name + fixed);
        if (!verify_only) (desc.*t.text).clear();
      }
    }

    if (desc.Decimals != 0 && desc.FieldType != kFieldTypeBCD) {
      fault("Invalid field decimals for field " + desc.Name + fixed);
      if (!verify_only) desc.Decimals = 0;
    }

    const bool auto_inc = IsAutoIncField(desc);
    const std::uint32_t offset = auto_inc ? kAutoIncOffset : running;
    if (offsets_known && desc.Offset != offset) {
      // An offset beyond 16 bits cannot be stored.
      if (offset > kMaxRecordLength) {
        fault("Invalid field offset for field " + desc.Name + not_fixed);
      } else {
        fault("Invalid field offset for field " + desc.Name + fixed);
        if (!verify_only) desc.Offset = static_cast<std::uint16_t>(offset);
      }
    }
    if (!auto_inc) running += desc.PhysicalSize + 1u;
    if (!layout_known && !auto_inc) offsets_known = false;

    if (desc.FieldNumber != i + 1) {
      fault("Invalid field number for field " + desc.Name + fixed);
      if (!verify_only) desc.FieldNumber = static_cast<std::uint16_t>(i + 1);
    }
  }

  // Descriptors that add up to more than a header can hold leave the record
  // length undecided: it is then neither changed nor used to cut the file. A
  // record length this repair has just changed is not used to cut the file
  // either: the records on disk were written with the old one.
  const bool length_agrees = header_.RecordLength == running;
  const bool length_known = offsets_known && running <= kMaxRecordLength;
  bool length_changed = false;
  if (offsets_known && !length_agrees) {
    if (length_known) {
      fault("Invalid physical record length in table header" + header_fixed);
      if (!verify_only) {
        header_.RecordLength = static_cast<std::uint16_t>(running);
        length_changed = true;
      }
    } else {
      fault("Invalid physical record length in table header" + header_not_fixed);
    }
  }

  if (offsets_known && (length_agrees || length_known) && header_.RecordLength != 0) {
    const std::int64_t header_end = DataHeaderEnd(header_.FieldCount);
    const std::int64_t length = header_.RecordLength;
    std::int64_t file_size = GetFileSize();
    const std::int64_t stray = RecordArea(file_size, header_end) % length;
    if (file_size > header_end && stray != 0) {
      if (length_changed) {
        fault("Physical records not aligned on even record size boundaries" + header_not_fixed);
      } else {
        fault("Physical records not aligned on even record size boundaries" + header_fixed);
        if (!verify_only) {
          file_size -= stray;
          Truncate(file_size);
        }
      }
    }
    const std::int64_t records = RecordArea(file_size, header_end) / length;
    if (header_.NextRecordNumber != records + 1) {
      fault("Physical record count not correct" + header_fixed);
      if (!verify_only) header_.NextRecordNumber = static_cast<std::uint32_t>(records + 1);
    }
    const auto chain_head = static_cast<std::int32_t>(header_.DeletedChainHead);
    if (chain_head < 0 || chain_head > records) {
      fault("Invalid next free record pointer" + header_fixed);
      if (!verify_only) header_.DeletedChainHead = 0;
    }
  }

  const auto blob_fields = static_cast<std::uint16_t>(
      std::count_if(descriptors_.begin(), descriptors_.end(),
                    [](const TFieldDescriptor& d) { return d.FieldType == kFieldTypeBlob; }));
  if (header_.BlobFieldCount != blob_fields) {
    fault("Invalid BLOB field count in table header" + header_fixed);
    if (!verify_only) header_.BlobFieldCount = blob_fields;
  }

  if (!verify_only) {
    // The record pass of table repair rebuilds the deleted-record chain.
    header_.Version = kDataFileVersion;
    header_.DeletedChainHead = 0;
    header_.HeaderModified = 1;
    descriptors_modified_ = true;
  }
  return sound;
}

}  // namespace kura
