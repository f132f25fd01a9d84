// The detailed property inventory on paper, read back from the PDF with
// pdftotext: the totals at its head, the accounts with their items, the
// remarks on several lines, no zero account and no zero item. With
// KURA_REPORT_OUTPUT_DIR set the PDF is kept there as property_inventory2.pdf.

#include "app/statements/schedules/property_inventory2_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/statements/schedules/property_inventory2_model.h"
#include "app/statements/schedules/testing/property_inventory_books.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

class PropertyInventory2PrintTest : public platform::testing::TempFolderTest {};

// Follows one set of books from the stored items to the text of the PDF, with one item edited to
// cover a remark of two lines and one added to cover an item without an amount.
TEST_F(PropertyInventory2PrintTest, TotalsAccountsAndItems) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::InventoryItemsBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventory2Model model(books.Program());
  // The first opening and closing leaves zaisan2B filled, so the items can be edited directly in
  // the table; the model is closed meanwhile.
  model.FormShow();
  model.FormClose();
  {
    kura::TKuraTable items;
    PointTable(items, "WWW", "zaisan2B");
    items.Open();
    // The key is the account code and then the item's number, so this picks item 100 of account
    // 11100.
    ASSERT_TRUE(items.FindKey({platform::TVariant(Cp932String("11100")), platform::TVariant(100)}));
    items.Edit();
    items.FieldByName(Cp932Name("所属"))->SetAsString(Cp932String::FromUtf8("第一中学校"));
    items.FieldByName(Cp932Name("面積１"))->SetAsString(Cp932String::FromUtf8("1,200"));
    items.FieldByName(Cp932Name("面積２"))->SetAsString(Cp932String::FromUtf8("㎡"));
    // The break is "\r\n", so the print has to drop the '\r' and give the row two lines; both
    // halves are looked for below.
    items.FieldByName(Cp932Name("備考"))->SetAsString(Cp932String::FromUtf8("鉄筋３階建\r\n昭和60年竣工"));
    items.Post();
    // This item gets a name but no amount. A blank amount reads as zero, so its name must be
    // absent from the PDF.
    items.Append();
    items.FieldByName("Code")->SetAsString(Cp932String("11300"));
    items.FieldByName("SubNo")->SetAsInteger(150);
    items.FieldByName(Cp932Name("品名"))->SetAsString(Cp932String::FromUtf8("金銭信託"));
    items.Post();
    items.Close();
  }
  // Opens again over the edited rows; the edits have to survive this to reach the paper.
  model.FormShow();
  const TPropertyInventory2Totals totals = PropertyInventory2Totals();
  // Amounts are held in scaled units, so the yen figure is multiplied by the scale before
  // comparing.
  EXPECT_EQ(totals.Assets, 11760000 * platform::kCurrencyScale);
  EXPECT_EQ(totals.Basic, 11760000 * platform::kCurrencyScale);
  // Nothing falls to operating property, which is why Basic above equals the whole of Assets.
  EXPECT_EQ(totals.Operating, 0);
  EXPECT_EQ(totals.Net, totals.Assets - totals.Liabilities);

  const std::string pdf = File("property_inventory2.pdf");
  const platform::TPreparedReport printed = PreparePropertyInventory2(books.Program(), model);
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "property_inventory2.pdf");
  // Blanks are removed here and from each expected text, because the PDF's layout text spaces
  // words by their position on the page.
  const std::string text = testing::WithoutBlanks(platform::testing::PdfLayoutText(pdf));
  for (const char* expected :
       {"財　産　目　録", "法人名", "1.　資産総額", "11,760,000円", "内訳①　基本財産", "内訳②　運用財産", "2.　負債総額",
        "３.　正味財産", "（金額単位　円）", "設置する学校の名称", "取得(評価)金額または額面金", "建物6,000,000円",
        "第一中学校", "1,200", "10,000,000", "4,000,000", "鉄筋３階建", "昭和60年竣工", "構築物", "国債", "地方債", "社債",
        "資産の部合計"})
    EXPECT_NE(text.find(testing::WithoutBlanks(expected)), std::string::npos) << expected << "\n" << text;
  // Names that must not print, among them the item added above without an amount.
  for (const char* unexpected : {"内訳③", "未収入金", "金銭信託", "Ａ銀行"})
    EXPECT_EQ(text.find(testing::WithoutBlanks(unexpected)), std::string::npos) << unexpected << "\n" << text;
  model.FormClose();
}

}  // namespace
}  // namespace app
