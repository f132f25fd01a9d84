#pragma once
// The pickers' screens `Tkamoku_SEL`, `Tkamoku2_SEL`, `Thojo_SEL` and
// `Thojo_SEL2`: a read-only grid over the table of the picker being shown,
// its keys and double-click handed to the picker's model, rows that may not
// be chosen drawn blue and accounts with sub-accounts red. The account
// picker also serves the frequent-account lists' picker.

#include <memory>
#include <optional>

#include <QDialog>

#include "app/masters/charts/picker_model.h"

class QButtonGroup;
class QLineEdit;
class QVBoxLayout;

namespace platform {
class TDataSource;
class QtModalScreens;
}

namespace app {

class TLibXGrid;

class TPickerDialog : public QDialog {
 public:
  TPickerDialog(TProgram& program, TPickerKind kind, QWidget* owner = nullptr);
  ~TPickerDialog() override;

  TLibXGrid* DBGrid1() const { return grid_; }
  PickerModel& Model() { return *model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void BuildTexts(QVBoxLayout* layout);
  void CloseWhen(TPickerKey key);

  std::optional<TPicker> own_picker_;  // when no caller prepared one
  std::unique_ptr<PickerModel> model_;
  std::unique_ptr<platform::TDataSource> source_;
  TLibXGrid* grid_ = nullptr;
  QButtonGroup* display_ = nullptr;
  QLineEdit* jump_ = nullptr;
};

// Registers the four pickers under their screen names.
void RegisterPickerScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
