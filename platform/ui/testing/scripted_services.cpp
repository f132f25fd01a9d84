/*
 * Replaces the user-facing services with fakes that record what the program asked for and reply
 * from a script. Most of them install themselves on construction and put the previous service back
 * on destruction, so nested fakes must end in reverse order of their creation.
 * ScriptedSingleInstance installs nothing here; a test hands it over itself. A request the script
 * does not cover throws std::logic_error for message boxes and modal screens, while the folder
 * picker treats it as a cancelled choice.
 */
#include "platform/ui/testing/scripted_services.h"

#include <algorithm>
#include <stdexcept>

namespace platform::testing {

ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(SetMessageBoxService(this)) {}
ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetMessageBoxService(previous_); }

TModalResult ScriptedMessageBoxes::Show(const MessageRequest& request) {
  // Recorded before any throw, so texts() also lists the box that had no fitting answer.
  boxes_.push_back(request);
  if (answers_.empty()) {
    // Only an empty queue gives this default: with answers queued, a box with just OK uses one up
    // too.
    if (request.Buttons == mbOK) return mrOk;
    throw std::logic_error("no scripted answer for the box: " + request.Text.ToUtf8());
  }
  const TModalResult answer = answers_.front();
  answers_.pop_front();
  // The answer must match a button shown: mrYes for a box with mbOK and mbCancel throws. A result
  // other than these four is refused for any box.
  const bool offered = (answer == mrYes && (request.Buttons & mbYes)) ||
                       (answer == mrNo && (request.Buttons & mbNo)) ||
                       (answer == mrOk && (request.Buttons & mbOK)) ||
                       (answer == mrCancel && (request.Buttons & mbCancel));
  if (!offered) {
    throw std::logic_error("the scripted answer is not a button of the box: " + request.Text.ToUtf8());
  }
  return answer;
}

std::vector<std::string> ScriptedMessageBoxes::texts() const {
  std::vector<std::string> texts;
  for (const MessageRequest& box : boxes_) texts.push_back(box.Text.ToUtf8());
  return texts;
}

ScriptedModalScreens::ScriptedModalScreens() : previous_(SetModalScreenService(this)) {}
ScriptedModalScreens::~ScriptedModalScreens() { SetModalScreenService(previous_); }

void ScriptedModalScreens::Answer(const std::string& name, TModalResult result) {
  // Replaces an earlier script for the name and is not used up: the screen gives this result at
  // each showing.
  scripts_[name] = [result] { return result; };
}

void ScriptedModalScreens::OnShow(const std::string& name, std::function<TModalResult()> action) {
  scripts_[name] = std::move(action);
}

TModalResult ScriptedModalScreens::ShowModal(std::string_view name, QWidget* owner) {
  shown_.push_back({std::string(name), owner});
  const auto script = scripts_.find(name);
  if (script == scripts_.end()) {
    throw std::logic_error("no script for the screen " + std::string(name));
  }
  // Runs while the caller waits in ShowModal, so an OnShow action can do what the user would do on
  // the open screen.
  return script->second();
}

ScriptedProgressGauge::ScriptedProgressGauge() : previous_(SetProgressGauge(this)) {}
ScriptedProgressGauge::~ScriptedProgressGauge() { SetProgressGauge(previous_); }

void ScriptedProgressGauge::Start(const Cp932String& caption, int maximum) {
  visible_ = true;
  position_ = 0;
  // A negative maximum becomes 0, since std::clamp in Step needs its upper bound not below 0.
  maximum_ = std::max(maximum, 0);
  captions_.push_back(caption.ToUtf8());
}

void ScriptedProgressGauge::SetCaption(const Cp932String& caption) { captions_.push_back(caption.ToUtf8()); }

void ScriptedProgressGauge::Step(int steps) {
  // Counts calls, not units, and Start does not reset it. With maximum 10 and position 8, Step(5)
  // adds one call and stops at 10.
  ++steps_made_;
  position_ = std::clamp(position_ + steps, 0, maximum_);
}

// With cancel_after_ at 2 this is false after the first Step call and true from the second on;
// with no value set it stays false.
bool ScriptedProgressGauge::Cancelled() { return cancel_after_ && steps_made_ >= *cancel_after_; }

void ScriptedProgressGauge::Finish() { visible_ = false; }

CountingBusyCursor::CountingBusyCursor() : previous_(SetBusyCursor(this)) {}
CountingBusyCursor::~CountingBusyCursor() { SetBusyCursor(previous_); }

void CountingBusyCursor::Begin() {
  // Counts only the outermost Begin: Begin, Begin, End, End leaves shown_ one higher and depth_
  // back where it was.
  if (depth_++ == 0) ++shown_;
}

void CountingBusyCursor::End() {
  if (depth_ == 0) throw std::logic_error("the busy cursor ended more often than it began");
  --depth_;
}

ScriptedFolderPicker::ScriptedFolderPicker() : previous_(SetFolderPicker(this)) {}
ScriptedFolderPicker::~ScriptedFolderPicker() { SetFolderPicker(previous_); }

std::optional<Cp932String> ScriptedFolderPicker::PickFolder(const Cp932String& caption, const Cp932String&,
                                                            QWidget*) {
  captions_.push_back(caption.ToUtf8());
  if (choices_.empty()) return std::nullopt;
  // Moved out first, because pop_front destroys the element. A queued nullopt plays a cancelled
  // dialog in the middle of a script.
  std::optional<Cp932String> choice = std::move(choices_.front());
  choices_.pop_front();
  return choice;
}

RecordingDesktopLauncher::RecordingDesktopLauncher(bool accept)
    : accept_(accept), previous_(SetDesktopLauncher(this)) {}
RecordingDesktopLauncher::~RecordingDesktopLauncher() { SetDesktopLauncher(previous_); }

bool RecordingDesktopLauncher::OpenUrl(const std::string& url) {
  // The address is only recorded, also when accept_ is false and the launch is reported as failed.
  opened_.push_back(url);
  return accept_;
}

bool ScriptedSingleInstance::Claim(const std::string& unique_name, std::function<void()> on_activate) {
  claimed_.push_back(unique_name);
  // A refused claim drops its callback, so Activate cannot run it.
  if (another_copy_runs_) return false;
  on_activate_ = std::move(on_activate);
  return true;
}

void ScriptedSingleInstance::Activate() {
  if (on_activate_) on_activate_();
}

}  // namespace platform::testing
