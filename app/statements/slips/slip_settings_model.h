#pragma once
// The slip settings (Tcyosyosettei, 調書作成) without their widgets: the
// settings kept in `Regist` 101 (program folder) and `Regist2` 101 (data
// folder), the slip table made anew on every activation, which boxes each
// format shows, and 調書印刷: the range checked, the slip table built for
// the formats that print it, and the slip prints opened by name.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/statements/slips/slip_form_request.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

inline constexpr char kSlipSettingsScreen[] = "Tcyosyosettei";

inline constexpr char kSlipReceiptDefault[] = "上記の金額確かに領収しました。";  // UTF-8

// The controls' values (texts CP932).
struct TSlipSettings {
  platform::Cp932String Edit1, Edit2, Edit3, Edit4, Edit5, Edit6;
  std::array<platform::Cp932String, 8> SealTitles;  // Edit7 … Edit14
  platform::Cp932String Edit15, Edit16, Edit17;
  std::array<platform::Cp932String, 6> Names;       // Edit18 … Edit23
  platform::Cp932String Memo1;
  platform::TDateTime IssueDate = 0;                 // DateTimePicker1
  bool CheckBox1 = false, CheckBox2 = false, CheckBox3 = false;
  int Format = 5;        // RadioGroup1: 書式６
  int RadioGroup2 = 0;   // 一行印刷 / 複数行印刷
  int RadioGroup3 = 0;   // 摘要１＝相手先 / 摘要１＝内容
};

// What a format shows beside its fixed controls.
struct TSlipVisibility {
  bool DatePanel = true;    // issue date, fiscal year, method
  bool RadioGroup3 = false;
  bool RangePanel = false;  // Edit15, Edit16
  bool RadioGroup2 = false;
  bool Memo1 = false;
  bool NamesPanel = false;  // Edit18 … Edit23
};

TSlipVisibility SlipVisibilityOf(int format);

// How 調書印刷 prints a format: the journal slip forms open by name; the
// other formats fill the slip table by one of the two builders and print it.
struct TSlipDispatch {
  int Builder = 0;               // 0 none, 1 first, 2 second
  const char* Screen = nullptr;  // the journal slip form's name, or none
};

TSlipDispatch SlipDispatchOf(int format);

class SlipSettingsModel {
 public:
  // `request` is what the slip prints read: 調書印刷 fills it from the
  // controls before any print runs.
  explicit SlipSettingsModel(TProgram& program,
                             std::shared_ptr<TSlipRequest> request = std::make_shared<TSlipRequest>());

  TSlipSettings& Settings() { return settings_; }
  const TSlipSettings& Settings() const { return settings_; }
  const TSlipVisibility& Visibility() const { return visibility_; }
  // The `kamokumei` the second builder remembered (format 6's header).
  const platform::Cp932String& LastSlipAccount() const { return last_slip_account_; }

  // Loads both records; the voucher range comes from the entry screen.
  void FormShow();
  // Makes `Cyosyo` anew, sets the issue date to today, applies the format.
  void FormActivate();
  void RadioGroup1Click(int format);
  // "調書印刷". False when a box was refused (with a message naming it).
  bool Button3Click(QWidget* owner = nullptr);
  // Writes both records; a failed `Regist2` write is told, the screen closes.
  void FormClose();

  // Fills `Cyosyo` by the format's builder (no print); false when a box is
  // refused.
  bool BuildSlipTable();

  // What the prints read, from the controls and the last build.
  TSlipRequest SlipRequest() const;

  // Called by 調書印刷 after the table is built and before the prints open,
  // so that the screen can hand what they read (the last slip account).
  std::function<void()> OnBuilt;
  // Prints the slip table just built for the formats that print it (the
  // screen shows the previews); the request is filled before.
  std::function<void()> PrintSlipTable;

 private:
  bool CheckWholeNumbers();

  TProgram& program_;
  std::shared_ptr<TSlipRequest> request_;
  TSlipSettings settings_;
  TSlipVisibility visibility_;
  platform::Cp932String last_slip_account_;
};

}  // namespace app
