#pragma once
// The query component: SQL text with ":name" parameters run through the SQL
// engine's statement on the database it names, its result shown as a
// dataset. Parameter values come from Params or, for those not given, from
// the fields of a master dataset; they always travel to the engine as
// values bound to "?" markers, never as part of the text.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/kura_data_set.h"
#include "engine/sql/sql_model.h"
#include "platform/data/data_link.h"
#include "platform/data/params.h"
#include "platform/data/strings.h"

namespace kura {

class TKuraQuery;

using TQueryProgressEvent =
    std::function<void(TKuraQuery& sender, std::uint16_t PercentDone, bool& Abort)>;

// The engine value of a parameter as the statement binds it: strings longer
// than 250 characters and the BLOB kinds go as BLOB values, an empty string
// as NULL, BCD values with 4 decimals.
TParamValue EngineValueOfParam(const platform::TParam& param);

// Follows the master dataset of a query: a new master record, or the master
// opening or closing, runs the query again with the master's values.
class TKuraQueryDataLink : public platform::TDetailDataLink {
 public:
  explicit TKuraQueryDataLink(TKuraQuery& query) : query_(query) {}
  platform::TDataSet* DetailDataSet() override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(platform::TField* field) override;
  void CheckBrowseMode() override;

 private:
  TKuraQuery& query_;
};

class TKuraQuery : public TKuraDBDataSet {
 public:
  explicit TKuraQuery(platform::TComponent* owner = nullptr);
  ~TKuraQuery() override;

  std::string EngineVersion() const;
  void SetEngineVersion(std::string_view) {}
  platform::TDataSource* DataSource() const { return data_link_.DataSource(); }
  void SetDataSource(platform::TDataSource* source);
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value) { param_check_ = value; }
  bool RequestLive() const { return request_live_; }
  void SetRequestLive(bool value);
  std::int32_t MaxRowCount() const { return max_row_count_; }
  void SetMaxRowCount(std::int32_t value);
  // The statement text (CP932 lines); every change goes through the query.
  platform::TStrings& SQL() { return sql_; }
  // Replaces the text when it differs.
  void SetSQL(const std::string& text);
  platform::TParams& Params() { return params_; }
  platform::TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  // The stored block of the form file, kept as it was read.
  const std::vector<std::uint8_t>& Data() const { return data_; }
  void SetData(std::vector<std::uint8_t> data) { data_ = std::move(data); }

  TQueryProgressEvent OnQueryProgress;
  TProgressEvent OnSaveProgress;

  // The text with each marker as "?", as the statement gets it.
  const std::string& Text() const { return text_; }
  bool Prepared() const { return statement_ != nullptr; }
  TQueryStatement* StmtHandle() const { return statement_.get(); }
  // Results of the last execution.
  std::uint32_t RowsAffected() const { return rows_affected_; }
  double ExecutionTime() const { return execution_time_; }

  // Prepares the text and holds the database until UnPrepare.
  void Prepare();
  // Frees the prepared statement; the query must be closed.
  void UnPrepare();
  // Runs the text; a text whose last statement yields rows opens the query
  // on them.
  void ExecSQL();

  platform::TDataSource* GetDataSource() override { return DataSource(); }
  void GetDetailLinkFields(std::vector<platform::TField*>& master,
                           std::vector<platform::TField*>& detail) override;
  void Disconnect() override;
  void SetDBFlag(int flag, bool value) override;
  // Changing the database unprepares.
  void SetDatabaseName(const std::string& name);

 protected:
  TDataCursor* CreateHandle() override;
  void DestroyHandle() override;
  bool GetCanModify() override;

 private:
  friend class TKuraQueryDataLink;

  // The flag an explicit Prepare holds the database with.
  static constexpr int kPreparedFlag = 1;

  void QueryChanged();
  void PrepareStatement();
  void FreeStatement();
  // Master values into the parameters not given a value.
  void SetParamsFromMaster();
  std::vector<TParamValue> BindParams();
  // Prepares when needed, binds and runs; the result cursor or nullptr.
  TDataCursor* ExecuteStatement();
  // Closes and opens again with the master's present values.
  void RefreshParams();

  std::unique_ptr<TQueryStatement> statement_;
  platform::TStrings sql_;
  platform::TParams params_;
  std::string text_;
  TKuraQueryDataLink data_link_{*this};
  bool request_live_ = false;
  std::int32_t max_row_count_ = -1;
  std::uint32_t rows_affected_ = 0;
  double execution_time_ = 0;
  std::vector<std::uint8_t> data_;
  bool param_check_ = true;
  bool read_only_ = false;
  // Set while ExecSQL opens the query on the result it already has.
  bool exec_opening_ = false;
  TDataCursor* exec_result_ = nullptr;
  // The prepared statement ran a text of several statements: it now holds
  // only the last one, so the next run prepares the whole text again.
  bool statement_spent_ = false;
};

}  // namespace kura
