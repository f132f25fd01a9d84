/*
 * Adds the "voucherMark" type to the report layouts, an ellipse that is shown or hidden while the
 * report runs. RegisterVoucherMarkObject makes the type known, SetVoucherMarks hands the loaded
 * objects one shared map of mark bits, and Resolve then looks up the voucher on which the rows
 * dataset stands.
 */
#include "app/journal/print/voucher_marks_print.h"

#include <mutex>

#include "app/journal/print/voucher_marks.h"
#include "platform/data/data_set.h"
#include "platform/report/report.h"
#include "platform/report/report_error.h"
#include "platform/report/report_object_types.h"
#include "platform/report/report_objects.h"

namespace app {

namespace {

class TVoucherMark : public platform::TReportShape {
 public:
  unsigned Mark = 0;
  std::string KeyDataSetName;  // the rows dataset, standing on a voucher's line
  std::string KeyField;        // the voucher number
  std::shared_ptr<const std::map<int, unsigned>> Marks;

  // Null leaves the object as it is; otherwise a disabled copy takes its place. The object itself
  // must stay enabled, because the next voucher may have the mark.
  std::shared_ptr<const platform::TReportPrintable> Resolve(const platform::TReportRunInfo& run) const override {
    if (Shown(run)) return nullptr;
    auto hidden = std::make_shared<TVoucherMark>(*this);
    hidden->Enabled = false;
    return hidden;
  }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TVoucherMark>(*this); }

 private:
  // Anything missing hides the mark: the map, the dataset, the field, its value or the voucher's
  // entry. For a voucher with bits 3, receipt (1) and payment (2) are shown and transfer (4) is
  // not.
  bool Shown(const platform::TReportRunInfo& run) const {
    if (!Marks || !run.Context.FindDataSet) return false;
    platform::TDataSet* rows = run.Context.FindDataSet(KeyDataSetName);
    platform::TField* key = rows ? rows->FieldByName(KeyField) : nullptr;
    if (!key || key->IsNull()) return false;
    auto found = Marks->find(key->AsInteger());
    return found != Marks->end() && (found->second & Mark) != 0;
  }
};

unsigned MarkBit(const std::string& name) {
  if (name == "receipt") return kReceiptMark;
  if (name == "payment") return kPaymentMark;
  if (name == "transfer") return kTransferMark;
  return 0;
}

}  // namespace

void RegisterVoucherMarkObject() {
  static std::once_flag registered;
  // Repeated or simultaneous calls register the type just once.
  std::call_once(registered, [] {
    platform::RegisterReportObjectType(
        "voucherMark",
        platform::TReportObjectType{{"mark", "keyDataset", "key", "pen"}, false,
                                    [](const platform::TReportObjectReader& reader) {
                                      auto mark = std::make_shared<TVoucherMark>();
                                      mark->Shape = platform::TReportShapeKind::Ellipse;
                                      mark->Mark = MarkBit(reader.Text("mark"));
                                      // MarkBit returns 0 for an unknown word. It is reported here
                                      // because a mark with no bit would match no voucher and stay
                                      // hidden without a word.
                                      if (mark->Mark == 0) reader.Fail("mark は receipt, payment, transfer のどれかです");
                                      mark->KeyDataSetName = reader.Text("keyDataset");
                                      mark->KeyField = reader.Text("key");
                                      if (mark->KeyDataSetName.empty() || mark->KeyField.empty())
                                        reader.Fail("keyDataset と key が要ります");
                                      reader.Pen("pen", mark->Pen);
                                      return std::shared_ptr<platform::TReportPrintable>(mark);
                                    }});
  });
}

void SetVoucherMarks(platform::TReport& report, const std::vector<std::string>& names,
                     std::shared_ptr<const std::map<int, unsigned>> marks) {
  for (const std::string& name : names) {
    // The cast gives null for an object of another type, which raises the error. Names earlier in
    // the list have their marks by then.
    auto* mark = dynamic_cast<TVoucherMark*>(&report.ObjectByName(name));
    if (!mark) throw platform::EReportError(platform::ReportMessage(platform::SReportObjectWrongKind, {name, "伝票の区分印"}));
    // The objects share ownership of the map, so the caller may let go of its own pointer.
    mark->Marks = marks;
  }
}

}  // namespace app
