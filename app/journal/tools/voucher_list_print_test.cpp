// The list tab's print binds the list's own query, in its order and filter,
// and the heading: read back with pdftotext from a small stand-in of the
// search's layout in a reports folder of the test's own (KURA_REPORTS_DIR).

#include "app/journal/tools/voucher_list_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/journal/tools/voucher_list_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// One row per line: its number and the debit account's name.
constexpr char kStandInLayout[] = R"({
 "name": "voucher_search",
 "pages": [{"name": "page1", "paper": "A4", "orientation": "portrait", "margins": [20, 10, 20, 10],
  "bands": [
   {"type": "pageHeader", "name": "PageHeader1", "height": "10mm", "objects": [
    {"type": "field", "name": "memoCorp", "dataset": "frxDBDatasetHead", "field": "法人名",
     "left": "0mm", "top": "0mm", "width": "100mm", "height": "6mm"}]},
   {"type": "masterData", "name": "masterData1", "dataset": "frxDBDataset1", "height": "6mm", "objects": [
    {"type": "expr", "name": "memoNo", "expr": "frxDBDataset1.SNo + \"-\" + frxDBDataset1.Sub_No",
     "left": "0mm", "top": "0mm", "width": "30mm", "height": "5mm"},
    {"type": "field", "name": "memoName", "dataset": "frxDBDataset1", "field": "Lkamokumei",
     "left": "40mm", "top": "0mm", "width": "60mm", "height": "5mm"}]}]}]
})";

// Every line credits 10110 with 100 on both sides, so the rows of the printed list differ only in
// number, date, department and debit account.
testing::TBookLine PrintLine(int sno, int sub_no, const char* date, int dept, const char* debit) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = 100;
  return line;
}

class VoucherListPrintTest : public testing::MastersFolderTest {
 protected:
  VoucherListPrintTest() {
    platform::testing::TestQtApplication();
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // Only the two lines of 30001 meet both limits of the test, department 3 and 2024-05-01. 30002
    // fails on the day and 10001 on the department, so each limit has a line that would show if it
    // were lost.
    book.lines = {PrintLine(30001, 1, "2024-05-01", 3, "50100"), PrintLine(30001, 2, "2024-05-01", 3, "50210"),
                  PrintLine(30002, 1, "2024-05-02", 3, "50220"), PrintLine(10001, 1, "2024-05-01", 1, "40100")};
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    const std::filesystem::path reports = File("reports");
    std::filesystem::create_directories(reports / "journal");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a report can be loaded from it.
    std::ofstream(reports / "journal" / "voucher_search.json") << kStandInLayout;
    // The value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer that getenv returned.
    if (const char* before = std::getenv("KURA_REPORTS_DIR")) previous_ = before;
    setenv("KURA_REPORTS_DIR", reports.c_str(), 1);
  }
  // Puts the environment back for later tests in the same process. An empty previous_ means the
  // variable was not set at all, so it is removed instead of being set to an empty text.
  ~VoucherListPrintTest() override {
    if (previous_)
      setenv("KURA_REPORTS_DIR", previous_->c_str(), 1);
    else
      unsetenv("KURA_REPORTS_DIR");
  }

  std::optional<std::string> previous_;
};

// Narrows the list to one day of one department, prints it to a PDF and checks the text, the order
// of the lines, the list's position and the heading dataset.
TEST_F(VoucherListPrintTest, PrintsTheListAsShown) {
  TEntryScreenState state;
  state.VoucherDept = 3;
  state.VoucherDeptText = Cp932String("3");
  VoucherListModel list(Program(), state);
  // Stands in for the entry tab's date fields, from which the list takes its day: 2024, 5 and 1
  // give 2024-05-01.
  list.EntryDate = [] { return TEntryDateFields{Cp932String("2024"), Cp932String("5"), Cp932String("1")}; };
  list.TabShow();
  list.RadioGroup5Click(TListOrder::VoucherNo);
  list.Button11Click();
  ASSERT_EQ(list.Lines().size(), 2u);
  // Taken before printing, since the report walks this same query; the comparison after AfterPrint
  // shows that the position was restored.
  const std::optional<TListLine> cursor = list.Current();
  const std::string pdf = File("voucher_list.pdf");
  platform::ExportReportPdf(PrepareVoucherList(list.Query5(), Program()), pdf);
  list.AfterPrint();
  const std::string text = platform::testing::PdfLayoutText(pdf);
  // Offsets in the extracted text stand for the order on paper: 30001-1 has to be found before
  // 30001-2.
  const std::size_t first = text.find("30001-1"), second = text.find("30001-2");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("人件費"), std::string::npos) << text;
  EXPECT_EQ(text.find("30002"), std::string::npos) << "another day's line stays out";
  EXPECT_EQ(text.find("10001"), std::string::npos) << "another department's line stays out";
  EXPECT_EQ(list.Current(), cursor) << "the list stands where it stood";
  // PrepareVoucherList opens DispHead when it is closed; once AfterPrint has run it is expected to
  // be closed again.
  EXPECT_FALSE(Program().DM().DispHead->Active());
}

}  // namespace
}  // namespace app
