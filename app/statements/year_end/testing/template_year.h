#pragma once
// A new school's first year on a shipped template chart, taken from an
// empty data folder the way a user takes it: the template charts laid into
// the program folder, departments 1 "高等学校" and 2 "中学校" named in the
// department register and its "実　行" taking the template in, the chart
// screen closed (which gives every named department its chart), then
// department 1's opening balance sheet and a year of cash vouchers written
// and the year's totals run as the period dialog runs them.
//
// Fiscal year 2024-04-01 to 2025-03-31. Openings: 現金 300,000; 普通預金
// 20,000,000; 土地 50,000,000; 建物 80,000,000 less 16,000,000 accumulated
// depreciation; 教育研究用機器備品 6,000,000 less 2,000,000; 長期借入金
// 10,000,000; 第１号基本金 110,000,000; the balance-sheet difference
// 18,300,000. Vouchers: 授業料 30,000,000 and 入学金 5,000,000 into 普通預金;
// 教員人件費 8,000,000 and 職員人件費 3,000,000 from it; supplies 120,000
// (education) and 30,000 (administration) in cash; 教育研究用機器備品
// 1,500,000; 光熱水費 400,000; 200,000 drawn into cash; 5,000,000 moved
// into 定期預金.

#include <string>
#include <vector>

#include "app/testing/book_program.h"

namespace app::testing {

class TTemplateYear {
 public:
  // `root` ends with '/' and exists. Throws std::runtime_error naming the
  // step that did not go through.
  TTemplateYear(const std::string& root, int template_number);

  TProgram& Program() { return books_.Program(); }
  TDM& DM() { return books_.DM(); }
  // The templates start-up laid into the program folder.
  const std::vector<int>& Installed() const { return installed_; }
  // The code of the supplies account of education, and of administration
  // (one and the same 経費 account in the template that does not split).
  const std::string& EducationSupplies() const { return education_supplies_; }
  const std::string& AdministrationSupplies() const { return administration_supplies_; }

  // The period dialog's "実    行" for department 1 and the whole year.
  void RunYear();

 private:
  TBookProgram books_;
  std::vector<int> installed_;
  std::string education_supplies_ = "52010";
  std::string administration_supplies_;
};

}  // namespace app::testing
