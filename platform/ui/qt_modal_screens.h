#pragma once
// Modal screens as Qt dialogs, made by the factories the program registers.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/modal_screens.h"

class QDialog;

namespace platform {

// Creates a screen for one showing; the dialog is owned by the caller.
using ScreenFactory = std::function<std::unique_ptr<QDialog>(QWidget* owner)>;

// The Qt service: screens are QDialogs that close with done(result).
class QtModalScreens : public ModalScreenService {
 public:
  // Registers (or replaces) the factory of the screen `name`.
  void Register(std::string name, ScreenFactory factory);
  bool Has(std::string_view name) const;
  // Makes the screen `name` for one showing, not yet shown, owned by
  // `owner`'s window as ShowModal owns it (a benchmark times the showing
  // itself). Throws std::logic_error as ShowModal does.
  std::unique_ptr<QDialog> Make(std::string_view name, QWidget* owner) const;
  // Throws std::logic_error for a name nobody registered.
  TModalResult ShowModal(std::string_view name, QWidget* owner) override;

 private:
  std::map<std::string, ScreenFactory, std::less<>> factories_;
};

}  // namespace platform
