#pragma once
// Scripted fakes of the form layer's services. Each installs itself while it
// lives and puts the previous service back when it ends.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/progress_gauge.h"
#include "platform/ui/single_instance.h"

namespace platform::testing {

// Answers boxes from a script and records every box. A box that only has an
// OK button needs no scripted answer; any other box without one is a test
// error (std::logic_error), so that an unexpected question cannot pass.
class ScriptedMessageBoxes : public MessageBoxService {
 public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes() override;
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // The next box answers `result` (which must be one of its buttons).
  void Answer(TModalResult result) { answers_.push_back(result); }
  TModalResult Show(const MessageRequest& request) override;

  const std::vector<MessageRequest>& boxes() const { return boxes_; }
  // The texts of the boxes shown, as UTF-8, in order.
  std::vector<std::string> texts() const;
  std::size_t unused_answers() const { return answers_.size(); }

 private:
  std::deque<TModalResult> answers_;
  std::vector<MessageRequest> boxes_;
  MessageBoxService* previous_;
};

// Shows no screen: each name answers its scripted result or runs its
// scripted action (which can change what the real screen would change).
// Showing a name without a script is a test error (std::logic_error).
class ScriptedModalScreens : public ModalScreenService {
 public:
  struct Shown {
    std::string Name;
    QWidget* Owner = nullptr;
  };
  ScriptedModalScreens();
  ~ScriptedModalScreens() override;
  ScriptedModalScreens(const ScriptedModalScreens&) = delete;
  ScriptedModalScreens& operator=(const ScriptedModalScreens&) = delete;

  void Answer(const std::string& name, TModalResult result);
  void OnShow(const std::string& name, std::function<TModalResult()> action);
  TModalResult ShowModal(std::string_view name, QWidget* owner) override;
  const std::vector<Shown>& shown() const { return shown_; }

 private:
  std::map<std::string, std::function<TModalResult()>, std::less<>> scripts_;
  std::vector<Shown> shown_;
  ModalScreenService* previous_;
};

// Records captions and steps; asks to cancel once `CancelAfter` steps have
// been made.
class ScriptedProgressGauge : public ProgressGauge {
 public:
  ScriptedProgressGauge();
  ~ScriptedProgressGauge() override;
  ScriptedProgressGauge(const ScriptedProgressGauge&) = delete;
  ScriptedProgressGauge& operator=(const ScriptedProgressGauge&) = delete;

  void CancelAfter(int steps) { cancel_after_ = steps; }
  void Start(const Cp932String& caption, int maximum) override;
  void SetCaption(const Cp932String& caption) override;
  void Step(int steps) override;
  bool Cancelled() override;
  void Finish() override;

  bool visible() const { return visible_; }
  int position() const { return position_; }
  int maximum() const { return maximum_; }
  int steps_made() const { return steps_made_; }
  const std::vector<std::string>& captions() const { return captions_; }  // UTF-8

 private:
  std::optional<int> cancel_after_;
  bool visible_ = false;
  int position_ = 0;
  int maximum_ = 0;
  int steps_made_ = 0;
  std::vector<std::string> captions_;
  ProgressGauge* previous_;
};

// Counts how deep the busy cursor is and how often it was shown.
class CountingBusyCursor : public BusyCursor {
 public:
  CountingBusyCursor();
  ~CountingBusyCursor() override;
  CountingBusyCursor(const CountingBusyCursor&) = delete;
  CountingBusyCursor& operator=(const CountingBusyCursor&) = delete;
  void Begin() override;
  void End() override;
  int depth() const { return depth_; }
  int shown() const { return shown_; }

 private:
  int depth_ = 0;
  int shown_ = 0;
  BusyCursor* previous_;
};

// Chooses the scripted folders in order; no script left means cancel.
class ScriptedFolderPicker : public FolderPicker {
 public:
  ScriptedFolderPicker();
  ~ScriptedFolderPicker() override;
  ScriptedFolderPicker(const ScriptedFolderPicker&) = delete;
  ScriptedFolderPicker& operator=(const ScriptedFolderPicker&) = delete;
  void Choose(std::optional<Cp932String> folder) { choices_.push_back(std::move(folder)); }
  std::optional<Cp932String> PickFolder(const Cp932String& caption, const Cp932String& start,
                                        QWidget* owner) override;
  const std::vector<std::string>& captions() const { return captions_; }  // UTF-8

 private:
  std::deque<std::optional<Cp932String>> choices_;
  std::vector<std::string> captions_;
  FolderPicker* previous_;
};

// Records the URLs handed to the desktop; answers `accept`.
class RecordingDesktopLauncher : public DesktopLauncher {
 public:
  explicit RecordingDesktopLauncher(bool accept = true);
  ~RecordingDesktopLauncher() override;
  RecordingDesktopLauncher(const RecordingDesktopLauncher&) = delete;
  RecordingDesktopLauncher& operator=(const RecordingDesktopLauncher&) = delete;
  bool OpenUrl(const std::string& url) override;
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  bool accept_;
  std::vector<std::string> opened_;
  DesktopLauncher* previous_;
};

// A single instance whose answer the test sets: whether another copy runs.
// Activate() plays a later copy starting.
class ScriptedSingleInstance : public SingleInstance {
 public:
  explicit ScriptedSingleInstance(bool another_copy_runs = false) : another_copy_runs_(another_copy_runs) {}
  bool Claim(const std::string& unique_name, std::function<void()> on_activate) override;
  void Activate();
  const std::vector<std::string>& claimed() const { return claimed_; }

 private:
  bool another_copy_runs_;
  std::vector<std::string> claimed_;
  std::function<void()> on_activate_;
};

}  // namespace platform::testing
