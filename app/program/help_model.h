#pragma once
// The help screen (THelp): one text filling the window. The opener hands the
// text over in the program state and opens the screen by name.

#include "platform/os/cp932.h"
#include "platform/ui/modal_result.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

class THelpModel {
 public:
  explicit THelpModel(const TProgram& program) : program_(program) {}
  // The text the screen shows.
  const Cp932String& Text() const;

 private:
  const TProgram& program_;
};

// Shows `text` in the help screen, modally, owned by `owner`.
platform::TModalResult ShowHelp(TProgram& program, const Cp932String& text, QWidget* owner);

}  // namespace app
