/*
 * Takes text typed into a data grid's cell to the dataset field behind it. StoreDataGridText turns
 * number input into plain digits or refuses it, then passes the value to the grid's model as an
 * ordinary edit, so the model has the last word on success. EditDataGrid makes that function the
 * store rule of a new TGridEditing.
 */
#include "app/controls/data_grid_editing_view.h"

#include <QString>

#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// What a refused number says: amounts as everywhere in the books, other
// numbers by their column's title.
Cp932String NotANumberMessage(TLibXGrid& grid, const platform::TField& field, int column) {
  if (dynamic_cast<const platform::TIntegerField*>(&field) == nullptr)
    return Cp932String::FromUtf8("金額は数字で入力してください。");
  const std::vector<TGridColumn>& columns = grid.Model().Rows().Columns();
  // A column past the end gives an empty title, so the message still shows without one.
  const Cp932String title = column < static_cast<int>(columns.size()) ? columns[column].Title : Cp932String();
  return Cp932String(title.bytes() + Cp932String::FromUtf8("は数字で入力してください。").bytes());
}

}  // namespace

bool StoreDataGridText(TLibXGrid& grid, int row, int column, const QString& text) {
  QString value = text;
  const platform::TField* field = grid.Model().Rows().ColumnField(column);
  // A null field also fails this cast, so its text goes on to the model unchanged.
  if (dynamic_cast<const platform::TNumericField*>(field) != nullptr) {
    const TGridAmount amount = ParseGridAmount(text.toStdString());
    if (!amount.valid) {
      platform::ShowMessage(NotANumberMessage(grid, *field, column));
      return false;
    }
    // Typed "1,234" is passed on as "1234"; a valid amount without a value becomes an empty text.
    value = amount.value ? QString::number(*amount.value) : QString();
  }
  return grid.model()->setData(grid.model()->index(row, column), value, Qt::EditRole);
}

TGridEditing* EditDataGrid(TLibXGrid& grid, std::function<TGridCell(int row, int column)> enter) {
  TGridEditingRules rules;
  rules.Store = [&grid](int row, int column, const QString& text) { return StoreDataGridText(grid, row, column, text); };
  rules.Enter = std::move(enter);
  return new TGridEditing(&grid, std::move(rules));
}

}  // namespace app
