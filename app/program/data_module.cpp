#include "app/program/data_module.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/os/private_folder.h"

namespace app {

namespace {

kura::TKuraDatabase* MakeDataModuleDatabase(platform::TComponent* owner, const std::string& name) {
  auto* database = new kura::TKuraDatabase(owner);
  database->SetName(std::string("KuraDatabase") + name);
  database->SetSessionName("BBB");
  database->SetDatabaseName(name);
  return database;
}

}  // namespace

TDM::TDM(const std::string& program_dir, platform::TComponent* owner)
    : platform::TComponent(owner) {
  SetName("DM");
  KuraSession1 = new kura::TKuraSession(this);
  KuraSession1->SetName("KuraSession1");
  KuraSession1->SetSessionName("BBB");
  KuraSession1->SetSessionType(kura::stLocal);
  KuraSession1->SetLockProtocol(kura::lpPessimistic);
  KuraSession1->SetLockRetryCount(15);
  KuraSession1->SetLockWaitTime(100);
  KuraSession1->SetProgressSteps(20);
  std::string private_dir;
  if (const int error = platform::UserPrivateFolder(private_dir); error != 0)
    throw std::system_error(error, std::generic_category(), "private folder");
  KuraSession1->SetPrivateDir(private_dir);
  KuraDatabase1 = MakeDataModuleDatabase(this, "AAA");
  KuraDatabase2 = MakeDataModuleDatabase(this, "WWW");
  KuraDatabase3 = MakeDataModuleDatabase(this, "HM");
  KuraDatabase3->SetDirectory(program_dir);
  WQuery = MakeQuery("WQuery", "WWW");
  AQuery = MakeQuery("AQuery", "AAA");
  AQuery1 = MakeQuery("AQuery1", "AAA");
  AQuery2 = MakeQuery("AQuery2", "AAA");
}

// The owned components go last created first: the queries before the
// databases, the databases before the session.
TDM::~TDM() = default;

kura::TKuraQuery* TDM::MakeQuery(const std::string& name, const std::string& database) {
  auto* query = new kura::TKuraQuery(this);
  query->SetName(name);
  query->SetSessionName("BBB");
  query->SetDatabaseName(database);
  return query;
}

void TDM::SetDataDirectories(const std::string& data_path, const std::string& work_dir) {
  KuraSession1->SetActive(false);
  KuraDatabase1->SetConnected(false);
  KuraDatabase1->SetDirectory(data_path);
  KuraDatabase2->SetConnected(false);
  KuraDatabase2->SetDirectory(work_dir);
}

}  // namespace app
