#pragma once
// A walk over every record of a dataset that nobody else notices: the
// controls hear nothing meanwhile, the screen's scroll handlers do not run
// for each record, and the dataset goes back to the record it stood on.

#include "platform/data/data_set.h"

namespace app {

class TDataSetScan {
 public:
  explicit TDataSetScan(platform::TDataSet& data_set);
  ~TDataSetScan();
  TDataSetScan(const TDataSetScan&) = delete;
  TDataSetScan& operator=(const TDataSetScan&) = delete;

 private:
  platform::TDataSet& data_set_;
  platform::TBookmark bookmark_;
  platform::TDataSetNotifyEvent before_scroll_;
  platform::TDataSetNotifyEvent after_scroll_;
};

}  // namespace app
