#pragma once
// The data module: the one session "BBB" of the program, its three databases
// (the fiscal year's data folder "AAA", the work folder "WWW" and the program
// folder "HM"), and the scratch queries through which screens run their SQL
// with parameters: AQuery, AQuery1 and AQuery2 on the data folder, WQuery on
// the work folder.

#include <string>

#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_session.h"
#include "platform/data/component.h"

namespace app {

class TDM : public platform::TComponent {
 public:
  // Creates the session and databases; "HM" takes `program_dir`. The
  // session's private folder is the user's own temporary folder.
  explicit TDM(const std::string& program_dir, platform::TComponent* owner = nullptr);
  ~TDM() override;

  // Points "AAA" at the data folder and "WWW" at the work folder; they
  // connect again when something next opens on them.
  void SetDataDirectories(const std::string& data_path, const std::string& work_dir);

  kura::TKuraSession* KuraSession1;
  kura::TKuraDatabase* KuraDatabase1;  // "AAA"
  kura::TKuraDatabase* KuraDatabase2;  // "WWW"
  kura::TKuraDatabase* KuraDatabase3;  // "HM"
  kura::TKuraQuery* WQuery;
  kura::TKuraQuery* AQuery;
  kura::TKuraQuery* AQuery1;
  kura::TKuraQuery* AQuery2;

 private:
  kura::TKuraQuery* MakeQuery(const std::string& name, const std::string& database);
};

}  // namespace app
