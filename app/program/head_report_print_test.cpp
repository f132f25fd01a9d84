/*
 * Follows the heading from a table row to the prepared page. The fixture builds a temporary data
 * folder with one heading row; the test then sets the formats, loads and binds a layout and
 * compares the prepared texts, once in western and once in era years.
 */
#include "app/program/head_report_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/program/program.h"
#include "engine/components/kura_session.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::testing::PreparedTextsNamed;

class HeadReportTest : public platform::testing::TempFolderTest {
 protected:
  HeadReportTest() {
    platform::testing::TestQtApplication();
    // The parent stands first because create_directory makes a single level and fails when the
    // folder above is absent.
    for (const char* folder : {"program", "program/WKData", "program/2026"})
      std::filesystem::create_directory(File(folder));
    program_ = std::make_unique<TProgram>(File("program"));
    program_->OpenDataFolder(File("program/2026"), File("program/WKData"));
    TDM& dm = program_->DM();
    // The table has to exist before `head` can open it and take the row below.
    dm.WQuery->SetSQL(
        Cp932String::FromUtf8("CREATE TABLE head (施設名 CHARACTER(40), 会計期首 DATE, 自期日 DATE, 至期日 DATE)").bytes());
    dm.WQuery->ExecSQL();
    dm.head->Open();
    dm.head->Append();
    const struct {
      const char* Field;
      const char* Value;
    } values[] = {{"施設名", "高等学校"}, {"会計期首", "2016/04/01"}, {"自期日", "2016/04/01"}, {"至期日", "2016/10/10"}};
    for (const auto& value : values)
      dm.head->FieldByName(Cp932String::FromUtf8(value.Field).bytes())->SetAsString(Cp932String::FromUtf8(value.Value));
    dm.head->Post();
    dm.head->Close();
  }
  ~HeadReportTest() override {
    // Members are destroyed only after the destructor's body, so without this reset the program
    // would still be alive when the sessions are finalized.
    program_.reset();
    kura::FinalizeSessions();
  }

  std::unique_ptr<TProgram> program_;
};

TEST_F(HeadReportTest, ALayoutReadingTheHeadingDatasetPrintsThePeriodCaptions) {
  struct Case {
    int DateDisplayMode;
    const char* Year;
    const char* Start;
    const char* End;
  };
  // Both cases read the same row: 2016 is Heisei 28 (2016 - 1988), April and the 1st get a blank
  // for the missing digit, and October 10th gets none.
  const Case cases[] = {
      {1, "2016 年度", "2016年 4月 1日から", "2016年10月10日まで"},
      {0, "平成28 年度", "平成28年 4月 1日から", "平成28年10月10日まで"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DateDisplayMode);
    TCorporationSettings settings;
    settings.DateDisplayMode = c.DateDisplayMode;
    // The settings go in first, since SetHeadDateFormats takes the display mode from them.
    program_->ReloadSettings(settings);
    TDM& dm = program_->DM();
    // The formats depend on the period in the row, so the dataset is open while they are made; the
    // data module keeps them after the close.
    dm.DispHead->Open();
    program_->SetHeadDateFormats(0);
    dm.DispHead->Close();

    // Each case loads a fresh layout: a bound one already carries its date formats and would print
    // the second case in the first one's years.
    auto report = platform::LoadReportLayout(std::string(KURA_APP_SOURCE_DIR) + "/program/testing/report_heading.json");
    BindReportHeading(*report, dm);
    const platform::TPreparedReport prepared = report->Prepare();
    EXPECT_EQ(PreparedTextsNamed(prepared, "FacilityText"), std::vector<std::string>{"高等学校"});
    EXPECT_EQ(PreparedTextsNamed(prepared, "YearText"), std::vector<std::string>{c.Year});
    EXPECT_EQ(PreparedTextsNamed(prepared, "StartText"), std::vector<std::string>{c.Start});
    EXPECT_EQ(PreparedTextsNamed(prepared, "EndText"), std::vector<std::string>{c.End});

    // To look at the page: KURA_REPORT_OUTPUT_DIR=folder keeps a PDF of it.
    platform::testing::KeepReportPdf(prepared, "report_heading" + std::to_string(c.DateDisplayMode) + ".pdf");
  }
}

}  // namespace
}  // namespace app
