#include "app/masters/budget/statement_objects_print.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/report/report_expression.h"
#include "platform/report/report_object_types.h"
#include "platform/report/report_objects.h"

namespace app {

namespace {

// Prints as laid out where `When` holds; elsewhere a disabled copy that
// draws nothing.
template <class Base>
class TRowObject : public Base {
 public:
  // Expression text; the factories set it through RowCondition, which reports an empty one.
  std::string When;

  void Bind(platform::TReportRunInfo& run) override {
    compiled_ = std::make_shared<platform::TReportExpression>(When, this->Name);
    compiled_->Bind(run.Context);
  }
  // nullptr means no substitute, so the object itself prints; an object that was never bound
  // prints too. A blank result counts as false, so the object is left out on such a row.
  std::shared_ptr<const platform::TReportPrintable> Resolve(const platform::TReportRunInfo& run) const override {
    if (!compiled_) return nullptr;
    const platform::TVariant holds = compiled_->Evaluate(run.Context);
    if (!holds.IsBlank() && holds.AsBoolean()) return nullptr;
    // The object is const here and serves the other rows as well, so only a copy is disabled.
    auto copy = std::make_shared<TRowObject>(*this);
    copy->Enabled = false;
    return copy;
  }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TRowObject>(*this); }

 private:
  // Shared, so the copies made by Copy and Resolve use the same compiled expression.
  std::shared_ptr<platform::TReportExpression> compiled_;
};

// Without a fill the colour is light grey. "#C0C0C0" gives 0xC0C0C0, while "#12G456" stops after
// two digits and is reported.
std::uint32_t RowFillColor(const platform::TReportObjectReader& reader) {
  const std::string text = reader.Text("fill");
  if (text.empty()) return 0xE0E0E0;
  unsigned long colour = 0;
  std::size_t digits = 0;
  if (text.size() == 7 && text[0] == '#') {
    try {
      colour = std::stoul(text.substr(1), &digits, 16);
    } catch (const std::exception&) {
      // A text with no leading hex digit throws; zero digits sends it to the same check as a short
      // one.
      digits = 0;
    }
  }
  if (digits != 6) reader.Fail("fill は \"#rrggbb\" です");
  return static_cast<std::uint32_t>(colour);
}

std::string RowCondition(const platform::TReportObjectReader& reader) {
  std::string when = reader.Text("when");
  if (when.empty()) reader.Fail("when の式がありません");
  return when;
}

}  // namespace

void RegisterStatementObjects() {
  // Callers may ask repeatedly, even from several threads; the types are registered once.
  static std::once_flag registered;
  std::call_once(registered, [] {
    platform::RegisterReportObjectType(
        "rowShape", platform::TReportObjectType{{"when", "fill", "pen"}, false,
                                                [](const platform::TReportObjectReader& reader) {
                                                  auto shape = std::make_shared<TRowObject<platform::TReportShape>>();
                                                  shape->When = RowCondition(reader);
                                                  shape->Filled = true;
                                                  shape->FillColor = RowFillColor(reader);
                                                  // Set before the pen attribute is read, so that
                                                  // whatever is read there wins.
                                                  shape->Pen.Style = platform::TReportPenStyle::Clear;
                                                  reader.Pen("pen", shape->Pen);
                                                  return shape;
                                                }});
    platform::RegisterReportObjectType(
        "rowLine", platform::TReportObjectType{{"when", "pen"}, false, [](const platform::TReportObjectReader& reader) {
                                                 auto line = std::make_shared<TRowObject<platform::TReportLine>>();
                                                 line->When = RowCondition(reader);
                                                 reader.Pen("pen", line->Pen);
                                                 return line;
                                               }});
  });
}

}  // namespace app
