#pragma once
// The table component: a dataset over one table of a database, with its
// index chosen by name or by fields, searches by key, key ranges, a master
// dataset it follows, and the table-level work: checking that the table
// exists, creating it from field and index definitions, deleting, emptying,
// renaming, optimising and repairing it, and adding and deleting indexes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/kura_data_set.h"
#include "platform/data/data_link.h"
#include "platform/data/index_defs.h"

namespace kura {

class TKuraTable;

using TSteppedProgressEvent =
    std::function<void(TKuraTable& sender, std::string_view step, std::uint16_t PercentDone)>;
using TLogEvent = std::function<void(TKuraTable& sender, std::string_view line)>;
using TTableProgressEvent = std::function<void(TKuraTable& sender, std::uint16_t PercentDone)>;
using TDataLostEvent = std::function<void(TKuraTable& sender, std::uint8_t cause,
                                          std::string_view context, bool& ContinueRestructure,
                                          bool& StopAsking)>;

// The engine descriptors built from definitions, as CreateTable and AddIndex
// hand them to the engine.
TFieldDescriptor FieldDescriptorOfDef(const platform::TFieldDef& def, int position);
TIndexDescriptor IndexDescriptorOfDef(const platform::TIndexDef& def,
                                      platform::TFieldDefs& field_defs);

class TKuraTable : public TKuraDBDataSet {
 public:
  explicit TKuraTable(platform::TComponent* owner = nullptr);
  ~TKuraTable() override;

  std::string EngineVersion() const;
  void SetEngineVersion(std::string_view) {}
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  const std::string& TableName() const { return table_name_; }
  void SetTableName(const std::string& name);
  platform::TIndexDefs& IndexDefs() { return index_defs_; }
  std::string IndexName() const { return by_field_names_ ? std::string() : index_text_; }
  void SetIndexName(const std::string& name);
  std::string IndexFieldNames() const { return by_field_names_ ? index_text_ : std::string(); }
  void SetIndexFieldNames(const std::string& names);
  platform::TDataSource* MasterSource() const { return master_link_.DataSource(); }
  void SetMasterSource(platform::TDataSource* source);
  const std::string& MasterFields() const { return master_link_.FieldNames(); }
  void SetMasterFields(const std::string& names);
  bool StoreDefs = false;

  TSteppedProgressEvent OnVerifyProgress, OnRepairProgress, OnUpgradeProgress;
  TLogEvent OnVerifyLog, OnRepairLog, OnUpgradeLog;
  TTableProgressEvent OnIndexProgress, OnCopyProgress, OnOptimizeProgress, OnRestructureProgress;
  TDataLostEvent OnDataLost;

  bool Exists();
  bool FindKey(const std::vector<platform::TVariant>& values);
  void FindNearest(const std::vector<platform::TVariant>& values);
  bool GotoKey();
  void GotoNearest();
  // Key-buffer editing in dsSetKey, for GotoKey and GotoNearest.
  void SetKey() { EditKeyBuffer(kiLookup); }
  void EditKey() { EditKeyBuffer(kiLookup); }
  void SetRange(const std::vector<platform::TVariant>& start,
                const std::vector<platform::TVariant>& end);
  void ApplyRange();
  void CancelRange();
  void GotoCurrent(TKuraTable& other);

  void CreateTable();
  void DeleteTable();
  void EmptyTable();
  // A bulk fill of the open table, which this component has open alone and
  // exclusively, and which holds no row (TDataCursor::BeginBulkFill): Append
  // and Post then only add rows, each shown when posted, and the indexes
  // are built once at EndBulkFill, which leaves the table on its first row.
  // Closing before the end, or CancelBulkFill, leaves the table empty.
  // False, and rows posted one by one as always, when the table cannot be
  // filled so.
  bool BeginBulkFill();
  void EndBulkFill();
  void CancelBulkFill();
  void RenameTable(const std::string& new_name);
  void OptimizeTable(const std::string& index_name = {}, bool no_backup = false);
  bool RepairTable(bool force_index_rebuild = false);
  void AddIndex(const std::string& name, const std::string& fields, unsigned options);
  void DeleteIndex(const std::string& name);

  platform::TDataSource* GetDataSource() override { return MasterSource(); }
  void GetDetailLinkFields(std::vector<platform::TField*>& master,
                           std::vector<platform::TField*>& detail) override;
  void InitFieldDefs() override;
  void UpdateIndexDefs() override;
  void DefChanged() override { StoreDefs = true; }
  void DataEvent(platform::TDataEvent event, std::intptr_t info) override;

 protected:
  TDataCursor* CreateHandle() override;
  void DestroyHandle() override;
  void ReleaseLookupCursor() override;
  TDataCursor* GetLookupCursor(const std::vector<std::string>& key_fields,
                               bool case_insensitive) override;
  void AfterOpenHook() override;
  bool GetCanModify() override;
  void InternalRefresh() override;
  void DoOnNewRecord() override;

 private:
  // A cursor on the table with the table's settings; opened when asked.
  // How MakeCursor leaves the cursor it makes.
  struct TCursorUse {
    // Opened on the table.
    bool Open = false;
    // Opened (or to be opened) exclusively.
    bool Exclusive = false;
  };
  std::unique_ptr<TDataCursor> MakeCursor(TCursorUse use);
  // The index name the chosen index stands for (empty: primary).
  std::string ResolveIndexName();
  void IndexChanged();
  void MasterChanged();
  void MasterDisabled();
  void CheckMasterRange();
  // Runs `work` on the open table's cursor, or on an exclusive one of the
  // closed table; the index definitions are out of date afterwards.
  template <class Work> void WithIndexCursor(Work work);

  // An in-memory table a designer made to show; deleted when it closes.
  bool created_at_design_ = false;
  bool exclusive_ = false;
  bool read_only_ = false;
  bool by_field_names_ = false;
  std::string index_text_;
  std::string table_name_;
  platform::TIndexDefs index_defs_{this};
  platform::TMasterDataLink master_link_{this};
  std::unique_ptr<TDataCursor> lookup_cursor_;
  std::vector<std::string> lookup_fields_;
  bool lookup_case_insensitive_ = false;
};

}  // namespace kura
