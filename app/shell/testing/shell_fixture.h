#pragma once
// A program folder as a fresh installation leaves it (HeadM and Regist
// laid down, the settings file read), the long-lived parts on it, and the
// scripted form services, for the start-up's tests. Text is UTF-8 here.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/shell/program_forms.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app::shell_testing {

class ShellTest : public platform::testing::TempFolderTest {
 protected:
  // The program folder is File("program/"), prepared as a first start
  // prepares it; today is 14 December 2026.
  ShellTest();
  ~ShellTest() override;

  std::string ProgramDir() const { return File("program/"); }
  TProgram& Program() { return *program_; }
  TProgramForms& Forms() { return *forms_; }

  // Sets one field of the program folder's settings record (an integer, or
  // a text given as UTF-8).
  void SetHeadM(const std::string& field, int value);
  void SetHeadMText(const std::string& field, const std::string& utf8);
  std::string HeadMText(const std::string& field);

  // A data folder at `folder` (an operating-system path) holding a `head`
  // whose PassWord is `owner` (no row when `owner` is null).
  void MakeDataFolder(const std::string& folder, const char* owner);
  // The PassWord of the data folder's `head`.
  std::string OwnerOf(const std::string& folder);

  // The TPW prompt answers `typed`; the first-run screen, when shown,
  // registers `corporation`.
  void ScriptLogin(const std::string& typed, const std::string& corporation = "学校法人テスト学園");

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::ScriptedModalScreens screens_;
  platform::testing::ScriptedFolderPicker picker_;

 private:
  std::unique_ptr<TProgram> program_;
  std::unique_ptr<TProgramForms> forms_;
};

}  // namespace app::shell_testing
