// The slip with receipt, payment and transfer marks for department 2's
// April: a sheet per voucher, its marks from each line's accounts, the
// voucher's sum after a yen sign. The prepared pages are compared text by
// text, one PDF page is read back with pdftotext. With
// KURA_REPORT_OUTPUT_DIR set the PDF is kept there as voucher_marks.pdf.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/journal/print/voucher_print.h"
#include "app/journal/print/voucher_print_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

testing::TBookLine MarkLine(int sno, int sub_no, const char* debit, const char* credit, testing::Yen amount,
                            const char* text) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = "2024-04-05";
  line.FlgT = 2;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

// A page as it reads: its texts that print something, in the order they
// were placed, then the marks drawn on it.
std::string PageReading(const platform::TPreparedReport& pages, int index) {
  std::string reading;
  for (const std::string& text : platform::testing::PreparedPageTexts(pages, index))
    if (!text.empty()) reading += text + "|";
  for (const platform::TPreparedItem& item : pages.Pages.at(static_cast<std::size_t>(index)).Items) {
    const std::string& name = item.Object->Name;
    if (name.rfind("Shape", 0) == 0 && item.Object->Enabled) reading += "(" + name + ")";
  }
  return reading;
}

class VoucherMarksPrintTest : public testing::MastersFolderTest {
 protected:
  VoucherMarksPrintTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}};
    book.accounts = testing::SharedChart();
    book.lines = {
        // Pays salaries in cash and takes tuition in cash: both marks.
        MarkLine(20001, 1, "50100", "10110", 1200, "給与"), MarkLine(20001, 2, "10110", "40100", 300, "授業料"),
        // Tuition set against salaries: a transfer.
        MarkLine(20002, 1, "50100", "40100", 5000, "相殺"),
        // Cash into the bank: neither side classes it.
        MarkLine(20003, 1, "10120", "10110", 800, "預入"),
        // A credit-side balance against cash pays out; an expense without a
        // credit account pays out too.
        MarkLine(20004, 1, "30100", "10110", 70, "返還"), MarkLine(20004, 2, "50210", "", 40, "文具"),
    };
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(2, Cp932String::FromUtf8("中学"));
  }

  // Department 2's April on the slip with marks, with the counterpart
  // box's choice (0 摘要名上段, 1 摘要名下段).
  platform::TPreparedReport Print(int counterpart) {
    VoucherPrintModel model(Program());
    model.FormShow();
    model.From = {2024, 4, 1};
    model.To = {2024, 4, 30};
    model.Options.Layout = 6;
    model.Options.Counterpart = counterpart;
    TVoucherPreview shown;
    model.OnPreview = [&shown](const TVoucherPreview& preview) { shown = preview; };
    EXPECT_TRUE(model.Button1Click());
    model.FormClose();
    return PrepareVoucherPrint(shown, Program());
  }

  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(VoucherMarksPrintTest, EachVouchersSheetShowsTheMarksOfItsLines) {
  const platform::TPreparedReport pages = Print(1);
  ASSERT_EQ(pages.PageCount(), 4);
  std::vector<std::string> readings;
  for (int i = 0; i < pages.PageCount(); ++i) readings.push_back(PageReading(pages, i));
  // Heading, the amount block (the voucher's sum, the first line's
  // description), the column headings, the lines, the totals.
  auto sheet = [](const std::string& number, const std::string& sum, const std::string& description,
                  const std::string& lines, const std::string& marks) {
    return "仕   訳   伝   票|伝票番号|" + number + "|中学|2024年04月05日|入　金　　　出　金　　　振　替|金額|" + sum +
           "|相手方|摘要|" + description + "|借方科目|金　　額|貸方科目|金　　額|補助科目|補助科目|" + lines + "計|" +
           sum + "|計|" + sum + "|帳簿記載済|" + marks;
  };
  const std::vector<std::string> expected = {
      sheet("20001", "1,500", "給与", "50100|人件費|1,200|10110|現金|1,200|10110|現金|300|40100|授業料|300|",
            "(ShapeA)(ShapeB)"),
      sheet("20002", "5,000", "相殺", "50100|人件費|5,000|40100|授業料|5,000|", "(ShapeC)"),
      sheet("20003", "800", "預入", "10120|普通預金|800|10110|現金|800|", ""),
      // The expense line without a credit account prints its debit side only.
      sheet("20004", "110", "返還", "30100|第１号基本金|70|10110|現金|70|50210|消耗品費|40|40|", "(ShapeB)"),
  };
  EXPECT_EQ(readings, expected);
}

TEST_F(VoucherMarksPrintTest, TheCounterpartChoiceSwapsTheDescriptionLines) {
  struct Case {
    const char* name;
    int counterpart;
    std::vector<std::string> counterpart_box, description_box;
  } cases[] = {
      {"摘要名上段", 0, {"給与", "相殺", "預入", "返還"}, {"", "", "", ""}},
      {"摘要名下段", 1, {"", "", "", ""}, {"給与", "相殺", "預入", "返還"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TPreparedReport pages = Print(c.counterpart);
    EXPECT_EQ(platform::testing::PreparedTextsNamed(pages, "memotekiyouA"), c.counterpart_box);
    EXPECT_EQ(platform::testing::PreparedTextsNamed(pages, "memotekiyouB"), c.description_box);
  }
}

TEST_F(VoucherMarksPrintTest, TheSheetReadsBackWithTheYenSignBeforeTheSum) {
  const platform::TPreparedReport pages = Print(1);
  const std::string pdf = File("voucher_marks.pdf");
  platform::ExportReportPdf(pages, pdf);
  platform::testing::KeepReportPdf(pages, "voucher_marks.pdf");
  std::string text;
  for (char ch : platform::testing::RunReportTool("pdftotext -f 1 -l 1 -layout '" + pdf + "' -"))
    if (ch != ' ') text += ch;
  for (const char* expected : {"仕訳伝票", "伝票番号", "20001", "中学", "入金出金振替", "金額", "¥1,500", "相手方",
                               "摘要", "給与", "借方科目", "貸方科目", "人件費", "授業料", "計¥1,500計¥1,500",
                               "帳簿記載済"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find('\\'), std::string::npos) << "the yen sign never prints as a backslash\n" << text;
}

}  // namespace
}  // namespace app
