/*
 * Runs the start-up login. Login reads two stored numbers and two names from headM, closes the
 * table, shows the prompt, and hands the typed text to DecideLogin, which works on its arguments
 * alone and opens no table or screen. The prompt and Login share one TPWModel: Reset has to fill
 * it before the screen is shown, and Text is read once the screen has returned. The outcome goes
 * into the program state through RecordLogin.
 */
#include "app/shell/pass_chk_model.h"

#include <cstdio>

#include "app/core/password_hash.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

// The precision in "%.*d" pads with leading zeros but does not cut: width 4 turns 123 into "0123",
// while 12345 keeps its five digits.
Cp932String LoginDigits(int value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*d", width, value);
  return Cp932String(text);
}

int LoginIntegerOf(kura::TKuraTable& table, const char* name) {
  platform::TField* field = table.FieldByName(name);
  return field->IsNull() ? 0 : field->AsInteger();
}

Cp932String LoginTextOf(kura::TKuraTable& table, const char* utf8_name) {
  return table.FieldByName(Cp932String::FromUtf8(utf8_name).bytes())->AsString();
}

}  // namespace

void TPWModel::Reset(const Cp932String& default_password) {
  default_password_ = default_password;
  text_ = default_password;
}

Cp932String TPWModel::Hint() const {
  return Cp932String(Cp932String::FromUtf8("ユーザーパスワードの既定値は'").bytes() + default_password_.bytes() +
                     Cp932String::FromUtf8("'です。").bytes());
}

TLoginAccess DecideLogin(const Cp932String& typed, int pm5, int pm4, const TInstallationSettings& settings) {
  Cp932String full = LoginDigits(pm5, 4);
  // A stored 0 comes out as "0000", so that text means no stored password and the default takes
  // its place.
  if (full.bytes() == "0000") full = settings.DefaultPassword;
  if (typed == full) return TLoginAccess::Full;
  if (!settings.AdministratorPasswordHash.empty() &&
      PasswordMatchesHash(typed.bytes(), settings.AdministratorPasswordHash))
    return TLoginAccess::Full;
  // 0 stores no view-only password: "00000" would otherwise open the books
  // of every installation that never set one.
  if (pm4 != 0 && typed == LoginDigits(pm4, 5)) return TLoginAccess::ViewOnly;
  return TLoginAccess::Refused;
}

TPassChk::TPassChk(TProgram& program) : program_(program), table1_(std::make_unique<kura::TKuraTable>()) {
  table1_->SetName("Table1");
  PointTable(*table1_, "HM", "headM");
}

TPassChk::~TPassChk() = default;

bool TPassChk::Login(QWidget* owner) {
  table1_->Open();
  int pm5 = 0, pm4 = 0;
  Cp932String name, representative;
  try {
    pm5 = LoginIntegerOf(*table1_, "PM5");
    pm4 = LoginIntegerOf(*table1_, "PM4");
    name = LoginTextOf(*table1_, "法人名");
    representative = LoginTextOf(*table1_, "代表者");
  } catch (...) {
    // headM is closed on the error path too, before the exception goes on to the caller.
    table1_->Close();
    throw;
  }
  table1_->Close();
  program_.RecordCorporation(name, representative);

  // Reset also puts the default into Text, so a prompt closed without typing yields the default
  // password.
  pw_.Reset(program_.Installation().DefaultPassword);
  platform::ShowModalScreen("TPW", owner);
  const Cp932String typed = pw_.Text();
  // The prompt's copy goes; the program state keeps the one copy.
  pw_.SetText(Cp932String());

  const TLoginAccess access = DecideLogin(typed, pm5, pm4, program_.Installation());
  if (access == TLoginAccess::Refused) {
    program_.RecordLogin(Cp932String(), 0);
    platform::ShowMessage(Cp932String::FromUtf8("ユーザーパスワードが違いますので、終了します。"));
    return false;
  }
  program_.RecordLogin(typed, access == TLoginAccess::ViewOnly ? 1 : 0);
  if (program_.Settings().CorporationName.empty()) platform::ShowModalScreen("TSetUphoujinmei", owner);
  return true;
}

}  // namespace app
