#pragma once
// The data source: the point through which data links (controls, detail
// datasets) follow one dataset. It passes the dataset's notifications on to
// its links and tells them when the dataset's state changes.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/data/data_types.h"

namespace platform {

class TDataSet;
class TDataLink;
class TField;

class TDataSource {
 public:
  explicit TDataSource(TDataSet* data_set = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return data_set_; }
  // A dataset that leads back to this source fails.
  void SetDataSet(TDataSet* data_set);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The dataset's state as the links see it (inactive while disabled).
  TDataSetState State() const { return state_; }
  bool AutoEdit = true;
  // Puts the dataset into edit mode when AutoEdit allows.
  void Edit();

  std::function<void(TDataSource& sender)> OnStateChange;
  std::function<void(TDataSource& sender, TField* field)> OnDataChange;
  std::function<void(TDataSource& sender)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void DataSetDestroyed();

  TDataSet* data_set_ = nullptr;
  bool enabled_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TDataLink*> links_;
};

}  // namespace platform
