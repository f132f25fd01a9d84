#pragma once
// Giving a closed table a new definition (cursor_restructure_work.cpp): the
// worker of one RestructureTable call, which the cursor's local side runs.
// It works through the cursor (keys, fields, a second cursor for the full
// copy, the data-lost event), so it lives on the cursor side.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/maintenance/table_restructure_rules.h"

namespace kura {

class TRecord;

// The work of one RestructureTable call on the local side.
class TRestructureWork {
 public:
  TRestructureWork(TDataCursor& cursor, TDataCursor::TRestructureDefinition& definition)
      : c_(cursor),
        r_(definition),
        d_(definition.Table),
        progress_(cursor.GetProgressIncrement(),
                  [&cursor](std::uint16_t p) { cursor.DoRestructureProgress(p); }) {}

  void Run();

 private:
  TRestructureWay Decide();
  void ResolveKeptValues();
  void CopyRecords();
  void CopyOneRecord(const std::uint8_t* old_record, std::uint8_t* new_record);
  // Each record that is not deleted, in physical order, while the work goes
  // on; progress follows the record number.
  void WalkActiveRecords(const std::function<void(std::uint32_t r, TRecord* record)>& visit);
  void CopyBlob(std::uint16_t old_n, std::uint16_t new_n, std::uint8_t* old_record,
                std::uint8_t* new_record);
  void RebuildIndexes();
  void RebuildKeys(const std::vector<std::uint8_t>& slots, bool text_marked);
  void RemoveRecord(std::uint32_t r, TRecord* record, const std::vector<std::uint8_t>& slots,
                    bool text_marked);
  void UpdateHeaders();

  // Reports a loss; whether the work goes on. Without a data-lost event the
  // loss is refused: the error being handled is kept, to be raised once the
  // table is back as it was.
  bool Lose(TLossCause cause, std::string_view context);
  // The same for a value of an old field, refused with 10000 naming it.
  bool LoseValue(TLossCause cause, const std::string& field_name);
  bool HasLossHandler() const { return static_cast<bool>(c_.data_lost_event_); }

  TDataCursor& c_;
  TDataCursor::TRestructureDefinition& r_;
  TDataCursor::TTableDefinition& d_;
  TPercentReporter progress_;

  // The old table's definition.
  std::vector<TFieldDescriptor> old_fields_;
  TIndexSlots old_indexes_{};
  int old_index_count_ = 0;
  bool old_has_primary_ = false;
  // Inputs resolved against the table.
  std::uint32_t start_value_ = 0;
  TLanguageStringList stop_words_;
  TCharSet space_chars_{};
  TCharSet include_chars_{};
  bool text_params_changed_ = false;
  TIndexDescriptor new_text_index_;

  bool continue_ = true;
  bool stop_asking_ = false;
  std::exception_ptr refusal_;

  // Full copy.
  std::unique_ptr<TDataCursor> copy_;
  // New field position (from 1) of each old field, 0 when it is dropped.
  std::vector<std::uint16_t> new_position_;
  std::uint32_t highest_id_ = 0;
};

}  // namespace kura
