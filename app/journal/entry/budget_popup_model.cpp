/*
 * Works out the three amounts, their captions and the department and account lines for one
 * department and account code. FormActivate looks the account up, sums its bookings on both sides,
 * and sets them against either a budget or an opening balance. All reads share query1_, so each
 * result is copied out and the query closed before the next SQL is set.
 */
#include "app/journal/entry/budget_popup_model.h"

#include <cmath>
#include <cstdio>

#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "platform/data/field.h"

namespace app {

namespace budget_popup_parts {

// The two sums of the amount booked, as the popup has always run them.
constexpr char kDebitSum[] = "Select Sum(Lkingaku) kin From denpyou1 Where FlgT = :Bum and LCode = :PM1";
constexpr char kCreditSum[] = "Select Sum(Rkingaku) kin From denpyou1 Where FlgT = :Bum and RCode = :PM1";
constexpr char kDepartment[] = "Select Bumonmei From BUMON Where code=:code";
// This text and the next contain Japanese column names and are passed through PopupText before
// use; the ASCII ones go to the query as they are.
constexpr char kAccount[] =
    "Select FlgB, FlgC, 科目名, 予算, 期首繰越 From Mkamoku Where B_ID=:B_ID and code=:code";
constexpr char kFundLine[] = "Select 科目名, 予算 From Mkamoku2 Where B_ID=:B_ID and FlgC=:FlgC and code=:code";

Cp932String PopupText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// Null counts as 0. llround takes halves away from zero, so 1234.5 becomes 1235.
Yen PopupYen(platform::TField& field) { return field.IsNull() ? 0 : static_cast<Yen>(std::llround(field.AsFloat())); }

}  // namespace budget_popup_parts

using namespace budget_popup_parts;

std::string FormatYen(Yen amount) {
  const std::string digits = std::to_string(amount < 0 ? -amount : amount);
  std::string grouped = amount < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // with 6 left and one with 3 left, giving 1,234,567. The sign is kept out of the count.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

BudgetPopupModel::BudgetPopupModel(TProgram& program, TBudgetPopupTarget& target)
    : program_(program), target_(target) {
  query1_.SetSessionName("BBB");
  query1_.SetDatabaseName("AAA");
}

BudgetPopupModel::~BudgetPopupModel() { query1_.Close(); }

// Reuses query1_, so the caller must be done with its own result. A sum over no bookings is null
// in SQL and comes back as 0.
Yen BudgetPopupModel::Sum(const char* sql) {
  query1_.Close();
  query1_.SetSQL(sql);
  query1_.ParamByName("Bum").SetAsInteger(target_.TargetDept);
  query1_.ParamByName("PM1").SetAsString(target_.TargetCode);
  query1_.Open();
  const Yen sum = query1_.Eof() ? 0 : PopupYen(*query1_.FieldByName("kin"));
  query1_.Close();
  return sum;
}

void BudgetPopupModel::FormActivate() {
  // Reset first, so a code that is not found shows zeros and not the amounts of the previous
  // activation.
  first_ = booked_ = third_ = 0;
  dept_text_ = Cp932String();
  query1_.Close();
  query1_.SetSQL(kDepartment);
  query1_.ParamByName("code").SetAsInteger(target_.TargetDept);
  query1_.Open();
  if (!query1_.Eof()) {
    char number[16];
    // Pads the number to three places, so department 4 becomes two spaces, the 4 and one more
    // space.
    std::snprintf(number, sizeof number, "%3d ", target_.TargetDept);
    dept_text_ = Cp932String(number + RemoveSpaces(query1_.FieldByName("Bumonmei")->AsString()).bytes());
  }
  query1_.Close();

  query1_.SetSQL(PopupText(kAccount).bytes());
  query1_.ParamByName("B_ID").SetAsInteger(target_.TargetDept);
  query1_.ParamByName("code").SetAsString(target_.TargetCode);
  query1_.Open();
  const bool found = !query1_.Eof();
  int side = 0, statement = 0;
  Cp932String name;
  Yen budget = 0, opening = 0;
  if (found) {
    side = query1_.FieldByName("FlgC")->IsNull() ? 0 : query1_.FieldByName("FlgC")->AsInteger();
    statement = query1_.FieldByName("FlgB")->IsNull() ? 0 : query1_.FieldByName("FlgB")->AsInteger();
    name = query1_.FieldByName(PopupText("科目名").bytes())->AsString();
    budget = PopupYen(*query1_.FieldByName(PopupText("予算").bytes()));
    opening = PopupYen(*query1_.FieldByName(PopupText("期首繰越").bytes()));
  }
  query1_.Close();

  if (found) {
    const Yen debits = Sum(kDebitSum);
    const Yen credits = Sum(kCreditSum);
    // Counts the account's own side as positive: with debits 500 and credits 200 this is 300 for
    // side 0 and -300 otherwise.
    booked_ = side == 0 ? debits - credits : credits - debits;
    if (statement != 1) {
      const std::string& product = program_.Settings().ProductCode.bytes();
      // These products budget on the account itself, not on a fund line.
      if (product != "vesM7K2" && product != "vesN8K3") {
        // The fund line replaces the account's own budget and name. If there is no such line they
        // stay 0 and empty, and the difference is just the booked amount negated.
        budget = 0;
        name = Cp932String();
        query1_.SetSQL(PopupText(kFundLine).bytes());
        query1_.ParamByName("B_ID").SetAsInteger(target_.TargetDept);
        query1_.ParamByName("FlgC").SetAsInteger(side);
        query1_.ParamByName("code").SetAsString(target_.TargetCode);
        query1_.Open();
        if (!query1_.Eof()) {
          budget = PopupYen(*query1_.FieldByName(PopupText("予算").bytes()));
          name = query1_.FieldByName(PopupText("科目名").bytes())->AsString();
        }
        query1_.Close();
      }
      target_.Captions = {"予　　　算", "執　行　額", "差　　　異"};
      first_ = budget;
      // A budget of 1000 with 300 booked leaves 700; booking more than the budget makes this
      // negative.
      third_ = budget - booked_;
    } else {
      target_.Captions = {"期首繰越", "増 減 額", "残高合計"};
      first_ = opening;
      third_ = opening + booked_;
    }
  }
  std::string code = target_.TargetCode.bytes();
  // Right-aligns the code in five places, so 123 gets two leading spaces. The test also keeps the
  // unsigned 5 - size() from wrapping for longer codes.
  if (code.size() < 5) code.insert(0, 5 - code.size(), ' ');
  account_text_ = Cp932String(code + " " + RemoveSpaces(name).bytes());
}

}  // namespace app
