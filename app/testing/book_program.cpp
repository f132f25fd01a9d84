#include "app/testing/book_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/tables/make_table.h"
#include "engine/components/kura_session.h"

namespace app::testing {

namespace {

std::unique_ptr<TProgram> OpenProgram(const std::string& root, const std::string& data_dir,
                                      const std::string& work_dir) {
  auto program = std::make_unique<TProgram>(root + "program/");
  program->OpenDataFolder(data_dir, work_dir);
  TCorporationSettings settings;
  settings.ProductCode = platform::Cp932String(kProductCodeQ7K3);
  program->ReloadSettings(settings);
  return program;
}

// Makes the folders' tables in `made` (ends with '/') as the start-up makes them.
void MakeTemplate(const std::string& made) {
  std::filesystem::create_directories(made + "program/WKData/");
  std::filesystem::create_directories(made + "data/");
  std::unique_ptr<TProgram> program = OpenProgram(made, made + "data/", made + "program/WKData/");
  TMakeTable make_table(*program);
  make_table.MakeProgramTables();
  make_table.MakeDataTables();
  make_table.MakeWorkTables();
}

// The folder beside the test program that keeps its made tables, named after
// the program's size and time and the day, so that a program built anew (or
// run on another day) makes its own; empty when the program cannot be found.
std::filesystem::path KeptTemplate() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  struct stat status {};
  if (error || ::stat(program.c_str(), &status) != 0) return {};
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  ::localtime_r(&now, &today);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &today);
  return program.string() + ".books/" + std::to_string(status.st_size) + "-" + std::to_string(status.st_mtim.tv_sec) +
         "." + std::to_string(status.st_mtim.tv_nsec) + "-" + day;
}

std::string TemplateRoot() {
  return (std::filesystem::temp_directory_path() / ("kura_book_template_" + std::to_string(::getpid()))).string() +
         "/";
}

void RemoveTemplate() {
  std::error_code ignored;
  std::filesystem::remove_all(TemplateRoot(), ignored);
}

// Made once for every process of the program: each shard of a run would
// otherwise make the hundred-odd tables again. Made aside and renamed into
// place, so that a process never copies a half-made folder; the first
// rename wins and the others' folders go. Older programs' folders go too.
std::string SharedTemplate() {
  const std::filesystem::path kept = KeptTemplate();
  if (kept.empty()) return {};
  std::error_code error;
  if (std::filesystem::is_directory(kept, error)) return kept.string() + "/";
  const std::filesystem::path making = kept.parent_path() / ("making-" + std::to_string(::getpid()));
  std::filesystem::remove_all(making, error);
  try {
    MakeTemplate(making.string() + "/");
  } catch (const std::filesystem::filesystem_error&) {
    std::filesystem::remove_all(making, error);
    return {};
  }
  std::filesystem::rename(making, kept, error);
  if (error) std::filesystem::remove_all(making, error);
  for (const auto& entry : std::filesystem::directory_iterator(kept.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (entry.path() != kept && name.rfind("making-", 0) != 0) std::filesystem::remove_all(entry.path(), error);
  }
  return std::filesystem::is_directory(kept, error) ? kept.string() + "/" : std::string();
}

// Folders whose tables the start-up has made. Making the hundred-odd tables
// through the engine costs far more than copying their files, and nearly
// every test starts on fresh folders.
const std::string& MadeTemplate() {
  static const std::string root = [] {
    if (std::string shared = SharedTemplate(); !shared.empty()) return shared;
    const std::string made = TemplateRoot();
    std::filesystem::remove_all(made);
    MakeTemplate(made);
    std::atexit(RemoveTemplate);
    return made;
  }();
  return root;
}

}  // namespace

TBookProgram::TBookProgram(const std::string& root)
    : data_dir_(root + "data/"), work_dir_(root + "program/WKData/") {
  const std::string& made = MadeTemplate();
  std::filesystem::create_directories(root);
  const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy(made + "program", root + "program", options);
  // A book the caller placed in the data folder first (a benchmark's
  // cached year) stays; only the tables it lacks come from the template.
  std::filesystem::copy(made + "data", root + "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  program_ = OpenProgram(root, data_dir_, work_dir_);
}

TBookProgram::~TBookProgram() {
  program_.reset();
  kura::FinalizeSessions();
}

}  // namespace app::testing
