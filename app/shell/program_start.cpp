/*
 * Claims the single instance, prepares the program folder and then loads its settings. The claim
 * comes first so that a second copy returns before the folder is touched.
 */
#include "app/shell/program_start.h"

#include <utility>

#include "app/core/single_instance.h"
#include "app/masters/charts/template_charts.h"
#include "app/program/program.h"
#include "app/shell/default_folders.h"
#include "app/shell/installation_settings.h"
#include "app/shell/startup_failure.h"
#include "app/tables/program_folder_tables.h"
#include "app/tables/table_access.h"

namespace app {

std::unique_ptr<TSingleInstance> MakeProgramSingleInstance(platform::SingleInstance& service) {
  auto instance = std::make_unique<TSingleInstance>(service);
  instance->UniqueName = kSingleInstanceName;
  instance->DupInstAction = diActivateFirst;
  return instance;
}

namespace {

// The template charts the department register copies into a new data
// folder, laid into the program folder when they are missing.
void PrepareTemplateCharts(const std::string& program_dir) {
  try {
    InstallTemplateCharts(program_dir);
  } catch (const std::exception& failure) {
    // The failure leaves as EStartupFailure, which carries the folder and a cause apart from the
    // text that keeps the original message.
    throw EStartupFailure(program_dir, "に雛形科目を作成できません",
                          "kura-accounting: cannot lay the template charts into " + program_dir + ": " +
                              failure.what());
  }
}

}  // namespace

bool StartProgram(TSingleInstance* instance, TProgram& program, std::function<void()> on_activate) {
  // A null instance skips the claim, and on_activate is then never used.
  if (instance != nullptr && !instance->Loaded(std::move(on_activate))) return false;
  // The table script is passed as a callback, so it runs only if the folder's preparation calls
  // for it.
  PrepareDefaultFolders(program.Folders().ProgramDir, [] { RunScript("HM", MakeHeadMScript()); });
  PrepareTemplateCharts(program.Folders().ProgramDir);
  program.ReloadInstallation(LoadInstallationSettings(program.Folders().ProgramDir));
  return true;
}

}  // namespace app
