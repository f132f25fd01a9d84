/*
 * Keeps the corporation's name in headM while the first-run screen is up. FormActivate opens the
 * record for editing, OKClick moves the typed text into the field and gives the program a copy
 * without blanks, and FormClose posts the field as typed. Calls go in that order; OKClick can
 * repeat until a name is given.
 */
#include "app/shell/set_uphoujinmei_model.h"

#include "app/core/field_text.h"
#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "app/tables/make_table.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

std::string FirstRunCorporationField() { return Cp932String::FromUtf8("法人名").bytes(); }

}  // namespace

SetUphoujinmeiModel::SetUphoujinmeiModel(TProgram& program)
    : program_(program), table1_(std::make_unique<kura::TKuraTable>()) {
  table1_->SetName("Table1");
  PointTable(*table1_, "HM", "headM");
}

// Does nothing more after an earlier FormClose, which leaves the table inactive.
SetUphoujinmeiModel::~SetUphoujinmeiModel() {
  try {
    FormClose();
  } catch (...) {
    // A destructor cannot report; the table is left to the session.
  }
}

std::array<Cp932String, 3> SetUphoujinmeiModel::ExampleLabels() const {
  if (program_.Settings().ProductCode.bytes() == kProductCodeQ7K3)
    return {Cp932String::FromUtf8("学校法人○○学園"), Cp932String(), Cp932String()};
  return {};
}

void SetUphoujinmeiModel::FormActivate() {
  table1_->Open();
  table1_->Edit();
}

bool SetUphoujinmeiModel::OKClick() {
  // The edit's text reaches the field first.
  if (table1_->State() == platform::dsEdit || table1_->State() == platform::dsInsert) table1_->UpdateRecord();
  const Cp932String name = RemoveSpaces(table1_->FieldByName(FirstRunCorporationField())->AsString());
  // An all-blank name is handed over too; only the return value tells the screen to stay.
  program_.SetCorporationName(name);
  return !name.empty();
}

void SetUphoujinmeiModel::FormClose() {
  if (!table1_->Active()) return;
  try {
    if (table1_->State() == platform::dsEdit || table1_->State() == platform::dsInsert) table1_->Post();
  } catch (...) {
    // The refused change is dropped before closing, and the caller still gets the error.
    CancelPendingChange(*table1_);
    table1_->Close();
    throw;
  }
  table1_->Close();
}

}  // namespace app
