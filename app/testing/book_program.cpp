#include "app/testing/book_program.h"

#include <unistd.h>

#include <cstdlib>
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

std::string TemplateRoot() {
  return (std::filesystem::temp_directory_path() / ("kura_book_template_" + std::to_string(::getpid()))).string() +
         "/";
}

void RemoveTemplate() {
  std::error_code ignored;
  std::filesystem::remove_all(TemplateRoot(), ignored);
}

// Folders whose tables the start-up has made once in this process. Making the
// hundred-odd tables through the engine costs far more than copying their
// files, and nearly every test starts on fresh folders.
const std::string& MadeTemplate() {
  static const std::string root = [] {
    const std::string made = TemplateRoot();
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made + "program/WKData/");
    std::filesystem::create_directories(made + "data/");
    {
      std::unique_ptr<TProgram> program = OpenProgram(made, made + "data/", made + "program/WKData/");
      TMakeTable make_table(*program);
      make_table.MakeProgramTables();
      make_table.MakeDataTables();
      make_table.MakeWorkTables();
    }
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
