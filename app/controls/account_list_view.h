#pragma once
// The frequent-account lists TWKTBL0 (debit) and TWKTBL1 (credit), and the
// account picker's screen Tkamoku_SEL that they open. Each list is a heading
// with the two help texts and three buttons over a read-only grid that
// selects whole rows; its keys and buttons go to TAccountListModel.

#include <memory>

#include <QDialog>

#include "app/controls/account_list_model.h"

class QLabel;
class QPushButton;

namespace platform {
class TDataSource;
}

namespace app {

class TLibXGrid;

class TWKTBL : public QDialog {
 public:
  TWKTBL(TProgram& program, TAccountListSide side, QWidget* owner = nullptr);
  ~TWKTBL() override;

  TAccountListModel& Model() { return *model_; }
  TLibXGrid* DBGrid1() const { return grid_; }
  QPushButton* BitBtn3() const { return list_button_; }    // 科目一覧
  QPushButton* BitBtn2() const { return cancel_button_; }  // cancel
  QPushButton* Button1() const { return delete_button_; }  // 不要科目の削除
  QLabel* Legend() const { return legend_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CloseWhenAsked();

  TAccountPicker picker_;
  std::unique_ptr<TAccountListModel> model_;
  std::unique_ptr<platform::TDataSource> source_;
  TLibXGrid* grid_ = nullptr;
  QPushButton* list_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QPushButton* delete_button_ = nullptr;
  QLabel* legend_ = nullptr;
};

// The account picker's screen: the work chart's accounts, Enter or a
// double-click chooses the one the table stands on. Shows the picker in use
// (AccountPickerInUse()).
class Tkamoku_SEL : public QDialog {
 public:
  explicit Tkamoku_SEL(QWidget* owner = nullptr);
  ~Tkamoku_SEL() override;
  TLibXGrid* DBGrid1() const { return grid_; }

 private:
  std::unique_ptr<platform::TDataSource> source_;
  TLibXGrid* grid_ = nullptr;
};

}  // namespace app
