#include "app/statements/survey/survey_model.h"

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

using platform::Cp932String;

SurveyModel::SurveyModel(TProgram& program, TPreview preview) : program_(program), preview_(std::move(preview)) {}

SurveyModel::~SurveyModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; nothing is left to write.
  }
}

void SurveyModel::FormShow() {
  TDM& dm = program_.DM();
  if (!dm.DispHead->Active()) dm.DispHead->Open();
  // The survey pages show the period in the era form whatever the display
  // mode; the program's own mode stays as it is.
  dm.SetHeadDateFormats(1, 0, program_.Settings().ProductCode);

  if (!dm.HeadM->Active()) dm.HeadM->Open();
  dm.HeadM->First();
  const platform::TField* name = dm.HeadM->IsEmpty() ? nullptr : dm.HeadM->FindField(Cp932String::FromUtf8("法人名").bytes());
  corporation_name_ = SurveyCorporationName(name != nullptr ? name->AsString() : Cp932String());

  titles_.fill(Cp932String());
  BuildSurveyTotals(dm);
  const TDeptColumns& columns = program_.Department().Columns;
  for (int k = 1; k <= columns.DeptColumnCountWithTotal - 1 && k <= 20; ++k) titles_[k] = columns.DeptColumns[k][1];
  print_enabled_ = true;
}

void SurveyModel::FormClose() {
  TDM& dm = program_.DM();
  if (dm.HeadM->Active()) dm.HeadM->Close();
  if (dm.DispHead->Active()) dm.DispHead->Close();
}

int SurveyModel::PageCount() const { return SurveyPageCount(program_.Department().Columns.DeptColumnCountWithTotal); }

TSurveyPage SurveyModel::PageOf(TSurveyStatement statement, int page) const {
  TSurveyPage result;
  result.Statement = statement;
  result.Page = page;
  result.CorporationName = corporation_name_;
  result.ColumnTitles = titles_;
  return result;
}

void SurveyModel::PrintPages(TSurveyStatement statement, QWidget* owner) {
  if (!print_enabled_) return;
  for (int page = 0; page < PageCount(); ++page) preview_(PageOf(statement, page), owner);
}

void SurveyModel::Button7Click(QWidget* owner) {
  if (!print_enabled_) return;
  preview_(PageOf(TSurveyStatement::BalanceSheet, 0), owner);
}

}  // namespace app
