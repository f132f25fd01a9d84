#pragma once
// The data-path screen (TDataPath, "データパス名の設定"): takes the fiscal
// year's data folder typed or browsed by the user, creates a new folder
// after a question, and refuses a folder that is no data folder or that
// another product owns. Only an accepted folder reaches `HeadM.PathName1`
// and the program's data path; the caller re-initialises on it.

#include <array>
#include <string>

#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

class DataPathModel {
 public:
  explicit DataPathModel(TProgram& program) : program_(program) {}

  // The example labels for this fiscal year and the path the edit starts
  // with: `HeadM.PathName1`, or the year's folder under the program folder
  // ("2016/") when none is stored yet.
  void FormActivate();
  const std::array<Cp932String, 3>& ExampleLabels() const { return examples_; }
  // The folder relative paths are taken under, shown under
  // "この中にデータフォルダができます。" (UTF-8).
  const std::string& ProgramDir() const;

  // The edit's text (CP932).
  const Cp932String& PathText() const { return path_text_; }
  void SetPathText(const Cp932String& text) { path_text_ = text; }

  // "参照": the folder picker ("フォルダ参照"); a folder inside the program
  // folder becomes relative. The edit receives the path and a final '/'.
  void BrowseClick(QWidget* owner);
  // "OK": true when the folder was accepted and the screen closes; false
  // when the screen stays open (nothing typed, or a refusal shown).
  bool OKClick(QWidget* owner);

 private:
  void Accept(const Cp932String& path, const std::string& folder);

  TProgram& program_;
  std::array<Cp932String, 3> examples_;
  Cp932String path_text_;
};

// Refuses a data path longer than `HeadM.PathName1` holds; true when it
// fits. Shows the refusal.
bool DataPathFits(const Cp932String& path);

// Refuses a data folder (an operating-system path) whose books cannot be
// written, naming it and saying what to do; true when it can be written.
// Shows the refusal.
bool DataFolderWritable(const std::string& folder);

// Stores `path` as `HeadM.PathName1` of the program folder.
void StorePathName1(const Cp932String& path);

}  // namespace app
