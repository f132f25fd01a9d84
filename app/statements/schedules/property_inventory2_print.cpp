/*
 * Builds the printed inventory from two work tables, the account lines and their items.
 * PropertyInventory2Totals makes its own pass over the account lines for the head amounts;
 * PreparePropertyInventory2 then opens both tables as the report's datasets and hangs handlers on
 * two bands. While the report is being prepared, the account handler sizes its band and narrows
 * the item table to that account, and the item handler then sizes each row from its amount and
 * remark. The handlers use the function's own locals, so preparation has to finish before it
 * returns.
 */
#include "app/statements/schedules/property_inventory2_print.h"

#include <algorithm>
#include <optional>
#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory2_model.h"
#include "app/statements/schedules/property_inventory_fields.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;
using platform::TCurrency;

namespace {

// The print's account lines: the grid's, with the totals (FlgA 2 to 4).
constexpr char kPrintAccountFilter[] = "FlgB=1 and Code<\"30000\" and ((FlgA=0 and FlgE<>1) or FlgA>=1) ";

// An amount of the head: yen with thousands separators.
Cp932String TotalText(TCurrency amount) {
  // Division drops any fraction of a yen, toward zero for either sign.
  const long long yen = amount / platform::kCurrencyScale;
  std::string digits = std::to_string(yen < 0 ? -yen : yen);
  // Goes from right to left so an inserted comma never shifts a position still to come: 11760000
  // has 8 digits, becomes 11760,000 at 5 and 11,760,000 at 2. Three digits or fewer start at 0 or
  // below and get no comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return Cp932String((yen < 0 ? "-" : "") + digits);
}

// The lines of a remark (at least one).
int RemarkLines(const std::string& remark) {
  // Line breaks at the end are dropped first, so a remark ending in Enter gains no empty line.
  std::string text = remark;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// Reads the table without the print's filter, so an account line with FlgE 1 counts here although
// the band leaves it out.
TPropertyInventory2Totals PropertyInventory2Totals() {
  TPropertyInventory2Totals totals;
  kura::TKuraTable lines;
  PointTable(lines, "WWW", "zaisan2A");
  lines.Open();
  const std::string closing = Cp932Name("残高合計");
  for (lines.First(); !lines.Eof(); lines.Next()) {
    // Sums plain account lines only, since adding total lines would count amounts twice. A blank
    // FlgA differs from 0 and is skipped too.
    if (schedule_fields::Integer(lines.FieldByName("FlgA")) != 0) continue;
    const TCurrency amount = schedule_fields::AmountOrZero(lines.FieldByName(closing));
    // A line with a blank side matches neither 0 nor 1 and enters no total.
    const std::optional<int> side = schedule_fields::Integer(lines.FieldByName("FlgC"));
    if (side == 0) {
      totals.Assets += amount;
      // Compares codes as text: "11100" goes to Basic, "12000" and above to Operating, so the two
      // always add up to Assets.
      if (schedule_fields::Trimmed(lines.FieldByName("Code")) < "12000") totals.Basic += amount;
      else totals.Operating += amount;
    } else if (side == 1) {
      totals.Liabilities += amount;
    }
  }
  lines.Close();
  totals.Net = totals.Assets - totals.Liabilities;
  return totals;
}

platform::TPreparedReport PreparePropertyInventory2(TProgram& program, PropertyInventory2Model& model) {
  // Comes before either table is opened here, so the totals and the bands read the rows as this
  // call leaves them.
  model.Button6Click();
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("statements/property_inventory2.json"));
  report->Name = Cp932String::FromUtf8("財産目録").bytes();
  TDM& dm = program.DM();
  // Remembered so that a DispHead someone else had open is still open afterwards.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  kura::TKuraTable accounts, items;
  PointTable(accounts, "WWW", "zaisan2A");
  accounts.SetFilterText(Cp932String(kPrintAccountFilter));
  accounts.SetFiltered(true);
  PointTable(items, "WWW", "zaisan2B");
  // The range set for each account gives only Code, the leading field of this index; SubNo then
  // orders the items within it.
  items.SetIndexFieldNames("Code;SubNo");
  // Closes the tables on every way out, a throw included. Being declared after them, it is
  // destroyed first, while they still exist.
  struct CloseAfter {
    kura::TKuraTable& accounts;
    kura::TKuraTable& items;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      items.Close();
      accounts.Close();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{accounts, items, dm, head_open};
  program.SetHeadDateFormats(1);
  BindReportHeading(*report, dm);

  const TPropertyInventory2Totals totals = PropertyInventory2Totals();
  const std::pair<const char*, TCurrency> heads[] = {{"MemoTotal1", totals.Assets}, {"MemoTotal2", totals.Basic},
                                                     {"MemoTotal3", totals.Operating}, {"MemoTotal5", totals.Liabilities},
                                                     {"MemoTotal6", totals.Net}};
  for (const auto& [name, amount] : heads) report->TextByName(name).Text = TotalText(amount);

  accounts.Open();
  items.Open();
  report->SetDataSet("zaisan2A", &accounts);
  report->SetDataSet("zaisan2B", &items);

  // Each account: its band's height and parts by its level and balance; its
  // items by a range on its code.
  const std::string closing = Cp932Name("残高合計"), remark = Cp932Name("備考");
  platform::TReportBand& footer = report->BandByName("AccountFooter");
  // Runs once for each account line, before its items, and decides the band's look in steps where
  // a later one overrides an earlier one.
  report->BandByName("AccountBand").OnBeforePrint = [&](platform::TReportBand& band, const platform::TReportContext&) {
    const std::optional<int> level = schedule_fields::Integer(accounts.FieldByName("FlgA"));
    const bool zero = schedule_fields::AmountOrZero(accounts.FieldByName(closing)) == 0;
    double height = 43;
    // Levels 0, 1 and blank keep these values: full height with headings, items and footer.
    bool headings = true, item_rows = true, closed = true, shown = true;
    // Total lines shrink to 16 and lose headings, items and footer.
    if (level.value_or(0) >= 2) height = 16, headings = item_rows = closed = false;
    // A zero balance hides the whole line at any level, so this must follow the level's own
    // height.
    if (zero) shown = headings = item_rows = closed = false, height = 0;
    // Level 4 with a balance goes from 16 to 30; its footer is already off from the step for
    // levels 2 and up. With a zero balance it stays at 0.
    if (level == 4 && !zero) height = 30, headings = item_rows = false;
    band.Height = height;
    for (const auto& object : band.Objects) {
      const bool heading = object->Name.rfind("AccountHead", 0) == 0;
      object->Visible = shown && (!heading || headings);
    }
    band.FindObject("ItemsSub")->Visible = item_rows;
    footer.Visible = closed;
    const Cp932String code(schedule_fields::Trimmed(accounts.FieldByName("Code")));
    // Both ends are the same code, so "11100" leaves just that account's items for the sub-band.
    items.SetRange({platform::TVariant(code)}, {platform::TVariant(code)});
  };
  // Each item: none when its amount is zero; as many lines high as its
  // remark, which the memo text takes line by line.
  platform::TReportText& remarks = report->TextByName("MemoRemarks");
  report->BandByName("ItemBand").OnBeforePrint = [&](platform::TReportBand& band, const platform::TReportContext&) {
    const bool printed = schedule_fields::AmountOrZero(items.FieldByName(closing)) != 0;
    std::string text = items.FieldByName(remark)->AsString().bytes();
    // With the carriage returns gone, each line break is one '\n', which is what RemarkLines
    // counts.
    std::erase(text, '\r');
    remarks.Text = Cp932String(text);
    // A remark of two lines gives 48, one without text 24, and an item without an amount 0.
    const double height = printed ? 24.0 * RemarkLines(text) : 0;
    band.Height = height;
    for (const auto& object : band.Objects) {
      object->Visible = printed;
      // Every object takes the full height, so the cells of a row stay equally tall beside a long
      // remark.
      object->Size.Height = height;
    }
  };
  // The handlers fire in here, while the tables are open; close_after runs once the result is
  // made.
  return report->Prepare();
}

void PreviewPropertyInventory2(TProgram& program, PropertyInventory2Model& model, QWidget* owner) {
  platform::ShowReportPreview(PreparePropertyInventory2(program, model), owner);
}

}  // namespace app
