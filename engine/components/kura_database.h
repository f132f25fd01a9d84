#pragma once
// The database component: a short logical name for a folder of table files
// (or the in-memory database, or a server's database), bound to a session,
// with the engine directory it opens, the datasets that use it, and
// transactions over every table open in it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/session/data_directory.h"
#include "platform/data/component.h"

namespace kura {

class TKuraDBDataSet;
class TKuraSession;

// True for a text holding ':' or '\' (outside double-byte characters), and
// for an empty text.
bool IsPathName(std::string_view text);

class TKuraDatabase : public platform::TComponent {
 public:
  explicit TKuraDatabase(platform::TComponent* owner = nullptr);
  ~TKuraDatabase() override;

  std::string EngineVersion() const;
  void SetEngineVersion(std::string_view) {}
  bool Connected() const { return handle_ != nullptr; }
  void SetConnected(bool connected);
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& name);
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& directory);
  const std::string& RemoteDatabase() const { return remote_database_; }
  void SetRemoteDatabase(const std::string& name);
  bool HandleShared() const { return handle_shared_; }
  void SetHandleShared(bool value) { handle_shared_ = value; }
  bool KeepConnection() const { return keep_connection_; }
  void SetKeepConnection(bool value);
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& name);
  // The database's tables push every flush and commit through the system's
  // buffers to the disk, whatever the session's ForceBufferFlush (local
  // sessions; a directory shared with another database keeps it while
  // connected).
  bool ForceBufferFlush() const { return force_buffer_flush_; }
  void SetForceBufferFlush(bool value);
  std::function<void(TKuraDatabase& sender)> BeforeConnect;

  void Open();
  void Close();
  void CloseDataSets();
  virtual void Commit(bool force_flush = false);
  virtual void Rollback();
  virtual void StartTransaction();
  bool InTransaction() const { return handle_ && handle_->InTransaction(); }

  // The engine directory (nullptr while disconnected) and the session.
  TDataDirectory* Handle() const { return handle_; }
  TKuraSession* Session() const { return session_; }
  bool Temporary() const { return temporary_; }
  // True while the directory belongs to another database component.
  bool BorrowedHandle() const { return borrowed_; }
  int ReferenceCount() const { return reference_count_; }
  int DataSetCount() const { return static_cast<int>(data_sets_.size()); }
  TKuraDBDataSet* DataSets(int index) const { return data_sets_[index]; }

 protected:
  void Loaded() override;

 private:
  friend class TKuraSession;
  friend class TKuraDBDataSet;
  void BindSession(bool required);
  void CheckNameInSession(const std::string& name);
  void CheckConnected() const;
  void CheckDisconnected() const;
  // Called by the session: a temporary database for a name.
  void MakeTemporary(std::string_view name);
  void AddReference() { ++reference_count_; }
  int ReleaseReference() {
    if (reference_count_ > 0) --reference_count_;
    return reference_count_;
  }
  // The session is going: disconnect and take the default session.
  void SessionRemoved(TKuraSession* session);
  void AddDataSet(TKuraDBDataSet* data_set);
  void RemoveDataSet(TKuraDBDataSet* data_set);

  std::vector<TKuraDBDataSet*> data_sets_;
  // Set while the database closes or is freed: datasets giving it back
  // then leave it to the closing.
  bool closing_ = false;
  bool temporary_ = false;
  bool streamed_connected_ = false;
  bool borrowed_ = false;
  int reference_count_ = 0;
  TDataDirectory* handle_ = nullptr;
  TKuraSession* session_ = nullptr;

  std::string database_name_;
  std::string directory_;
  std::string remote_database_;
  bool handle_shared_ = false;
  bool keep_connection_ = true;
  bool force_buffer_flush_ = false;
  std::string session_name_;
};

}  // namespace kura
