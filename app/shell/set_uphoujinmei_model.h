#pragma once
// The first-run screen (TSetUphoujinmei, "法人名登録"): asks for the
// corporation's name while the program folder's `HeadM` holds none. The
// edit is bound to `HeadM.法人名`; OK keeps the screen open while the name
// is only blanks.

#include <array>
#include <memory>

#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace app {

class TProgram;
using platform::Cp932String;

class SetUphoujinmeiModel {
 public:
  explicit SetUphoujinmeiModel(TProgram& program);
  // Closes the table the way FormClose does, when the screen did not.
  ~SetUphoujinmeiModel();
  SetUphoujinmeiModel(const SetUphoujinmeiModel&) = delete;
  SetUphoujinmeiModel& operator=(const SetUphoujinmeiModel&) = delete;

  // The example labels under "例）", by product code.
  std::array<Cp932String, 3> ExampleLabels() const;
  // Opens `headM` and puts its record in edit mode (a record is inserted
  // into an empty table).
  void FormActivate();
  // The record the name edit is bound to ("法人名").
  kura::TKuraTable& Table1() { return *table1_; }
  // Takes the typed name without its blanks as the corporation's name.
  // True: the screen closes; false (only blanks): it stays open.
  bool OKClick();
  // Posts the pending edit (HeadM.法人名 keeps the text as typed, blanks
  // included) and closes the table.
  void FormClose();

 private:
  TProgram& program_;
  std::unique_ptr<kura::TKuraTable> table1_;
};

}  // namespace app
