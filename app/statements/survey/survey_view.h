#pragma once
// TCyosa: the survey forms screen, maximised, with the three survey tables
// in tabs and the four print buttons.

#include <array>

#include <QDialog>

#include "app/statements/survey/survey_model.h"

class QPushButton;

namespace app {

class TLibXGrid;
class TProgram;

class TCyosa : public QDialog {
 public:
  TCyosa(TProgram& program, QWidget* owner);
  ~TCyosa() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  template <class Command>
  void Run(Command command);
  void Repaint();

  SurveyModel model_;
  std::array<TLibXGrid*, SurveyModel::kTabCount> grids_{};
  std::array<QPushButton*, 4> prints_{};
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
