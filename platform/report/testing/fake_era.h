#pragma once
// A stand-in for the program's era formatter: "ggge年m月d日" gives
// "令和8年4月1日" for 2026-04-01 (Reiwa from 2019 only), any other format
// "yyyy.m.d".

#include "platform/report/report_expression.h"

namespace platform::testing {

Cp932String FakeEraDate(const Cp932String& format, TDateTime value);

}  // namespace platform::testing
