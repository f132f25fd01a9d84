#pragma once
// Tkessansyo1, the statements screen: the period and the buttons on top,
// one read-only grid per statement in four tabs; and Tcyuki, the notes
// editor it opens. Everything they decide comes from StatementsModel.

#include <array>

#include <QDialog>

#include "app/statements/year_end/statements_model.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace app {

class TLibXGrid;

class Tkessansyo1 : public QDialog {
 public:
  // `handover` receives what the print form and the notes editor read.
  Tkessansyo1(TProgram& program, TStatementsRequest* handover = nullptr, QWidget* owner = nullptr);
  ~Tkessansyo1() override;

  StatementsModel& Model() { return model_; }
  TLibXGrid& Grid(int tab) { return *grids_.at(tab); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  template <class Command> void Run(Command command);
  void Repaint();

  StatementsModel model_;
  QTabWidget* pages_ = nullptr;
  std::array<TLibXGrid*, StatementsModel::kTabCount> grids_{};
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QPushButton* notes_ = nullptr;
  bool closed_ = false;
};

// The notes editor: a heading, a close button and the memo; the text goes
// back into the request when it closes, however it closes. Text that CP932
// cannot hold is refused with a message and the editor stays open.
class Tcyuki : public QDialog {
 public:
  Tcyuki(TStatementsRequest& request, QWidget* owner = nullptr);

 protected:
  void done(int result) override;

 private:
  TStatementsRequest& request_;
  QLabel* heading_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace app
