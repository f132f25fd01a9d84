#pragma once
// Tzaisan, the short property inventory's dialog: the navigator with its
// hint, the editable grid of the lines, the print options and the print,
// Excel and close buttons; the lines and options live in
// PropertyInventoryModel.

#include <QDialog>

#include "app/statements/schedules/property_inventory_model.h"
#include "app/statements/schedules/schedule_screens.h"

class QLineEdit;
class QWidget;

namespace app {

class TGridEditing;
class TLibXGrid;
class TScheduleNavigator;

class Tzaisan : public QDialog {
 public:
  explicit Tzaisan(TProgram& program, QWidget* owner = nullptr);
  ~Tzaisan() override;

  PropertyInventoryModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Reload();

  TProgram& program_;
  PropertyInventoryModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  TScheduleNavigator* navigator_ = nullptr;
  QWidget* start_page_panel_ = nullptr;
  QWidget* zero_group_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
