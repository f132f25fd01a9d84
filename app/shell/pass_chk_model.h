#pragma once
// The login (TPassChk): once per run, right after the program folder's
// tables are in place, it reads the corporation and the two stored
// passwords from `HeadM`, asks for a password in the prompt "TPW", decides
// between full access, view-only access and refusal, keeps the typed text
// for the department passwords, and asks for the corporation's name on the
// first run ("TSetUphoujinmei").
//
// The typed text stays in memory (TProgram's login state): it is never
// written to a file, a table or a log.

#include <memory>

#include "app/program/program.h"
#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraTable;
}

namespace app {

using platform::Cp932String;

// The password prompt's state: what it names and starts with, and the text
// it closed with.
class TPWModel {
 public:
  // At most this many characters are typed.
  static constexpr int kMaxLength = 5;

  // Starts over for one showing: the hint names `default_password`, and the
  // edit starts with it.
  void Reset(const Cp932String& default_password);
  // "ユーザーパスワードの既定値は'6093'です。"
  Cp932String Hint() const;
  const Cp932String& InitialText() const { return default_password_; }
  // The text the edit held when the prompt closed.
  const Cp932String& Text() const { return text_; }
  void SetText(const Cp932String& text) { text_ = text; }

 private:
  Cp932String default_password_;
  Cp932String text_;
};

enum class TLoginAccess { Full, ViewOnly, Refused };

// The login's decision on the typed text, compared exactly (no trimming):
// the full-access password is `pm5` as four digits, or the installation's
// default while `pm5` is 0; then the administrator password (only when its
// hash is set); then the view-only password, `pm4` as five digits, which 0
// leaves unset. Full access is tested first.
TLoginAccess DecideLogin(const Cp932String& typed, int pm5, int pm4, const TInstallationSettings& settings);

class TPassChk {
 public:
  explicit TPassChk(TProgram& program);
  ~TPassChk();
  TPassChk(const TPassChk&) = delete;
  TPassChk& operator=(const TPassChk&) = delete;

  // True when the login succeeded (full or view-only access); false after
  // "ユーザーパスワードが違いますので、終了します。" (the program then ends).
  // `owner` is the window the screens belong to. Engine errors opening
  // `headM` propagate.
  bool Login(QWidget* owner = nullptr);

  // The prompt the "TPW" screen shows and fills.
  TPWModel& PW() { return pw_; }

 private:
  TProgram& program_;
  TPWModel pw_;
  std::unique_ptr<kura::TKuraTable> table1_;
};

}  // namespace app
