#pragma once
// A program folder, its work folder and a data folder holding a fixture
// book, with the scripted form services, for the new fiscal year's and the
// backup's tests; and the folder fingerprints that show nothing changed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/book_program.h"
#include "platform/data/date_time.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app::upkeep_testing {

// Every file under `folder` (its path relative to `folder`) with a hash of
// its bytes.
std::map<std::string, std::size_t> FolderFingerprint(const std::string& folder);

class UpkeepTest : public platform::testing::TempFolderTest {
 protected:
  // The book is written into Folder() + "data/"; the program folder is
  // Folder() + "program/", whose `HeadM` holds one row naming the data
  // folder.
  UpkeepTest();

  TProgram& Program() { return books_.Program(); }
  TDM& DM() { return books_.DM(); }
  void Write(const testing::TBook& book) { books_.Write(book); }
  const std::string& DataDir() const { return books_.DataDir(); }
  std::string ProgramDir() const { return Folder() + "program/"; }

  // A text field of the program folder's `HeadM` (UTF-8; nullopt when
  // empty) and an integer one.
  std::optional<std::string> HeadMText(const char* field);
  // The register `PathRec` as "No|会計年度|データパス名" lines (UTF-8).
  std::vector<std::string> Register();

  static platform::TDateTime Date(int year, int month, int day);

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::ScriptedProgressGauge gauge_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedFolderPicker picker_;
  platform::testing::RecordingDesktopLauncher desktop_;

 private:
  testing::TBookProgram books_;
};

}  // namespace app::upkeep_testing
