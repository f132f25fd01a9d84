#pragma once
// TZaisan2, the detailed property inventory's dialog: the tab 財産明細 with
// the account grid and its items' grid (each with its navigator), the item's
// school and remarks, and the print and close buttons; the tables live in
// PropertyInventory2Model.

#include <QDialog>

#include "app/statements/schedules/property_inventory2_model.h"
#include "app/statements/schedules/schedule_screens.h"

class QLineEdit;
class QPlainTextEdit;

namespace app {

class TGridEditing;
class TLibXGrid;
class TScheduleNavigator;

class TZaisan2 : public QDialog {
 public:
  explicit TZaisan2(TProgram& program, QWidget* owner = nullptr);
  ~TZaisan2() override;

  PropertyInventory2Model& Model() { return model_; }
  TLibXGrid& AccountGrid() { return *accounts_; }
  TLibXGrid& ItemGrid() { return *items_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The item's school and remarks from the current item.
  void ShowItem();
  void StoreItemField(const char* field, const QString& text);

  TProgram& program_;
  PropertyInventory2Model model_;
  TLibXGrid* accounts_ = nullptr;
  TLibXGrid* items_ = nullptr;
  TGridEditing* editing_ = nullptr;
  TScheduleNavigator* account_navigator_ = nullptr;
  TScheduleNavigator* item_navigator_ = nullptr;
  QLineEdit* school_ = nullptr;
  QPlainTextEdit* remarks_ = nullptr;
  bool showing_item_ = false;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
