#include "app/testing/book_program.h"

#include <filesystem>

#include "app/tables/make_table.h"
#include "engine/components/kura_session.h"

namespace app::testing {

TBookProgram::TBookProgram(const std::string& root)
    : data_dir_(root + "data/"), work_dir_(root + "program/WKData/") {
  std::filesystem::create_directories(work_dir_);
  std::filesystem::create_directories(data_dir_);
  program_ = std::make_unique<TProgram>(root + "program/");
  program_->OpenDataFolder(data_dir_, work_dir_);
  TCorporationSettings settings;
  settings.ProductCode = platform::Cp932String(kProductCodeQ7K3);
  program_->ReloadSettings(settings);
  TMakeTable make_table(*program_);
  make_table.MakeProgramTables();
  make_table.MakeDataTables();
  make_table.MakeWorkTables();
}

TBookProgram::~TBookProgram() {
  program_.reset();
  kura::FinalizeSessions();
}

}  // namespace app::testing
