#include "app/totals/carry_over.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/data_module.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/calc1.h"
#include "app/totals/field_bytes.h"
#include "app/totals/scanned_line_field.h"
#include "app/totals/work_journal.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "engine/components/stored_field.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace app {

namespace {

using platform::Cp932String;
using platform::TField;

constexpr int kCarryLastDept = 20;
constexpr int kCarryMaxVouchers = 9999;

constexpr char kCarryNewJournal[] = "w$$$";
constexpr int kCarryLinesPerTransaction = 10000;

std::optional<int> CarryFlagOf(const TField& field) {
  return field.IsNull() ? std::nullopt : std::optional<int>(field.AsInteger());
}

std::optional<double> CarryDayOf(const TField& field) {
  return field.IsNull() ? std::nullopt : std::optional<double>(std::floor(field.AsDateTime()));
}

// A line dated on or before the closing day belongs to the old year (an
// undated line is kept, as the statement above keeps it).
bool CarryRemains(const std::optional<double>& day, double closing_day) { return !day || *day > closing_day; }

// Walks the data folder's journal in (hizuke, SNo, Sub_No) order over the
// lines after `closing_day`. The index keeps the undated lines together at
// one end; the old year's dated lines are passed over by one seek to the
// day after the closing day instead of being read: at the year's end that
// is the whole journal.
template <class Visit>
void ForEachCarriedLine(kura::TKuraTable& journal, double closing_day, Visit visit) {
  TField* hizuke = journal.FieldByName("hizuke");
  journal.First();
  for (; !journal.Eof() && hizuke->IsNull(); journal.Next()) visit(std::nullopt);
  if (!journal.Eof() && std::floor(hizuke->AsDateTime()) <= closing_day)
    journal.FindNearest({platform::TVariant(platform::TVarDateTime{closing_day + 1})});
  for (; !journal.Eof(); journal.Next()) {
    const std::optional<double> day = CarryDayOf(*hizuke);
    if (CarryRemains(day, closing_day)) visit(day);
  }
}


// The data folder's flushes left to the system while the new journal is
// filled in bulk: the fill writes its records and index pages out as the
// engine's caches fill, and a forced write-out waits for the disk each
// time. The setting is back before the new table, which is open
// exclusively, closes: its close writes the rest and forces the files to
// the disk.
class TUnforcedFill {
 public:
  explicit TUnforcedFill(kura::TKuraDatabase& database)
      : database_(database), forced_(database.ForceBufferFlush()) {
    database_.SetForceBufferFlush(false);
  }
  ~TUnforcedFill() { database_.SetForceBufferFlush(forced_); }
  TUnforcedFill(const TUnforcedFill&) = delete;
  TUnforcedFill& operator=(const TUnforcedFill&) = delete;

 private:
  kura::TKuraDatabase& database_;
  bool forced_;
};

void DeleteCarryTableIfPresent(kura::TKuraTable& table) {
  table.Close();
  try {
    table.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there: nothing left from an earlier run.
  }
}

// The columns of one carried table, each looked up once per table: a name
// written in the source goes through a conversion to the engine's form on
// every look-up, and the carry reads some twenty columns of every row.
class TCarryColumns {
 public:
  explicit TCarryColumns(kura::TKuraTable& table) : table_(table) {}
  TField& operator[](const char* utf8) {
    for (const auto& [name, field] : found_) {
      if (name == utf8) return *field;
    }
    TField* field = table_.FieldByName(EngineName(utf8));
    found_.emplace_back(utf8, field);
    return *field;
  }

 private:
  kura::TKuraTable& table_;
  std::vector<std::pair<const char*, TField*>> found_;
};

void SetCarryEmpty(TCarryColumns& table, std::initializer_list<const char*> columns) {
  for (const char* column : columns) table[column].Clear();
}

void CopyCarryColumn(TCarryColumns& table, const char* from, const char* to) {
  CopyFieldValue(table[from], table[to]);
}

// The period's columns, emptied on every carried row.
constexpr std::initializer_list<const char*> kCarryPeriodColumns = {"前残高", "借方", "貸方", "残高", "残高合計", "差異", "比"};

// An activity row or fund line takes the budget prepared for the new year;
// the year's corrections, notes and figures start empty.
void CarryBudget(TCarryColumns& table) {
  CopyCarryColumn(table, "予算", "前年度予算");
  CopyCarryColumn(table, "次年度予算", "当初予算");
  CopyCarryColumn(table, "次年度予算", "予算");
  CopyCarryColumn(table, "注記２", "注記");
  SetCarryEmpty(table, {"注記２", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "次年度予算", "予算増減額",
                   "予算増減額２", "期首繰越"});
  SetCarryEmpty(table, kCarryPeriodColumns);
}

void AddCarried(std::optional<TCurrency>& sum, TCurrency amount) { sum = CurrencySum(sum.value_or(0), amount); }

// A journal line's department flag (empty: none), read as the carry-over's
// numbering reads it where the field is not stored as an integer.
std::optional<int> CarryFlagOf(const TScannedLineField& flgt, const std::uint8_t* record) {
  return flgt.StoredAsInteger() ? flgt.Integer(record) : CarryFlagOf(flgt.Field());
}

}  // namespace

std::size_t TCarryJournalSums::SumsOf(int side, std::string_view code, std::string_view sub) {
  key_.clear();
  key_.push_back(static_cast<char>('0' + side));
  key_.append(code);
  key_.push_back('\0');
  key_.append(sub);
  const auto at = static_cast<std::size_t>(by_key_.FindOrAdd(key_));
  if (at == sums_.size()) {
    TSideSums sums;
    sums.side = side;
    sums.code = code;
    sums.sub = sub;
    sums_.push_back(std::move(sums));
  }
  return at;
}

TCarryJournalSums::TCarryJournalSums(TDM& dm, platform::TDateTime fiscal_start, platform::TDateTime closing)
    : fiscal_start_(fiscal_start), closing_(closing) {
  // The new folder's own journal, which nobody else has open yet: read
  // exclusively, its rows take no read lock and no look for a journal left
  // behind at each step.
  kura::TKuraTable journal;
  journal.SetName("CarriedJournal");
  PointTable(journal, "AAA", "denpyou1");
  TClosingTables closing_tables{&journal, dm.AnbunTB};
  const TPercentagesByCode percentages = ReadPercentages(*dm.AnbunTB);
  // The days the totals count, by whole day; an undated line counts as day
  // 0, as the totals take it.
  const double first_day = std::floor(fiscal_start);
  const double last_day = std::floor(closing);

  OpenPreferringExclusive(journal);
  const TScannedLineField hizuke(journal, "hizuke");
  const TScannedLineField lkingaku(journal, "Lkingaku");
  const TScannedLineField rkingaku(journal, "Rkingaku");
  const TScannedLineField flgt(journal, "FlgT");
  const auto code_of = [&](const char* name) {
    return TFieldBytes(*journal.FieldByName(name), journal.StoredFieldOf(name));
  };
  const TFieldBytes lcode = code_of("Lcode"), rcode = code_of("Rcode");
  const TFieldBytes lhcode = code_of("LHcode"), rhcode = code_of("RHcode");
  std::array<TFieldBytes::TBuffer, 4> buffers;
  // The percentages of each side's account, by the side's position in
  // `sums_`: looked up once per account side, not once per common line.
  std::vector<const TDeptPercentages*> percentages_at;
  const auto sums_of = [&](int side, std::string_view code, std::string_view sub) {
    const std::size_t at = SumsOf(side, code, sub);
    if (at == percentages_at.size()) percentages_at.push_back(PercentagesOf(percentages, sums_[at].code));
    return at;
  };
  // The sums do not depend on the lines' order: the journal is read in the
  // order its file keeps the lines, as the totals read it, each line's
  // values from its stored bytes where the fields store them plainly.
  journal.ScanRecordBytes([&](const std::uint8_t* record) {
    const double day = std::floor(hizuke.Date(record));
    if (day < first_day || day > last_day) return;
    const std::optional<int> line_dept = CarryFlagOf(flgt, record);
    const TLineAmounts line{lkingaku.Amount(record), rkingaku.Amount(record)};
    const bool common = line_dept == 0;
    // A common line of nothing is in no department's work journal.
    if (common && line.Debit == 0 && line.Credit == 0) return;
    const std::size_t debit_at = sums_of(0, lcode.View(buffers[0], record), lhcode.View(buffers[1], record));
    const std::size_t credit_at = sums_of(1, rcode.View(buffers[2], record), rhcode.View(buffers[3], record));
    const auto add = [&](int dept, const TLineAmounts& amounts) {
      AddCarried(sums_[debit_at].by_dept[dept], amounts.Debit);
      AddCarried(sums_[credit_at].by_dept[dept], amounts.Credit);
    };
    add(0, line);
    if (!common) {
      if (line_dept && *line_dept >= 1 && *line_dept <= kCarryLastDept) add(*line_dept, line);
      return;
    }
    const TCommonLineShares shares =
        CommonLineShares(line, percentages_at[debit_at], percentages_at[credit_at]);
    for (int dept = 1; dept <= kCarryLastDept; ++dept) {
      if (shares[dept].Debit != 0 || shares[dept].Credit != 0) add(dept, shares[dept]);
    }
  });
}

void TCarryJournalSums::FillWorkJournal(TDM& dm, int dept) const {
  kura::TKuraTable& work = *dm.Wden1TB;
  TRefilledTable refilled(work);
  TField* sno = work.FieldByName("SNo");
  TField* sub_no = work.FieldByName("Sub_No");
  TField* hizuke = work.FieldByName("hizuke");
  TField* flgt = work.FieldByName("FlgT");
  const std::array<TField*, 2> codes{work.FieldByName("Lcode"), work.FieldByName("Rcode")};
  const std::array<TField*, 2> subs{work.FieldByName("LHcode"), work.FieldByName("RHcode")};
  const std::array<TField*, 2> amounts{work.FieldByName("Lkingaku"), work.FieldByName("Rkingaku")};
  // Filled in bulk, the work journal takes no transaction; else its lines
  // are committed in batches.
  TRefillRows rows(refilled, *dm.KuraDatabase2);
  int lines = 0;
  for (const TSideSums& sums : sums_) {
    const std::optional<TCurrency>& sum = sums.by_dept[dept];
    if (!sum) continue;
    rows.Step();
    rows.NewRow();
    sno->SetAsInteger(++lines);
    sub_no->SetAsInteger(1);
    hizuke->SetAsDateTime(std::floor(closing_));
    codes[sums.side]->SetAsString(Cp932String(sums.code));
    subs[sums.side]->SetAsString(Cp932String(sums.sub));
    amounts[sums.side]->SetAsCurrency(*sum);
    flgt->SetAsInteger(dept);
    rows.Post();
  }
  rows.Finish();
}

void CarryDepartment(TDM& dm, TCalc1& calc, const TCarryJournalSums& sums, int dept) {
  dm.LoadDeptChart(dept);
  sums.FillWorkJournal(dm, dept);
  // Department 0 here asks the totals to take the work charts and the work
  // journal as they are: both were just filled for `dept`.
  calc.CalcA(sums.FiscalStart(), sums.FiscalStart(), sums.Closing(), 0, TVoucherModes{});
  // The carried rows are posted in one transaction per folder: a commit
  // per row would wait for the disk a thousand times per department.
  {
    TBatchedWrites work_rows(*dm.KuraDatabase2);
    calc.CalcB1();
    KeepDeptChartFlags(dm, dept);
    work_rows.Finish();
  }
  // In the caller's transaction, when it holds one over all departments.
  TBatchedWrites chart_rows(*dm.KuraDatabase1);
  dm.SaveDeptChart(dept);
  chart_rows.Finish();
}

Cp932String TRenumberingRefusal::Message() const {
  std::string text;
  if (kind == Kind::TooManyVouchers) {
    const std::string name = *dept == 0 ? std::string("共通（自動按分）") : "部門" + std::to_string(*dept);
    text = name + "の新年度に残る伝票が9,999件を超えるので、部門別の伝票番号を付けられません。"
                  "新年度更新処理は実行されませんでした。";
  } else {
    const std::string value = dept ? std::to_string(*dept) : std::string("空");
    text = "部門番号が" + value +
           "の伝票があり、部門別の伝票番号を付けられません。新年度更新処理は実行されませんでした。";
  }
  return Cp932String::FromUtf8(text);
}

TVoucherRenumbering::TVoucherRenumbering(int head_pm1) : per_department_(head_pm1 == 1) {}

TVoucherRenumbering::TResult TVoucherRenumbering::Next(std::optional<double> day, int sno, std::optional<int> flgt) {
  TResult result;
  int dept = 0;
  if (per_department_) {
    if (!flgt || *flgt < 0 || *flgt > kCarryLastDept) {
      result.refusal = TRenumberingRefusal{TRenumberingRefusal::Kind::DepartmentOutOfRange, flgt};
      return result;
    }
    dept = *flgt;
  }
  TSequence& sequence = sequences_[dept];
  if (!sequence.started || sequence.sno != sno || sequence.day != day) {
    if (per_department_ && sequence.vouchers == kCarryMaxVouchers) {
      result.refusal = TRenumberingRefusal{TRenumberingRefusal::Kind::TooManyVouchers, dept};
      return result;
    }
    sequence.started = true;
    sequence.sno = sno;
    sequence.day = day;
    ++sequence.vouchers;
    sequence.lines = 0;
  }
  ++sequence.lines;
  int base = 0;
  if (per_department_) base = dept == 0 ? 990000 : dept * 10000;
  result.numbers = {base + sequence.vouchers, sequence.lines};
  return result;
}

std::optional<TRenumberingRefusal> CheckVoucherRenumbering(platform::TDateTime closing, int head_pm1) {
  TVoucherRenumbering numbering(head_pm1);
  if (!numbering.PerDepartment()) return std::nullopt;
  kura::TKuraTable journal;
  journal.SetName("CheckJournal");
  PointTable(journal, "AAA", "denpyou1");
  journal.SetIndexName("hizuke");
  journal.SetReadOnly(true);
  TClosingTables closing_tables{&journal};
  journal.Open();
  TField* sno = journal.FieldByName("SNo");
  TField* flgt = journal.FieldByName("FlgT");
  std::optional<TRenumberingRefusal> refusal;
  ForEachCarriedLine(journal, std::floor(closing), [&](const std::optional<double>& day) {
    if (refusal) return;
    refusal = numbering.Next(day, sno->IsNull() ? 0 : sno->AsInteger(), CarryFlagOf(*flgt)).refusal;
  });
  return refusal;
}

void KeepDeptChartFlags(TDM& dm, int dept) {
  kura::TKuraTable& chart = *dm.MkamokuTB;
  kura::TKuraTable& work = *dm.WkamokuTB;
  // Each row is found by its key, which begins with the department: no
  // filter is needed, and one would walk the other departments' rows. The
  // chart's readers find it filtered again once it is closed.
  struct TFilteredAgain {
    kura::TKuraTable& table;
    bool filtered;
    ~TFilteredAgain() { table.SetFiltered(filtered); }
  } filtered_again{chart, chart.Filtered()};
  TClosingTables closing{&chart, &work};
  chart.SetFiltered(false);
  chart.Open();
  OpenPreferringExclusive(work);
  TField* code = work.FieldByName("code");
  const std::array<std::pair<TField*, TField*>, 2> flags{{{chart.FieldByName("FlgE"), work.FieldByName("FlgE")},
                                                          {chart.FieldByName("FlgG"), work.FieldByName("FlgG")}}};
  for (work.First(); !work.Eof(); work.Next()) {
    if (!chart.FindKey({platform::TVariant(dept), code->Value()})) continue;
    // Most rows hold the chart's flags still: only the others are written.
    if (std::all_of(flags.begin(), flags.end(), [](const auto& flag) { return flag.first->Value() == flag.second->Value(); }))
      continue;
    work.Edit();
    for (const auto& [from, to] : flags) CopyFieldValue(*from, *to);
    work.Post();
  }
}

void TCalc1::CalcB1() {
  kura::TKuraTable& accounts = *KamokuTB;
  kura::TKuraTable& sub_accounts = *HojokamokuTB;
  kura::TKuraTable& fund_lines = *dm_.Wkamoku2TB;
  TClosingTables closing{&accounts, &sub_accounts, &fund_lines};
  accounts.SetIndexName("");
  OpenPreferringExclusive(accounts);
  // The side of the balance sheet (1) or of the activity (2) of every
  // account, which its sub-accounts follow.
  std::set<std::string> balance_sheet, activity;
  TField* code = accounts.FieldByName("code");
  TField* flg_b = accounts.FieldByName("FlgB");
  TCarryColumns account_columns(accounts);
  for (accounts.First(); !accounts.Eof(); accounts.Next()) {
    const std::optional<int> side = CarryFlagOf(*flg_b);
    if (side != 1 && side != 2) continue;
    (side == 1 ? balance_sheet : activity).insert(code->AsString().bytes());
    accounts.Edit();
    if (side == 1) {
      CopyCarryColumn(account_columns, "残高合計", "期首繰越");
      SetCarryEmpty(account_columns, kCarryPeriodColumns);
    } else {
      CarryBudget(account_columns);
    }
    accounts.Post();
  }

  OpenPreferringExclusive(sub_accounts);
  TField* parent = sub_accounts.FieldByName("kamoku_CD");
  TCarryColumns sub_columns(sub_accounts);
  for (sub_accounts.First(); !sub_accounts.Eof(); sub_accounts.Next()) {
    const std::string account = parent->AsString().bytes();
    const bool carries_balance = balance_sheet.count(account) > 0;
    if (!carries_balance && activity.count(account) == 0) continue;
    sub_accounts.Edit();
    if (carries_balance) {
      CopyCarryColumn(sub_columns, "残高合計", "期首繰越");
    } else {
      SetCarryEmpty(sub_columns, {"期首繰越"});
    }
    SetCarryEmpty(sub_columns, {"予算"});
    SetCarryEmpty(sub_columns, kCarryPeriodColumns);
    sub_accounts.Post();
  }

  OpenPreferringExclusive(fund_lines);
  TField* fund_side = fund_lines.FieldByName("FlgB");
  TCarryColumns fund_columns(fund_lines);
  for (fund_lines.First(); !fund_lines.Eof(); fund_lines.Next()) {
    if (CarryFlagOf(*fund_side) != 2) continue;
    fund_lines.Edit();
    CarryBudget(fund_columns);
    fund_lines.Post();
  }
}

void WriteNewJournal(kura::TKuraDatabase& database, platform::TDateTime closing, int head_pm1,
                     TNewJournalWrite how) {
  // The old year's lines are not deleted one by one first: only the lines
  // after the closing day are copied, and the old journal goes whole.
  kura::TKuraTable journal;
  journal.SetName("Journal");
  PointTable(journal, "AAA", "denpyou1");
  kura::TKuraTable fresh;
  fresh.SetName("NewJournal");
  PointTable(fresh, "AAA", kCarryNewJournal);
  DeleteCarryTableIfPresent(fresh);
  DefineTable(fresh, CarriedJournalLayout());
  fresh.CreateTable();
  try {
    TClosingTables closing_tables{&journal, &fresh};
    journal.SetIndexName("hizuke");
    OpenPreferringExclusive(journal);
    fresh.SetExclusive(true);
    fresh.Open();
    const int columns = std::min(journal.FieldCount(), fresh.FieldCount());
    TField* sno = journal.FieldByName("SNo");
    TField* flgt = journal.FieldByName("FlgT");
    TField* new_sno = fresh.FieldByName("SNo");
    TField* new_sub_no = fresh.FieldByName("Sub_No");
    // The new table is empty and ours alone: filled in bulk, each line is
    // only added and the two indexes are built once at the end, and a line
    // laid out as the old one is copied as a whole record. Else the lines
    // go one by one, and large batches keep the new folder's forced
    // commits few when half a large year's lines move.
    const bool bulk = how == TNewJournalWrite::InBulk && fresh.BeginBulkFill();
    std::optional<TUnforcedFill> unforced;
    if (bulk) unforced.emplace(database);
    // Lines are written whole only in bulk: the line-by-line way is the one
    // the bulk fill is checked against.
    TRefillRows rows(fresh, bulk, database, bulk ? TRowWrites::WholeRecords : TRowWrites::FieldByField,
                     kCarryLinesPerTransaction);
    TVoucherRenumbering numbering(head_pm1);
    int remaining = 0;
    ForEachCarriedLine(journal, std::floor(closing), [&](const std::optional<double>& day) {
      rows.Step();
      ++remaining;
      const TVoucherRenumbering::TResult next = numbering.Next(day, sno->IsNull() ? 0 : sno->AsInteger(), CarryFlagOf(*flgt));
      if (next.refusal) throw ECarryOver(next.refusal->Message().ToUtf8());
      rows.NewRowFrom(journal, columns);
      new_sno->SetAsInteger(next.numbers.SNo);
      new_sub_no->SetAsInteger(next.numbers.Sub_No);
      rows.Post();
    });
    rows.Finish();
    unforced.reset();
    // Every line of the new year must be in the new journal before the old
    // one goes.
    if (fresh.RecordCount() != remaining)
      throw ECarryOver("the new journal holds " + std::to_string(fresh.RecordCount()) + " of " +
                       std::to_string(remaining) + " lines");
    // The table is ours alone: its close writes it out, forced to the disk
    // now that the setting is back, and a failure there keeps the old
    // journal.
    fresh.Close();
  } catch (...) {
    DeleteCarryTableIfPresent(fresh);
    throw;
  }
  journal.DeleteTable();
  fresh.RenameTable("denpyou1");
}

void TCalc1::CalcB2(platform::TDateTime closing, int head_pm1) {
  WriteNewJournal(*dm_.KuraDatabase1, closing, head_pm1, TNewJournalWrite::InBulk);
}

}  // namespace app
