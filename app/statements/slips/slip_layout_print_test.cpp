// The slip layouts of formats 4 and 6 to 10 over a hand-made slip table:
// which kinds print, the per-kind total lines, one page per row or all rows
// under one header, the addressee lines by department, the seal titles, the
// diagonals, and the PDFs' text with the yen sign. With
// KURA_REPORT_OUTPUT_DIR set the PDFs are kept there as slip_4_income.pdf,
// slip_6.pdf, … named after their layouts.

#include "app/statements/slips/slip_layout_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/statements/slips/slip_table.h"
#include "app/statements/slips/slip_table_fields.h"
#include "app/statements/slips/testing/slip_form_books.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::testing::PreparedTextsNamed;
using testing::TCyosyoRow;
using Texts = std::vector<std::string>;

Cp932String SlipLayoutU(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// Counts the prepared items that came from one layout object, over all pages. It serves objects
// without text such as the diagonals, where a hidden object is expected to leave no items.
std::size_t SlipLayoutItems(const platform::TPreparedReport& pages, const char* name) {
  std::size_t count = 0;
  for (const platform::TPreparedPage& page : pages.Pages)
    for (const platform::TPreparedItem& item : page.Items) count += item.Object->Name == name ? 1 : 0;
  return count;
}

// An income row is one with kubun 1. The account texts differ from those of the payment row, so a
// text taken from the wrong kind shows up.
TCyosyoRow SlipIncomeRow(int sno, int sub, double kin) {
  TCyosyoRow row;
  row.SNo = sno;
  row.SubNo = sub;
  row.kubun = 1;
  row.kin = kin;
  row.kan = "帰属収入の部";
  row.moku = "授業料";
  row.yobi1 = "40100";
  row.teki1 = "入学金";
  row.kamokumei = "40100 授業料";
  row.kamokumei1 = "10110 現金";
  return row;
}

// A payment row is one with kubun 0. The department can be chosen because the last row's
// department decides the addressee.
TCyosyoRow SlipPaymentRow(int sno, int sub, double kin, int bumon = 1) {
  TCyosyoRow row;
  row.SNo = sno;
  row.SubNo = sub;
  row.bumon = bumon;
  row.kubun = 0;
  row.kin = kin;
  row.kan = "消費支出の部";
  row.moku = "人件費";
  row.yobi1 = "50100";
  row.teki1 = "給与";
  row.teki2 = "四月分";
  row.kamokumei = "50100 人件費";
  row.kamokumei1 = "10120 普通預金Ａ銀行";
  return row;
}

// One side of a transfer. The side with amount 0 gets empty account and remark texts: (6, 1,
// 20000, 0) gives Lkin 20,000, Rkin 0 and kin 0, with only the left texts filled. Two such rows
// make a balanced slip.
TCyosyoRow SlipTransferRow(int sno, int sub, double left, double right) {
  TCyosyoRow row;
  row.SNo = sno;
  row.SubNo = sub;
  row.kubun = 2;
  row.kin = right;
  row.Lkin = left;
  row.Rkin = right;
  row.Lkamokumei = left > 0 ? "50210 消耗品費" : "";
  row.Rkamokumei = right > 0 ? "10110 現金" : "";
  row.Lteki1 = left > 0 ? "備品" : "";
  row.Rteki1 = right > 0 ? "備品代" : "";
  return row;
}

// kubun is left unset, so the row belongs to no kind. Prints by kind must pass it over, while
// prints of the whole table include it and take its department when it is last.
TCyosyoRow SlipNeitherRow(int sno, int bumon = 1) {
  TCyosyoRow row;
  row.SNo = sno;
  row.bumon = bumon;
  row.teki1 = "預金引出";
  return row;
}

// Each test works on fixture books in its own folder: Request() gives the screen's values, Print()
// builds the table and prepares the pages, and PdfText() reads a print back as PDF text.
class SlipLayoutPrintTest : public platform::testing::TempFolderTest {
 protected:
  SlipLayoutPrintTest() : books_(Folder(), testing::SlipJournalBook()) { platform::testing::TestQtApplication(); }

  // `format` is the item index, one less than the format's number. Edit8 stays empty so that seal
  // title 2 has no text, which the diagonal checks rely on. Departments 1 and 3 get different
  // names, so the addressee checks can tell them apart.
  TSlipRequest Request(int format) {
    TSlipRequest request;
    request.RadioGroup1 = format;
    request.Edit1 = SlipLayoutU("2024年度");
    request.Edit6 = SlipLayoutU("山田太郎　殿");
    request.Edit7 = SlipLayoutU("理事長");
    request.Edit9 = SlipLayoutU("事務長");
    request.Edit10 = SlipLayoutU("会計");
    request.Edit11 = SlipLayoutU("担当");
    request.Edit12 = SlipLayoutU("監事");
    request.Edit18 = SlipLayoutU("県職組合");
    request.Edit19 = SlipLayoutU("佐藤一郎");
    request.Edit20 = SlipLayoutU("連合会");
    request.Edit21 = SlipLayoutU("鈴木次郎");
    request.Memo1 = SlipLayoutU("至急");
    request.LastSlipAccount = SlipLayoutU("50100 人件費");
    platform::TryEncodeDate(2024, 4, 30, request.DateTimePicker1);
    return request;
  }

  // Builds the slip table from `rows` and prepares the prints the way the settings screen would,
  // through an opened query. The query is gone when this returns, so the tests can look only at
  // prepared pages.
  std::vector<TSlipLayoutPages> Print(const TSlipRequest& request, const std::vector<TCyosyoRow>& rows) {
    CreateSlipTable(books_.Program().DM());
    testing::WriteCyosyo(rows);
    auto cyosyo = std::make_unique<kura::TKuraQuery>();
    OpenSlipTableData(*cyosyo);
    std::vector<TSlipLayoutPages> prints = PrepareSlipLayouts(books_.Program(), request, *cyosyo);
    // The kind filter does not outlive the print.
    EXPECT_FALSE(cyosyo->Filtered());
    return prints;
  }

  std::string PdfText(const TSlipLayoutPages& print) {
    // Cuts the folder and the extension off the layout name: "statements/" has 11 characters and
    // ".json" 5, together 16, so "statements/slip_6.json" gives "slip_6". Payment prints get a
    // suffix because income and payment of format 6 share one layout and would overwrite each
    // other's PDF. A print without a kind compares unequal to Payment and gets none.
    const std::string name = print.Layout.substr(print.Layout.find('/') + 1, print.Layout.size() - 16) +
                             (print.Kind == TSlipKind::Payment ? "_payment" : "") + ".pdf";
    platform::ExportReportPdf(print.Pages, File(name));
    platform::testing::KeepReportPdf(print.Pages, name);
    // The -raw option keeps the text in the order of the PDF's content stream, so the searches do
    // not depend on a rebuilt page layout.
    return platform::testing::RunReportTool("pdftotext -raw '" + File(name) + "' -");
  }

  testing::TFixtureBooks books_;
  platform::testing::ScriptedMessageBoxes boxes_;
};

// The table drives which prints appear: a kind without rows gives no print, and a row without a
// kind gives none of its own.
TEST_F(SlipLayoutPrintTest, FormatFourPrintsOnlyTheKindsThatHaveRows) {
  // Index 3 is format 4. The diagonals are switched on here for the Line1 and Line2 checks further
  // down.
  TSlipRequest request = Request(3);
  request.CheckBox1 = true;
  const struct {
    std::vector<TCyosyoRow> rows;
    Texts layouts;
  } cases[] = {
      {{SlipPaymentRow(2, 1, 1200000), SlipNeitherRow(4)}, {"statements/slip_4_payment.json"}},
      {{SlipNeitherRow(4)}, {}},  // nothing classified: no preview
      {{}, {}},
      {{SlipIncomeRow(1, 1, 300000), SlipPaymentRow(2, 1, 1200000), SlipPaymentRow(3, 1, 54000)},
       {"statements/slip_4_income.json", "statements/slip_4_payment.json"}},
  };
  // The whole list is compared, so an extra print fails as well as a missing one, and income must
  // come before payment.
  for (const auto& c : cases) {
    const std::vector<TSlipLayoutPages> prints = Print(request, c.rows);
    Texts layouts;
    for (const TSlipLayoutPages& print : prints) layouts.push_back(print.Layout);
    EXPECT_EQ(layouts, c.layouts);
  }
  const std::vector<TSlipLayoutPages> prints =
      Print(request, {SlipIncomeRow(1, 1, 300000), SlipPaymentRow(2, 1, 1200000), SlipPaymentRow(3, 1, 54000)});
  ASSERT_EQ(prints.size(), 2u);
  const platform::TPreparedReport& payment = prints[1].Pages;
  EXPECT_EQ(payment.PageCount(), 1);  // two slips on a page
  // The addressee stands once on each slip, so two payment rows give two texts.
  EXPECT_EQ(PreparedTextsNamed(payment, "Memo40"), (Texts{"山田太郎　殿", "山田太郎　殿"}));
  EXPECT_EQ(PreparedTextsNamed(payment, "Memo8").front(), "山田太郎　殿");
  // In the prepared texts the yen sign is the backslash, as CP932 fonts show that byte; in the PDF
  // text below the same amount is expected with a real ¥.
  EXPECT_EQ(PreparedTextsNamed(payment, "Memokin"), (Texts{"\\1,200,000", "\\54,000"}));
  // Seal title 2 is empty: its box has a diagonal on every slip.
  EXPECT_EQ(SlipLayoutItems(payment, "Line2"), 2u);
  // Title 1 is set, so its diagonal is hidden and leaves no item on either slip.
  EXPECT_EQ(SlipLayoutItems(payment, "Line1"), 0u);
  const std::string text = PdfText(prints[1]);
  for (const char* expected : {"支出命令書兼請求領収書", "¥1,200,000", "上記の金額を請求します。",
                               "上記の金額を領収しました。", "理事長", "事務長", "2024年度", "NO 2 - 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  const std::string income = PdfText(prints[0]);
  for (const char* expected : {"収入伝票", "300,000", "授業料", "納入年月日", "40100"})
    EXPECT_NE(income.find(expected), std::string::npos) << expected << "\n" << income;
}

// Checks that the totals and headings do not depend on the line choice, while the number of pages
// and the summary do.
TEST_F(SlipLayoutPrintTest, FormatSixTotalsEachKindAndPagesByTheLineChoice) {
  // The payments add up to 1,200,000 + 54,000 + 11,000 = 1,265,000 and the income to 300,000. The
  // transfer's two rows hold 20,000 on opposite sides. The three totals differ, so a sum over the
  // wrong rows is noticed.
  const std::vector<TCyosyoRow> rows = {SlipIncomeRow(1, 1, 300000),     SlipPaymentRow(2, 1, 1200000),
                                        SlipPaymentRow(3, 1, 54000),     SlipPaymentRow(3, 2, 11000),
                                        SlipTransferRow(6, 1, 20000, 0), SlipTransferRow(6, 2, 0, 20000)};
  for (int radio2 : {0, 1}) {
    SCOPED_TRACE(radio2);
    TSlipRequest request = Request(5);
    request.RadioGroup2 = radio2;
    const std::vector<TSlipLayoutPages> prints = Print(request, rows);
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[0].Kind, TSlipKind::Income);
    EXPECT_EQ(prints[1].Kind, TSlipKind::Payment);
    EXPECT_EQ(prints[2].Layout, "statements/slip_6_transfer.json");
    // Each kind's own total (not every row of the table).
    EXPECT_EQ(PreparedTextsNamed(prints[0].Pages, "Memokin").front(), "金 額   \\300,000-");
    // The sign and amount are right-aligned in 11 characters: \1,265,000 has 10 and gets one
    // blank, \20,000 has 7 and gets four.
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "Memokin").front(), "金 額 \\1,265,000-");
    EXPECT_EQ(PreparedTextsNamed(prints[2].Pages, "Memokin").front(), "金 額    \\20,000-");
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "Memo31").front(), "支出調書");
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "Memo14").front(), "上記内容のとおり支出いたしました。");
    // This heading comes from the request's LastSlipAccount, whereas MemoKAMOKU2 on the next line
    // is read from the kind's first row.
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "MemoKAMOKU").front(), "50100 人件費");
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "MemoKAMOKU2").front(), "10120 普通預金Ａ銀行");
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "memobikou").front(), "至急");
    // One amount for each payment row, in the order of the slips, whichever line choice is set.
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "MemoRowKin"), (Texts{"1,200,000", "54,000", "11,000"}));
    // The side without an amount prints as an empty text, not as 0.
    EXPECT_EQ(PreparedTextsNamed(prints[2].Pages, "MemoLkin"), (Texts{"20,000", ""}));
    EXPECT_EQ(PreparedTextsNamed(prints[2].Pages, "MemoRkin"), (Texts{"", "20,000"}));
    // Choice 0 puts the three payment rows on three pages and has no sum. Choice 1 puts them on
    // one page and ends with the sum, which must equal the total in the header.
    if (radio2 == 0) {
      EXPECT_EQ(prints[1].Pages.PageCount(), 3);
      EXPECT_TRUE(PreparedTextsNamed(prints[1].Pages, "MemoSum").empty());
    } else {
      EXPECT_EQ(prints[1].Pages.PageCount(), 1);
      EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "MemoSum"), Texts{"1,265,000"});
    }
  }
  // The PDF text is checked for the multi-row choice, whose summary band supplies the 合 計 label.
  TSlipRequest request = Request(5);
  request.RadioGroup2 = 1;
  const std::vector<TSlipLayoutPages> prints = Print(request, rows);
  const std::string text = PdfText(prints[1]);
  for (const char* expected : {"支出調書", "¥1,265,000-", "上記内容のとおり支出いたしました。", "2024年04月30日",
                               "執行後予算", "合 計", "至急", "理事長"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The third print is the transfer. Its texts must show both sides: 消耗品費 comes from the left
  // row's account and 備品代 from the right row's remark.
  const std::string transfer = PdfText(prints[2]);
  for (const char* expected :
       {"振替調書", "¥20,000-", "上記内容のとおり振替・精算いたしました。", "消耗品費", "備品代"})
    EXPECT_NE(transfer.find(expected), std::string::npos) << expected << "\n" << transfer;
}

// The table holds a transfer row, so two prints instead of three show that format 7 leaves that
// kind out.
TEST_F(SlipLayoutPrintTest, FormatSevenNeverPrintsTransfers) {
  const std::vector<TCyosyoRow> rows = {SlipIncomeRow(1, 1, 300000), SlipPaymentRow(2, 1, 1200000),
                                        SlipPaymentRow(3, 1, 54000), SlipTransferRow(6, 1, 20000, 0)};
  for (int radio2 : {0, 1}) {
    SCOPED_TRACE(radio2);
    TSlipRequest request = Request(6);
    request.RadioGroup2 = radio2;
    const std::vector<TSlipLayoutPages> prints = Print(request, rows);
    ASSERT_EQ(prints.size(), 2u);
    // There are two payment rows: two pages with one row each, or one page for both.
    EXPECT_EQ(prints[1].Pages.PageCount(), radio2 == 0 ? 2 : 1);
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "Memo11").front(), "監事");  // the sixth seal title
    EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "MemoKAMOKU2").front(), "10120 普通預金Ａ銀行");
    if (radio2 == 1) {
      // 1,200,000 + 54,000 = 1,254,000; neither the income nor the transfer is counted.
      EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "Memokin").front(), "金 額 \\1,254,000-");
    }
    const std::string text = PdfText(prints[1]);
    // With one row to a page the yen sign stands in a heading memo of its own, so the amount in
    // the PDF is looked for without a ¥ in front.
    if (radio2 == 0) {
      EXPECT_EQ(PreparedTextsNamed(prints[1].Pages, "MemoKinHead").front(), "金額　　￥");
    }
    for (const char* expected : {"支出調書", "支出科目", "監事", radio2 == 0 ? "1,200,000" : "¥1,254,000-"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

// Formats 8 to 10 print the whole table without a kind filter. The first part follows the
// addressee from the last row's department, the second the repeated seal title, the third the
// texts in the PDFs.
TEST_F(SlipLayoutPrintTest, FormatsEightToTenAddresseesAndSealTitles) {
  const struct {
    int format;
    // The department of the last row only; the first row is always in department 1. An expected
    // 連合会 for department 3 therefore shows that the last row decides.
    int last_department;
    const char* dono;
    const char* shimei;
  } cases[] = {
      {7, 3, "　　連合会　　殿", "　　    氏名     鈴木次郎　　印"},
      {7, 1, "　　県職組合　　殿", "　　    氏名     佐藤一郎　　印"},
      // Outside departments 1 to 4: empty lines, not another print's names.
      {7, 5, "", ""},
      {8, 3, "　　　　　　　連合会", "　　　　　　　鈴木次郎　　印"},
      {8, 5, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.last_department));
    const std::vector<TSlipLayoutPages> prints =
        Print(Request(c.format), {SlipPaymentRow(2, 1, 1200000, 1), SlipNeitherRow(4, c.last_department)});
    ASSERT_EQ(prints.size(), 1u);
    // The second row has no kind and still gets its page, since these formats do not filter.
    EXPECT_EQ(prints[0].Pages.PageCount(), 2);  // every row, one page each
    EXPECT_EQ(PreparedTextsNamed(prints[0].Pages, "Memodono").front(), c.dono);
    EXPECT_EQ(PreparedTextsNamed(prints[0].Pages, "Memoshimei").front(), c.shimei);
  }
  // The fourth seal title in two boxes of formats 8 and 10.
  for (const auto& [format, second] : {std::pair{7, "memohan6"}, std::pair{9, "memohan5"}}) {
    // A single row keeps each memo to one text, so the whole list can be compared. Index 7 is
    // format 8 and index 9 is format 10.
    const std::vector<TSlipLayoutPages> prints = Print(Request(format), {SlipIncomeRow(1, 1, 300000)});
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(PreparedTextsNamed(prints[0].Pages, "memohan4"), Texts{"会計"});
    EXPECT_EQ(PreparedTextsNamed(prints[0].Pages, second), Texts{"会計"});
  }
  const struct {
    int format;
    std::vector<const char*> expected;
  } pdfs[] = {
      {7,
       {"支出伺 兼 支払調書", "¥1,200,000", "上記のとおり支出し、支払してよろしいか。", "回 議", "会計", "2024年度",
        "伝票NO.2-1"}},
      {8, {"返 納 調 書", "¥1,200,000", "上記のとおり返納方お取り計らい下さい。", "書記長", "執行委員長", "監事"}},
      {9, {"収 入 調 書", "¥1,200,000", "収入整理簿", "納入通知", "領収書発行", "2024年4月10日"}},
  };
  for (const auto& c : pdfs) {
    // One payment row in department 3. Format 10 prints it too, under its income heading, because
    // the row's kind plays no part there.
    const std::vector<TSlipLayoutPages> prints = Print(Request(c.format), {SlipPaymentRow(2, 1, 1200000, 3)});
    // at() throws when there is no print, so the test fails cleanly instead of reading past the
    // vector.
    const std::string text = PdfText(prints.at(0));
    for (const char* expected : c.expected)
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

// The formats part ways on an empty table: those without a kind still give one print, those that
// print by kind give none.
TEST_F(SlipLayoutPrintTest, AnEmptyTableGivesFormatsEightToTenAnEmptyPreview) {
  for (int format : {7, 8, 9}) {
    const std::vector<TSlipLayoutPages> prints = Print(Request(format), {});
    ASSERT_EQ(prints.size(), 1u) << format;
    // The print exists but has no amount, since no row was there to produce one.
    EXPECT_TRUE(PreparedTextsNamed(prints[0].Pages, "MemoKin").empty());
  }
  // Formats 4, 6 and 7 skip each kind that has no rows, which here leaves the list empty.
  for (int format : {3, 5, 6}) EXPECT_TRUE(Print(Request(format), {}).empty()) << format;
}

}  // namespace
}  // namespace app
