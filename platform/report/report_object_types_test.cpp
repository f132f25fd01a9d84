// Object types the program registers: a layout places them by name with
// their own keys, they link to other objects of their band, and their
// faults are the layout's errors naming the object.

#include "platform/report/report_object_types.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"

namespace platform {
namespace {

// A box that remembers its partner on the band and a pen and list it read.
class TTestBox : public TReportPrintable {
 public:
  TReportPen Pen;
  std::vector<std::string> Widths;
  std::string PartnerName;
  // Stays null until the AfterBand work has run, and after it too when the layout gives no
  // partner.
  TReportPrintable* Partner = nullptr;
  double BandHeight = 0;
  void Print(TReportPrinter&, double, double) const override {}
};

void RegisterTestBox() {
  // "count" is listed because a key that is not named here is an error; its value is only checked,
  // never stored.
  RegisterReportObjectType("testBox", TReportObjectType{{"partner", "pen", "widths", "count"}, false,
                                                        [](const TReportObjectReader& reader) {
                                                          auto box = std::make_shared<TTestBox>();
                                                          reader.Pen("pen", box->Pen);
                                                          box->Widths = reader.Texts("widths");
                                                          // An absent count reads as 1 and passes; -1 stops
                                                          // the load with an error that names the object.
                                                          if (reader.Number("count", 1) < 0) reader.Fail("count < 0");
                                                          box->PartnerName = reader.Text("partner");
                                                          // The deferred work runs after this reader has
                                                          // returned and its local shared_ptr is gone, so it
                                                          // reaches the box through a bare pointer. The
                                                          // returned shared_ptr must keep the box alive until
                                                          // then.
                                                          TTestBox* raw = box.get();
                                                          // The lookup waits for the whole band because a
                                                          // partner may be listed later: Box1 names Label1,
                                                          // which follows it in the layout, and would not be
                                                          // found while Box1 is being read.
                                                          reader.AfterBand([raw](TReportPage&, TReportBand& band) {
                                                            // Set before the early return, so a box without a
                                                            // partner gets its band's height too.
                                                            raw->BandHeight = band.Height;
                                                            if (raw->PartnerName.empty()) return;
                                                            raw->Partner = band.FindObject(raw->PartnerName);
                                                            if (!raw->Partner)
                                                              throw EReportError("no partner " + raw->PartnerName);
                                                          });
                                                          return box;
                                                        }});
  // Names no keys of its own but sets TextKeys, so "text", "align" and "sideways" are accepted
  // while "partner" is refused.
  RegisterReportObjectType("testLabel", TReportObjectType{{}, true, [](const TReportObjectReader& reader) {
                                                            auto text = std::make_shared<TReportText>();
                                                            reader.ReadText(*text, TReportTextKind::Text);
                                                            return text;
                                                          }});
}

// Pastes the given JSON objects, separated by commas if there are several, into the one band of a
// one-page layout. The tests rely on its name Title1 and its height 40.
std::string LayoutWith(const std::string& objects) {
  return R"({"name": "boxes", "pages": [{"name": "page1", "bands": [
            {"type": "title", "name": "Title1", "height": 40, "objects": [)" +
         objects + "]}]}]}";
}

TEST(ReportObjectTypesTest, ARegisteredTypeReadsItsKeysAndLinksOnItsBand) {
  RegisterTestBox();
  auto report = LoadReportLayoutText(
      LayoutWith(R"({"type": "testBox", "name": "Box1", "partner": "Label1", "left": 10, "width": "10mm",
                    "pen": {"width": 2, "color": "#ff0000"}, "widths": ["12.5", 30]},
                   {"type": "testLabel", "name": "Label1", "text": "見出し", "align": "center", "vertical": true,
                    "sideways": true})"),
      "boxes.json", ".");
  auto* box = dynamic_cast<TTestBox*>(report->FindObject("Box1"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Pen.Width, 2);
  EXPECT_EQ(box->Pen.Color, 0xFF0000u);
  // The number 30 in the layout arrives as the text "30", beside the "12.5" that was a text
  // already.
  EXPECT_EQ(box->Widths, (std::vector<std::string>{"12.5", "30"}));
  EXPECT_EQ(box->Partner, report->FindObject("Label1"));
  EXPECT_EQ(box->BandHeight, 40);
  // "10mm" is converted to report units, so the result is compared with a tolerance and not
  // exactly.
  EXPECT_NEAR(box->Size.Width, MmToReportUnits(10), 1e-9);
  auto& label = report->TextByName("Label1");
  EXPECT_EQ(label.Text.ToUtf8(), "見出し");
  EXPECT_EQ(label.HAlign, THAlignment::Center);
  EXPECT_TRUE(label.Sideways);
}

// Each case loads a layout with one faulty object and expects an EReportError. Registering again
// here only replaces the entries, so the tests may run in any order or alone.
TEST(ReportObjectTypesTest, FaultsOfRegisteredObjectsNameTheObject) {
  RegisterTestBox();
  struct Case {
    std::string objects;
    // A part of the message that must appear; the rest of the wording is left open.
    std::string named;
  };
  const Case cases[] = {
      {R"({"type": "gizmo", "name": "G1"})", "部品の種類「gizmo」はありません"},
      {R"({"type": "testBox", "name": "Box1", "colour": 1})", "部品「Box1」: 項目「colour」は使えません"},
      {R"({"type": "testLabel", "name": "L1", "partner": "x"})", "部品「L1」: 項目「partner」は使えません"},
      {R"({"type": "testBox", "name": "Box1", "count": -1})", "部品「Box1」: count < 0"},
      {R"({"type": "testBox", "name": "Box1", "widths": [true]})", "「widths」の要素が文字列でも数値でもありません"},
      {R"({"type": "testBox", "name": "Box1", "partner": "Nobody"})", "バンド「Title1」: no partner Nobody"},
      {R"({"type": "testLabel", "name": "L1", "sideways": true})", "sideways は vertical の文字にだけ使えます"},
  };
  for (const Case& c : cases) {
    try {
      LoadReportLayoutText(LayoutWith(c.objects), "boxes.json", ".");
      // Reached only when the load did not throw. It records the failure without ending the test,
      // so the remaining cases still run.
      ADD_FAILURE() << "loaded: " << c.objects;
    } catch (const EReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("boxes.json"), std::string::npos) << error.what();
    }
  }
}

TEST(ReportObjectTypesTest, TheLayersOwnTypesCannotBeTaken) {
  // The type has a reader, so only its name can be the reason for the exception; the reader itself
  // is never called.
  EXPECT_THROW(RegisterReportObjectType("text", TReportObjectType{{}, false, [](const TReportObjectReader&) {
                                          return std::shared_ptr<TReportPrintable>();
                                        }}),
               std::invalid_argument);
  // Here the name is free, but a default-made type has an empty Read, which is refused as well.
  EXPECT_THROW(RegisterReportObjectType("nothing", TReportObjectType{}), std::invalid_argument);
  // The refused call left nothing behind. Built-in types are not in this table, so null does not
  // mean that a layout cannot use the name.
  EXPECT_EQ(FindReportObjectType("text"), nullptr);
}

}  // namespace
}  // namespace platform
