/*
 * Carries the settings from the tables into one TInitialSettings copy and back. FormShow fills the
 * copy, the setters check each edit and change it in memory, and FormClose writes it out table by
 * table, updating the shared program state between the writes. FormShow has to come first, because
 * FormClose stores the copy as a whole and would otherwise write defaults. Tables are held by
 * scoped SettingsTable objects, so the braces around a block decide when a table is closed.
 */
#include "app/masters/head/initial_settings_model.h"

#include <exception>
#include <string_view>

#include "app/core/failure_message.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;

// The sibling product that shows no cash-book choice.
constexpr char kNoCashBookProduct[] = "vesT7K3";

// A table of one of the folders, open while the scope lives; a pending edit
// left by a failure is cancelled on the way out.
class SettingsTable {
 public:
  SettingsTable(const char* database, const char* table) {
    PointTable(table_, database, Cp932Name(table));
    table_.Open();
  }
  // This also runs while an exception unwinds the stack, where a second one leaving the destructor
  // would end the program; hence the catch-all.
  ~SettingsTable() {
    try {
      if (table_.State() == platform::dsEdit || table_.State() == platform::dsInsert) table_.Cancel();
      table_.Close();
    } catch (...) {
      // The failure that brought us here is the one reported.
    }
  }
  SettingsTable(const SettingsTable&) = delete;
  SettingsTable& operator=(const SettingsTable&) = delete;

  kura::TKuraTable& operator*() { return table_; }
  kura::TKuraTable* operator->() { return &table_; }
  platform::TField& Field(const char* utf8) { return *table_.FieldByName(Cp932Name(utf8)); }
  // The first record in edit, appended when the table is empty.
  void EditFirst() {
    // Leaves the table in edit or insert state, so the caller has to Post; otherwise the
    // destructor cancels the changes.
    table_.First();
    if (table_.Eof())
      table_.Append();
    else
      table_.Edit();
  }

 private:
  kura::TKuraTable table_;
};

// Keeps null apart from 0. FormShow turns null into a default with value_or, while HeadHolds needs
// to see the difference.
std::optional<int> SettingsInteger(platform::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

void SetSettingsInteger(platform::TField& field, const std::optional<int>& value) {
  if (value)
    field.SetAsInteger(*value);
  else
    field.Clear();
}

// `text` as digits only, 1 to `max_digits` of them.
std::optional<int> PasswordDigits(const Cp932String& text, std::size_t max_digits) {
  // The limit counts typed digits, not the size of the number: "0123" passes a limit of 4 and
  // yields 123. The callers allow 4 or 5 digits, so the value stays at or below 99999 and cannot
  // overflow. Full-width digits are refused, as their bytes are not '0' to '9'.
  const std::string& bytes = text.bytes();
  if (bytes.empty() || bytes.size() > max_digits) return std::nullopt;
  int value = 0;
  for (const char ch : bytes) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

constexpr const char* kStampFields[] = {"職印１", "職印２", "職印３", "職印４", "職印５"};

// Whether the first row of the data folder's `Head` holds the settings
// already (the row FormShow read them from).
bool HeadHolds(SettingsTable& head, const TInitialSettings& settings) {
  head->First();
  if (head->Eof()) return false;
  // An empty optional never equals a number, so a null PM2 or PM3 counts as different even though
  // FormShow showed it as 0. The next close then writes that 0 into the row.
  if (SettingsInteger(head.Field("PM2")) != settings.DateDisplay) return false;
  if (SettingsInteger(head.Field("PM3")) != settings.TaxMethod) return false;
  platform::TField& start = head.Field("会計期首");
  // A start of 0 means no date is set. FormClose does not write it, so it must not count as a
  // difference either, or the row would be rewritten at every close.
  if (settings.FiscalStart != 0 && (start.IsNull() || start.AsDateTime() != settings.FiscalStart)) return false;
  for (int i = 0; i < 5; ++i)
    if (head.Field(kStampFields[i]).AsString() != settings.Stamps[i]) return false;
  return true;
}

}  // namespace

Cp932String InitialSettingsModel::Message(TSettingsFault fault) {
  switch (fault) {
    case TSettingsFault::None:
      return {};
    case TSettingsFault::StampTooLong:
      return Cp932String::FromUtf8("職印の名称は全角４文字（半角８文字）までです。");
    case TSettingsFault::UserPassword:
      return Cp932String::FromUtf8("ユーザーパスワードは4桁以内の数値で入力してください。");
    case TSettingsFault::ViewPassword:
      return Cp932String::FromUtf8("見るだけパスワードは5桁以内の数値で入力してください。");
    case TSettingsFault::FiscalStart:
      return Cp932String::FromUtf8("会計期首の日付が正しくありません。");
  }
  return {};
}

void InitialSettingsModel::FormShow() {
  caption_ = "データパス名【" + program_.Folders().DataPath + "】";
  {
    SettingsTable head("AAA", "Head");
    head->First();
    // With no record the copy keeps its defaults: no fiscal start, blank stamps and 0 for both
    // modes.
    if (!head->Eof()) {
      platform::TField& start = head.Field("会計期首");
      settings_.FiscalStart = start.IsNull() ? 0 : start.AsDateTime();
      for (int i = 0; i < 5; ++i) settings_.Stamps[i] = head.Field(kStampFields[i]).AsString();
      settings_.DateDisplay = SettingsInteger(head.Field("PM2")).value_or(0);
      settings_.TaxMethod = SettingsInteger(head.Field("PM3")).value_or(0);
    }
  }
  {
    // The stored passwords are shown as they are, never replaced by a
    // default: the user's login must keep working after this screen.
    SettingsTable headm("HM", "HeadM");
    headm->First();
    if (!headm->Eof()) {
      settings_.UserPassword = SettingsInteger(headm.Field("PM5"));
      settings_.ViewPassword = SettingsInteger(headm.Field("PM4"));
    }
  }
  cash_book_visible_ = program_.Settings().ProductCode.bytes() != kNoCashBookProduct;
  SettingsTable regist("HM", "Regist");
  // Without row 400 the setting stays 0, which means the button is shown.
  if (regist->FindKey({platform::TVariant(kCashBookRegistId)}))
    settings_.CashBookButton = SettingsInteger(regist.Field("P1")).value_or(0);
}

TSettingsFault InitialSettingsModel::SetFiscalStart(const Cp932String& text) {
  // Parsed into a local first, so that a text that is no date leaves the earlier fiscal start in
  // the copy.
  platform::TDateTime date = 0;
  if (!platform::TryTextToDate(text.bytes(), date)) return TSettingsFault::FiscalStart;
  settings_.FiscalStart = date;
  return TSettingsFault::None;
}

TSettingsFault InitialSettingsModel::SetStamp(int index, const Cp932String& caption) {
  if (index < 0 || index >= 5) return TSettingsFault::None;
  // Refused, never cut: cutting CP932 bytes could split a character.
  if (caption.bytes().size() > kStampCaptionBytes) return TSettingsFault::StampTooLong;
  settings_.Stamps[index] = caption;
  return TSettingsFault::None;
}

void InitialSettingsModel::SetDateDisplay(int mode) {
  if (mode == 0 || mode == 1) settings_.DateDisplay = mode;
}

void InitialSettingsModel::SetTaxMethod(int method) {
  if (method >= 0 && method <= 2) settings_.TaxMethod = method;
}

TSettingsFault InitialSettingsModel::SetUserPassword(const Cp932String& digits) {
  if (digits.bytes().empty()) return TSettingsFault::None;
  const std::optional<int> value = PasswordDigits(digits, 4);
  if (!value) return TSettingsFault::UserPassword;
  settings_.UserPassword = value;
  // FormClose goes by this flag and not by the value, since the copy also holds a password that
  // was merely read by FormShow.
  user_password_typed_ = true;
  return TSettingsFault::None;
}

TSettingsFault InitialSettingsModel::SetViewPassword(const Cp932String& digits) {
  if (digits.bytes().empty()) return TSettingsFault::None;
  const std::optional<int> value = PasswordDigits(digits, 5);
  if (!value) return TSettingsFault::ViewPassword;
  settings_.ViewPassword = value;
  view_password_typed_ = true;
  return TSettingsFault::None;
}

void InitialSettingsModel::SetCashBookButton(int hidden) {
  if (hidden == 0 || hidden == 1) settings_.CashBookButton = hidden;
}

bool InitialSettingsModel::FormClose() {
  try {
    // Both values are carried out of the block because Head is closed again before the shared
    // state is updated.
    int head_pm1 = 0;
    Cp932String representative;
    {
      SettingsTable head("AAA", "Head");
      // The books' row is written only when a setting differs from it: a
      // close with nothing changed forces no flush of the books.
      if (!HeadHolds(head, settings_)) {
        head.EditFirst();
        head.Field("PM2").SetAsInteger(settings_.DateDisplay);
        head.Field("PM3").SetAsInteger(settings_.TaxMethod);
        if (settings_.FiscalStart != 0) head.Field("会計期首").SetAsDateTime(settings_.FiscalStart);
        for (int i = 0; i < 5; ++i) head.Field(kStampFields[i]).SetAsString(settings_.Stamps[i]);
        head->Post();
      }
      // PM1 is not edited on this screen. It is read from the current row and passed on, because
      // ReloadFiscalSettings takes it together with the date display and the fiscal start.
      head_pm1 = SettingsInteger(head.Field("PM1")).value_or(0);
      representative = head.Field("代表者").AsString();
    }
    // HeadM enters edit here and stays there until its Post below, while its name and address
    // fields are read for the steps between. If one of those steps throws, the destructor cancels
    // the edit and no password is stored.
    SettingsTable headm("HM", "HeadM");
    headm.EditFirst();
    program_.ReloadFiscalSettings(head_pm1, settings_.DateDisplay, settings_.FiscalStart);
    program_.RecordCorporation(headm.Field("法人名").AsString(), representative);
    {
      SettingsTable work("WWW", "head");
      work.EditFirst();
      // The work folder's head gets the fiscal start here and the report period in a second edit
      // further down. Both are skipped when no start is set, which leaves the dates already there
      // in place.
      if (settings_.FiscalStart != 0) work.Field("会計期首").SetAsDateTime(settings_.FiscalStart);
      for (const char* field : {"郵便番号", "住所", "電話"}) work.Field(field).SetAsString(headm.Field(field).AsString());
      work->Post();
    }
    if (user_password_typed_) SetSettingsInteger(headm.Field("PM5"), settings_.UserPassword);
    if (view_password_typed_) SetSettingsInteger(headm.Field("PM4"), settings_.ViewPassword);
    headm->Post();
    // The tax method is not among the values passed to ReloadFiscalSettings, so this call comes
    // after the new PM3 has been posted to Head.
    program_.LoadTaxClasses();
    if (settings_.FiscalStart != 0) {
      SettingsTable work("WWW", "head");
      work.EditFirst();
      work.Field("自期日").SetAsDateTime(settings_.FiscalStart);
      // A start of 2024/04/01 gives a period that ends on 2025/03/31.
      work.Field("至期日").SetAsDateTime(FiscalYearEnd(settings_.FiscalStart));
      work->Post();
    }
    if (cash_book_visible_) {
      SettingsTable regist("HM", "Regist");
      // Row 400 is edited if it exists. Otherwise a record is appended, and it needs its ID set so
      // that the next FormShow can find it by key.
      if (regist->FindKey({platform::TVariant(kCashBookRegistId)})) {
        regist->Edit();
      } else {
        regist->Append();
        regist.Field("ID").SetAsInteger(kCashBookRegistId);
      }
      regist.Field("P1").SetAsInteger(settings_.CashBookButton);
      regist->Post();
    }
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  return true;
}

}  // namespace app
