#pragma once
// TdataBackUpB, the backup screen: a thin dialog over BackupModel. It
// closes after a completed backup or Cancel, and stores its settings on
// every close.

#include <QDialog>

#include "app/upkeep/backup_model.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class QtModalScreens;
}

namespace app {

class TdataBackUpB : public QDialog {
 public:
  explicit TdataBackUpB(TProgram& program, QWidget* owner = nullptr, TFolderCopier copy_folder = {});
  BackupModel& Model() { return model_; }
  QLineEdit* FolderEdit() const { return folder_; }
  QLineEdit* DestinationEdit() const { return destination_; }
  QRadioButton* ModeButton(int mode) const { return mode == kOverwriteBackup ? overwrite_ : time_series_; }
  QPushButton* BitBtn1() const { return run_; }

  void done(int result) override;

 private:
  // The folder text into the model; false (after the message) for a text
  // CP932 cannot hold.
  bool TakeFolder();
  void ShowModel();

  BackupModel model_;
  QLineEdit* folder_ = nullptr;
  QLineEdit* destination_ = nullptr;
  QRadioButton* time_series_ = nullptr;
  QRadioButton* overwrite_ = nullptr;
  QPushButton* run_ = nullptr;
  bool closed_ = false;
};

// Registers "TdataBackUpB"; `program` outlives it.
void RegisterBackupScreen(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
