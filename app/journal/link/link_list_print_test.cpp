// The two link lists on their layouts: the prepared pages' texts of a small
// link table. KURA_REPORT_OUTPUT_DIR=folder keeps the PDFs.

#include "app/journal/link/link_list_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/journal/link/testing/link_fixture.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Prints from the fixture's school book and product links, so the expected texts below are the
// fixture's rows run through the real layouts.
class LinkListPrintTest : public testing::LinkFolderTest {
 protected:
  void SetUp() override {
    platform::testing::TestQtApplication();
    WriteSchoolBook();
    LinkProduct();
  }
  static void Keep(const platform::TPreparedReport& pages, const char* file) {
    platform::testing::KeepReportPdf(pages, file);
  }
};

TEST_F(LinkListPrintTest, TheLinkListShowsEveryRowInProductCodeOrder) {
  const platform::TPreparedReport pages = PrepareLinkList();
  Keep(pages, "link_list.pdf");
  // After the title and the headings each row gives four texts. Product 41200 has no school
  // account, yet its two school cells still come as empty strings, so an unlinked row stays in the
  // list.
  const std::vector<std::string> expected = {
      "科目連結一覧表", "社会福祉法人会計科目", "学校法人会計科目",
      "11100", "現金", "10110", "現金",
      "41100", "保育料収入", "40100", "授業料",
      "41200", "補助金収入", "", "",
      "51100", "職員給料", "50100", "人件費",
      "1"};
  EXPECT_EQ(platform::testing::PreparedPageTexts(pages, 0), expected);
}

TEST_F(LinkListPrintTest, TheConverterListShowsBothSidesFlags) {
  TLinkRow row;
  row.SCode = Cp932String("11100");
  row.SName = Cp932String::FromUtf8("現金");
  // The product side leaves its last two flags null and the school side fills them with 1 and 10,
  // so the page shows that a null flag prints blank while a 0 prints as "0".
  row.S = {0, 1, 0, std::nullopt, std::nullopt};
  row.GCode = Cp932String("10110");
  row.GName = Cp932String::FromUtf8("現金");
  row.G = {0, 1, 0, 1, 10};
  SaveLinkRow(TLinkKind::LinkD, row);
  const platform::TPreparedReport pages = PrepareConverterLinkList(TLinkKind::LinkD);
  Keep(pages, "link_list_converter.pdf");
  const std::vector<std::string> expected = {
      "社会福祉法人会計Y9とvavaraD9の科目対応表", "コード", "社福科目名", "A", "B", "C", "G", "H",
      "コード", "学校科目名", "A", "B", "C", "G", "H",
      "11100", "現金", "0", "1", "0", "", "", "10110", "現金", "0", "1", "0", "1", "10",
      "1 of 1"};
  EXPECT_EQ(platform::testing::PreparedPageTexts(pages, 0), expected);
}

}  // namespace
}  // namespace app
