#pragma once
// The data-path screen (TDataPath) and the fiscal-year register (TPathRec)
// as dialogs over their models. Neither has a close box or a shown cancel
// on the data-path screen: a data folder has to be accepted there.

#include <QDialog>

#include "app/shell/data_path_model.h"
#include "app/shell/path_register_model.h"
#include "platform/data/data_source.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class TGridEditing;
class TLibXGrid;

class TDataPath : public QDialog {
 public:
  explicit TDataPath(TProgram& program, QWidget* owner = nullptr);
  QLineEdit* Edit1() const { return edit1_; }
  QPushButton* OK() const { return ok_; }
  QPushButton* Browse() const { return browse_; }
  DataPathModel& Model() { return model_; }
  void reject() override {}

 private:
  void OKClick();
  void BrowseClick();
  void ShowModel();

  DataPathModel model_;
  QLineEdit* edit1_ = nullptr;
  QLabel* examples_[3] = {};
  QLabel* program_dir_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* browse_ = nullptr;
};

class TPathRec : public QDialog {
 public:
  explicit TPathRec(TProgram& program, QWidget* owner = nullptr);
  ~TPathRec() override;
  QLineEdit* PreviousPath() const { return previous_; }
  TLibXGrid* Grid() const { return grid_; }
  QPushButton* SelectButton() const { return select_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  PathRegisterModel& Model() { return model_; }
  void done(int result) override;

 private:
  PathRegisterModel model_;
  platform::TDataSource source_;
  QLineEdit* previous_ = nullptr;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace app
