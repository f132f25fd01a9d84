/*
 * Holds the slip settings between two stored records and the prints that use them. Showing the
 * screen loads both records over the constructor's defaults, activation makes the slip table anew
 * and applies the loaded format, and closing writes the records back. Printing checks the number
 * boxes, fills the slip table if the format needs it, copies the settings into the shared request
 * and only then opens a form or calls the table print. The format number decides both the visible
 * boxes and the way of printing.
 */
#include "app/statements/slips/slip_settings_model.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/core/failure_message.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/statements/slips/slip_builder.h"
#include "app/statements/slips/slip_form_model.h"
#include "app/statements/slips/slip_table.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

using platform::Cp932String;

namespace {

constexpr int kSlipSettingsId = 101;

// A missing column and a null value both read as empty text, so loading doesn't fail on either.
Cp932String SlipTextOf(const kura::TKuraTable& row, const std::string& field) {
  const platform::TField* value = row.FindField(field);
  return value == nullptr || value->IsNull() ? Cp932String() : value->AsString();
}

// The same rule for numbers: a missing column or a null reads as 0, which the callers take as an
// unticked box or the first choice.
int SlipIntOfRow(const kura::TKuraTable& row, const std::string& field) {
  const platform::TField* value = row.FindField(field);
  return value == nullptr || value->IsNull() ? 0 : value->AsInteger();
}

void PointSlipRegist2(kura::TKuraTable& table) {
  table.SetSessionName("BBB");
  table.SetDatabaseName("AAA");
  table.SetTableName("regist2");
}

// Walks the rows from the first one and leaves the table on the match, which the callers then read
// or edit in place. After false the table stands at its end.
bool FindSlipRegist2(kura::TKuraTable& table) {
  for (table.First(); !table.Eof(); table.Next())
    if (SlipIntOfRow(table, "ID") == kSlipSettingsId) return true;
  return false;
}

// Encodes the year, month and day only, so the value carries no time of day and can be compared
// with another date directly.
platform::TDateTime SlipToday() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  platform::TDateTime today = 0;
  platform::TryEncodeDate(now.Year, now.Month, now.Day, today);
  return today;
}

}  // namespace

// Each case names only what differs from the defaults of TSlipVisibility. Format 2 is the one that
// hides the date panel; formats 3 and 10 keep the defaults.
TSlipVisibility SlipVisibilityOf(int format) {
  TSlipVisibility v;
  switch (format) {
    case 0: case 4: v.RadioGroup3 = true; v.RangePanel = true; break;
    case 1: v.RadioGroup3 = true; break;
    case 2: v.DatePanel = false; break;
    case 5: v.RangePanel = true; v.RadioGroup2 = true; v.Memo1 = true; break;
    case 6: v.RadioGroup2 = true; break;
    case 7: case 8: case 9: v.NamesPanel = true; break;
    default: break;
  }
  return v;
}

// The journal slip forms are looked up first and need no builder. Format 3, for example, has no
// form and gives builder 1 with a null screen; an unknown format gives neither.
TSlipDispatch SlipDispatchOf(int format) {
  if (const std::optional<TSlipForm> form = SlipFormOfFormat(format)) return {0, SlipFormInfo(*form).Screen};
  switch (format) {
    case 3: case 7: case 8: case 9: return {1, nullptr};
    case 5: case 6: return {2, nullptr};
    default: return {};
  }
}

// These values stand until FormShow finds a record to replace them. Both ends of the voucher range
// start at the current voucher, so an untouched screen prints that one alone.
SlipSettingsModel::SlipSettingsModel(TProgram& program, std::shared_ptr<TSlipRequest> request)
    : program_(program), request_(std::move(request)) {
  settings_.Edit4 = Cp932String::FromUtf8("現金");
  settings_.Edit5 = Cp932String::FromUtf8("○○会計");
  settings_.Edit17 = Cp932String::FromUtf8(kSlipReceiptDefault);
  settings_.IssueDate = SlipToday();
  const Cp932String number(std::to_string(program.Pick().CurrentVoucherNo));
  settings_.Edit2 = number;
  settings_.Edit3 = number;
}

void SlipSettingsModel::FormShow() {
  kura::TKuraTable& regist = *program_.DM().RegTB;
  // The table belongs to the data module, so it's closed at the end only if it was opened here.
  const bool was_open = regist.Active();
  if (!was_open) regist.Open();
  if (regist.FindKey({platform::TVariant(kSlipSettingsId)})) {
    settings_.Edit4 = SlipTextOf(regist, "S4");
    settings_.Edit5 = SlipTextOf(regist, "S5");
    settings_.Edit6 = SlipTextOf(regist, "S6");
    const Cp932String wording = SlipTextOf(regist, "S7");
    // An empty wording can't be kept: it is saved as cleared and comes back as the default text.
    settings_.Edit17 = wording.empty() ? Cp932String::FromUtf8(kSlipReceiptDefault) : wording;
    const platform::TField* date = regist.FindField("D1");
    if (date != nullptr && !date->IsNull()) settings_.IssueDate = date->AsDateTime();
    settings_.CheckBox2 = SlipIntOfRow(regist, "P1") == 1;
  }
  if (!was_open) regist.Close();

  kura::TKuraTable regist2;
  PointSlipRegist2(regist2);
  regist2.Open();
  if (FindSlipRegist2(regist2)) {
    settings_.Edit1 = SlipTextOf(regist2, "S11");
    // The columns count from 1: SealTitles[0] is S1 and SealTitles[7] is S8. FormClose has to use
    // the same mapping.
    for (int i = 0; i < 8; ++i) settings_.SealTitles[i] = SlipTextOf(regist2, "S" + std::to_string(i + 1));
    settings_.Edit15 = SlipTextOf(regist2, "S9");
    settings_.Edit16 = SlipTextOf(regist2, "S10");
    settings_.Memo1 = SlipTextOf(regist2, "S12");
    // Names[0] is S13 and Names[5] is S18, after the columns S9 to S12 taken by the other boxes.
    for (int i = 0; i < 6; ++i) settings_.Names[i] = SlipTextOf(regist2, "S" + std::to_string(i + 13));
    settings_.Format = SlipIntOfRow(regist2, "P1");
    settings_.RadioGroup3 = SlipIntOfRow(regist2, "P2");
    settings_.CheckBox1 = SlipIntOfRow(regist2, "P3") == 1;
    settings_.CheckBox3 = SlipIntOfRow(regist2, "P4") == 1;
    settings_.RadioGroup2 = SlipIntOfRow(regist2, "P5");
  }
  regist2.Close();
  // A stored format outside 0 to 10 falls back to 5, so later code gets a number that the screen
  // offers.
  if (settings_.Format < 0 || settings_.Format > 10) settings_.Format = 5;
  if (settings_.Edit1.empty()) settings_.Edit1 = Cp932String::FromUtf8(std::to_string(platform::GetLocalTime().Year) + "年度");
}

// Runs after FormShow, because it applies the format loaded there and replaces the loaded issue
// date.
void SlipSettingsModel::FormActivate() {
  CreateSlipTable(program_.DM());
  // As the screen has always done: every activation starts from today.
  settings_.IssueDate = SlipToday();
  RadioGroup1Click(settings_.Format);
}

// A number outside 0 to 10 is ignored, and the format and the visible boxes stay as they were.
void SlipSettingsModel::RadioGroup1Click(int format) {
  if (format < 0 || format > 10) return;
  settings_.Format = format;
  visibility_ = SlipVisibilityOf(format);
}

// Stops at the first refused box, so one message appears at a time. An empty voucher number is
// refused, an empty account code is passed over: "1", "4", "" and "5.5" end at the last box.
bool SlipSettingsModel::CheckWholeNumbers() {
  const struct {
    const Cp932String* text;
    const char* label;
    bool required;
  } boxes[] = {{&settings_.Edit2, "伝票番号（始め）", true},
               {&settings_.Edit3, "伝票番号（終り）", true},
               {&settings_.Edit15, "科目コード（始め）", false},
               {&settings_.Edit16, "科目コード（終り）", false}};
  for (const auto& box : boxes) {
    const std::string& text = box.text->bytes();
    if (!box.required && text.empty()) continue;
    const std::optional<long long> number = SlipWholeNumber(text);
    if (text.empty() || !number) {
      platform::MessageDlg(Cp932String::FromUtf8(std::string(box.label) + "には整数を入れて下さい。"),
                           platform::TMsgDlgType::mtError, platform::mbOK);
      return false;
    }
  }
  return true;
}

// The check has to come first, as the conversions below read their results without testing them
// again. A format without a builder returns true and leaves the slip table untouched.
bool SlipSettingsModel::BuildSlipTable() {
  if (!CheckWholeNumbers()) return false;
  const TSlipDispatch dispatch = SlipDispatchOf(settings_.Format);
  if (dispatch.Builder == 0) return true;
  const auto lines = ReadSlipJournal(static_cast<int>(*SlipWholeNumber(settings_.Edit2.bytes())),
                                     static_cast<int>(*SlipWholeNumber(settings_.Edit3.bytes())));
  const TSlipChart chart = ReadSlipChart();
  if (dispatch.Builder == 1) {
    WriteSlipRows(BuildFirstSlipRows(lines, chart, settings_.Format));
    return true;
  }
  // The range counts only when both codes are filled; with one of them empty, no range is passed
  // on.
  std::optional<TSlipCodeRange> range;
  if (!settings_.Edit15.empty() && !settings_.Edit16.empty())
    range = TSlipCodeRange{*SlipWholeNumber(settings_.Edit15.bytes()), *SlipWholeNumber(settings_.Edit16.bytes())};
  // The rows are written only after the whole build has succeeded. When the builder throws a code
  // error, this call has written nothing and the remembered account keeps its former value.
  try {
    TSecondSlipBuild build = BuildSecondSlipRows(lines, chart, ReadSlipSubAccounts(), range, settings_.Format);
    WriteSlipRows(build.Rows);
    last_slip_account_ = build.LastKamokumei;
  } catch (const ESlipCodeError& error) {
    ShowFailure(error);
    return false;
  }
  return true;
}

bool SlipSettingsModel::Button3Click(QWidget* owner) {
  if (!BuildSlipTable()) return false;
  // Runs before the request is filled, so settings changed by the callback still reach the prints.
  // The request is then assigned in place, because the prints hold the same shared object.
  if (OnBuilt) OnBuilt();
  *request_ = SlipRequest();
  const TSlipDispatch dispatch = SlipDispatchOf(settings_.Format);
  if (dispatch.Screen != nullptr) {
    platform::ShowModalScreen(dispatch.Screen, owner);
  } else if (dispatch.Builder != 0 && PrintSlipTable) {
    PrintSlipTable();
  }
  return true;
}

// Spreads the two arrays over the numbered fields of the request: SealTitles[0] goes to Edit7 and
// SealTitles[7] to Edit14, Names[0] to Edit18 and Names[5] to Edit23. The pointer lists must stay
// as long as the arrays, since the loops run by the array sizes.
TSlipRequest SlipSettingsModel::SlipRequest() const {
  TSlipRequest request;
  request.RadioGroup1 = settings_.Format;
  request.Edit1 = settings_.Edit1;
  request.Edit2 = settings_.Edit2;
  request.Edit3 = settings_.Edit3;
  request.Edit4 = settings_.Edit4;
  request.Edit5 = settings_.Edit5;
  request.Edit6 = settings_.Edit6;
  Cp932String* seal_titles[] = {&request.Edit7,  &request.Edit8,  &request.Edit9,  &request.Edit10,
                                &request.Edit11, &request.Edit12, &request.Edit13, &request.Edit14};
  for (std::size_t i = 0; i < settings_.SealTitles.size(); ++i) *seal_titles[i] = settings_.SealTitles[i];
  request.Edit15 = settings_.Edit15;
  request.Edit16 = settings_.Edit16;
  request.Edit17 = settings_.Edit17;
  Cp932String* names[] = {&request.Edit18, &request.Edit19, &request.Edit20,
                          &request.Edit21, &request.Edit22, &request.Edit23};
  for (std::size_t i = 0; i < settings_.Names.size(); ++i) *names[i] = settings_.Names[i];
  request.Memo1 = settings_.Memo1;
  request.CheckBox1 = settings_.CheckBox1;
  request.CheckBox2 = settings_.CheckBox2;
  request.CheckBox3 = settings_.CheckBox3;
  request.RadioGroup2 = settings_.RadioGroup2;
  request.RadioGroup3 = settings_.RadioGroup3;
  request.DateTimePicker1 = settings_.IssueDate;
  // Comes from the last successful run of the second builder and is empty before the first.
  request.LastSlipAccount = last_slip_account_;
  return request;
}

void SlipSettingsModel::FormClose() {
  // This record is written first and outside the try block below, so a failure with the second
  // record doesn't undo it.
  WriteRegistRow(program_.DM(), kSlipSettingsId, [this](kura::TKuraTable& row) {
    SetTextOrClear(*row.FieldByName("S4"), settings_.Edit4);
    SetTextOrClear(*row.FieldByName("S5"), settings_.Edit5);
    SetTextOrClear(*row.FieldByName("S6"), settings_.Edit6);
    SetTextOrClear(*row.FieldByName("S7"), settings_.Edit17);
    row.FieldByName("D1")->SetAsDateTime(settings_.IssueDate);
    row.FieldByName("P1")->SetAsInteger(settings_.CheckBox2 ? 1 : 0);
  });
  kura::TKuraTable regist2;
  PointSlipRegist2(regist2);
  try {
    regist2.Open();
    // An existing record is edited; otherwise a new one is appended and given its ID, so that the
    // next search finds it.
    if (FindSlipRegist2(regist2)) {
      regist2.Edit();
    } else {
      regist2.Append();
      regist2.FieldByName("ID")->SetAsInteger(kSlipSettingsId);
    }
    SetTextOrClear(*regist2.FieldByName("S11"), settings_.Edit1);
    for (int i = 0; i < 8; ++i) SetTextOrClear(*regist2.FieldByName("S" + std::to_string(i + 1)), settings_.SealTitles[i]);
    SetTextOrClear(*regist2.FieldByName("S9"), settings_.Edit15);
    SetTextOrClear(*regist2.FieldByName("S10"), settings_.Edit16);
    SetTextOrClear(*regist2.FieldByName("S12"), settings_.Memo1);
    for (int i = 0; i < 6; ++i) SetTextOrClear(*regist2.FieldByName("S" + std::to_string(i + 13)), settings_.Names[i]);
    regist2.FieldByName("P1")->SetAsInteger(settings_.Format);
    regist2.FieldByName("P2")->SetAsInteger(settings_.RadioGroup3);
    regist2.FieldByName("P3")->SetAsInteger(settings_.CheckBox1 ? 1 : 0);
    regist2.FieldByName("P4")->SetAsInteger(settings_.CheckBox3 ? 1 : 0);
    regist2.FieldByName("P5")->SetAsInteger(settings_.RadioGroup2);
    regist2.Post();
  } catch (const std::exception& error) {
    // The failure may come from Open itself, and then there is no pending edit to cancel.
    if (regist2.Active()) {
      try {
        regist2.Cancel();
      } catch (const std::exception&) {
        // Nothing was posted; the table closes below.
      }
    }
    regist2.Close();
    ShowFailure(error, Cp932String::FromUtf8("調書作成の設定を保存できませんでした。"));
    return;
  }
  regist2.Close();
}

}  // namespace app
