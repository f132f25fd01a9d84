#include "engine/storage/session/data_directory.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "engine/foundation/file_list.h"
#include "engine/foundation/os_questions.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/name_text.h"
#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/session/directory_access.h"

namespace kura {

namespace {

constexpr std::string_view kDirectoryDataExtension = ".DAT";

}  // namespace

TDataDirectory::TDataDirectory(TDataSession* session) : session_(session) {}

TDataDirectory::~TDataDirectory() {
  if (session_->ServerSide()) {
    // Taken off the list before each is freed, so that one which does not
    // unregister is not freed twice.
    while (!statements_.empty()) {
      TDirectoryStatement* statement = statements_.back();
      statements_.pop_back();
      delete statement;
    }
    while (!cursors_.empty()) {
      TDirectoryCursor* cursor = cursors_.back();
      cursors_.pop_back();
      delete cursor;
    }
  } else {
    // Changes of a transaction nobody committed never reach the files.
    DropFailure([&] {
      Rollback(true);
    });
  }
  // Last opened first, as a commit goes.
  while (!tables_.empty()) tables_.pop_back();
  // Nothing of a closed database stays open in the process.
  if (!in_memory_) DropFailure([&] { DefaultFileList().DropKeptFiles(path_); });
}

namespace {

template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  const auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) list.erase(found);
}

}  // namespace

void TDataDirectory::AddCursor(TDirectoryCursor* cursor) {
  if (session_->ServerSide()) cursors_.push_back(cursor);
}

void TDataDirectory::RemoveCursor(TDirectoryCursor* cursor) { RemoveFrom(cursors_, cursor); }

void TDataDirectory::AddStatement(TDirectoryStatement* statement) {
  if (session_->ServerSide()) statements_.push_back(statement);
}

void TDataDirectory::RemoveStatement(TDirectoryStatement* statement) {
  RemoveFrom(statements_, statement);
}

std::string TDataDirectory::GetDatabaseName() const {
  if (session_->SessionType() == stRemote || session_->ServerSide()) return name_;
  return path_;
}

const TTableSettings& TDataDirectory::TableSettings() const { return session_->TableSettings(); }

std::string TDataDirectory::PrivateDir() const { return session_->GetPrivateDir(); }

// ---------------------------------------------------------------------------
// Remote requests

TDirectoryAccess& TDataDirectory::Access() {
  const bool remote = session_->SessionType() == stRemote;
  if (access_ == nullptr || access_->Remote() != remote) {
    access_ = remote ? MakeRemoteDirectoryAccess(*this) : MakeLocalDirectoryAccess(*this);
  }
  return *access_;
}

void TDataDirectory::SetRequestCode(std::uint16_t code) { session_->SetRequestCode(code); }
void TDataDirectory::BeginRequest() { session_->BeginRequest(); }
void TDataDirectory::AddRequestParam(const void* data, std::size_t count) {
  session_->AddRequestParam(data, count);
}
void TDataDirectory::FinishRequest() { session_->FinishRequest(); }
void TDataDirectory::SendAndReceive() { session_->SendAndReceive(); }
void TDataDirectory::CheckReplyError() { session_->CheckReplyError(); }
std::size_t TDataDirectory::GetReplyParam(void* buffer, std::size_t capacity) {
  return session_->GetReplyParam(buffer, capacity);
}
void TDataDirectory::CheckConnection() { session_->CheckConnection(); }

void TDataDirectory::RemoteRequest(std::uint16_t code,
                                   const std::function<void(TRemoteRequest&)>& add_params) {
  CheckConnection();
  SetRequestCode(code);
  BeginRequest();
  session_->Request().AddU32(remote_handle_);
  add_params(session_->Request());
  FinishRequest();
  SendAndReceive();
  CheckReplyError();
}

// ---------------------------------------------------------------------------
// Tables

bool TDataDirectory::InUse(const TDataTable& table) {
  return table.OpenCount() > 0 || table.TransactionActive();
}

TDataTable* TDataDirectory::FindTable(std::string_view name, bool in_memory) const {
  const std::string wanted = TrimBlanks(name);
  for (const auto& table : tables_) {
    if (table->InMemory() == in_memory && SameName(TrimBlanks(table->Name()), wanted)) {
      return table.get();
    }
  }
  return nullptr;
}

void TDataDirectory::RemoveTable(TDataTable* table) {
  const auto found = std::find_if(tables_.begin(), tables_.end(),
                                  [table](const auto& t) { return t.get() == table; });
  if (found != tables_.end()) tables_.erase(found);
}

std::unique_ptr<TDataTable> TDataDirectory::NewTable(std::string_view name, bool in_memory) {
  auto table = std::make_unique<TDataTable>(this);
  table->SetName(TrimBlanks(name));
  table->SetInMemory(in_memory);
  return table;
}

void TDataDirectory::RaiseTableError(std::uint16_t code, std::string_view table) const {
  RaiseEngineError(code, {.database = GetDatabaseName(), .table = std::string(table)});
}

void TDataDirectory::OpenTable(std::string_view name, TDataTable*& table, const TOpenMode& mode) {
  table = nullptr;
  TDataTable* found = FindTable(name, mode.InMemory);
  if (found != nullptr && InUse(*found)) {
    const bool held_by_transaction_only = found->OpenCount() == 0;
    if ((found->Exclusive() || mode.Exclusive) && !held_by_transaction_only &&
        !mode.CloneOfExclusive) {
      RaiseTableError(KURA_OSEACCES, name);
    }
    found->Open();
  } else if (found != nullptr) {
    found->SetOpenMode(mode);
    found->Open();
    if (in_transaction_) found->StartTransaction();
  } else {
    std::unique_ptr<TDataTable> created = NewTable(name, mode.InMemory);
    created->SetOpenMode(mode);
    created->Open();
    if (in_transaction_) created->StartTransaction();
    found = created.get();
    tables_.push_back(std::move(created));
  }
  if (mode.ResultTable == mode.QuerySource) found->IncUseCount();
  table = found;
}

void TDataDirectory::GetTableForCreate(std::string_view name, TDataTable*& table,
                                       const TOpenMode& mode,
                                       const TTableFilesDefinition& definition) {
  const bool in_memory = mode.InMemory;
  const bool temporary = mode.Temporary;
  table = nullptr;
  TDataTable* found = FindTable(name, in_memory);
  if (found != nullptr && InUse(*found)) RaiseTableError(KURA_OSEACCES, name);
  std::unique_ptr<TDataTable> created;
  TDataTable* target = found;
  if (target == nullptr) {
    created = NewTable(name, in_memory);
    target = created.get();
  }
  target->SetOpenMode({.Exclusive = true, .InMemory = in_memory, .Temporary = temporary});
  try {
    target->CreateFiles(definition);
  } catch (...) {
    // The files made so far are closed again; a reused object stays listed.
    DropFailure([&] {
      target->Close(true);
    });
    throw;
  }
  if (created) tables_.push_back(std::move(created));
  table = target;
}

void TDataDirectory::CloseTable(TDataTable* table, bool discard_temporary, const TOpenMode& mode) {
  const auto found = std::find_if(tables_.begin(), tables_.end(),
                                  [table](const auto& t) { return t.get() == table; });
  // A table not listed here may be gone already: its name is not asked.
  if (found == tables_.end()) RaiseTableError(KURA_OSENOENT, {});
  if (table->OpenCount() > 0) table->Close(discard_temporary);
  if (table->OpenCount() == 0 && !table->TransactionActive()) {
    tables_.erase(found);
  } else if (mode.ResultTable == mode.QuerySource) {
    table->DecUseCount();
  }
}

void TDataDirectory::RenameTable(std::string_view old_name, std::string_view new_name,
                                 TRenameOptions options) {
  const bool in_memory = options.InMemory;
  const bool to_backup = options.ToBackup;
  TDataTable* found = FindTable(old_name, in_memory);
  if (found != nullptr) {
    if (found->OpenCount() > 0) RaiseTableError(KURA_OSEACCES, old_name);
    found->RenameFiles(new_name, to_backup);
    return;
  }
  NewTable(old_name, in_memory)->RenameFiles(new_name, to_backup);
}

void TDataDirectory::DeleteTable(std::string_view name, bool in_memory) {
  TDataTable* found = FindTable(name, in_memory);
  if (found != nullptr) {
    if (found->OpenCount() > 0) RaiseTableError(KURA_OSEACCES, name);
    found->DeleteFiles();
    RemoveTable(found);
    return;
  }
  NewTable(name, in_memory)->DeleteFiles();
}

bool TDataDirectory::TableExists(std::string_view name, bool in_memory) {
  return Access().TableExists(name, in_memory);
}

bool TDataDirectory::LocalTableExists(std::string_view name, bool in_memory) const {
  const std::string trimmed = TrimBlanks(name);
  const std::string base = IsPathQualified(trimmed) ? trimmed : path_ + trimmed;
  const std::string file = ForceFileExtension(base, kDirectoryDataExtension, kDirectoryDataExtension);
  return DefaultFileList().FileExists(file, in_memory ? TFileKind::Memory : TFileKind::Disk);
}

std::string TDataDirectory::GetTempTableName(bool in_memory) {
  const std::string prefix =
      std::to_string(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(
                                  OSGetCurrentThreadId()))))
          .substr(0, 5);
  // The 16-bit counter of old would start again at 0 after 65535 names; a
  // wider one keeps finding unused names.
  std::uint64_t& start = temp_name_start_[in_memory ? 1 : 0];
  for (std::uint64_t n = start;; ++n) {
    std::string candidate = prefix + std::to_string(n) + std::string(kDirectoryDataExtension);
    if (!TableExists(candidate, in_memory)) {
      start = n;
      return candidate;
    }
  }
}

// ---------------------------------------------------------------------------
// Transactions

void TDataDirectory::StartTransaction(bool no_request) {
  if (in_transaction_) return;
  if (!no_request) Access().StartingTransaction();
  try {
    for (const auto& table : tables_) table->StartTransaction();
  } catch (...) {
    for (const auto& table : tables_) {
      // The error of the start is the one to report.
      DropFailure([&] {
        table->Rollback();
      });
    }
    throw;
  }
  in_transaction_ = true;
}

void TDataDirectory::Commit(TCommitOptions options) {
  const bool final = options.Final;
  const bool force_flush = options.ForceFlush;
  const bool no_request = options.NoRequest;
  if (!no_request) Access().Committing(final, force_flush);
  // A commit that keeps the transaction going (a long statement's commit
  // interval) passes by the tables nothing changed since their last commit,
  // such as the table an INSERT … SELECT reads: their writer regions would
  // only be taken and given back, keeping readers out for nothing.
  std::vector<bool> passed(tables_.size(), false);
  if (!final) {
    for (std::size_t i = 0; i < tables_.size(); ++i) passed[i] = tables_[i]->NothingToCommit();
  }
  const auto passed_by = [&](auto it) {
    return passed[static_cast<std::size_t>(std::distance(it, tables_.rend())) - 1];
  };
  // The write locks of every table first, last opened first. When one
  // cannot be had, those already taken are given back before the error
  // goes on, and the transactions stay running for a retry or a rollback.
  for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
    if (passed_by(it)) continue;
    try {
      (*it)->CommitLock();
    } catch (...) {
      for (auto taken = tables_.rbegin(); taken != it; ++taken) {
        // The error of the lock is the one to report.
        DropFailure([&] {
          (*taken)->WriteUnlock();
        });
      }
      throw;
    }
  }
  TFirstError first;
  for (auto it = tables_.rbegin(); it != tables_.rend() && !first.Failed(); ++it) {
    if (passed_by(it)) continue;
    first.Run([&] { (*it)->CommitWrite(final, force_flush); });
  }
  const bool failed = first.Failed();
  if (failed) {
    // What was not written must not be written later, outside the
    // transaction it belonged to.
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
      first.Run([&] { (*it)->DiscardFailedCommit(); });
    }
  }
  // Every table ends its commit, whatever happened above; a table nobody
  // has open any more leaves with its transaction.
  for (std::size_t i = tables_.size(); i-- > 0;) {
    TDataTable* table = tables_[i].get();
    first.Run([&] { table->CommitEnd(final || failed); });
    if (table->OpenCount() == 0) first.Run([&] { CloseTable(table, true, {}); });
  }
  in_transaction_ = false;
  first.Rethrow();
}

void TDataDirectory::Rollback(bool no_request) {
  if (!no_request) Access().RollingBack();
  TFirstError first;
  for (std::size_t i = tables_.size(); i-- > 0;) {
    TDataTable* table = tables_[i].get();
    first.Run([&] { table->Rollback(); });
    if (table->OpenCount() == 0) first.Run([&] { CloseTable(table, true, {}); });
  }
  in_transaction_ = false;
  first.Rethrow();
}

}  // namespace kura
