// What the charts, the pickers and the voucher screens rely on of the data
// module, the shared state and the utilities, one row per service (the main
// window's part: app/shell/main_window_contract_test.cpp).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/core/table_copy.h"
#include "app/core/table_csv.h"
#include "app/core/text_helpers.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::TVariant;
using testing::RunSql;

std::unique_ptr<kura::TKuraTable> Table(const std::string& database, const char* name) {
  auto table = std::make_unique<kura::TKuraTable>();
  table->SetSessionName("BBB");
  table->SetDatabaseName(database);
  table->SetTableName(name);
  return table;
}

// ---- The data module, the shared state and the utilities, on the chart book. ----

class ApplicationCoreContractTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override { Write(testing::ChartBook()); }

  // A CSV file (UTF-8 given, CP932 written) in the test's folder.
  std::string CsvFile(const char* name, const std::string& utf8) {
    const std::string path = File(name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller reads it. Binary mode keeps the given \r\n line ends as they are.
    std::ofstream(path, std::ios::binary) << Cp932String::FromUtf8(utf8).bytes();
    return path;
  }
};

TEST_F(ApplicationCoreContractTest, EachServiceDoesWhatTheScreensRelyOn) {
  const struct {
    const char* service;
    std::function<bool()> holds;
  } rows[] = {
      {"LoadDeptChart: the department's rows without B_ID in the work charts",
       [&] {
         // The value 777 marks department 3's row. Equal counts alone could also come from another
         // department, while 777 in WWW shows that department 3's values were loaded.
         RunSql("AAA", "UPDATE Mkamoku SET 予算 = 777 WHERE B_ID = 3 AND code = '40100'");
         DM().LoadDeptChart(3);
         return Value("WWW", "SELECT Count(*) FROM kamoku") == Value("AAA", "SELECT Count(*) FROM Mkamoku WHERE B_ID = 3") &&
                Value("WWW", "SELECT Count(*) FROM kamoku2") == Value("AAA", "SELECT Count(*) FROM Mkamoku2 WHERE B_ID = 3") &&
                Value("WWW", "SELECT Count(*) FROM hojokamoku") ==
                    Value("AAA", "SELECT Count(*) FROM Mhojokamoku WHERE B_ID = 3") &&
                Value("WWW", "SELECT 予算 FROM kamoku WHERE code = '40100'") == "777";
       }},
      {"LoadDeptSubAccountNames: the department's sub-account names into the work rows",
       [&] {
         DM().LoadDeptChart(1);
         // Department 1 is loaded but only department 2's name is changed, so finding the new name
         // in WWW shows that names come from the department passed in, not from the one loaded
         // before.
         RunSql("AAA", "UPDATE Mhojokamoku SET 補助科目名 = '部門の名前' WHERE B_ID = 2 AND hojo_CD = '001'");
         DM().LoadDeptSubAccountNames(2);
         return Value("WWW", "SELECT 補助科目名 FROM hojokamoku WHERE hojo_CD = '001'") == "部門の名前";
       }},
      {"BuildWorkJournal: own lines and the share of common lines, every line under the department",
       [&] {
         DM().BuildWorkJournal(1);
         const int own = std::stoi(Value("AAA", "SELECT Count(*) FROM denpyou1 WHERE FlgT = 1"));
         const int common = std::stoi(Value("AAA", "SELECT Count(*) FROM denpyou1 WHERE FlgT = 0"));
         const std::string common_amount = Value("AAA", "SELECT Sum(Lkingaku) FROM denpyou1 WHERE FlgT = 0");
         const auto work = Rows("WWW", "SELECT Count(*), Min(FlgT), Max(FlgT) FROM denpyou1");
         // In the work journal common lines no longer carry FlgT 0, as the Min and Max above must
         // both be 1, so they are found again by their text in tekiyou1.
         const std::string shared = Value("WWW", "SELECT Sum(Lkingaku) FROM denpyou1 WHERE tekiyou1 = '" +
                                                     Value("AAA", "SELECT tekiyou1 FROM denpyou1 WHERE FlgT = 0") + "'");
         // The order of these tests matters: a sum over no rows reads as empty text, on which
         // std::stoll throws, so common > 0 and !shared.empty() come first. Of a common amount of
         // 1000, a share of 400 passes and 1000 does not.
         return common > 0 && work[0] == std::vector<std::string>{std::to_string(own + common), "1", "1"} &&
                !shared.empty() && std::stoll(shared) < std::stoll(common_amount);
       }},
      // A comma inside a quoted text stays (a name exported with one comes
      // back whole); a number written with separators is read without them.
      {"ImportTableCsv: key count 1 edits the found row and appends the others",
       [&] {
         // The header names two columns, yet the last line carries a third value that must reach
         // FlgA, where "1,2" becomes 12. Code 40100 already exists and is edited; 40999 is new and
         // is appended.
         const std::string file = CsvFile("kamoku.csv",
                                          "\"code\",\"科目名\"\r\n"
                                          "\"40100\",\"授業料\"\r\n"
                                          "\"40999\",\"新しい,科目\",\"1,2\"\r\n");
         auto table = Table("AAA", "kamoku");
         table->Open();
         ImportTableCsv(Cp932String::FromUtf8(file), *table, 1);
         return Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40100'") == "授業料" &&
                Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40999'") == "新しい,科目" &&
                Value("AAA", "SELECT FlgA FROM kamoku WHERE code = '40999'") == "12" && !table->Active();
       }},
      {"ImportTableCsv: a missing file does nothing",
       [&] {
         const std::string before = Value("AAA", "SELECT Count(*) FROM kamoku");
         auto table = Table("AAA", "kamoku");
         table->Open();
         ImportTableCsv(Cp932String::FromUtf8(File("missing.csv")), *table, 0);
         return Value("AAA", "SELECT Count(*) FROM kamoku") == before;
       }},
      {"MergeTableRows: creates the destination and merges by key",
       [&] {
         auto source = Table("AAA", "kamoku");
         auto destination = Table("WWW", "Kcopy");
         MergeTableRows(*source, *destination, 1);
         // One name changes between the two merges. A second merge that appended instead of
         // matching on the key would leave more rows in Kcopy than in kamoku, and one that skipped
         // known keys would keep the old name.
         RunSql("AAA", "UPDATE kamoku SET 科目名 = '変えた名前' WHERE code = '40100'");
         auto again = Table("WWW", "Kcopy");
         MergeTableRows(*Table("AAA", "kamoku"), *again, 1);
         return Value("WWW", "SELECT Count(*) FROM Kcopy") == Value("AAA", "SELECT Count(*) FROM kamoku") &&
                Value("WWW", "SELECT 科目名 FROM Kcopy WHERE code = '40100'") == "変えた名前" && !again->Active();
       }},
      {"RemoveSpaces: half-width and full-width spaces, wherever they stand",
       [] {
         return RemoveSpaces(Cp932String::FromUtf8(" 授業　料 収入　")).ToUtf8() == "授業料収入" &&
                RemoveSpaces(Cp932String()).empty();
       }},
      {"TaxClassNames by the data folder's tax method",
       [&] {
         RunSql("AAA", "UPDATE Head SET PM3 = 1");
         Program().LoadTaxClasses();
         const auto simplified = Program().Tax().TaxClassNames;
         RunSql("AAA", "UPDATE Head SET PM3 = 0");
         Program().LoadTaxClasses();
         const auto standard = Program().Tax().TaxClassNames;
         bool others_empty = true;
         for (int entry = 7; entry <= 50; ++entry) others_empty = others_empty && simplified[entry].empty();
         // The simplified method fills nothing after entry 6, so 7 to 50 must be blank. The
         // standard one leaves 6 to 50 blank except entry 11, which is why that index is let
         // through.
         for (int entry = 6; entry <= 50; ++entry) others_empty = others_empty && (entry == 11 || standard[entry].empty());
         return Program().Tax().TaxMethod == 0 && standard[1].ToUtf8() == "課　税" && standard[4].ToUtf8() == "使途不特定" &&
                standard[11].ToUtf8() == "課　税5%" && simplified[0].ToUtf8() == "非課税" &&
                simplified[6].ToUtf8() == "第六種40%" && others_empty;
       }},
      {"the Pick values, CurrentVoucherNo and TemplateResult are handed over through the program",
       [&] {
         int heard = 0;
         const int id = Program().AddListener([&](TProgramChange change) { heard += change == TProgramChange::Pick; });
         TAccountPick pick = Program().Pick();
         pick.PickSubCode = Cp932String("001");
         pick.PickFlgD2 = Cp932String("1");
         pick.PickText = Cp932String::FromUtf8("四月分");
         pick.CurrentVoucherNo = 12;
         pick.TemplateResult = 1;
         // Five fields are set on a local copy and handed over in one call, so the listener must
         // hear one change, not five.
         Program().SetPick(pick);
         // The listener holds a reference to the local heard, so it has to go before this lambda
         // returns.
         Program().RemoveListener(id);
         const TAccountPick& now = Program().Pick();
         return heard == 1 && now.PickSubCode.bytes() == "001" && now.PickFlgD2.bytes() == "1" &&
                now.PickText.ToUtf8() == "四月分" && now.CurrentVoucherNo == 12 && now.TemplateResult == 1;
       }},
      {"DeptDataDir: empty until the department register chooses a template folder",
       [&] {
         const bool empty_at_first = Program().Folders().DeptDataDir.empty();
         Program().ChooseDeptDataDir(File("program/Data2/"));
         return empty_at_first && Program().Folders().DeptDataDir == File("program/Data2/");
       }},
  };
  // SCOPED_TRACE puts the service name in a failure message, and EXPECT_TRUE lets the remaining
  // rows run. An exception from a row, for example std::stoi on empty text, is not caught here and
  // ends the whole test.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.service);
    EXPECT_TRUE(row.holds());
  }
}

}  // namespace
}  // namespace app
