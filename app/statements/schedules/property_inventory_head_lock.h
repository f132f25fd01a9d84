#pragma once
// The data folder's Head held to this program alone while a schedule screen
// rewrites its lasting tables (the property inventories and the fixed-asset
// schedule), as the screens that change the fiscal period do: another program
// that has Head open makes the screen show what is stored without rebuilding
// it.

#include <functional>
#include <memory>

namespace kura {
class TKuraDatabase;
class TKuraTable;
}

namespace app {

class TDataFolderHeadLock {
 public:
  // Tries once to open the data folder's Head exclusively; when another
  // program has it open, tells the user ("他のユーザーが編集中なので実行できません。")
  // and holds nothing.
  TDataFolderHeadLock();
  ~TDataFolderHeadLock();
  TDataFolderHeadLock(const TDataFolderHeadLock&) = delete;
  TDataFolderHeadLock& operator=(const TDataFolderHeadLock&) = delete;

  bool Held() const { return held_; }

 private:
  std::unique_ptr<kura::TKuraTable> head_;
  bool held_ = false;
};

// Runs a rebuild in one transaction of `database`: a failure half-way rolls
// every row back and surfaces, so the table stays as the last opening left it.
void RebuildInTransaction(kura::TKuraDatabase& database, const std::function<void()>& rebuild);

}  // namespace app
