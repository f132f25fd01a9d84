#include "app/journal/print/voucher_sum_print.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/data/data_set.h"
#include "platform/report/report_object_types.h"
#include "platform/report/report_objects.h"

namespace app {

namespace {

class TVoucherSum : public platform::TReportText {
 public:
  std::string KeyDataSetName;  // the rows dataset, standing on a voucher's line
  std::string KeyField;        // the voucher number in both datasets

  std::shared_ptr<const platform::TReportPrintable> Resolve(const platform::TReportRunInfo& run) const override {
    platform::TDataSet* sums = run.Context.FindDataSet(DataSetName);
    platform::TDataSet* rows = run.Context.FindDataSet(KeyDataSetName);
    if (sums && rows) {
      platform::TField* key = rows->FieldByName(KeyField);
      // A voucher missing from the sums prints nothing rather than
      // another voucher's sum.
      if (!key || !sums->Locate(KeyField, key->Value(), 0)) {
        auto blank = std::make_shared<platform::TReportText>(static_cast<const platform::TReportText&>(*this));
        blank->Kind = platform::TReportTextKind::Text;
        blank->Text = {};
        return blank;
      }
    }
    return platform::TReportText::Resolve(run);
  }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TVoucherSum>(*this); }
};

}  // namespace

void RegisterVoucherSumObject() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    platform::RegisterReportObjectType(
        "voucherSum",
        platform::TReportObjectType{{"keyDataset", "key"}, true, [](const platform::TReportObjectReader& reader) {
                                      auto sum = std::make_shared<TVoucherSum>();
                                      reader.ReadText(*sum, platform::TReportTextKind::Field);
                                      sum->KeyDataSetName = reader.Text("keyDataset");
                                      sum->KeyField = reader.Text("key");
                                      if (sum->KeyDataSetName.empty() || sum->KeyField.empty())
                                        reader.Fail("keyDataset と key が要ります");
                                      return std::shared_ptr<platform::TReportPrintable>(sum);
                                    }});
  });
}

}  // namespace app
