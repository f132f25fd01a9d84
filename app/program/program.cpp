#include "app/program/program.h"

#include <utility>
#include <vector>

namespace app {

namespace {

std::string WithFinalSeparator(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

TProgram::TProgram(std::string program_dir) {
  folders_.ProgramDir = WithFinalSeparator(std::move(program_dir));
  dm_ = std::make_unique<TDM>(folders_.ProgramDir);
}

TProgram::~TProgram() = default;

void TProgram::OpenDataFolder(const std::string& data_path, const std::string& work_dir) {
  const std::string data = WithFinalSeparator(data_path);
  const std::string work = WithFinalSeparator(work_dir);
  dm_->SetDataDirectories(data, work);
  folders_.DataPath = data;
  folders_.WorkDir = work;
  voucher_modes_.AdjustVoucherMode = 0;
  voucher_modes_.UnsettledVoucherMode = 0;
  Notify(TProgramChange::Folders);
}

bool TProgram::ChooseDepartment(int index, const platform::Cp932String& name) {
  if (index < -1 || index > MaxDeptCount) return false;
  department_.DeptIndex = index;
  department_.DeptIdText = platform::Cp932String(std::to_string(index));
  department_.DeptName = index == -1 ? platform::Cp932String() : name;
  Notify(TProgramChange::Department);
  return true;
}

void TProgram::ReloadSettings(const TCorporationSettings& settings) {
  settings_ = settings;
  Notify(TProgramChange::Settings);
}

int TProgram::AddListener(Listener listener) {
  const int id = next_listener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void TProgram::SetHelpText(const platform::Cp932String& text) {
  help_text_ = text;
  Notify(TProgramChange::HelpText);
}

void TProgram::RemoveListener(int id) { listeners_.erase(id); }

void TProgram::Notify(TProgramChange change) {
  // A listener may add or remove listeners while it is told.
  std::vector<Listener> listeners;
  listeners.reserve(listeners_.size());
  for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  for (const Listener& listener : listeners) listener(change);
}

}  // namespace app
