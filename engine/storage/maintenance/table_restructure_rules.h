#pragma once
// The table-level rules of giving a table a new definition, apart from the
// worker that applies them through the cursor (cursor_restructure_work.h):
// why a value is lost, which way the work takes, progress, whether a
// converted value survives whole and the text index a new definition keeps.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/table/table_definition_checks.h"
#include "engine/storage/table/table_files_definition.h"

namespace kura {

// Why a value or record could not be carried over, as the data-lost event
// receives it.
enum TLossCause : std::uint8_t {
  lcOtherError = 0,
  lcKeyViolation = 1,
  lcValueCheck = 2,
  lcFieldDropped = 3,
  lcConversion = 4,
};

enum class TRestructureWay : std::uint8_t { HeadersOnly, IndexRebuild, FullCopy };

// Reports progress as every long table operation does: when the percent has
// grown by the session's increment, and 100 at the end.
class TPercentReporter {
 public:
  TPercentReporter(std::uint16_t increment, std::function<void(std::uint16_t)> report)
      : increment_(increment), report_(std::move(report)) {}
  void Step(std::uint32_t done, std::uint32_t total) {
    if (total == 0) return;
    const auto percent = static_cast<std::uint16_t>(std::uint64_t{done} * 100 / total);
    if (percent >= last_ + increment_) {
      report_(percent);
      last_ = percent;
    }
  }
  void Finish() {
    if (last_ != 100) report_(100);
    last_ = 100;
  }

 private:
  std::uint16_t increment_;
  std::uint16_t last_ = 0;
  std::function<void(std::uint16_t)> report_;
};

// One field value in its stored form, as the copy converts it.
using TValueBuffer = std::array<std::uint8_t, kValueBufferSize>;

// Whether a converted value still holds the whole of the old one: converted
// back, it must give the old value again. A text read as a number or date
// is judged by its reading alone (" 12" and "12" are the same number).
bool SurvivesWhole(const TFieldDescriptor& old_field, const TFieldDescriptor& new_field,
                   const TValueBuffer& original, const TValueBuffer& converted);

// The text index's keys have the engine's own form: of a new definition only
// its key fields count.
TIndexDescriptor TextIndexFrom(const TIndexDescriptor& stored, const TIndexDescriptor& given);

class TDataTable;

// The table's definition as it was before the work, read from the open table.
struct TOldTableDefinition {
  std::span<const TFieldDescriptor> Fields;
  const TIndexSlots& Indexes;
  int IndexCount = 0;
  bool HasPrimary = false;
};

// The cheapest way to give the open table definition `d`: a change of
// encryption, BLOB block size, locale or any field copies every record; a
// change of the indexes or of the text parameters rebuilds the indexes;
// anything else only rewrites the headers. An index key naming a field id
// no new field carries raises 9985 (naming `context`).
TRestructureWay DecideRestructureWay(TDataTable& table, const TTableCreateDefinition& d,
                                     const TOldTableDefinition& old,
                                     const TIndexDescriptor& new_text_index,
                                     bool text_params_changed, const TDefinitionContext& context);

}  // namespace kura
