// The query component: text and parameters, preparing, binding, running,
// and the master link.
#include "engine/components/kura_query.h"

#include <array>

#include "engine/components/component_messages.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_session.h"
#include "engine/foundation/bcd.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/sql/sql_value_checks.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_names.h"

namespace kura {

namespace {

// Texts longer than this do not fit a value buffer and go as BLOB values.
constexpr std::size_t kLongestStringParam = 250;

bool IsStringParamType(platform::TFieldType type) {
  return type == platform::ftString || type == platform::ftFixedChar;
}

// The subtype a parameter passed as a BLOB carries: texts as memo.
std::uint8_t QueryBlobSubType(platform::TFieldType type) {
  using namespace platform;
  switch (type) {
    case ftString: case ftFixedChar: case ftMemo: return kSubTypeMemo;
    case ftFmtMemo: return 24;
    case ftGraphic: return kSubTypeGraphic;
    case ftTypedBinary: return 28;
    default: return kSubTypeBinary;
  }
}

}  // namespace

TParamValue EngineValueOfParam(const platform::TParam& param) {
  TParamValue value;
  const platform::TFieldType type = param.DataType;
  const bool is_string = IsStringParamType(type);
  if (platform::IsBlobFieldType(type) ||
      (is_string && param.AsString().size() > kLongestStringParam)) {
    value.FieldType = kFieldTypeBlob;
    value.SubType = QueryBlobSubType(type);
    value.IsNull = param.IsNull();
    if (!value.IsNull) {
      platform::TBytes bytes = param.AsBytes();
      value.Value.assign(bytes.begin(), bytes.end());
      // A memo value ends with a zero byte, as one read from a table does; without
      // it the statement takes the text's last character for that byte.
      if (value.SubType == kSubTypeMemo) value.Value.push_back(0);
    }
    return value;
  }
  value.FieldType = EngineTypeOfFieldType(type);
  if (value.FieldType == 0) value.FieldType = kFieldTypeString;  // shown as its text
  if (type == platform::ftCurrency) value.SubType = kSubTypeMoney;
  if (param.IsNull() || (is_string && param.AsString().empty())) return value;  // NULL
  value.IsNull = false;
  if (type == platform::ftBCD) {
    value.Scale = 4;
    TBcd bcd;
    if (!CurrencyToBCD(param.AsCurrency(), 4, bcd))
      platform::DatabaseError(platform::FormatMessage(SNoParameterValue, {param.Name}));
    value.Value.assign(kBcdRecordSize, 0);
    WriteBcd(bcd, value.Value.data());
    return value;
  }
  if (value.FieldType == kFieldTypeString && !is_string) {
    const std::string text = param.AsString().bytes();
    value.Value.assign(text.begin(), text.end());
    value.Value.push_back(0);
    return value;
  }
  value.Value.assign(static_cast<std::size_t>(std::max(param.GetDataSize(), 1)), 0);
  param.GetData(value.Value.data());
  return value;
}

// ---- The master link ----

platform::TDataSet* TKuraQueryDataLink::DetailDataSet() { return &query_; }

void TKuraQueryDataLink::ActiveChanged() {
  if (query_.Active()) query_.RefreshParams();
}

void TKuraQueryDataLink::RecordChanged(platform::TField* field) {
  // Only a change of the whole record (a scroll), not of one field.
  if (field == nullptr && query_.Active()) query_.RefreshParams();
}

void TKuraQueryDataLink::CheckBrowseMode() {
  if (query_.Active()) query_.CheckBrowseMode();
}

// ---- Life and properties ----

TKuraQuery::TKuraQuery(platform::TComponent* owner) : TKuraDBDataSet(owner) {
  sql_.OnChange = [this](platform::TStrings&) { QueryChanged(); };
  AnnounceInsert();
}

TKuraQuery::~TKuraQuery() {
  CloseOnDestroy();
  FreeStatement();
  data_link_.SetDataSource(nullptr);
  sql_.OnChange = nullptr;
}

std::string TKuraQuery::EngineVersion() const { return std::string(kComponentEngineVersion); }

void TKuraQuery::SetDataSource(platform::TDataSource* source) {
  if (source && IsLinkedTo(source)) platform::DatabaseError(std::string(SCircularDataLink));
  data_link_.SetDataSource(source);
}

void TKuraQuery::SetRequestLive(bool value) {
  if (value == request_live_) return;
  Disconnect();
  request_live_ = value;
}

void TKuraQuery::SetMaxRowCount(std::int32_t value) {
  max_row_count_ = value;
  if (statement_) statement_->SetMaxRowCount(value);
}

void TKuraQuery::SetReadOnly(bool value) {
  CheckInactive();
  read_only_ = value;
}

void TKuraQuery::SetSQL(const std::string& text) {
  platform::TStrings lines;
  lines.SetText(text);
  if (lines.Text() == sql_.Text()) return;
  Disconnect();
  sql_.SetText(text);
}

void TKuraQuery::SetDatabaseName(const std::string& name) {
  if (name != DatabaseName()) Disconnect();
  TKuraDBDataSet::SetDatabaseName(name);
}

void TKuraQuery::QueryChanged() {
  const platform::Cp932String sql(sql_.Text());
  if ((ComponentState() & platform::csLoading) != 0) {
    text_ = params_.ParseSQL(sql, false).bytes();
    return;
  }
  Disconnect();
  data_.clear();
  if (!param_check_ && (ComponentState() & platform::csDesigning) == 0) {
    text_ = sql.bytes();
  } else {
    platform::TParams list;
    text_ = list.ParseSQL(sql, true).bytes();
    // Each new parameter takes over the first old one of its name that has
    // a type (a name may stand at several markers).
    for (int i = 0; i < list.Count(); ++i) {
      platform::TParam& to = list[i];
      for (int j = 0; j < params_.Count(); ++j) {
        const platform::TParam& from = params_[j];
        if (!platform::SameName(from.Name, to.Name) || from.DataType == platform::ftUnknown)
          continue;
        to.DataType = from.DataType;
        if (from.Bound) to.SetValue(from.Value());
        break;
      }
    }
    params_ = std::move(list);
  }
  DataEvent(platform::dePropertyChange, 0);
}

// ---- Preparing ----

void TKuraQuery::PrepareStatement() {
  if (Active()) platform::DatabaseError(std::string(platform::SDataSetOpen));
  // The lines' ends do not count.
  const std::size_t length = text_.find_last_not_of("\r\n") + 1;
  if (length < 2) platform::DatabaseError(std::string(SNoSQLStatement));
  FreeStatement();
  auto statement = std::make_unique<TQueryStatement>(DirectoryHandle());
  statement->RequestLive = request_live_;
  statement->SetMaxRowCount(max_row_count_);
  TKuraSession* session = DBSession();
  statement->SetPasswordHandler(
      [session](TDataCursor&) { return session && session->DoPassword(); });
  statement->Prepare(text_);
  statement_spent_ = false;
  statement_ = std::move(statement);
}

void TKuraQuery::FreeStatement() {
  statement_.reset();
  statement_spent_ = false;
}

void TKuraQuery::Prepare() {
  SetDBFlag(kPreparedFlag, true);
  try {
    if (!statement_) PrepareStatement();
  } catch (...) {
    // The preparation's own failure is the one to report.
    DropFailure([&] { SetDBFlag(kPreparedFlag, false); });
    throw;
  }
}

void TKuraQuery::UnPrepare() {
  if (Active()) platform::DatabaseError(std::string(platform::SDataSetOpen));
  FreeStatement();
  SetDBFlag(kPreparedFlag, false);
}

void TKuraQuery::Disconnect() {
  Close();
  UnPrepare();
}

void TKuraQuery::SetDBFlag(int flag, bool value) {
  if (!value && DBFlag(flag)) {
    bool last = true;
    for (int other = 0; other < 16; ++other)
      if (other != flag && DBFlag(other)) last = false;
    // The statement works on the database's directory: it goes first.
    if (last) FreeStatement();
  }
  TKuraDBDataSet::SetDBFlag(flag, value);
}

// ---- Executing ----

void TKuraQuery::SetParamsFromMaster() {
  platform::TDataSource* source = DataSource();
  platform::TDataSet* master = source ? source->DataSet() : nullptr;
  if (!master) return;
  master->FieldDefs().Update();
  for (int i = 0; i < params_.Count(); ++i) {
    platform::TParam& param = params_[i];
    if (param.Bound) continue;
    param.AssignField(*master->FieldByName(param.Name));
    // Still the master's: the next master record brings its own value.
    param.Bound = false;
  }
}

std::vector<TParamValue> TKuraQuery::BindParams() {
  std::vector<TParamValue> values;
  values.reserve(static_cast<std::size_t>(params_.Count()));
  for (int i = 0; i < params_.Count(); ++i) {
    const platform::TParam* param = &params_[i];
    if (param->DataType == platform::ftUnknown) {
      // A name used more than once is one parameter to the caller, who sets
      // it through ParamByName (the first of that name).
      for (int j = 0; j < params_.Count(); ++j) {
        if (j != i && params_[j].DataType != platform::ftUnknown &&
            platform::SameName(params_[j].Name, param->Name)) {
          param = &params_[j];
          break;
        }
      }
    }
    if (param->DataType == platform::ftUnknown)
      platform::DatabaseError(platform::FormatMessage(SNoParameterValue, {param->Name}));
    values.push_back(EngineValueOfParam(*param));
    // Named here, where the caller's name for it is known; the statement
    // refuses the same values by their place.
    if (const std::string fault = ParamValueFault(values.back()); !fault.empty())
      platform::DatabaseError(platform::FormatMessage(SInvalidParameterValue, {param->Name, fault}));
  }
  return values;
}

TDataCursor* TKuraQuery::ExecuteStatement() {
  if (sql_.Count() == 0) platform::DatabaseError(std::string(SNoSQLStatement));
  if (!statement_ || statement_spent_) PrepareStatement();
  SetParamsFromMaster();
  const std::vector<TParamValue> values = BindParams();
  statement_->SetProgressHandler([this](std::uint16_t percent, bool& stop) {
    if (OnQueryProgress) OnQueryProgress(*this, percent, stop);
  });
  const bool further_statements = !statement_->AtTextEnd();
  TDataCursor* result = nullptr;
  try {
    statement_->Execute(result, values);
  } catch (...) {
    if (further_statements) statement_spent_ = true;
    throw;
  }
  if (further_statements) statement_spent_ = true;
  if (result && result->ReadOnly()) read_only_ = true;
  rows_affected_ = statement_->RowsAffected;
  execution_time_ = statement_->ExecutionTime;
  return result;
}

TDataCursor* TKuraQuery::CreateHandle() {
  if (exec_opening_) return exec_result_;
  return ExecuteStatement();
}

void TKuraQuery::DestroyHandle() {
  // The statement owns its result cursor (a result table or the source
  // table's own cursor) and frees it with itself.
  cursor_ = nullptr;
}

bool TKuraQuery::GetCanModify() { return TKuraDBDataSet::GetCanModify() && !read_only_; }

void TKuraQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(0, true);
  TDataCursor* result = nullptr;
  try {
    result = ExecuteStatement();
  } catch (...) {
    // The statement's own failure is the one to report.
    DropFailure([&] { SetDBFlag(0, false); });
    throw;
  }
  if (statement_->Kind != kSqlSelect || !result) {
    SetDBFlag(0, false);
    return;
  }
  exec_opening_ = true;
  exec_result_ = result;
  try {
    Open();
  } catch (...) {
    exec_opening_ = false;
    exec_result_ = nullptr;
    // The open's own failure is the one to report.
    DropFailure([&] { SetDBFlag(0, false); });
    throw;
  }
  exec_opening_ = false;
  exec_result_ = nullptr;
}

// ---- Master and detail ----

void TKuraQuery::RefreshParams() {
  DisableControls();
  try {
    platform::TDataSource* source = DataSource();
    platform::TDataSet* master = source ? source->DataSet() : nullptr;
    if (master && master->Active() && master->State() != platform::dsSetKey) {
      Close();
      Open();
    }
  } catch (...) {
    // The refresh's own failure is the one to report.
    DropFailure([&] { EnableControls(); });
    throw;
  }
  EnableControls();
}

void TKuraQuery::GetDetailLinkFields(std::vector<platform::TField*>& master,
                                     std::vector<platform::TField*>& detail) {
  master.clear();
  detail.clear();
  platform::TDataSource* source = DataSource();
  platform::TDataSet* master_set = source ? source->DataSet() : nullptr;
  if (!master_set) return;
  for (int i = 0; i < params_.Count(); ++i) {
    platform::TField* master_field = master_set->FindField(params_[i].Name);
    platform::TField* detail_field = FindField(params_[i].Name);
    if (master_field && detail_field) {
      master.push_back(master_field);
      detail.push_back(detail_field);
    }
  }
}

}  // namespace kura
