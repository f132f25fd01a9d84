#include "app/totals/consolidation_list_model.h"

#include <vector>

#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/work_tables.h"
#include "platform/data/abort.h"
#include "platform/data/numeric_field.h"

namespace app {

namespace {

std::optional<int> ListOptionalInt(const platform::TField* field) {
  return field->IsNull() ? std::nullopt : std::optional<int>(field->AsInteger());
}

}  // namespace

ConsolidationListModel::ConsolidationListModel(TProgram& program) : program_(program) {
  PointTable(bumon_, "AAA", "BUMON");
  bumon_.BeforeInsert = [this](platform::TDataSet& data_set) { BumonTBBeforeInsert(data_set); };
  bumon_.BeforeDelete = [this](platform::TDataSet& data_set) { BumonTBBeforeDelete(data_set); };
}

ConsolidationListModel::~ConsolidationListModel() { bumon_.Close(); }

void ConsolidationListModel::FormActivate() {
  Caption = "データパス名【" + program_.Folders().DataPath + "】";
  if (bumon_.Active()) return;
  bumon_.SetFiltered(false);
  bumon_.Open();
  // The value the grid may take: the field's own range check refuses the
  // rest with the data layer's range message.
  if (auto* f1 = dynamic_cast<platform::TIntegerField*>(bumon_.FieldByName("F1"))) {
    f1->MinValue = 0;
    f1->MaxValue = 3;
  }
  bumon_.First();
  // Department 0 always counts as ordinary; its row is written only when it
  // says otherwise, so that an opening forces no flush of the books.
  if (!bumon_.IsEmpty() && ListOptionalInt(bumon_.FieldByName("F1")) != 1) {
    bumon_.Edit();
    bumon_.FieldByName("F1")->SetAsInteger(1);
    bumon_.Post();
  }
  bumon_.SetFilterText(platform::Cp932String("code>0"));
  bumon_.SetFiltered(true);
  bumon_.First();
}

void ConsolidationListModel::FormShow() { Edit1 = program_.Department().DeptName; }

void ConsolidationListModel::FixDBGrid1DblClick() {
  if (bumon_.Active() && !bumon_.IsEmpty()) Edit1 = bumon_.FieldByName("Bumonmei")->AsString();
}

bool ConsolidationListModel::FixDBGrid1KeyPress(char key) {
  if (key != '\r') return false;
  if (bumon_.Active()) bumon_.Next();
  return true;
}

void ConsolidationListModel::BumonTBBeforeInsert(platform::TDataSet&) { platform::Abort(); }

void ConsolidationListModel::BumonTBBeforeDelete(platform::TDataSet&) { platform::Abort(); }

void ConsolidationListModel::FormClose() {
  if (closed_) return;
  closed_ = true;
  TClosingTables closing{&bumon_};
  std::vector<TConsolidationDept> depts;
  if (bumon_.Active()) {
    // An edit left open is kept, as the grid posts it on leaving the row.
    bumon_.CheckBrowseMode();
    for (bumon_.First(); !bumon_.Eof(); bumon_.Next()) {
      depts.push_back({bumon_.FieldByName("code")->AsInteger(), bumon_.FieldByName("Bumonmei")->AsString(),
                       ListOptionalInt(bumon_.FieldByName("F1")), ListOptionalInt(bumon_.FieldByName("F3"))});
    }
    bumon_.SetFiltered(false);
    // The name is written only when it changed, as above.
    if (bumon_.FindKey({platform::TVariant(0)}) && bumon_.FieldByName("Bumonmei")->AsString() != Edit1) {
      bumon_.Edit();
      bumon_.FieldByName("Bumonmei")->SetAsString(Edit1);
      bumon_.Post();
    }
  }
  const TConsolidationColumns columns = BuildConsolidationColumns(depts);
  program_.SetDeptColumns(columns.Columns);
  program_.ReloadDepartments(columns.DeptKinds, program_.Department().DeptPasswords);
  program_.ChooseDepartment(program_.Department().DeptIndex, Edit1);
  StoreName();
}

void ConsolidationListModel::StoreName() {
  kura::TKuraTable& head = *program_.DM().DispHead;
  const bool was_open = head.Active();
  head.Open();
  if (head.IsEmpty()) head.Append();
  else head.Edit();
  head.FieldByName(EngineName("施設名"))->SetAsString(Edit1);
  head.Post();
  if (!was_open) head.Close();
}

}  // namespace app
