// The short property inventory on paper, read back from the PDF with
// pdftotext: the wide and the narrow form, and which lines print under the
// zero-line option. With KURA_REPORT_OUTPUT_DIR set the PDFs are kept there
// as property_inventory1_*.pdf.

#include "app/statements/schedules/property_inventory_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/program/program.h"
#include "app/statements/schedules/property_inventory_model.h"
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

// Sets the note of a line and creates the line when its code is missing. `name` is used only for a
// new line, so calls for existing accounts pass an empty one. A new line gets neither flags nor a
// balance.
void WriteLine(const char* code, const char* name, const char* note) {
  kura::TKuraTable zaisan;
  PointTable(zaisan, "AAA", "zaisan");
  zaisan.Open();
  if (zaisan.FindKey({platform::TVariant(Cp932String(code))})) {
    zaisan.Edit();
  } else {
    zaisan.Append();
    zaisan.FieldByName("code")->SetAsString(Cp932String(code));
    zaisan.FieldByName(Cp932Name("科目名"))->SetAsString(Cp932String::FromUtf8(name));
  }
  zaisan.FieldByName(Cp932Name("注記"))->SetAsString(Cp932String::FromUtf8(note));
  zaisan.Post();
  zaisan.Close();
}

// Blanks are taken out of both texts, since the spacing in text read back from a PDF follows the
// layout and need not match the words as written here.
bool Shows(const std::string& text, const char* expected) {
  return testing::WithoutBlanks(text).find(testing::WithoutBlanks(expected)) != std::string::npos;
}

class PropertyInventoryPrintTest : public platform::testing::TempFolderTest {};

// Prepares one set of lines in the four combinations of notes and zero accounts and looks for
// texts in each PDF. The lines are chosen so that each branch of the line rule decides at least
// one of them.
TEST_F(PropertyInventoryPrintTest, FormsAndZeroLines) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventoryModel model(books.Program());
  model.FormShow();
  model.FormClose();
  WriteLine("10110", "", "手許現金");      // a balance with a note
  WriteLine("10200", "", "回収予定");      // zero with a note
  WriteLine("10150", "小口現金", "");      // zero without a note: never printed
  WriteLine("19500", "差引純資産", "");    // ruled above; zero, but it has FlgA 9
  {
    kura::TKuraTable zaisan;
    PointTable(zaisan, "AAA", "zaisan");
    zaisan.Open();
    ASSERT_TRUE(zaisan.FindKey({platform::TVariant(Cp932String("19500"))}));
    zaisan.Edit();
    // FlgA 9 is what lets this zero line print without a note while the zero option is off.
    zaisan.FieldByName("FlgA")->SetAsInteger(9);
    zaisan.Post();
    zaisan.Close();
  }
  // Opens again over the lines just written, so the refresh has run on them before anything is
  // printed.
  model.FormShow();

  struct Case {
    const char* name;
    int notes;  // 注記印刷
    int zero;   // 注記あり0円科目印刷, chosen after 注記印刷
    std::vector<const char*> shown, hidden;
  };
  // The account 未収入金 tells the cases apart: zero with a note, it shows in "wide" and
  // "narrow_with_zero" and is gone in the other two. In the narrow form its note text must be
  // missing even when the line prints.
  const Case cases[] = {
      {"wide", 0, 0, {"金　　額", "手許現金", "回収予定", "未収入金", "差引純資産", "530,000"}, {"小口現金"}},
      {"wide_without_zero", 0, 1, {"金　　額", "手許現金", "530,000"}, {"回収予定", "未収入金", "差引純資産", "小口現金"}},
      {"narrow", 1, 1, {"現金", "530,000", "正味財産"}, {"金　　額", "手許現金", "未収入金", "小口現金"}},
      {"narrow_with_zero", 1, 0, {"未収入金", "530,000"}, {"回収予定", "手許現金", "小口現金"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: a click on 注記印刷 also sets the zero option, so the case's value has to be
    // chosen after it. Otherwise "narrow_with_zero" would print without its zero lines.
    model.RadioGroup2Click(c.notes);
    model.RadioGroup1Click(c.zero);
    model.RadioGroup5 = 0;
    // First page 3 gives the "- 3 -" looked for below, which a page counted from 1 would not show
    // on the first sheet.
    model.Edit3 = "3";
    model.Edit1 = "18";
    const TPropertyInventoryPrintRequest request = model.Button2Click();
    const std::string pdf = File(std::string("property_inventory1_") + c.name + ".pdf");
    const platform::TPreparedReport printed = PreparePropertyInventory(books.Program(), request);
    platform::ExportReportPdf(printed, pdf);
    platform::testing::KeepReportPdf(printed, std::string("property_inventory1_") + c.name + ".pdf");
    const std::string text = platform::testing::PdfLayoutText(pdf);
    // These belong to both forms; the narrow one moves the headings but keeps them.
    for (const char* expected : {"財　　産　　目　　録", "（単位　円）", "資産・負債の内訳", "- 3 -", "4,230,000"})
      EXPECT_TRUE(Shows(text, expected)) << expected << "\n" << text;
    for (const char* expected : c.shown) EXPECT_TRUE(Shows(text, expected)) << expected << "\n" << text;
    for (const char* unexpected : c.hidden) EXPECT_FALSE(Shows(text, unexpected)) << unexpected << "\n" << text;
  }
  // Without page numbers.
  model.RadioGroup5 = 1;
  // Edit3 is still "3" from the last case, so "- 3 -" would appear if the footer were printed.
  const std::string pdf = File("property_inventory1_no_pages.pdf");
  platform::ExportReportPdf(PreparePropertyInventory(books.Program(), model.Button2Click()), pdf);
  EXPECT_FALSE(Shows(platform::testing::PdfLayoutText(pdf), "- 3 -"));
  model.FormClose();
}

}  // namespace
}  // namespace app
