#include "app/controls/data_set_scan.h"

#include <utility>

#include "platform/data/abort.h"

namespace app {

TDataSetScan::TDataSetScan(platform::TDataSet& data_set)
    : data_set_(data_set),
      before_scroll_(std::exchange(data_set.BeforeScroll, nullptr)),
      after_scroll_(std::exchange(data_set.AfterScroll, nullptr)) {
  data_set_.DisableControls();
  try {
    bookmark_ = data_set_.GetBookmark();
  } catch (...) {
    data_set_.EnableControls();
    data_set_.BeforeScroll = std::move(before_scroll_);
    data_set_.AfterScroll = std::move(after_scroll_);
    throw;
  }
}

TDataSetScan::~TDataSetScan() {
  try {
    if (!bookmark_.empty() && data_set_.Active() && data_set_.BookmarkValid(bookmark_)) {
      data_set_.GotoBookmark(bookmark_);
    }
  } catch (...) {
    // The record may be gone meanwhile; the dataset stays where the walk
    // ended.
  }
  data_set_.BeforeScroll = std::move(before_scroll_);
  data_set_.AfterScroll = std::move(after_scroll_);
  try {
    data_set_.EnableControls();
  } catch (...) {
    // A control that cannot show the dataset again reports it; the walk,
    // which may be ending because of another failure, goes on ending.
    platform::HandleApplicationException();
  }
}

}  // namespace app
