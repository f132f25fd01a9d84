/*
 * Carries journal lines between `denpyou1` records and VoucherLine values. TVoucherLineFields
 * looks up its fields once, in the order of kJournalFields, and Read and Write then address them
 * by position, so the array and both methods have to change together. ReadJournalLines and
 * HighestVoucherNo run queries of their own, while InJournalTransaction wraps whatever writes its
 * caller passes in.
 */
#include "app/journal/transfer/journal_rows.h"

#include <cmath>
#include <type_traits>

#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"

namespace app {
namespace {

std::optional<int> RowsOptionalInt(const platform::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return f.AsInteger();
}

// Rounds to the nearest yen instead of truncating: a stored 99.9999 gives 100, where a plain cast
// would give 99.
std::optional<Yen> RowsOptionalYen(const platform::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return static_cast<Yen>(std::llround(f.AsFloat()));
}

// An empty text is stored as null, so the table does not tell an empty text from a missing one.
void RowsSetText(platform::TField& f, const Cp932String& text) {
  if (text.empty())
    f.Clear();
  else
    f.SetAsString(text);
}

// An empty optional clears the field, which keeps none apart from 0. An int goes in as an integer;
// the other type used here, Yen, goes in as a double.
template <typename T>
void RowsSetOptional(platform::TField& f, const std::optional<T>& value) {
  if (!value)
    f.Clear();
  else if constexpr (std::is_same_v<T, int>)
    f.SetAsInteger(*value);
  else
    f.SetAsFloat(static_cast<double>(*value));
}

}  // namespace

// The pointers are plain and not owned here, so the data set has to outlive this object.
TVoucherLineFields::TVoucherLineFields(platform::TDataSet& data_set) {
  for (std::size_t i = 0; i < kJournalFields.size(); ++i) fields_[i] = data_set.FieldByName(kJournalFields[i]);
}

// Members that are not optional have no way to say none, so a null number or date becomes 0. The
// amounts and the optional flags keep the difference.
VoucherLine TVoucherLineFields::Read() const {
  VoucherLine line;
  line.SNo = fields_[0]->IsNull() ? 0 : fields_[0]->AsInteger();
  line.Sub_No = fields_[1]->IsNull() ? 0 : fields_[1]->AsInteger();
  line.hizuke = fields_[2]->IsNull() ? 0 : fields_[2]->AsDateTime();
  line.Lcode = fields_[3]->AsString();
  line.Rcode = fields_[4]->AsString();
  line.LHcode = fields_[5]->AsString();
  line.RHcode = fields_[6]->AsString();
  line.Lkingaku = RowsOptionalYen(*fields_[7]);
  line.Rkingaku = RowsOptionalYen(*fields_[8]);
  line.tekiyou1 = fields_[9]->AsString();
  line.tekiyou2 = fields_[10]->AsString();
  line.LflgS = RowsOptionalInt(*fields_[11]);
  line.RflgS = RowsOptionalInt(*fields_[12]);
  line.FlgT = fields_[13]->IsNull() ? 0 : fields_[13]->AsInteger();
  line.FlgU = RowsOptionalInt(*fields_[14]);
  line.FlgV = RowsOptionalInt(*fields_[15]);
  line.FlgW = fields_[16]->IsNull() ? 0 : fields_[16]->AsInteger();
  return line;
}

void TVoucherLineFields::Write(const VoucherLine& line) const {
  fields_[0]->SetAsInteger(line.SNo);
  fields_[1]->SetAsInteger(line.Sub_No);
  // Mirrors Read, where 0 stands for a missing date; storing it as a value would turn no date into
  // a real one.
  if (line.hizuke == 0)
    fields_[2]->Clear();
  else
    fields_[2]->SetAsDateTime(line.hizuke);
  RowsSetText(*fields_[3], line.Lcode);
  RowsSetText(*fields_[4], line.Rcode);
  RowsSetText(*fields_[5], line.LHcode);
  RowsSetText(*fields_[6], line.RHcode);
  RowsSetOptional(*fields_[7], line.Lkingaku);
  RowsSetOptional(*fields_[8], line.Rkingaku);
  RowsSetText(*fields_[9], line.tekiyou1);
  RowsSetText(*fields_[10], line.tekiyou2);
  RowsSetOptional(*fields_[11], line.LflgS);
  RowsSetOptional(*fields_[12], line.RflgS);
  fields_[13]->SetAsInteger(line.FlgT);
  RowsSetOptional(*fields_[14], line.FlgU);
  RowsSetOptional(*fields_[15], line.FlgV);
  // FlgW has no use of its own. A line reads none as 0; the writers that
  // know no more store 0 as none (the voucher screen stores 0, and the
  // voucher CSV import stores what its file holds through WriteFlgW).
  WriteFlgW(line.FlgW == 0 ? std::nullopt : std::optional<int>(line.FlgW));
}

void TVoucherLineFields::WriteFlgW(std::optional<int> value) const { RowsSetOptional(*fields_[16], value); }

std::vector<VoucherLine> ReadJournalLines(const std::string& database, const std::string& sql,
                                          const std::function<void(kura::TKuraQuery&)>& bind) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(sql);
  // Parameters belong to the SQL text, so binding comes after SetSQL and before Open.
  if (bind) bind(query);
  query.Open();
  std::vector<VoucherLine> lines;
  // Built after Open, and once for the whole loop: the fields follow the query's current record,
  // so each Read gives the row that Next moved to.
  const TVoucherLineFields fields(query);
  for (query.First(); !query.Eof(); query.Next()) lines.push_back(fields.Read());
  query.Close();
  return lines;
}

int HighestVoucherNo(const std::string& database, std::optional<int> dept) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  if (dept) {
    query.SetSQL("SELECT MAX(SNo) AS M FROM denpyou1 WHERE FlgT = :D");
    query.ParamByName("D").SetAsInteger(*dept);
  } else {
    query.SetSQL("SELECT MAX(SNo) AS M FROM denpyou1");
  }
  query.Open();
  platform::TField& m = *query.Fields()[0];
  // MAX over no rows yields one row holding null, so an empty journal or a department without
  // lines ends up as 0 through IsNull.
  const int highest = query.IsEmpty() || m.IsNull() ? 0 : m.AsInteger();
  query.Close();
  return highest;
}

// Starting stays outside the try, since a failed start leaves nothing to undo. Commit is inside
// it, so a failing commit is handled like failing work. Rollback runs only while a transaction is
// still open, and the original exception reaches the caller either way.
void InJournalTransaction(kura::TKuraDatabase& database, const std::function<void()>& work) {
  database.StartTransaction();
  try {
    work();
    database.Commit();
  } catch (...) {
    if (database.InTransaction()) database.Rollback();
    throw;
  }
}

// Only year, month and day are encoded, so the time of day is dropped and the result compares
// equal to a stored pure date.
platform::TDateTime TodayDate() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  platform::TDateTime today = 0;
  platform::TryEncodeDate(now.Year, now.Month, now.Day, today);
  return today;
}

Cp932String TransferText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

}  // namespace app
