#pragma once
// The side of a database directory that differs between a local session and
// a remote one: whether a table exists is a look at the files or a question
// to the server, and a remote directory tells the server of its
// transactions before it runs them over its tables' copies. The directory
// asks its session's kind in one place (TDataDirectory::Access).

#include <memory>
#include <string_view>

namespace kura {

class TDataDirectory;

class TDirectoryAccess {
 public:
  virtual ~TDirectoryAccess() = default;

  virtual bool Remote() const = 0;
  virtual bool TableExists(std::string_view name, bool in_memory) = 0;
  // Before the directory starts, commits or rolls back its tables'
  // transactions.
  virtual void StartingTransaction() = 0;
  virtual void Committing(bool final, bool force_flush) = 0;
  virtual void RollingBack() = 0;
};

std::unique_ptr<TDirectoryAccess> MakeLocalDirectoryAccess(TDataDirectory& directory);
std::unique_ptr<TDirectoryAccess> MakeRemoteDirectoryAccess(TDataDirectory& directory);

}  // namespace kura
