#pragma once
// Data links: what a control or a detail dataset attaches to a data source
// to hear about its dataset. A link sees a window of BufferCount records of
// the dataset's buffers, with the active record inside it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/data_types.h"

namespace platform {

class TDataSet;
class TDataSource;
class TField;

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // True while the source's dataset is open.
  bool Active() const { return active_; }
  // True while the dataset is in edit or insert state.
  bool Editing() const { return editing_; }
  // The active record's position in this link's window.
  int ActiveRecord() const;
  int BufferCount() const { return buffer_count_; }
  void SetBufferCount(int count);
  // Records in this link's window.
  int RecordCount() const;
  // Puts the dataset into edit mode through the source; true when editing.
  bool Edit();
  // Calls UpdateData (the control writes its value into its field).
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // `distance`: how many records this link's window moved.
  virtual void DataSetScrolled(int distance) {
    (void)distance;
    DataSetChanged();
  }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* field) { (void)field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  // `field` is null when the whole record changed.
  virtual void RecordChanged(TField* field) { (void)field; }
  virtual void UpdateData() {}

 private:
  friend class TDataSource;

  void SetActive(bool active);
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateRange();
  void UpdateEditing();

  TDataSource* data_source_ = nullptr;
  int first_record_ = 0;  // dataset buffer index of this link's first row
  int buffer_count_ = 1;
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
};

// A link through which a detail dataset follows its master.
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* DetailDataSet() { return nullptr; }
};

// Follows the master fields named in FieldNames: OnMasterChange when the
// master's record or one of those fields changes, OnMasterDisable when the
// master closes.
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}
  const std::string& FieldNames() const { return field_names_; }
  void SetFieldNames(const std::string& names);
  // The master fields, found when the master is open.
  const std::vector<TField*>& Fields() const { return fields_; }
  TDataSet* DetailDataSet() override { return detail_; }

  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  TDataSet* detail_;
  std::string field_names_;
  std::vector<TField*> fields_;
};

}  // namespace platform
