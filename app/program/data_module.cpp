/*
 * Wires one session, three databases and the program's shared tables and queries together, tied to
 * each other by the session name "BBB" and the database names. The constructor only configures
 * them; SetDataDirectories has to give "AAA" and "WWW" their folders before anything opens on
 * those two. The date formats of the work header are kept in the module and put on DispHead's
 * fields at each open. The insertion guard hangs on BumonTB alone, so rows inserted into BUMON by
 * SQL through a query do not pass it.
 */
#include "app/program/data_module.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "app/program/period_captions.h"
#include "platform/data/abort.h"
#include "platform/data/date_time_field.h"
#include "platform/os/private_folder.h"

namespace app {

namespace {

using platform::Cp932String;

// The owner frees the database. Its component name is built from the database name, so "AAA" gives
// "KuraDatabaseAAA", while tables and queries refer to it by the plain "AAA".
kura::TKuraDatabase* MakeDataModuleDatabase(platform::TComponent* owner, const std::string& name) {
  auto* database = new kura::TKuraDatabase(owner);
  database->SetName(std::string("KuraDatabase") + name);
  database->SetSessionName("BBB");
  database->SetDatabaseName(name);
  return database;
}

std::string FieldName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// A field that is absent or is not a date-time field is passed over, so a header table without one
// of the dates still opens.
void SetDateFormat(platform::TDataSet& data_set, const char* field_utf8, const Cp932String& format) {
  if (auto* field = dynamic_cast<platform::TDateTimeField*>(data_set.FindField(FieldName(field_utf8))))
    field->DisplayFormat = format;
}

// An empty date comes back as 0, so callers need no separate null check.
platform::TDateTime DateOf(platform::TDataSet& data_set, const char* field_utf8) {
  platform::TField* field = data_set.FieldByName(FieldName(field_utf8));
  return field->IsNull() ? 0 : field->AsDateTime();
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
  // UserPrivateFolder reports failure by its return value; throwing here stops construction before
  // any database or table is made.
  if (const int error = platform::UserPrivateFolder(private_dir); error != 0)
    throw std::system_error(error, std::generic_category(), "private folder");
  KuraSession1->SetPrivateDir(private_dir);
  KuraDatabase1 = MakeDataModuleDatabase(this, "AAA");
  // The books: a commit the user saw done survives a power cut. The work
  // folder's scratch tables are made again from them and need not.
  KuraDatabase1->SetForceBufferFlush(true);
  KuraDatabase2 = MakeDataModuleDatabase(this, "WWW");
  KuraDatabase3 = MakeDataModuleDatabase(this, "HM");
  KuraDatabase3->SetDirectory(program_dir);

  // Several components share one table: `head` and `DispHead`, `denpyou1TB` and `den1TB`,
  // `kamokuTB` and `AnbunTB`. Each has its own index, filter and position, so moving or filtering
  // one does not disturb a screen that uses the other.
  head = MakeTable("head", "WWW", "head");
  DispHead = MakeTable("DispHead", "WWW", "head");
  MHead = MakeTable("MHead", "AAA", "head");
  HeadM = MakeTable("HeadM", "HM", "headM");
  RegTB = MakeTable("RegTB", "HM", "Regist");
  BumonTB = MakeTable("BumonTB", "AAA", "BUMON");
  denpyou1TB = MakeTable("denpyou1TB", "AAA", "denpyou1");
  den1TB = MakeTable("den1TB", "AAA", "denpyou1");
  kamokuTB = MakeTable("kamokuTB", "AAA", "kamoku");
  kamoku2TB = MakeTable("kamoku2TB", "AAA", "kamoku2");
  hojokamokuTB = MakeTable("hojokamokuTB", "AAA", "hojokamoku");
  MkamokuTB = MakeTable("MkamokuTB", "AAA", "Mkamoku");
  Mkamoku2TB = MakeTable("Mkamoku2TB", "AAA", "Mkamoku2");
  MhojokamokuTB = MakeTable("MhojokamokuTB", "AAA", "Mhojokamoku");
  AnbunTB = MakeTable("AnbunTB", "AAA", "kamoku");
  WkamokuTB = MakeTable("WkamokuTB", "WWW", "kamoku");
  Wkamoku2TB = MakeTable("Wkamoku2TB", "WWW", "kamoku2");
  WhojokamokuTB = MakeTable("WhojokamokuTB", "WWW", "hojokamoku");
  WtukibetuTB = MakeTable("WtukibetuTB", "WWW", "tukibetu");
  Wtukibetu2TB = MakeTable("Wtukibetu2TB", "WWW", "tukibetu2");
  WbumonbetuTB = MakeTable("WbumonbetuTB", "WWW", "Bumonbetu");
  Wbumonbetu2TB = MakeTable("Wbumonbetu2TB", "WWW", "Bumonbetu2");
  Wden1TB = MakeTable("Wden1TB", "WWW", "denpyou1");
  kariireTB = MakeTable("kariireTB", "AAA", "kariire");
  syohizeiTB = MakeTable("syohizeiTB", "AAA", "syohizei");
  FileNameTB = MakeTable("FileNameTB", "HM", "FileName");

  // Each reader sets its own filter on these and turns it on.
  BumonTB->SetFilterText(Cp932String("code>0"));
  den1TB->SetIndexFieldNames("SNo;Sub_No");
  den1TB->SetFiltered(true);
  denpyou1TB->SetIndexName("hizuke");
  MkamokuTB->SetFiltered(true);
  Mkamoku2TB->SetFiltered(true);
  MhojokamokuTB->SetFiltered(true);
  AnbunTB->SetIndexFieldNames("code");
  AnbunTB->SetFilterText(Cp932String("FlgB=2"));
  AnbunTB->SetFiltered(true);
  BumonTB->BeforeInsert = [this](platform::TDataSet& data_set) { BumonTBBeforeInsert(data_set); };

  // These formats hold until SetHeadDateFormats replaces all three at once.
  head_date_formats_.FiscalYear = Cp932String::FromUtf8("gg' 'ee' 年度 '");
  head_date_formats_.PeriodStart = Cp932String::FromUtf8("ggee'年'mm'月'dd'日から '");
  head_date_formats_.PeriodEnd = Cp932String::FromUtf8("ggee'年'mm'月'dd'日まで '");
  // Runs at every open, so the formats outlive a close and do not depend on which screen opens the
  // table.
  DispHead->AfterOpen = [this](platform::TDataSet&) { ApplyHeadDateFormats(); };

  WQuery = MakeQuery("WQuery", "WWW");
  AQuery = MakeQuery("AQuery", "AAA");
  AQuery1 = MakeQuery("AQuery1", "AAA");
  AQuery2 = MakeQuery("AQuery2", "AAA");
}

// The owned components go last created first: the queries and tables before
// the databases, the databases before the session.
TDM::~TDM() = default;

kura::TKuraQuery* TDM::MakeQuery(const std::string& name, const std::string& database) {
  auto* query = new kura::TKuraQuery(this);
  query->SetName(name);
  query->SetSessionName("BBB");
  query->SetDatabaseName(database);
  return query;
}

kura::TKuraTable* TDM::MakeTable(const std::string& name, const std::string& database, const std::string& table) {
  // Owned by the module, so callers use the pointer but do not delete it. The table is left
  // closed, and the names are resolved through session "BBB" when it is opened.
  auto* component = new kura::TKuraTable(this);
  component->SetName(name);
  component->SetSessionName("BBB");
  component->SetDatabaseName(database);
  component->SetTableName(table);
  return component;
}

void TDM::SetDataDirectories(const std::string& data_path, const std::string& work_dir) {
  KuraSession1->SetActive(false);
  // The connection is dropped before the directory changes, so that the next open connects to the
  // new folder. The same order holds for the work folder below; KuraDatabase3 is left alone
  // because the program folder does not move.
  KuraDatabase1->SetConnected(false);
  KuraDatabase1->SetDirectory(data_path);
  KuraSession1->SetActive(false);
  // The session type is set with the session inactive, as the line before makes sure.
  KuraSession1->SetSessionType(kura::stLocal);
  KuraDatabase2->SetConnected(false);
  KuraDatabase2->SetDirectory(work_dir);
}

void TDM::SetHeadDateFormats(int mode, int date_display_mode, const Cp932String& product_code) {
  // Both dates are read from DispHead's current record at this moment. Moving to another record
  // later does not recompute the formats; call this again for that.
  head_date_formats_ = MakeHeadDateFormats(mode, date_display_mode, product_code, DateOf(*DispHead, "自期日"),
                                           DateOf(*DispHead, "至期日"));
  ApplyHeadDateFormats();
}

void TDM::ApplyHeadDateFormats() {
  // A closed table is no error here: the stored formats wait for AfterOpen to apply them.
  if (!DispHead->Active()) return;
  SetDateFormat(*DispHead, "会計期首", head_date_formats_.FiscalYear);
  SetDateFormat(*DispHead, "自期日", head_date_formats_.PeriodStart);
  SetDateFormat(*DispHead, "至期日", head_date_formats_.PeriodEnd);
}

void TDM::BumonTBBeforeInsert(platform::TDataSet& data_set) {
  // The count is taken before the new row exists. With 20 rows the test 20 > 20 fails and the 21st
  // goes in; with 21 rows, 21 > 20 stops the insertion.
  if (data_set.RecordCount() > 20) platform::Abort();
}

}  // namespace app
