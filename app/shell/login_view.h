#pragma once
// The login's two screens: the password prompt TPW and the first-run
// screen TSetUphoujinmei, registered by name with the program's screens.

#include <memory>

#include <QDialog>

#include "app/shell/set_uphoujinmei_model.h"
#include "platform/data/data_source.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class TPWModel;
class TRDBEdit;

// "ユーザーパスワード入力": a masked edit of at most five characters that
// starts with the default password, which the hint names. Whatever closes
// the prompt, its text goes to the model.
class TPW : public QDialog {
 public:
  explicit TPW(TPWModel& model, QWidget* owner = nullptr);
  QLineEdit* Edit1() const { return edit1_; }
  QLabel* Hint() const { return hint_; }
  QPushButton* OK() const { return ok_; }
  void done(int result) override;

 private:
  TPWModel& model_;
  QLineEdit* edit1_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// "法人名登録": the corporation's name, bound to `HeadM.法人名`. It has no
// close box and no cancel: only OK with a name closes it.
class TSetUphoujinmei : public QDialog {
 public:
  explicit TSetUphoujinmei(TProgram& program, QWidget* owner = nullptr);
  ~TSetUphoujinmei() override;
  TRDBEdit* NameEdit() const { return name_edit_; }
  QPushButton* OK() const { return ok_; }
  SetUphoujinmeiModel& Model() { return model_; }
  void done(int result) override;
  void reject() override {}

 private:
  SetUphoujinmeiModel model_;
  platform::TDataSource source_;
  TRDBEdit* name_edit_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace app
