// The remote side of a database directory: the server answers for the
// tables and keeps the transactions.

#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/session/directory_access.h"

namespace kura {

// Turns the directory's table lookups and transaction steps into requests to the server, and keeps
// no state of its own. Each method sends through the directory's RemoteRequest, with a lambda
// adding the parameters in the order the server reads them. The directory is held by reference and
// must outlive this object.
class TRemoteDirectoryAccess final : public TDirectoryAccess {
 public:
  explicit TRemoteDirectoryAccess(TDataDirectory& directory) : d_(directory) {}

  bool Remote() const override { return true; }
  bool TableExists(std::string_view name, bool in_memory) override {
    d_.RemoteRequest(REQUEST_TABLEEXISTS, [&](TRemoteRequest& request) {
      // Longer names are cut to their first 255 characters.
      request.AddText(name.substr(0, 255));
      request.AddFlag(in_memory);
    });
    // Must be read before another request replaces the session's reply.
    return d_.session_->Reply().ReadFlag();
  }
  void StartingTransaction() override {
    d_.RemoteRequest(REQUEST_STARTTRANSACTION, [](TRemoteRequest&) {});
  }
  void Committing(bool final, bool force_flush) override {
    d_.RemoteRequest(REQUEST_COMMIT, [&](TRemoteRequest& request) {
      request.AddFlag(final);
      request.AddFlag(force_flush);
    });
  }
  void RollingBack() override { d_.RemoteRequest(REQUEST_ROLLBACK, [](TRemoteRequest&) {}); }

 private:
  TDataDirectory& d_;
};

std::unique_ptr<TDirectoryAccess> MakeRemoteDirectoryAccess(TDataDirectory& directory) {
  return std::make_unique<TRemoteDirectoryAccess>(directory);
}

}  // namespace kura
