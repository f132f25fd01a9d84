/*
 * Works out which receipt, payment and transfer marks each voucher in the print table gets.
 * ReadVoucherMarks loads the chart into a map by account code, then passes both codes of each
 * printed line through SideClass and LineMarks and gathers the bits by voucher number. WTBL8 must
 * be filled before the call.
 */
#include "app/journal/print/voucher_marks.h"

#include <string>

#include "app/core/text_helpers.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"

namespace app {

namespace {

constexpr char kChartClasses[] = "Select code, FlgB, FlgC From kamoku";
constexpr char kPrintedLines[] = "Select SNo, Sub_No, Lcode, Rcode From WTBL8 Order By SNo, Sub_No";

int FlagOrZero(platform::TField& field) { return field.IsNull() ? 0 : field.AsInteger(); }
// Chart codes and line codes both pass through here, so padding on either side cannot spoil the
// lookup.
Cp932String TextOrEmpty(platform::TField& field) {
  return field.IsNull() ? Cp932String() : TrimSpaces(field.AsString());
}

}  // namespace

std::optional<TAccountClass> SideClass(const platform::Cp932String& code,
                                       const std::map<std::string, TAccountClass>& chart) {
  if (code.empty()) return TAccountClass{1, 0};
  auto found = chart.find(code.bytes());
  if (found == chart.end()) return std::nullopt;
  return found->second;
}

unsigned LineMarks(const std::optional<TAccountClass>& debit, const std::optional<TAccountClass>& credit) {
  if (!debit || !credit) return 0;
  const TAccountClass& l = *debit;
  const TAccountClass& r = *credit;
  unsigned marks = 0;
  // Two balance-sheet accounts count only when their sides differ: FlgC 0 against 1 is a receipt,
  // 1 against 0 a payment, 0 against 0 nothing. The three tests exclude one another, so a line
  // sets at most one bit.
  if ((l.FlgB == 1 && r.FlgB == 2) || (l.FlgB == 1 && l.FlgC == 0 && r.FlgB == 1 && r.FlgC == 1))
    marks |= kReceiptMark;
  if ((l.FlgB == 2 && r.FlgB == 1) || (l.FlgB == 1 && l.FlgC == 1 && r.FlgB == 1 && r.FlgC == 0))
    marks |= kPaymentMark;
  if (l.FlgB == 2 && r.FlgB == 2) marks |= kTransferMark;
  return marks;
}

std::map<int, unsigned> ReadVoucherMarks() {
  std::map<std::string, TAccountClass> chart;
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(kChartClasses);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    chart[TextOrEmpty(*query.FieldByName("code")).bytes()] =
        TAccountClass{FlagOrZero(*query.FieldByName("FlgB")), FlagOrZero(*query.FieldByName("FlgC"))};
  }
  query.Close();

  std::map<int, unsigned> marks;
  query.SetDatabaseName("WWW");
  query.SetSQL(kPrintedLines);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    platform::TField& sno = *query.FieldByName("SNo");
    // Filler rows hold no line.
    if (sno.IsNull() || query.FieldByName("Sub_No")->IsNull()) continue;
    // A new voucher starts at 0 and keeps its entry even if no line marks it. A receipt line (1)
    // and a payment line (2) together give 3.
    unsigned& voucher = marks[sno.AsInteger()];
    voucher |= LineMarks(SideClass(TextOrEmpty(*query.FieldByName("Lcode")), chart),
                         SideClass(TextOrEmpty(*query.FieldByName("Rcode")), chart));
  }
  query.Close();
  return marks;
}

}  // namespace app
