#pragma once
// The data module: the one session "BBB" of the program, its three databases
// (the fiscal year's data folder "AAA", the work folder "WWW" and the program
// folder "HM"), the shared tables every screen opens and closes around its
// work, and the scratch queries through which screens run their SQL with
// parameters: AQuery, AQuery1 and AQuery2 on the data folder, WQuery on the
// work folder. None of the tables is open after creation.
//
// The shared state the program reads beside these (folders, department,
// tax figures ...) is TProgram's; what the data module needs of it is
// handed to its calls.

#include <string>

#include "app/core/lib_mail.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/component.h"
#include "platform/os/cp932.h"

namespace app {

// The display formats of the work header's period dates (`DispHead`'s
// `会計期首`, `自期日`, `至期日`), as the report headings print them. CP932.
struct THeadDateFormats {
  platform::Cp932String FiscalYear;   // 会計期首
  platform::Cp932String PeriodStart;  // 自期日
  platform::Cp932String PeriodEnd;    // 至期日
};

class TDM : public platform::TComponent {
 public:
  // Creates the session, the databases and the shared tables and queries;
  // "HM" takes `program_dir`. The session's private folder is the user's own
  // temporary folder.
  explicit TDM(const std::string& program_dir, platform::TComponent* owner = nullptr);
  ~TDM() override;

  // Points "AAA" at the data folder and "WWW" at the work folder, with the
  // session made inactive and local; they connect again when something next
  // opens on them.
  void SetDataDirectories(const std::string& data_path, const std::string& work_dir);

  // Sets the display formats of `DispHead`'s period dates from its current
  // record (open it first): era or western by `date_display_mode` (0 era),
  // the sibling product "vesW8K3"'s (自)/(至) captions by `product_code`;
  // `mode` 1 shows `至期日` as a plain full date. They stay in force when
  // `DispHead` is opened again.
  void SetHeadDateFormats(int mode, int date_display_mode, const platform::Cp932String& product_code);
  const THeadDateFormats& HeadDateFormats() const { return head_date_formats_; }

  // The selected department's view of the books, moved between the data
  // folder and the work folder; `dept` is the department (0 the whole
  // corporation). Bodies and contracts: app/totals/work_chart.h and
  // app/totals/work_journal.h, whose sources define these members too, so
  // that the data module includes nothing of the totals above it.
  void LoadDeptChart(int dept);
  void LoadDeptSubAccountNames(int dept);
  void SaveDeptChart(int dept);
  void LoadMonthlyWorkTables(int dept);
  void RebuildBreakdownTables();
  void BuildWorkJournal(int dept);

  // `BumonTB`'s insertion guard: departments 0 to 20 make at most 21 rows, so
  // a 22nd insertion is stopped silently (platform::Abort).
  void BumonTBBeforeInsert(platform::TDataSet& data_set);

  kura::TKuraSession* KuraSession1;
  kura::TKuraDatabase* KuraDatabase1;  // "AAA"
  kura::TKuraDatabase* KuraDatabase2;  // "WWW"
  kura::TKuraDatabase* KuraDatabase3;  // "HM"

  // The work folder's header record: the period of the period dialogs and
  // the data folder's settings with the department's name.
  kura::TKuraTable* head;
  // The same record with the display formats of its dates: every report
  // heading reads it (as the report dataset "frxDBDatasetHead").
  kura::TKuraTable* DispHead;
  kura::TKuraTable* MHead;         // the data folder's Head
  kura::TKuraTable* HeadM;         // the program folder's settings record
  kura::TKuraTable* RegTB;         // the program folder's per-screen settings
  kura::TKuraTable* BumonTB;       // departments (filter "code>0", not active)
  kura::TKuraTable* denpyou1TB;    // the journal by date
  kura::TKuraTable* den1TB;        // the journal by voucher and line, filtered
  kura::TKuraTable* kamokuTB;      // the master charts
  kura::TKuraTable* kamoku2TB;
  kura::TKuraTable* hojokamokuTB;
  kura::TKuraTable* MkamokuTB;     // the per-department charts, filtered
  kura::TKuraTable* Mkamoku2TB;
  kura::TKuraTable* MhojokamokuTB;
  kura::TKuraTable* AnbunTB;       // activity accounts (FlgB=2) with their percentages
  kura::TKuraTable* WkamokuTB;     // the selected department's work charts
  kura::TKuraTable* Wkamoku2TB;
  kura::TKuraTable* WhojokamokuTB;
  kura::TKuraTable* WtukibetuTB;   // monthly totals
  kura::TKuraTable* Wtukibetu2TB;
  kura::TKuraTable* WbumonbetuTB;  // department breakdown
  kura::TKuraTable* Wbumonbetu2TB;
  kura::TKuraTable* Wden1TB;       // the work journal
  kura::TKuraTable* kariireTB;     // borrowing details
  kura::TKuraTable* syohizeiTB;    // tax classes
  kura::TKuraTable* FileNameTB;    // opened by some screens; no row is read

  kura::TKuraQuery* WQuery;
  kura::TKuraQuery* AQuery;
  kura::TKuraQuery* AQuery1;
  kura::TKuraQuery* AQuery2;

  // Opens the maker's home page (the main window's button).
  TLibMail LibMail1;

 private:
  kura::TKuraQuery* MakeQuery(const std::string& name, const std::string& database);
  kura::TKuraTable* MakeTable(const std::string& name, const std::string& database, const std::string& table);
  // Gives the open `DispHead`'s date fields the formats in force.
  void ApplyHeadDateFormats();

  THeadDateFormats head_date_formats_;
};

}  // namespace app
