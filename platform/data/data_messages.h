/*
 * Holds the error texts of the data layer as compile-time constants and declares the function that
 * fills in their arguments. A text without a placeholder goes to the error call as it is; the
 * others pass through FormatMessage first. The number and order of placeholders matter to every
 * caller, since the arguments are plain text and nothing checks them against the pattern.
 */
#pragma once
// The data-access layer's own messages (UTF-8). Each "%s" takes one argument
// in order.

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view SDataSetOpen =
    "データセットが開かれているため, この操作は実行できません";
inline constexpr std::string_view SDataSetClosed =
    "データセットが閉じているため, この操作は実行できません";
inline constexpr std::string_view SNotEditing = "データセットが編集モードでも挿入モードでもありません";
inline constexpr std::string_view SDataSetReadOnly = "読み取り専用のデータセットは変更できません";
inline constexpr std::string_view SDataSetEmpty = "データセットが空のため, この操作は実行できません";
inline constexpr std::string_view SRecordNotFound = "レコードが見つかりません";
inline constexpr std::string_view SBookmarkNotFound = "ブックマークが見つかりません";
inline constexpr std::string_view SFieldNotFound = "項目 '%s' が見つかりません";
inline constexpr std::string_view SDuplicateFieldName = "項目名 '%s' が重複しています";
inline constexpr std::string_view SFieldRequired = "項目 '%s' には値が必要です";
inline constexpr std::string_view SFieldReadOnly = "項目 '%s' は変更できません";
// Takes the field name first, then the name of the type it was accessed as.
inline constexpr std::string_view SFieldAccessError = "項目 '%s' に %s としてアクセスできません";
// Takes the rejected value, the field name, then the lowest and the highest valid value, for
// example 300, code, 0 and 255.
inline constexpr std::string_view SFieldRangeError =
    "%s は項目 '%s' の有効な値ではありません. 有効な範囲は %s から %s です";
// Here and in the next three messages the rejected text comes first and the field name second, the
// reverse of SFieldAccessError.
inline constexpr std::string_view SInvalidIntegerValue = "'%s' は項目 '%s' の有効な整数値ではありません";
inline constexpr std::string_view SInvalidFloatValue = "'%s' は項目 '%s' の有効な数値ではありません";
inline constexpr std::string_view SInvalidBoolValue = "'%s' は項目 '%s' の有効な論理値ではありません";
inline constexpr std::string_view SInvalidDateTime = "'%s' は項目 '%s' の有効な日付時刻ではありません";
// Names only the field; the rejected value does not appear.
inline constexpr std::string_view SInvalidVarValue = "項目 '%s' にこの値は代入できません";
inline constexpr std::string_view SUnsupportedFieldType = "項目 '%s' のデータ型はサポートされていません";
inline constexpr std::string_view SNotBlobField = "項目 '%s' は BLOB 項目ではありません";
inline constexpr std::string_view SLookupInfoError = "項目 '%s' のルックアップ情報が不完全です";
inline constexpr std::string_view SDataSetMissing = "項目 '%s' にはデータセットがありません";
inline constexpr std::string_view SFieldIndexError = "項目番号が範囲外です";
inline constexpr std::string_view SIndexNotFound = "インデックス '%s' が見つかりません";
inline constexpr std::string_view SNoIndexForFields = "項目 '%s' のインデックスが見つかりません";
inline constexpr std::string_view SDuplicateIndexName = "インデックス名 '%s' が重複しています";
inline constexpr std::string_view SParameterNotFound = "パラメータ '%s' が見つかりません";
inline constexpr std::string_view SCircularDataLink = "データリンクが循環しています";
inline constexpr std::string_view SDataSourceChange = "データソースは変更できません";
inline constexpr std::string_view SNotSupported = "この操作はサポートされていません";
inline constexpr std::string_view SStreamReadError = "ストリームの読み込みエラーです";

// The pattern with each "%s" replaced by the next argument.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace platform
