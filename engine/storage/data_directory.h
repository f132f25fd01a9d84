#pragma once
// One open database of a session: a folder on disk, the in-memory database, or
// a database on a server. Shared by reference count through the session.
//
// This is the part the session needs: identity, path and reference count. The
// open tables, temporary table names and transactions join it later.

#include <cstdint>
#include <string>
#include <string_view>

namespace kura {

class TDataSession;

class TDataDirectory {
 public:
  explicit TDataDirectory(TDataSession* session);
  ~TDataDirectory();
  TDataDirectory(const TDataDirectory&) = delete;
  TDataDirectory& operator=(const TDataDirectory&) = delete;

  TDataSession* Session() const { return session_; }

  // The database name as given to OpenDataDirectory.
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }

  // The folder with a trailing separator; empty for remote databases and for
  // the in-memory database opened without a path.
  const std::string& Path() const { return path_; }
  void SetPath(std::string_view path) { path_ = path; }

  // True for the in-memory database ("Memory"): its tables are memory files.
  bool InMemory() const { return in_memory_; }
  void SetInMemory(bool in_memory) { in_memory_ = in_memory; }

  // The server's handle of this database (remote sessions).
  std::uint32_t RemoteHandle() const { return remote_handle_; }
  void SetRemoteHandle(std::uint32_t handle) { remote_handle_ = handle; }

  // Number of OpenDataDirectory calls not yet closed.
  std::uint16_t ReferenceCount() const { return reference_count_; }
  void IncReferenceCount() { ++reference_count_; }
  void DecReferenceCount() { --reference_count_; }

  // The database item of an error's context: the name for remote and
  // server-side sessions, else the path.
  std::string GetDatabaseName() const;

 private:
  TDataSession* session_;
  std::uint32_t remote_handle_ = 0;
  std::string name_;
  std::string path_;
  std::uint16_t reference_count_ = 0;
  bool in_memory_ = false;
};

}  // namespace kura
