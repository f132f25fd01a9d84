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

// Whether a common line split by `percentages` can leave department `dept`
// a share, or fail to split. Percentages each of 0 to 100, together at most
// 100, give a department without one nothing on either side, and no share
// beyond the line's amount.
bool MayConcern(const TDeptPercentages& percentages, int dept) {
  if (percentages[dept - 1] != 0) return true;
  int sum = 0;
  for (const int percentage : percentages) {
    if (percentage < 0 || percentage > 100) return true;
    sum += percentage;
  }
  return sum > 100;
}

// For a department above 0, the journal's record filter keeps only the
// department's own lines (`FlgT` = dept) and the common ones (`FlgT` 0) that
// may concern it (MayConcern by the governing account). The engine
// looks at each stored record once, and the reads that follow step over the
// lines left out instead of reading each one. Department 0 reads every
// line. The journal is closed and left unfiltered again at the end.
class TDeptLinesFilter {
 public:
  TDeptLinesFilter(kura::TKuraTable& journal, int dept, const TPercentagesByCode& percentages)
      : journal_(journal) {
    journal_.Close();
    journal_.SetFilterText(platform::Cp932String());
    if (dept == 0) {
      journal_.SetFiltered(false);
      return;
    }
    journal_.SetOnFilterRecord([this, dept, &percentages](platform::TDataSet& sender, bool& accept) {
      if (flgt_ == nullptr) {
        flgt_ = sender.FieldByName("FlgT");
        lcode_ = sender.FieldByName("Lcode");
        rcode_ = sender.FieldByName("Rcode");
      }
      accept = false;
      if (flgt_->IsNull()) return;
      const int line_dept = flgt_->AsInteger();
      if (line_dept != 0) {
        accept = line_dept == dept;
        return;
      }
      const TDeptPercentages* governing = PercentagesOf(percentages, lcode_->AsString().bytes());
      if (governing == nullptr) governing = PercentagesOf(percentages, rcode_->AsString().bytes());
      accept = governing == nullptr || MayConcern(*governing, dept);
    });
    journal_.SetFiltered(true);
  }
  ~TDeptLinesFilter() {
    try {
      journal_.Close();
      journal_.SetFiltered(false);
      journal_.SetOnFilterRecord({});
    } catch (...) {
      // Leaving after a failure: the failure that ended the work is the one
      // the caller hears of.
    }
  }
  TDeptLinesFilter(const TDeptLinesFilter&) = delete;
  TDeptLinesFilter& operator=(const TDeptLinesFilter&) = delete;

 private:
  kura::TKuraTable& journal_;
  platform::TField* flgt_ = nullptr;
  platform::TField* lcode_ = nullptr;
  platform::TField* rcode_ = nullptr;
};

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

const TDeptPercentages* PercentagesOf(const TPercentagesByCode& by_code, const std::string& code) {
  const auto found = by_code.find(code);
  return found == by_code.end() ? nullptr : &found->second;
}

TCommonLineShares CommonLineShares(const TLineAmounts& line, const TDeptPercentages* debit,
                                   const TDeptPercentages* credit) {
  TCommonLineShares shares;
  const TDeptPercentages* governing = debit != nullptr ? debit : credit;
  if (governing == nullptr) {
    shares.fill(line);
    return shares;
  }
  const DeptShares debits = SplitByPercentages(line.Debit, *governing);
  const DeptShares credits = SplitByPercentages(line.Credit, *governing);
  for (std::size_t dept = 1; dept < shares.size(); ++dept) shares[dept] = {debits.Share[dept], credits.Share[dept]};
  return shares;
}

TLineAmounts DeptAmountsOfCommonLine(const TLineAmounts& line, const TDeptPercentages* debit,
                                     const TDeptPercentages* credit, int dept) {
  const TDeptPercentages* governing = debit != nullptr ? debit : credit;
  if (governing == nullptr) return line;
  return CommonLineShares(line, debit, credit)[dept];
}

void BuildWorkJournal(TDM& dm, int dept, const TWorkLineEvent& each_line) {
  kura::TKuraTable& source = *dm.den1TB;
  kura::TKuraTable& work = *dm.Wden1TB;
  TClosingTables closing{&source, dm.AnbunTB};
  TRefilledTable refilled(work);
  const std::map<std::string, TDeptPercentages> percentages =
      dept == 0 ? std::map<std::string, TDeptPercentages>{} : ReadPercentages(*dm.AnbunTB);
  TDeptLinesFilter filter(source, dept, percentages);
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

  // Filled in bulk, the work journal takes no transaction; else its rows
  // are committed in batches.
  std::optional<TBatchedWrites> batch;
  if (!refilled.FillInBulk()) batch.emplace(*dm.KuraDatabase2);
  for (source.First(); !source.Eof(); source.Next()) {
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
    if (batch) batch->Step();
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
  if (batch) batch->Finish();
  refilled.Finish();
}

void TDM::BuildWorkJournal(int dept) { app::BuildWorkJournal(*this, dept); }

}  // namespace app
