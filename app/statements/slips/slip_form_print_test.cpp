// The five journal slip forms printed from the slip journal fixture: one
// page per line (formats 1, 5, 11) or per voucher (formats 2, 3), the titles
// and their colour, the captions, the seal marks and covers, and the PDFs'
// text with the yen sign. With KURA_REPORT_OUTPUT_DIR set the PDFs are kept
// there as slip_1.pdf … slip_11.pdf.

#include "app/statements/slips/slip_form_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/statements/slips/slip_form_model.h"
#include "app/statements/slips/testing/slip_form_books.h"
#include "app/testing/fixture_books.h"
#include "platform/data/date_time.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::testing::PreparedTextsNamed;
using Texts = std::vector<std::string>;

Cp932String SlipU(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// The printed objects named `name`, page by page.
std::vector<const platform::TReportPrintable*> SlipItemsNamed(const platform::TPreparedReport& pages,
                                                              const char* name) {
  // An object that is switched off leaves no item on the page, so the size of this list tells on
  // how many pages something was printed. The pointers belong to `pages` and are valid only as
  // long as it lives.
  std::vector<const platform::TReportPrintable*> found;
  for (const platform::TPreparedPage& page : pages.Pages)
    for (const platform::TPreparedItem& item : page.Items)
      if (item.Object->Name == name) found.push_back(item.Object.get());
  return found;
}

std::vector<std::uint32_t> SlipTitleColours(const platform::TPreparedReport& pages) {
  std::vector<std::uint32_t> colours;
  for (const platform::TReportPrintable* item : SlipItemsNamed(pages, "QRLabel1"))
    colours.push_back(static_cast<const platform::TReportText*>(item)->Font.Color);
  // The cast is not checked at run time. It holds because QRLabel1 is a text object in the
  // layouts.
  return colours;
}

std::string SlipKeptPdf(const platform::TPreparedReport& pages, const std::string& path, const std::string& name) {
  // The PDF is written to `path` for reading back, and separately kept under `name` for the output
  // folder. The path goes into a shell command between single quotes, so it must not contain one
  // itself.
  platform::ExportReportPdf(pages, path);
  platform::testing::KeepReportPdf(pages, name);
  return platform::testing::RunReportTool("pdftotext -raw '" + path + "' -");
}

class SlipFormPrintTest : public platform::testing::TempFolderTest {
 protected:
  // Preparing and exporting a report uses Qt's fonts, which need an application object, so it is
  // created before any test body runs.
  SlipFormPrintTest() { platform::testing::TestQtApplication(); }

  // The titles fill boxes 1, 2 and 4, leaving 3 and 5 to 8 empty. The checks on QRRectEx1, 2, 3
  // and 7 below depend on this choice.
  TSlipRequest Request(const char* from, const char* to) {
    TSlipRequest request;
    request.Edit2 = SlipU(from);
    request.Edit3 = SlipU(to);
    request.Edit6 = SlipU("山田太郎　様");
    request.Edit7 = SlipU("理事長");
    request.Edit8 = SlipU("事務長");
    request.Edit10 = SlipU("会計");
    request.Edit17 = SlipU("上記の金額確かに領収しました。");
    platform::TryEncodeDate(2024, 4, 30, request.DateTimePicker1);
    return request;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(SlipFormPrintTest, FormatOnePrintsAPagePerLineWithItsKind) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  TSlipRequest request = Request("1", "5");
  // An empty Edit4 lets each page show the fund account of its own line as the method.
  request.Edit4 = Cp932String();
  const platform::TPreparedReport pages = PrepareSlipForm(books.Program(), TSlipForm::Form1, request);
  // Five vouchers give six pages because voucher 3 has two lines.
  ASSERT_EQ(pages.PageCount(), 6);  // 1-1, 2-1, 3-1, 3-2, 4-1, 5-1
  // The last two pages pass neither test. Apart from the title they print with what 3-2 left: 現金
  // as the method and a visible addressee. That is why Ldono is found on five pages although only
  // three are payments.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel1"),
            (Texts{"収　入　調　書", "支　出　調　書", "支　出　調　書", "支　出　調　書",
                   "この仕訳は調書を出力できません。", "この仕訳は調書を出力できません。"}));
  // Only the income slip is red. The pages after it show that the colour is taken back.
  EXPECT_EQ(SlipTitleColours(pages), (std::vector<std::uint32_t>{0xFF0000, 0, 0, 0, 0, 0}));
  // Without a method the counter fund account is the method.
  EXPECT_EQ(PreparedTextsNamed(pages, "Lhouhou"), (Texts{"現金", "普通預金", "現金", "現金", "現金", "現金"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKingaku"),
            (Texts{"\\300,000", "\\1,200,000", "\\54,000", "\\11,000", "\\100,000", "\\8,000"}));
  // The account name is a calculated field of the row, not a kept caption, so it is blank on the
  // two pages that cannot print instead of repeating 消耗品費.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokumei"),
            (Texts{"授業料", "人件費", "消耗品費", "消耗品費", "", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextSNo"), (Texts{"1－1", "2－1", "3－1", "3－2", "4－1", "5－1"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKaikei").front(), "本部");
  // The addressee prints on the payment slips only.
  EXPECT_EQ(SlipItemsNamed(pages, "Ldono").size(), 5u);
  // No diagonals without CheckBox1.
  EXPECT_TRUE(SlipItemsNamed(pages, "QRRectEx3").empty());

  // The PDF text differs from the prepared text in two ways the expectations allow for: the
  // backslash comes out as a yen sign, and the full-width spaces of the titles as plain ones.
  const std::string text = SlipKeptPdf(pages, File("slip_1.pdf"), "slip_1.pdf");
  for (const char* expected : {"収 入 調 書", "支 出 調 書", "¥300,000", "¥1,200,000", "理事長", "事務長",
                               "2024 年 4 月 30 日", "裏面添付・振込依頼書綴・担当部保管", "上記のとおり収入しました。",
                               "上記の金額確かに領収しました。", "この仕訳は調書を出力できません。"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(SlipFormPrintTest, CodeRangeAndSettingsOfFormatsOneFiveAndEleven) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  // Each case prints a single voucher of one line, so the counts are 0 or 1 and say whether the
  // object was printed at all. The second and third cases are the same voucher with CheckBox1 and
  // CheckBox2 on and then off, which shows the diagonal and the name line changing in opposite
  // directions.
  const struct {
    TSlipForm form;
    const char* sno;
    const char* from;
    const char* to;
    bool check1, check2, check3;
    Texts titles;
    std::size_t diagonals3;  // pages with the third seal box's diagonal
    std::size_t name_lines;
    std::size_t covers;
  } cases[] = {
      // The code range covers both accounts of 1-1: income.
      {TSlipForm::Form1, "1", "10000", "49999", false, false, false, {"収　入　調　書"}, 0, 1, 0},
      // CheckBox2 leaves out the name line of a payment slip.
      {TSlipForm::Form1, "2", "", "", true, true, false, {"支　出　調　書"}, 1, 0, 0},
      {TSlipForm::Form1, "2", "", "", false, false, false, {"支　出　調　書"}, 0, 1, 0},
      {TSlipForm::Form5, "1", "", "", false, false, true, {"収　入　調　書"}, 0, 1, 1},
      {TSlipForm::Form11, "1", "", "", true, false, false, {"収　入　調　書"}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SlipFormInfo(c.form).Screen);
    TSlipRequest request = Request(c.sno, c.sno);
    request.Edit15 = SlipU(c.from);
    request.Edit16 = SlipU(c.to);
    request.CheckBox1 = c.check1;
    request.CheckBox2 = c.check2;
    request.CheckBox3 = c.check3;
    const platform::TPreparedReport pages = PrepareSlipForm(books.Program(), c.form, request);
    EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel1"), c.titles);
    EXPECT_EQ(SlipItemsNamed(pages, "QRRectEx3").size(), c.diagonals3);
    // Box 1 has the title 理事長, so it stays without a diagonal even in the cases that turn
    // CheckBox1 on.
    EXPECT_TRUE(SlipItemsNamed(pages, "QRRectEx1").empty());  // titled box
    EXPECT_EQ(SlipItemsNamed(pages, "QRLabel16").size(), c.name_lines);
    // QRShape11 is switched by CheckBox3 in format 5 only, so the other forms are not asked for
    // it.
    if (c.form == TSlipForm::Form5) {
      EXPECT_EQ(SlipItemsNamed(pages, "QRShape11").size(), c.covers);
    }
  }
  // Format 11: the group name above the account, the addressee at the top.
  TSlipRequest request = Request("2", "2");
  // No code range is set here, so voucher 2 is a payment by its flags. Its method account is the
  // credit 普通預金, whose heading is 流動資産.
  const platform::TPreparedReport pages = PrepareSlipForm(books.Program(), TSlipForm::Form11, request);
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel2"), Texts{"山田太郎　様"});
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokukou"), Texts{"流動資産"});  // of the credit account
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel14"), Texts{"摘　　要"});
  const std::string text11 = SlipKeptPdf(pages, File("slip_11.pdf"), "slip_11.pdf");
  for (const char* expected :
       {"支 出 調 書", "¥1,200,000", "流動資産", "人件費", "理事長", "山田太郎", "上記の金額確かに領収しました。"})
    EXPECT_NE(text11.find(expected), std::string::npos) << expected << "\n" << text11;
  // Format 5 names the sub-account after the method's account.
  request = Request("1", "2");
  // Without a method text, voucher 1 prints plain 現金 while voucher 2 shows the sub-account's name
  // joined on.
  request.Edit4 = Cp932String();
  const platform::TPreparedReport pages5 = PrepareSlipForm(books.Program(), TSlipForm::Form5, request);
  EXPECT_EQ(PreparedTextsNamed(pages5, "Lhouhou"), (Texts{"現金", "普通預金Ａ銀行"}));
  const std::string text5 = SlipKeptPdf(pages5, File("slip_5.pdf"), "slip_5.pdf");
  for (const char* expected :
       {"収 入 調 書", "支 出 調 書", "¥300,000", "¥1,200,000", "摘 要 １", "備考（摘要２）", "事務長"})
    EXPECT_NE(text5.find(expected), std::string::npos) << expected << "\n" << text5;
}

TEST_F(SlipFormPrintTest, FormatTwoPrintsAPagePerVoucherWithItsRules) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  // CheckBox1 is on in both rounds, so that any difference between them comes from CheckBox3
  // alone.
  for (bool covered : {false, true}) {
    SCOPED_TRACE(covered);
    TSlipRequest request = Request("1", "3");
    request.CheckBox3 = covered;
    request.CheckBox1 = true;
    const platform::TPreparedReport pages = PrepareSlipForm(books.Program(), TSlipForm::Form2, request);
    // Vouchers 1 to 3 hold four lines, but the two lines of voucher 3 share a page.
    ASSERT_EQ(pages.PageCount(), 3);
    EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel1"), (Texts{"収　入　調　書", "支　出　調　書", "支　出　調　書"}));
    // The voucher total of 3 and each line's amount.
    EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextPkingaku"), (Texts{"\\300,000", "\\1,200,000", "\\65,000"}));
    EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextPkingaku2"), (Texts{"300,000", "1,200,000", "54,000", "11,000"}));
    EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokumei"), (Texts{"授業料", "人件費", "消耗品費", "消耗品費"}));
    EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokukou").front(), "帰属収入の部");
    // Voucher 1's cash debit has FlgE 1 in the shared chart: no footer; the
    // expense rule of vouchers 2 and 3 prints it again.
    EXPECT_EQ(SlipItemsNamed(pages, "QRLabelSeikyu").size(), 2u);
    // QRShape8 is found twice, as often as the footer is printed, while QRDBText4 is found three
    // times, once for each voucher. Hiding the footer of voucher 1 therefore takes QRShape8 with
    // it even when CheckBox3 is on.
    EXPECT_EQ(SlipItemsNamed(pages, "QRShape8").size(), covered ? 2u : 0u);
    EXPECT_EQ(SlipItemsNamed(pages, "QRDBText4").size(), covered ? 3u : 0u);
    // Voucher 1 is income and voucher 3 an expense, so the first and last entries check the
    // CheckBox3 wording for both kinds.
    EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel14").front(), covered ? "摘要１" : "納入者");
    EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel23").back(), covered ? "支出年月日" : "日  付");
    // Titles 3, 5 and 6 are empty: their diagonals on every voucher.
    EXPECT_EQ(SlipItemsNamed(pages, "QRRectEx3").size(), 3u);
    // Title 7 is empty as well, but format 2 marks only six boxes, so no diagonal appears there.
    EXPECT_TRUE(SlipItemsNamed(pages, "QRRectEx7").empty());
    // The PDF is made in one round only, so the kept slip_2.pdf is the one without the covers.
    if (!covered) {
      const std::string text = SlipKeptPdf(pages, File("slip_2.pdf"), "slip_2.pdf");
      for (const char* expected :
           {"¥1,200,000", "上記の金額、請求します。", "上記の金額、確かに領収致しました。", "山田太郎"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    } else {
      // The counter account of voucher 3 is cash, the same account that format 1 shows as its
      // method.
      EXPECT_EQ(PreparedTextsNamed(pages, "QRDBText4").back(), "現金");
    }
  }
}

TEST_F(SlipFormPrintTest, FormatThreeLeavesTheEmptySideOfACompoundLineBlank) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  // Voucher 6 has two lines: one with only the debit 消耗品費 and one with only the credit 現金, 20,000
  // each.
  TSlipRequest request = Request("6", "6");
  request.CheckBox1 = true;
  const platform::TPreparedReport pages = PrepareSlipForm(books.Program(), TSlipForm::Form3, request);
  // Six seal boxes: the third (no title) has its diagonal, the second (titled) none.
  EXPECT_EQ(SlipItemsNamed(pages, "QRRectEx3").size(), 1u);
  EXPECT_TRUE(SlipItemsNamed(pages, "QRRectEx2").empty());
  EXPECT_EQ(PreparedTextsNamed(pages, "Ldono2"), Texts{"山田太郎　様"});
  // Both lines belong to one voucher and share one page, so the lists below have one entry per
  // line.
  ASSERT_EQ(pages.PageCount(), 1);
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabel1"), Texts{"振替・精算調書"});
  // The missing side of each line must print as an empty text. Its amount is blank too, not 0.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokuL"), (Texts{"消耗品費", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextLkingaku"), (Texts{"20,000", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokuR"), (Texts{"", "現金"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextRkingaku"), (Texts{"", "20,000"}));
  // Format 3 takes its group names from headings with FlgA 2 only. 消耗品費 therefore gets 基本金の部 and
  // not its nearer heading 消費支出の部, which format 2 would print.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKamokukouL"), (Texts{"基本金の部", ""}));
  const std::string text = SlipKeptPdf(pages, File("slip_3.pdf"), "slip_3.pdf");
  for (const char* expected : {"振替・精算調書", "20,000", "理事長", "備考", "上記の金額、請求します。"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(SlipFormPrintTest, ARangeWithoutLinesOrNotANumberPrintsAnEmptyReport) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  // Three ways to an empty range: no voucher numbered 50 to 60, two bounds that are not numbers
  // and both count as 0, and a start above its end, which is not turned round.
  for (const auto& [from, to] : {std::pair{"50", "60"}, std::pair{"x", "y"}, std::pair{"3", "1"}}) {
    // Form1 sets its captions per line, the other two per voucher, so both kinds of handler are
    // tried on a query without rows.
    for (TSlipForm form : {TSlipForm::Form1, TSlipForm::Form2, TSlipForm::Form3}) {
      const platform::TPreparedReport pages = PrepareSlipForm(books.Program(), form, Request(from, to));
      // The test asks only that no title was printed and leaves the number of pages open.
      EXPECT_TRUE(PreparedTextsNamed(pages, "QRLabel1").empty()) << from << " " << SlipFormInfo(form).Screen;
    }
  }
}

}  // namespace
}  // namespace app
