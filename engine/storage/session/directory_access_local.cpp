// The local side of a database directory: its tables are files here, and
// its transactions run over them alone.

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/directory_access.h"

namespace kura {

class TLocalDirectoryAccess final : public TDirectoryAccess {
 public:
  explicit TLocalDirectoryAccess(TDataDirectory& directory) : d_(directory) {}

  bool Remote() const override { return false; }
  bool TableExists(std::string_view name, bool in_memory) override {
    return d_.LocalTableExists(name, in_memory);
  }
  void StartingTransaction() override {}
  void Committing(bool, bool) override {}
  void RollingBack() override {}

 private:
  TDataDirectory& d_;
};

std::unique_ptr<TDirectoryAccess> MakeLocalDirectoryAccess(TDataDirectory& directory) {
  return std::make_unique<TLocalDirectoryAccess>(directory);
}

}  // namespace kura
