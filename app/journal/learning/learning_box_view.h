#pragma once
// Ttekiyou, the description learning box as a dialog: the help panel, the
// search box, 挿入 and the delete button over a one-column grid of the
// pair's texts, typed into through the one editing behaviour of the grids.
// Keys and buttons go to LearningBoxModel; the dialog closes when the model
// asks.

#include <QDialog>

#include "app/journal/learning/learning_box_model.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace app {

class Ttekiyou : public QDialog {
 public:
  Ttekiyou(TProgram& program, QWidget* owner = nullptr);
  ~Ttekiyou() override;

  LearningBoxModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }
  QLineEdit* Edit1() const { return search_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  void CloseWhenAsked();

  LearningBoxModel model_;
  bool shown_ = false;
  bool repainting_ = false;
  QLineEdit* search_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* delete_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace app
