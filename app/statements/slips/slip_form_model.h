#pragma once
// The five slip forms that read the journal themselves (書式１, ２, ３, ５
// and １１): their journal query `Query1` over `denpyou1` for the voucher
// range with the chart lookups and calculated fields, the income and payment
// tests, and the captions each page (or voucher) prints with. No Qt: the
// print (slip_form_print.h) lays these onto the form's layout.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/statements/slips/slip_form_request.h"

namespace kura {
class TKuraQuery;
}
namespace platform {
class TDataSet;
}

namespace app {

class TProgram;

enum class TSlipForm { Form1, Form2, Form3, Form5, Form11 };

struct TSlipFormInfo {
  TSlipForm Form;
  int FormatIndex;      // RadioGroup1's item index
  const char* Screen;   // the name the form is opened by
  const char* Caption;  // UTF-8
  const char* Layout;   // under reports/
};

const TSlipFormInfo& SlipFormInfo(TSlipForm form);
// The form that prints format `index` (RadioGroup1); none for the layouts'
// formats (4, 6 to 10).
std::optional<TSlipForm> SlipFormOfFormat(int index);

// One row of the chart `kamoku` as the forms read it.
struct TSlipChartRow {
  std::string code;
  Cp932String name;  // 科目名
  std::string FlgA;  // compared as text
  std::optional<int> FlgB, FlgC, FlgE;
};

// The chart in code order.
class TSlipFormChart {
 public:
  explicit TSlipFormChart(std::vector<TSlipChartRow> rows);
  // The data folder's `kamoku`.
  static TSlipFormChart Load();
  const TSlipChartRow* Find(const std::string& code) const;
  // The name, spaces removed, of the nearest row at or above `code` with
  // FlgA 2 or 3 (only 2 when `level2_only`); empty when the chart lacks the
  // account or no such row comes before it.
  Cp932String GroupName(const std::string& code, bool level2_only) const;
  // The same for two accounts in one scan of the chart.
  std::pair<Cp932String, Cp932String> GroupNames(const std::string& debit, const std::string& credit) const;

 private:
  std::vector<TSlipChartRow> rows_;
  std::map<std::string, std::size_t> index_;
};

// Sub-account names by (account, sub-account).
using TSlipSubAccounts = std::map<std::pair<std::string, std::string>, Cp932String>;

// One journal line with the lookups the forms read.
struct TSlipLine {
  int SNo = 0;
  int Sub_No = 0;
  std::string Lcode, Rcode, LHcode, RHcode;
  std::optional<double> Lkingaku, Rkingaku;
  // Empty when the chart lacks the account.
  std::optional<int> FlgBL, FlgBR, FlgCL, FlgCR, FlgEL, FlgER;
  Cp932String kamokumeiL, kamokumeiR;
};

TSlipLine SlipLineOf(const std::string& Lcode, const std::string& Rcode, const TSlipFormChart& chart);

// The code range is in force when both of Edit15 and Edit16 hold text.
bool SlipCodeRangeInForce(const TSlipRequest& request);
// Formats 1, 5 and 11: the credit code in the range, or a fund account
// credited against an expense account.
bool SlipPaymentTest(const TSlipLine& line, const TSlipRequest& request);
// Formats 1, 5 and 11: the debit code in the range, or an income account
// credited against a fund account. Overrides the payment test.
bool SlipIncomeTest(const TSlipLine& line, const TSlipRequest& request);

// The calculated fields of `Query1`.
struct TSlipLineFields {
  Cp932String kamokucode, kamokumei, kamokumeiLH, kamokumeiRH, kamokukou;
  Cp932String hojokamokumeiL, hojokamokumeiR;
  std::optional<double> Pkingaku2;
  Cp932String kamokumei2;
  Cp932String PkamokumeiL, PkamokumeiR, kamokukouL, kamokukouR;
};

TSlipLineFields SlipLineFields(TSlipForm form, const TSlipLine& line, const TSlipRequest& request,
                               const TSlipFormChart& chart, const TSlipSubAccounts& sub_accounts);

// 'yyyy" 年 "m" 月 "d" 日 "'.
Cp932String SlipIssueDateText(platform::TDateTime date);

// What the detail band of formats 1, 5 and 11 prints with. The captions of
// one page stay for the next: a line that passes neither test changes only
// the title.
struct TSlipCaptions {
  Cp932String QRLabel1;  // the title
  bool TitleRed = false;
  Cp932String QRLabel8, QRLabel9, QRLabel14, QRLabel17, L1, L2, L3, Lhouhou, QRLabel6;
  bool Ldono = true;               // the addressee printed
  bool QRLabel16 = true;           // the name-and-seal line and its rule printed
  std::array<bool, 8> QRRectEx{};  // the diagonals of the seal boxes
};

// The captions before the first page: the layout's texts with the
// settings screen's values.
TSlipCaptions SlipStartCaptions(TSlipForm form, const TSlipRequest& request);
void ApplySlipLineCaptions(TSlipForm form, const TSlipLine& line, const TSlipLineFields& fields,
                           const TSlipRequest& request, TSlipCaptions& captions);

// What the voucher header of format 2 prints with; kept from one voucher
// to the next like the captions above.
struct TSlipVoucherCaptions {
  Cp932String QRLabel1, QRLabel14, QRLabel17, QRLabel23, QRLabel8;
  bool Footer = true;  // the invoice and receipt part printed
  std::array<bool, 8> QRRectEx{};
};

TSlipVoucherCaptions SlipStartVoucherCaptions(const TSlipRequest& request);
void ApplySlipVoucherCaptions(const TSlipLine& first_line, const TSlipRequest& request, TSlipVoucherCaptions& captions);
// The seal diagonals of the first `boxes` boxes under CheckBox1, applied over
// what `marks` holds (CheckBox1 off leaves them as they are).
void ApplySlipSealMarks(const TSlipRequest& request, int boxes, std::array<bool, 8>& marks);

// A voucher-range box as the forms read it: a whole number, else 0.
int SlipRangeBound(const Cp932String& text);

// One form's data: the chart, the sub-accounts, the department names and
// `Query1` with its calculated fields, over the data folder.
class SlipFormModel {
 public:
  SlipFormModel(TProgram& program, TSlipForm form, const TSlipRequest& request);
  ~SlipFormModel();
  SlipFormModel(const SlipFormModel&) = delete;
  SlipFormModel& operator=(const SlipFormModel&) = delete;

  TSlipForm Form() const { return form_; }
  const TSlipRequest& Request() const { return request_; }
  // Opens `Query1` for the range Edit2 … Edit3.
  void Open();
  void Close();
  kura::TKuraQuery& Query1();
  // The current row of `Query1` with its lookups.
  TSlipLine CurrentLine();
  // The calculated fields of `line`.
  TSlipLineFields FieldsOf(const TSlipLine& line) const;
  // `HeadM.法人名` of the program folder (formats 2 and 3).
  Cp932String CorporationName();

 private:
  void CalcFields(platform::TDataSet& row);
  double VoucherTotal(int sno);

  TProgram& program_;
  TSlipForm form_;
  const TSlipRequest& request_;
  std::unique_ptr<TSlipFormChart> chart_;
  TSlipSubAccounts sub_accounts_;
  std::map<int, Cp932String> departments_;
  std::map<int, double> voucher_totals_;
  std::unique_ptr<kura::TKuraQuery> query1_;
};

}  // namespace app
