/*
 * Turns the cash book's current state into report pages. The model recalculates and stores its
 * rows first; the header and summary texts are then filled from the labels and the model's period
 * and totals, and a query over the stored rows feeds the detail lines. The texts and the query
 * both depend on those first two steps, so the order matters. The preview entry point runs the
 * same preparation and hands the pages to the preview screen.
 */
#include "app/journal/cash_book/cash_book_print.h"

#include <memory>

#include "app/controls/report_grid_print.h"
#include "app/controls/report_layouts_print.h"
#include "app/journal/cash_book/cash_book_model.h"
#include "engine/components/kura_query.h"
#include "platform/os/clock.h"
#include "platform/os/cp932.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace cash_book_print_parts {

// The visible rows with the counter account's name from the department's
// work chart, in the grid's order.
constexpr char kPrintRows[] =
    "Select I.SNo, I.Sub_No, I.hizuke, I.BCode, K.科目名 As kamokumei, I.Ikingaku, I.Okingaku, I.tekiyou1, "
    "I.tekiyou2 From InputMoto I Left Join kamoku K On K.code = I.BCode Where I.AHCode = :AHCode "
    "Order By I.SNo, I.Sub_No";
// The same for an account without sub-accounts.
constexpr char kPrintRowsNoSub[] =
    "Select I.SNo, I.Sub_No, I.hizuke, I.BCode, K.科目名 As kamokumei, I.Ikingaku, I.Okingaku, I.tekiyou1, "
    "I.tekiyou2 From InputMoto I Left Join kamoku K On K.code = I.BCode Where I.AHCode Is Null "
    "Order By I.SNo, I.Sub_No";

Cp932String Utf8(const std::string& text) { return Cp932String::FromUtf8(text); }

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string PrintDateText(platform::TDateTime value) { return platform::FormatDateTime("yyyy/mm/dd", value); }

}  // namespace cash_book_print_parts

using namespace cash_book_print_parts;

platform::TPreparedReport PrepareCashBookPrint(CashBookModel& model, const TCashBookPrintLabels& labels) {
  model.Button9Click();
  // The query below reads `InputMoto` from the database rather than the model's rows, so without
  // this store it would print whatever the table held before.
  model.StoreWorkTable();
  // The layout rules its headings and lines with the grid components.
  RegisterReportGridObjects();
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout("journal/cash_book.json"));
  // Objects are looked up by their name in the layout, so a name used here has to exist there.
  // Values arrive as UTF-8 and are converted to CP932.
  auto set = [&report](const char* name, const std::string& utf8) { report->TextByName(name).Text = Utf8(utf8); };
  set("QuickRep1", "現預金入力");
  set("QRLabel1", labels.Account.toStdString() + "    " + labels.SubAccount.toStdString());
  set("QRLabel2", PrintDateText(model.From()));
  set("QRLabel4", PrintDateText(model.To()));
  set("QRLabel5", "繰越金" + model.TotalText(&TCashTotals::Carried));
  set("QRLabel6", "収入合計" + model.TotalText(&TCashTotals::Receipts));
  set("QRLabel7", "支出合計" + model.TotalText(&TCashTotals::Payments));
  set("QRLabel8", "残高" + model.TotalText(&TCashTotals::Balance));
  set("QRLabel9", labels.Department.toStdString());
  const platform::LocalDateTime now = platform::GetLocalTime();
  // The text takes 16 characters plus the terminator, as in "2024/06/15 09:30".
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d", now.Year, now.Month, now.Day, now.Hour, now.Minute);
  set("QRSysData1", stamp);
  kura::TKuraQuery rows;
  rows.SetName("CashBookPrintQuery");
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  const Cp932String& sub = model.State().CashSubCode;
  // In SQL a comparison with Null is never true, so an account without sub-accounts cannot go
  // through `= :AHCode`; its statement tests for Null and has no parameter to set.
  rows.SetSQL(Utf8(sub.empty() ? kPrintRowsNoSub : kPrintRows).bytes());
  if (!sub.empty()) rows.ParamByName("AHCode").SetAsString(sub);
  rows.Open();
  report->SetDataSet("frxDBDataset1", &rows);
  // The report reads the rows while it prepares, so the query stays open until the pages are
  // complete.
  platform::TPreparedReport pages = report->Prepare();
  rows.Close();
  return pages;
}

void PreviewCashBook(CashBookModel& model, const QString& department, const QString& account,
                     const QString& sub_account, QWidget* owner) {
  platform::ShowReportPreview(PrepareCashBookPrint(model, {department, account, sub_account}), owner);
}

}  // namespace app
