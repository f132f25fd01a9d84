#pragma once
// Errors of the report layer: a layout that cannot be read, a name that finds
// nothing, an expression that cannot be parsed, an output that cannot be
// written. The message (UTF-8) names what is missing or wrong.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class EReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view SReportLayoutUnreadable = "レポートのレイアウト「%s」を読めません: %s";
inline constexpr std::string_view SReportLayoutInvalid = "レポートのレイアウト「%s」の誤り: %s";
inline constexpr std::string_view SReportObjectNotFound = "レポートの部品「%s」がありません";
inline constexpr std::string_view SReportObjectWrongKind = "レポートの部品「%s」は%sではありません";
inline constexpr std::string_view SReportDataSetNotFound = "「%s」: データセット「%s」がありません";
inline constexpr std::string_view SReportFieldNotFound = "「%s」: データセット「%s」に項目「%s」がありません";
inline constexpr std::string_view SReportVariableNotFound = "「%s」: 変数「%s」がありません";
inline constexpr std::string_view SReportExpressionError = "「%s」: 式「%s」の誤り: %s";
inline constexpr std::string_view SReportOutputError = "レポートを「%s」に出力できません: %s";

// The pattern with each "%s" replaced by the next argument.
std::string ReportMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace platform
