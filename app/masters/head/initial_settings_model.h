#pragma once
// The initial settings `Thead`: the fiscal start, the five stamp captions,
// the date display of prints, the tax method, the two login passwords and
// whether the main menu shows the cash-book button. Everything takes effect
// when the screen closes (FormClose), in a fixed order: the data folder's
// Head, the shared state, the work folder's head, the program folder's
// HeadM, the tax classes, the report period, the cash-book setting.
//
// The screen never changes a stored password by itself: only what the user
// typed is stored.

#include <array>
#include <optional>
#include <string>

#include "app/program/work_period.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

// The settings row that hides the main menu's cash-book button (P1 = 1).
inline constexpr int kCashBookRegistId = 400;
inline constexpr std::size_t kStampCaptionBytes = 8;

enum class TSettingsFault { None, StampTooLong, UserPassword, ViewPassword, FiscalStart };

struct TInitialSettings {
  platform::TDateTime FiscalStart = 0;  // 会計期首; 0 when empty
  std::array<platform::Cp932String, 5> Stamps;  // 職印１…職印５
  int DateDisplay = 0;   // PM2: 0 era, 1 western
  int TaxMethod = 0;     // PM3: 0 standard, 1 simplified, 2 none
  std::optional<int> UserPassword;  // HeadM.PM5, four digits
  std::optional<int> ViewPassword;  // HeadM.PM4, five digits
  int CashBookButton = 0;  // Regist 400 P1: 0 shown, 1 hidden
};

class InitialSettingsModel {
 public:
  explicit InitialSettingsModel(TProgram& program) : program_(program) {}

  // Reads the settings; the caption names the data folder.
  void FormShow();
  // Stores everything, in the order above. False with a message when an
  // engine step fails; the steps before it stay done.
  bool FormClose();

  const std::string& Caption() const { return caption_; }
  const TInitialSettings& Settings() const { return settings_; }
  // Sibling products keep the cash-book choice hidden and its row unchanged.
  bool CashBookChoiceVisible() const { return cash_book_visible_; }

  // Each edit; a refused value changes nothing. Texts are what the user typed.
  TSettingsFault SetFiscalStart(const platform::Cp932String& text);
  TSettingsFault SetStamp(int index, const platform::Cp932String& caption);
  void SetDateDisplay(int mode);
  void SetTaxMethod(int method);
  // Empty text keeps the stored password.
  TSettingsFault SetUserPassword(const platform::Cp932String& digits);
  TSettingsFault SetViewPassword(const platform::Cp932String& digits);
  void SetCashBookButton(int hidden);

  static platform::Cp932String Message(TSettingsFault fault);

 private:
  TProgram& program_;
  std::string caption_;
  TInitialSettings settings_;
  bool cash_book_visible_ = true;
  bool user_password_typed_ = false;
  bool view_password_typed_ = false;
};

}  // namespace app
