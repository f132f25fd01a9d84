/*
 * Chooses tax figures by comparing a date with two cutover days, and fills class names by tax
 * method through a small setter that converts UTF-8 to CP932.
 */
#include "app/program/tax_rates.h"

namespace app {

namespace {

platform::TDateTime Day(int year, int month, int day) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(year, month, day, value);
  return value;
}

}  // namespace

platform::TDateTime TaxCutoverDay() { return Day(2014, 4, 1); }
platform::TDateTime TenPercentDay() { return Day(2019, 10, 1); }

TTaxRates TaxRatesOn(platform::TDateTime date) {
  TTaxRates rates;
  // The latest cutover is tested first; in the other order a 2020 date would match the 2014 branch
  // and get 8 %.
  if (date >= TenPercentDay()) {
    rates.TaxFactor = 1.10;
    rates.TaxRate = 0.10;
    rates.NationalTaxRate = 0.078;
    // The national rate times this ratio gives the local rate: 0.078 * 22 / 78 = 0.022, and 0.078
    // + 0.022 = 0.10.
    rates.LocalTaxRatio = 22.0 / 78.0;
  } else if (date >= TaxCutoverDay()) {
    rates.TaxFactor = 1.08;
    rates.TaxRate = 0.08;
    rates.NationalTaxRate = 0.063;
    // Likewise 0.063 * 17 / 63 = 0.017, which makes up the 0.08.
    rates.LocalTaxRatio = 17.0 / 63.0;
  } else {
    rates.TaxFactor = 1.05;
    rates.TaxRate = 0.05;
    rates.NationalTaxRate = 0.04;
    rates.LocalTaxRatio = 0.25;
  }
  rates.TaxFactorTable = {0, 0, 0, rates.TaxFactor, 0, rates.TaxFactor};
  return rates;
}

void ApplyTaxClassNames(int method, TTaxClassNames& names) {
  auto set = [&](int entry, const char* utf8) { names[entry] = platform::Cp932String::FromUtf8(utf8); };
  if (method == 0) {
    const char* standard[] = {"非課税", "課　税", "個別対応", "使途特定", "使途不特定", "その他"};
    for (int entry = 0; entry < 6; ++entry) set(entry, standard[entry]);
    set(6, "");
    set(7, "");
    set(10, "");
    set(11, "課　税5%");
    set(12, "");
  } else {
    const char* simplified[] = {"非課税", "第一種90%", "第二種80%", "第三種70%", "第四種60%", "第五種50%", "第六種40%"};
    for (int entry = 0; entry < 7; ++entry) set(entry, simplified[entry]);
    set(7, "");
  }
}

}  // namespace app
