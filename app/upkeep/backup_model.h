#pragma once
// The backup (TdataBackUpB, "データのバックアップ"): the current data folder
// copied, as a folder of its own name, into the backup folder the user
// names (`HeadM.PathName2`), either into a sub-folder named by the date and
// time (time-series, `PM13` 0) or always into the same folder (overwrite,
// `PM13` 1). A backup is an ordinary data folder that the data-path screens
// can open. The settings are stored on every close, also after Cancel.

#include <functional>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

// Copies the folder `source` as an entry of its own name into
// `destination` (CopyFolder's contract); true when every entry was copied,
// else the system's error of the failure (0 when none) in `os_error`.
using TFolderCopier = std::function<bool(QWidget* owner, const Cp932String& source, const Cp932String& destination,
                                         int* os_error)>;

// The save modes of "保存方式".
inline constexpr int kTimeSeriesBackup = 0;
inline constexpr int kOverwriteBackup = 1;

// The backup folder proposed while none is stored: "会計データBackup" in the
// user's home folder (CP932, final '/').
Cp932String DefaultBackupFolder();

// The destination of a backup into the folder typed as `folder`: its first
// doubled separator made single, `default_folder` when it is empty, a
// final separator, and in time-series mode the time stamp
// yyyy年mm月dd日hh時mm分 of `now`.
Cp932String BackupDestination(const Cp932String& folder, int mode, const platform::LocalDateTime& now,
                              const Cp932String& default_folder);

class BackupModel {
 public:
  // `copy_folder` copies the data folder (CopyFolder unless a test gives
  // another); `default_folder` is proposed while no folder is stored.
  explicit BackupModel(TProgram& program, TFolderCopier copy_folder = {},
                       Cp932String default_folder = DefaultBackupFolder());

  // Reads the stored folder and mode and computes the destination.
  void FormShow();
  // "保存元パス名": the data folder without its final separator.
  const Cp932String& Source() const { return source_; }
  const Cp932String& Folder() const { return folder_; }
  int SaveMode() const { return save_mode_; }
  // The full destination as last computed (the display field).
  const Cp932String& Destination() const { return destination_; }

  // Changing the folder text or the mode recomputes the destination, as
  // entering the display does.
  void SetFolder(const Cp932String& folder);
  void SetSaveMode(int mode);
  void Recompute();

  // "参照": the folder-selection dialog; a folder inside the program folder
  // is kept relative to it.
  void BrowseClick(QWidget* owner);
  // "実　　行": true when the backup completed (the screen closes); a
  // refusal or a failed copy is told and the screen stays. The copy is made
  // under a hidden name beside its place and takes its name only when
  // complete: a failed or broken-off copy leaves nothing that looks like a
  // backup, and in overwrite mode the previous backup stays whole until the
  // new one replaces it.
  bool RunClick(QWidget* owner);
  // Stores the mode and the folder as typed.
  void FormClose();

 private:
  TProgram& program_;
  TFolderCopier copy_folder_;
  Cp932String default_folder_;
  Cp932String source_;
  Cp932String folder_;
  int save_mode_ = kTimeSeriesBackup;
  Cp932String destination_;

  // Copies the data folder into `target` (an operating-system path with a
  // final '/'); false with the system's error in `os_error` when it failed
  // (never 0), 0 when the user declined to replace the previous backup.
  bool CopyAsBackup(QWidget* owner, const std::string& target, int& os_error);
};

}  // namespace app
