/*
 * Keeps one learned list of accounts, debit or credit, and turns the grid's keys and the buttons
 * into a pick stored in TProgram. Open() has to run before rows can be read, and FormActivate()
 * resets the typed digits and the close flag for a new showing. Each way out of the list stores a
 * pick, possibly an empty one, through SetPick and then raises close_requested_, which the window
 * checks after it has called a handler. Deleting a row leaves both the pick and the flag alone.
 */
#include "app/controls/account_list_model.h"

#include "app/core/failure_message.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_type.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

std::string Bytes(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

}  // namespace

TAccountListModel::TAccountListModel(TProgram& program, TAccountPicker& picker, TAccountListSide side)
    : program_(program), picker_(picker), side_(side) {
  PointTable(names_, "WWW", "kamoku");
  PointTable(table1_, "WWW", side == TAccountListSide::Debit ? "WKTBL0" : "WKTBL1");
  // Only the debit table gets the row limit; the credit table has no such handler and keeps
  // growing.
  if (side == TAccountListSide::Debit) {
    table1_.BeforeInsert = [this](platform::TDataSet& data_set) { Table1BeforeInsert(data_set); };
  }
}

// table1_ goes first because its lookup field kamokumei reads from names_.
TAccountListModel::~TAccountListModel() {
  table1_.Close();
  names_.Close();
}

Cp932String TAccountListModel::Caption() const {
  return Cp932String::FromUtf8(side_ == TAccountListSide::Debit ? "借方科目の自動学習テーブル"
                                                                : "貸方科目の自動学習テーブル");
}

Cp932String TAccountListModel::HelpText1() { return Cp932String::FromUtf8("科目の選択はエンターキーを押してください。"); }

Cp932String TAccountListModel::HelpText2() {
  return Cp932String::FromUtf8(
      "必要な科目がない場合は、[科目一覧] を押すか、科目コードの一部を入れてエンターキーを押してください。");
}

void TAccountListModel::Open() {
  // The chart is opened ahead of the list so that kamokumei can find its names as soon as the list
  // has rows.
  if (!names_.Active()) names_.Open();
  if (table1_.Active()) return;
  // Once fields have been added the count is above zero, so closing and reopening the table does
  // not add kamokumei a second time.
  if (table1_.FieldCount() == 0) {
    // Persistent fields: the table's own, then the name looked up by code.
    table1_.InitFieldDefs();
    for (int i = 0; i < table1_.FieldDefs().Count(); ++i) table1_.AddField(table1_.FieldDefs()[i].CreateField());
    auto name = platform::CreateFieldOfType(platform::ftString, 40);
    name->SetFieldName("kamokumei");
    name->SetFieldKind(platform::fkLookup);
    name->SetDisplayLabel(Bytes("貸方科目名"));
    name->LookupDataSet = &names_;
    // The row's own code field is matched with `code` of the chart: a debit row with code1 5110
    // shows the name stored there for 5110.
    name->KeyFields = CodeField();
    name->LookupKeyFields = "code";
    name->LookupResultField = Bytes("科目名");
    table1_.AddField(std::move(name));
    if (side_ == TAccountListSide::Credit) table1_.FieldByName("code2")->SetDisplayLabel(Bytes("科目コード"));
  }
  table1_.Open();
}

void TAccountListModel::FormActivate() {
  typed_digits_.clear();
  close_requested_ = false;
  legend_ = Cp932String::FromUtf8(program_.Settings().ChartKind == 5
                                      ? "資産科目＝１　負債科目＝２\r支出科目＝５　収入科目＝７"
                                      : "資産科目＝１　負債科目＝２\r売　　上＝４　仕　　入＝５　経　　費＝６");
}

void TAccountListModel::SetPick(const Cp932String& code, const Cp932String& name) {
  if (side_ == TAccountListSide::Debit) {
    program_.PickAccount(code, name);
  } else {
    program_.PickAccount2(code, name);
  }
}

// When the picker throws, neither the pick nor the close flag is touched, so the list stays open
// with the earlier pick.
void TAccountListModel::PickThroughPicker(const Cp932String& code, QWidget* owner) {
  picker_.Position(code);
  TPickedAccount picked = picker_.Show(owner);
  SetPick(picked.Code, picked.Name);
  close_requested_ = true;
}

void TAccountListModel::DBGrid1KeyPress(char key, QWidget* owner) {
  if (key >= '0' && key <= '9') {
    typed_digits_ += key;
  } else if (key == '\r') {
    // Typed digits win over the current row. After 5, 1 and Enter the picker opens on the first
    // code from "51" on, for example 5110, whatever row the grid stands on.
    if (!typed_digits_.empty()) {
      PickThroughPicker(Cp932String(typed_digits_), owner);
      return;
    }
    // An empty list leaves the pick empty.
    const bool has_row = table1_.Active() && !table1_.IsEmpty();
    SetPick(has_row ? table1_.FieldByName(CodeField())->AsString() : Cp932String(),
            has_row ? table1_.FieldByName("kamokumei")->AsString() : Cp932String());
    close_requested_ = true;
  } else if (key == '\x1b') {
    BitBtn2Click();
  }
}

void TAccountListModel::BitBtn3Click(QWidget* owner) {
  const bool has_row = table1_.Active() && !table1_.IsEmpty();
  PickThroughPicker(has_row ? table1_.FieldByName(CodeField())->AsString() : Cp932String(), owner);
}

void TAccountListModel::BitBtn2Click() {
  // Both lists clear their pick: a cancelled credit pick must not leave the
  // account picked before in place.
  SetPick(Cp932String(), Cp932String());
  close_requested_ = true;
}

// Deletes the current row, then walks the rest in table order and closes the gap in renNo: 1, 3, 4
// becomes 1, 2, 3.
void TAccountListModel::Button1Click() {
  try {
    table1_.Delete();
    table1_.First();
    std::int32_t number = 1;
    while (!table1_.Eof()) {
      table1_.Edit();
      table1_.FieldByName("renNo")->SetAsInteger(number++);
      table1_.Next();  // posts the edit
    }
    table1_.CheckBrowseMode();
  } catch (const platform::EDatabaseError& error) {
    // Drops an edit the failure left open, so the table is back in browse state before the message
    // appears.
    table1_.Cancel();
    ShowFailure(error);
  }
}

// With 20 rows nothing happens. With 21 the last row goes, leaving 20, and the insertion under way
// brings the list back to 21.
void TAccountListModel::Table1BeforeInsert(platform::TDataSet& data_set) {
  if (data_set.RecordCount() < kDebitListRows) return;
  data_set.Last();
  data_set.Delete();
}

}  // namespace app
