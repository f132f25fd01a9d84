#pragma once
// Tests of the voucher transfers on fresh folders: a journal on the shared
// chart with departments 1 to 5, CSV files written in CP932, the file
// dialogs answered by script, and a second data folder copied from the
// first.

#include <optional>
#include <string>
#include <vector>

#include "app/journal/transfer/voucher_csv_model.h"
#include "app/masters/testing/masters_fixture.h"

namespace app::testing {

TBookLine TransferLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit, Yen amount,
               const char* text = "");

class TransferFolderTest : public MastersFolderTest {
 protected:
  // Replaces the journal, the departments and the charts; `pm1` is Head.PM1.
  void WriteJournal(const std::vector<TBookLine>& lines, int pm1 = 0);
  // The journal as rows of every field in number order (UTF-8 text).
  std::vector<std::vector<std::string>> Journal();
  // (SNo, Sub_No, date, debit, credit, amount, description, department).
  std::vector<std::vector<std::string>> Brief();
  // A file of the test folder (a CP932 path) with `utf8` as its CP932 text.
  Cp932String WriteFile(const std::string& name, const std::string& utf8);
  std::string ReadFile(const std::string& name);
  Cp932String Path(const std::string& name);
  // A copy of the data folder as it stands, at `name` in the test folder.
  std::string CopyDataFolder(const std::string& name);

  // The file dialogs: each call takes the next scripted answer.
  TTransferFileChooser Chooser();
  std::vector<std::optional<Cp932String>> files_;
  std::vector<Cp932String> offered_;  // the default names the dialogs offered
};

}  // namespace app::testing
