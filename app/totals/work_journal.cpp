#include "app/totals/work_journal.h"

#include <map>
#include <optional>
#include <string>

#include "app/program/data_module.h"
#include "app/totals/work_tables.h"

namespace app {

namespace {

// Amounts read as the program always read them: an empty amount is 0.
TCurrency AmountOf(const platform::TField& field) { return field.IsNull() ? 0 : field.AsCurrency(); }

const TDeptPercentages* PercentagesOf(const TPercentagesByCode& by_code, const std::string& code) {
  const auto found = by_code.find(code);
  return found == by_code.end() ? nullptr : &found->second;
}

}  // namespace

std::map<std::string, TDeptPercentages> ReadPercentages(kura::TKuraTable& activity_accounts) {
  std::map<std::string, TDeptPercentages> by_code;
  activity_accounts.Open();
  std::array<platform::TField*, 20> columns{};
  for (int dept = 1; dept <= 20; ++dept) {
    const std::string name = (dept < 10 ? "A0" : "A") + std::to_string(dept);
    columns[dept - 1] = activity_accounts.FieldByName(name);
  }
  platform::TField* code = activity_accounts.FieldByName("code");
  for (activity_accounts.First(); !activity_accounts.Eof(); activity_accounts.Next()) {
    TDeptPercentages& percentages = by_code[code->AsString().bytes()];
    for (int i = 0; i < 20; ++i) percentages[i] = columns[i]->IsNull() ? 0 : columns[i]->AsInteger();
  }
  activity_accounts.Close();
  return by_code;
}

TLineAmounts DeptAmountsOfCommonLine(const TLineAmounts& line, const TDeptPercentages* debit,
                                     const TDeptPercentages* credit, int dept) {
  const TDeptPercentages* governing = debit != nullptr ? debit : credit;
  if (governing == nullptr) return line;
  return {SplitByPercentages(line.Debit, *governing).Share[dept],
          SplitByPercentages(line.Credit, *governing).Share[dept]};
}

void BuildWorkJournal(TDM& dm, int dept, const TWorkLineEvent& each_line) {
  kura::TKuraTable& source = *dm.den1TB;
  kura::TKuraTable& work = *dm.Wden1TB;
  TClosingTables closing{&source, dm.AnbunTB};
  TRefilledTable refilled(work);
  const std::map<std::string, TDeptPercentages> percentages =
      dept == 0 ? std::map<std::string, TDeptPercentages>{} : ReadPercentages(*dm.AnbunTB);

  // Every line is read and a department's lines picked here: the
  // department's own (`FlgT` = dept) and the common ones (`FlgT` 0). This
  // selects what the filter "FlgT=0 or FlgT=<dept>" would, in about half
  // the time of the engine's filter.
  source.SetFilterText(platform::Cp932String());
  source.SetFiltered(false);
  source.Open();
  const int columns = std::min(source.FieldCount(), work.FieldCount());
  platform::TField* lcode = source.FieldByName("Lcode");
  platform::TField* rcode = source.FieldByName("Rcode");
  platform::TField* lkingaku = source.FieldByName("Lkingaku");
  platform::TField* rkingaku = source.FieldByName("Rkingaku");
  platform::TField* flgt = source.FieldByName("FlgT");
  platform::TField* work_lkingaku = work.FieldByName("Lkingaku");
  platform::TField* work_rkingaku = work.FieldByName("Rkingaku");
  platform::TField* work_flgt = work.FieldByName("FlgT");

  TBatchedWrites batch(*dm.KuraDatabase2);
  for (source.First(); !source.Eof(); source.Next()) {
    batch.Step();
    const std::optional<int> line_dept = flgt->IsNull() ? std::nullopt : std::optional<int>(flgt->AsInteger());
    if (dept != 0 && line_dept != 0 && line_dept != dept) continue;
    const bool common = line_dept == 0;
    TLineAmounts amounts{AmountOf(*lkingaku), AmountOf(*rkingaku)};
    const TDeptPercentages* debit = nullptr;
    const TDeptPercentages* credit = nullptr;
    if (common && dept != 0) {
      debit = PercentagesOf(percentages, lcode->AsString().bytes());
      credit = PercentagesOf(percentages, rcode->AsString().bytes());
      amounts = DeptAmountsOfCommonLine(amounts, debit, credit, dept);
    }
    if (common && amounts.Debit == 0 && amounts.Credit == 0) continue;
    work.Append();
    CopyFieldsByPosition(source, 0, work, 0, columns);
    if (debit != nullptr || credit != nullptr) {
      work_lkingaku->SetAsCurrency(amounts.Debit);
      work_rkingaku->SetAsCurrency(amounts.Credit);
    }
    work_flgt->SetAsInteger(dept);
    work.Post();
    if (each_line) each_line(work);
  }
  batch.Finish();
}

void TDM::BuildWorkJournal(int dept) { app::BuildWorkJournal(*this, dept); }

}  // namespace app
