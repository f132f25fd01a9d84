/*
 * Turns the stored borrowing rows into print lines in a work table and adds up their sums in the
 * same pass. Each source row that is kept gets its term and lender class from its codes, then
 * group ordinals that rise when a class changes, and its amounts go into one lender-class sum, one
 * term sum and the total. The ordinals stored in the row are the keys of the returned sums, so the
 * two must come from the same run. Small helpers keep an empty amount apart from zero.
 */
#include "app/statements/schedules/borrowing_print_rows.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/text_helpers.h"
#include "app/statements/schedules/borrowing_schedule_sql.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/number_format.h"

namespace app {

namespace {

using platform::TCurrency;
using platform::TField;


std::optional<TCurrency> PrintAmount(const TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

bool PrintNonZero(const TField* field) {
  const std::optional<TCurrency> amount = PrintAmount(field);
  return amount && *amount != 0;
}

// `strtol` stops at the first character that is no digit and gives 0 for an empty text, so such a
// code falls into class 0.
int PrintLeadingNumber(const std::string& code) { return static_cast<int>(std::strtol(code.c_str(), nullptr, 10)); }

// An empty source amount clears the target instead of writing 0, so the two stay distinct in the
// print table.
void CopyPrintAmount(const TField* from, TField& to) {
  if (const std::optional<TCurrency> amount = PrintAmount(from))
    to.SetAsCurrency(*amount);
  else
    to.Clear();
}

Cp932String PrintTransferText(const TField* field) {
  const std::optional<TCurrency> amount = PrintAmount(field);
  return TransferMark(amount ? BorrowingAmountText(*amount) : Cp932String());
}

}  // namespace

void TBorrowingSums::Add(const TBorrowingSums& other) {
  kisyukin += other.kisyukin;
  Rkin += other.Rkin;
  Rkin2 += other.Rkin2;
  Lkin += other.Lkin;
  Lkin2 += other.Lkin2;
  zankin += other.zankin;
}

Cp932String BorrowingAmountText(TCurrency amount) {
  // The amount is held multiplied by `kCurrencyScale`; the cast comes before the division, so a
  // fraction reaches the format instead of being cut off by integer division.
  return Cp932String(platform::FormatFloat("#,0", static_cast<double>(amount) / platform::kCurrencyScale));
}

Cp932String TransferMark(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  if (bytes.empty() || bytes == "0") return text;
  // "%15.15s": right-aligned in 15, cut to the first 15.
  std::string field = bytes.substr(0, 15);
  // "200,000" has 7 bytes and gets 8 blanks in front; the mark comes on top of the 15.
  field.insert(0, 15 - field.size(), ' ');
  return Cp932String(Cp932String::FromUtf8("※").bytes() + field);
}

Cp932String LenderClassCaption(int b) {
  switch (b) {
    case 1: return Cp932String::FromUtf8("公的金融機関　小計");
    case 2: return Cp932String::FromUtf8("市中金融機関　小計");
    case 3: return Cp932String::FromUtf8("その他　　　　小計");
    default: return Cp932String();
  }
}

Cp932String TermCaption(int a) {
  switch (a) {
    case 21: return Cp932String::FromUtf8("長期借入金　　計");
    case 22: return Cp932String::FromUtf8("短期借入金　　計");
    default: return Cp932String();
  }
}

TBorrowingPrintRows WriteBorrowingPrintRows() {
  // Remade before the source is looked for, so a missing schedule gives an empty print table and
  // `rows` 0.
  RemakeTable("WWW", BorrowingPrintLayout());
  TBorrowingPrintRows result;
  if (!TableExists("AAA", kBorrowingTable)) return result;
  kura::TKuraTable source, rows;
  PointTable(source, "AAA", kBorrowingTable);
  PointTable(rows, "WWW", kBorrowingPrintTable);
  source.SetReadOnly(true);
  source.Open();
  rows.Open();
  const Cp932String accumulated = Cp932String::FromUtf8("累計額");
  int last_a = 0, last_b = 0, g1 = 0, g2 = 0;
  for (source.First(); !source.Eof(); source.Next()) {
    const Cp932String name = source.FieldByName("kamoku")->AsString();
    if (DbcsPos(accumulated, name) > 0) continue;
    // A missing column counts as no amount, and a negative one keeps the row. `ruikei` can keep a
    // row although it is not copied to the print table.
    if (!PrintNonZero(source.FindField("kisyukin")) && !PrintNonZero(source.FindField("Lkin")) &&
        !PrintNonZero(source.FindField("Rkin")) && !PrintNonZero(source.FindField("zankin")) &&
        !PrintNonZero(source.FindField("ruikei")))
      continue;
    const Cp932String code = source.FieldByName("kamoku_CD")->AsString();
    const Cp932String sub = source.FieldByName("hojo_CD")->AsString();
    // Account 21000 gives `a` 21 and sub-account 101 gives `b` 1; the account row's 999 gives 9,
    // which has no caption.
    const int a = PrintLeadingNumber(code.bytes()) / 1000;
    const int b = PrintLeadingNumber(sub.bytes()) / 100;
    if (result.rows == 0 || a != last_a) ++g1;
    // A new term also opens a new lender class, even when `b` stays the same: (21,1), (21,2),
    // (22,2) get `G1` 1, 1, 2 and `G2` 1, 2, 3. Groups are runs of neighbouring rows, so the
    // source order matters.
    if (result.rows == 0 || a != last_a || b != last_b) ++g2;
    last_a = a;
    last_b = b;
    ++result.rows;
    rows.Append();
    rows.FieldByName("seq")->SetAsInteger(result.rows);
    rows.FieldByName("A")->SetAsInteger(a);
    rows.FieldByName("B")->SetAsInteger(b);
    rows.FieldByName("G1")->SetAsInteger(g1);
    rows.FieldByName("G2")->SetAsInteger(g2);
    rows.FieldByName("kamoku_CD")->SetAsString(code);
    rows.FieldByName("hojo_CD")->SetAsString(sub);
    rows.FieldByName("kamoku")->SetAsString(RemoveSpaces(name));
    for (const char* amount : {"kisyukin", "Rkin", "Lkin", "zankin"})
      CopyPrintAmount(source.FindField(amount), *rows.FieldByName(amount));
    rows.FieldByName("Rkin2T")->SetAsString(PrintTransferText(source.FindField("Rkin2")));
    rows.FieldByName("Lkin2T")->SetAsString(PrintTransferText(source.FindField("Lkin2")));
    for (const char* text : {"tekiyou1", "tekiyou2", "tekiyou3"})
      rows.FieldByName(text)->SetAsString(source.FieldByName(text)->AsString());
    rows.Post();

    TBorrowingSums sums;
    // In the sums an empty amount counts as 0.
    sums.kisyukin = PrintAmount(source.FindField("kisyukin")).value_or(0);
    sums.Rkin = PrintAmount(source.FindField("Rkin")).value_or(0);
    sums.Rkin2 = PrintAmount(source.FindField("Rkin2")).value_or(0);
    sums.Lkin = PrintAmount(source.FindField("Lkin")).value_or(0);
    sums.Lkin2 = PrintAmount(source.FindField("Lkin2")).value_or(0);
    sums.zankin = PrintAmount(source.FindField("zankin")).value_or(0);
    // `operator[]` creates the group's sums as zeros at its first row. Each row is added once at
    // each level, so the terms and the classes both add up to the total.
    result.classes[g2].Add(sums);
    result.terms[g1].Add(sums);
    result.total.Add(sums);
  }
  rows.Close();
  source.Close();
  return result;
}

}  // namespace app
