#include "app/masters/typed_amount.h"

#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

std::optional<TGridAmount> ReadTypedAmount(const std::string& utf8) {
  const TGridAmount amount = ParseGridAmount(utf8);
  if (amount.valid) return amount;
  platform::ShowMessage(platform::Cp932String::FromUtf8("金額は数字で入力してください。"));
  return std::nullopt;
}

void WriteTypedAmount(platform::TField& field, const TGridAmount& amount) {
  if (amount.value)
    field.SetAsFloat(static_cast<double>(*amount.value));
  else
    field.Clear();
}

}  // namespace app
