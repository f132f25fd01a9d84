#pragma once
// Tcyosyosettei (調書作成): the slip settings screen the voucher screen's
// 調　書 opens, forwarding to SlipSettingsModel. Enter moves to the next
// control; every activation makes the slip table anew.

#include <array>
#include <memory>

#include <QDialog>

#include "app/statements/slips/slip_settings_model.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace app {

class TProgram;

class Tcyosyosettei : public QDialog {
 public:
  // `request` is what the slip prints read; 調書印刷 fills it.
  Tcyosyosettei(TProgram& program, std::shared_ptr<TSlipRequest> request, QWidget* owner);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  template <class Command>
  void Run(Command command);
  void ShowSettings();
  void TakeSettings();
  void ShowVisibility();

  SlipSettingsModel model_;
  QLineEdit *edit1_, *edit2_, *edit3_, *edit4_, *edit5_, *edit6_, *edit15_, *edit16_, *edit17_;
  std::array<QLineEdit*, 8> seals_{};
  std::array<QLineEdit*, 6> names_{};
  QPlainTextEdit* memo1_;
  QDateEdit* date_;
  QCheckBox *check1_, *check2_, *check3_;
  QButtonGroup *format_, *radio2_, *radio3_;
  QWidget* date_panel_;
  QGroupBox *radio2_box_, *radio3_box_, *range_panel_, *names_panel_;
  QWidget* memo_panel_;
  bool shown_ = false;
  bool activating_ = false;
  bool printing_ = false;
  bool closed_ = false;
};

}  // namespace app
