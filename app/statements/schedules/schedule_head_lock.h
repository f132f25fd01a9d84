#pragma once
// The data folder's `Head` held exclusively while a schedule screen rebuilds
// its lasting table in the data folder, so that two users never rebuild the
// same table at once. While another program has `Head` open the screen shows
// the table as it stands, read-only, after saying why.

#include <functional>

namespace kura {
class TKuraDatabase;
class TKuraTable;
}

namespace app {

class TProgram;

class TScheduleHeadLock {
 public:
  // Tries to open the data folder's `Head` exclusively; Held() tells
  // whether it worked. Nothing is shown here.
  explicit TScheduleHeadLock(TProgram& program);
  // Closes `Head`, gives it back its sharing and opens it again when it was
  // open before.
  ~TScheduleHeadLock();
  TScheduleHeadLock(const TScheduleHeadLock&) = delete;
  TScheduleHeadLock& operator=(const TScheduleHeadLock&) = delete;

  bool Held() const { return held_; }

 private:
  kura::TKuraTable& head_;
  bool was_exclusive_;
  bool was_open_;
  bool held_ = false;
};

// The message a schedule shows when another user holds the data folder.
void ShowScheduleHeldElsewhere();

// Runs `rebuild` while the data folder's `Head` is held; when another
// program has it open, says so (ShowScheduleHeldElsewhere) and runs nothing.
// True when the rebuild ran.
bool RebuildWhileHeld(TProgram& program, const std::function<void()>& rebuild);

// Runs a rebuild in one transaction of `database`: a failure half-way rolls
// every row back and surfaces, so the table stays as the last opening left it.
void RebuildInTransaction(kura::TKuraDatabase& database, const std::function<void()>& rebuild);

}  // namespace app
