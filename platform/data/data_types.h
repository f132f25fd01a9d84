#pragma once
// The small enumerations and sets shared by datasets, fields, data sources
// and data links.

#include <cstdint>
#include <vector>

namespace platform {

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// Notifications a dataset sends to its data sources and their links.
enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl, deDisabledStateChange
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
// Where a record buffer stands: on a record, before the first, after the
// last, or a new record not yet posted.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataAction { daFail, daAbort, daRetry };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// Resync modes.
inline constexpr unsigned rmExact = 1;
inline constexpr unsigned rmCenter = 2;

// Locate options.
inline constexpr unsigned loCaseInsensitive = 1;
inline constexpr unsigned loPartialKey = 2;

// Filter options.
inline constexpr unsigned foCaseInsensitive = 1;
inline constexpr unsigned foNoPartialCompare = 2;

// A bookmark: the dataset's own bytes for a record.
using TBookmark = std::vector<std::uint8_t>;
using TRecordBuffer = std::uint8_t*;

}  // namespace platform
