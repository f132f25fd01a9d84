/*
 * Turns the ticked account levels and classes into a query, strips the blanks from the names it
 * returns and hands the rows to the label printer. The chart choice reaches the modal screen
 * through a file-level variable that is set only while the screen runs. A click checks its input
 * before the statement is built, because without a level or a class there is no statement.
 */
#include "app/controls/index_labels_model.h"

#include <charconv>

#include "app/core/text_helpers.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

// Joins the fragments of the ticked boxes: the first stands alone, the rest
// follow with " or".
void AddCondition(std::string& condition, bool ticked, const char* first, const char* later) {
  // An empty string is what marks the first fragment, so each group needs a string of its own.
  // Large and input accounts ticked give FlgA=3 or FlgA=0.
  if (ticked) condition += condition.empty() ? first : later;
}

// Accepts " +12 "; refuses blanks alone, "12a", where parsing stops early, and 99999999999, which
// overflows an int.
bool IsInteger(const std::string& text) {
  // As the platform's integer conversion: blanks around, an optional sign.
  std::size_t begin = text.find_first_not_of(' ');
  std::size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return false;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  // from_chars takes a minus but not a plus.
  if (*first == '+') ++first;
  int value = 0;
  auto [stop, error] = std::from_chars(first, last, value);
  return error == std::errc() && stop == last;
}

int chart_requested = 0;

void Refuse(const Cp932String& message) {
  platform::MessageDlg(message, platform::TMsgDlgType::mtWarning, platform::mbOK);
}

}  // namespace

platform::TModalResult ShowIndexLabels(int chart_choice, QWidget* owner) {
  // Kept so that a call made while another screen is open gives that screen its own choice back,
  // also when an exception passes through.
  const int outer = chart_requested;
  chart_requested = chart_choice;
  try {
    const platform::TModalResult result = platform::ShowModalScreen(kIndexScreen, owner);
    chart_requested = outer;
    return result;
  } catch (...) {
    chart_requested = outer;
    throw;
  }
}

int IndexChartRequested() { return chart_requested; }

Cp932String NoLevelChosenMessage() {
  return Cp932String::FromUtf8("印刷する科目の階層（大科目・中科目・小科目の計科目・入力科目）を一つ以上選んでください。");
}

Cp932String NoClassChosenMessage() {
  return Cp932String::FromUtf8("印刷する科目の区分（資産・負債・収入・支出）を一つ以上選んでください。");
}

TIndexModel::TIndexModel() {
  query1_.SetSessionName("BBB");
  query1_.SetDatabaseName("WWW");
}

TIndexModel::~TIndexModel() { query1_.Close(); }

// Boxes within a group widen the choice, and the two groups narrow each other. The brackets around
// each group matter, since "and" binds tighter than "or" in SQL. Yields nullopt when either group
// has nothing ticked.
std::optional<std::string> TIndexModel::Statement() const {
  std::string levels;
  AddCondition(levels, LargeAccounts, " FlgA=3 ", " or FlgA=3 ");
  AddCondition(levels, MiddleAccounts, " FlgA=2 ", " or FlgA=2 ");
  AddCondition(levels, SubtotalAccounts, " FlgA=1 ", " or FlgA=1 ");
  AddCondition(levels, InputAccounts, " FlgA=0 ", " or FlgA=0 ");
  std::string classes;
  AddCondition(classes, AssetAccounts, " (FlgB=1 and FlgC=0)", " or (FlgB=1 and FlgC=0)");
  AddCondition(classes, LiabilityAccounts, " (FlgB=1 and FlgC=1)", " or (FlgB=1 and FlgC=1)");
  AddCondition(classes, ReceiptAccounts, " (FlgB=2 and FlgC=1)", " or (FlgB=2 and FlgC=1)");
  AddCondition(classes, PaymentAccounts, " (FlgB=2 and FlgC=0)", " or (FlgB=2 and FlgC=0)");
  if (levels.empty() || classes.empty()) return std::nullopt;
  // Choice 1 reads kamoku2 and keeps FlgG from 500 to 510, both included. Any other choice reads
  // kamoku and drops what lies strictly between 100 and 300.
  const bool funds = ChartChoice == 1;
  std::string statement = funds ? " Select * from kamoku2 Where Not (FlgG<500 or FlgG>510) and "
                                : " Select * from kamoku Where Not (FlgG>100 and FlgG<300) and  ";
  statement += "(" + levels + ")" + " and " + "(" + classes + ")";
  // One nonzero amount of the three is enough to keep an account.
  if (UsedAccountsOnly) statement += Cp932String::FromUtf8(" and (借方<>0 or 貸方<>0 or 残高合計<>0)").bytes();
  statement += funds ? " Order By SNo " : " Order By code ";
  return statement;
}

bool TIndexModel::Button2Click(TIndexLabelPrinter& printer) {
  if (!IsInteger(FontCount.bytes())) {
    platform::MessageDlg(Cp932String(Cp932String::FromUtf8("フォント数「").bytes() + FontCount.bytes() +
                                     Cp932String::FromUtf8("」は数値として読めません。半角の数字で入力してください。").bytes()),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    return false;
  }
  // An empty condition would send "()" to the engine: refuse before any SQL.
  const bool no_level = !(LargeAccounts || MiddleAccounts || SubtotalAccounts || InputAccounts);
  // With both groups empty, the message about the levels is the one shown.
  const bool no_class = !(AssetAccounts || LiabilityAccounts || ReceiptAccounts || PaymentAccounts);
  if (no_level || no_class) {
    Refuse(no_level ? NoLevelChosenMessage() : NoClassChosenMessage());
    return false;
  }
  // A click that ended in an exception may have left the query open.
  query1_.Close();
  // Statement() tests the same eight boxes as the checks above, so it has a value here.
  query1_.SetSQL(*Statement());
  query1_.Open();
  // The names print without their blanks; the result is the query's own
  // copy, so the chart keeps its names.
  const std::string name_field = Cp932String::FromUtf8("科目名").bytes();
  query1_.First();
  while (!query1_.Eof()) {
    platform::TField* name = query1_.FieldByName(name_field);
    query1_.Edit();
    name->SetAsString(RemoveSpaces(name->AsString()));
    query1_.Post();
    query1_.Next();
  }
  // The loop leaves the query at its end; the printer is given it back on the first row.
  query1_.First();
  printer.PrintLabels(query1_, Sheet);
  query1_.Close();
  return true;
}

}  // namespace app
