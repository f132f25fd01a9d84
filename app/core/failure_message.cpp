#include "app/core/failure_message.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "app/core/file_failure.h"
#include "app/core/folder_writes.h"
#include "engine/foundation/engine_error.h"

namespace app {

using platform::Cp932String;

namespace {

constexpr char kAskSupport[] = "直らないときは、「詳細」の内容をヴェルミドにお知らせください。";
constexpr char kRunRepair[] = "メインメニューの「破損ファイルの修復」を実行してください。";

// The text of a failure as UTF-8: the program's messages are UTF-8, the
// engine's context names (a Japanese field name) CP932.
std::string AsUtf8(const std::string& raw) {
  try {
    Cp932String::FromUtf8(raw);
    return raw;
  } catch (const platform::ECp932ConversionError&) {
  }
  return platform::Cp932ToUtf8ForDisplay(raw);
}

// The last part of a path, without the table files' extension: the name the
// user knows the table by.
std::string TableOf(const std::string& path) {
  std::string name = path;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (const char* extension : {".DAT", ".IDX", ".BLB", ".dat", ".idx", ".blb"}) {
    const std::string_view ext(extension);
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      name.erase(name.size() - ext.size());
      break;
    }
  }
  return AsUtf8(name);
}

// The folder of a table path, or empty when the path names none, as the
// system names it: the engine writes its paths with backslashes between
// folders (in UTF-8 no character holds that byte).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  std::string folder = AsUtf8(path.substr(0, slash + 1));
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

std::string Named(const std::string& what, const std::string& name) {
  return name.empty() ? what : what + "「" + name + "」";
}

// A journal the engine kept aside instead of rolling it back: its name ends
// in ".JNL.BAD" (".JNL.BAD.1" and on).
bool IsJournalKeptAside(const kura::EKuraEngineError& error) {
  return error.Table.find(".JNL.BAD") != std::string::npos;
}

std::string JournalCause(const kura::EKuraEngineError& error) {
  std::string table = error.Table.substr(0, error.Table.find(".JNL.BAD"));
  const std::string kept = TableOf(error.Table);
  table = TableOf(table);
  // Made against other files: the table is not the one the crash left
  // half-written (a backup restored beside the journal), so it is whole.
  if (error.Message.find("made for other files") != std::string::npos) {
    return Named("テーブル", table) +
           "の横に、以前に異常終了したときの書きかけの記録（ジャーナル）が残っていましたが、"
           "今のデータ（バックアップから戻したデータなど）のものではないため、データには当てずに「" +
           kept + "」として別に残しました。今のデータはそのまま無事ですので、このまま作業を続けられます。";
  }
  return Named("テーブル", table) +
         "の横に、異常終了したときの書きかけの記録（ジャーナル）が残っていましたが、壊れていて戻せないため「" + kept +
         "」として別に残しました。データが書きかけになっているおそれがあります。" + kRunRepair;
}

// A folder the program cannot write, named with why when it is known.
std::string FolderCause(const std::string& folder, const std::optional<std::string>& refusal) {
  const std::string place = Named("フォルダ", folder);
  return (refusal ? place + *refusal + "ので、データを書き込めません。" : place + "に書き込めません。") +
         "フォルダの設定を確かめるか、書き込めるフォルダをデータパスに選んでください。";
}

// A table file the engine found damaged (a journal kept aside is not: the
// table itself is whole or told by the journal's own cause).
bool IsDamage(const kura::EKuraEngineError& error) {
  switch (error.ErrorCode) {
    case kura::KURA_HEADERCORRUPT:
    case kura::KURA_OLDVERSION: return !IsJournalKeptAside(error);
    case kura::KURA_FILECORRUPT:
    case kura::KURA_MEMOCORRUPT:
    case kura::KURA_INDEXCORRUPT:
    case kura::KURA_INVALIDBLOBOFFSET:
    case kura::KURA_INVALIDBLOBLEN: return true;
    default: return false;
  }
}

std::string EngineCause(const kura::EKuraEngineError& error) {
  const std::string table = TableOf(error.Table);
  const std::string folder = FolderOf(error.Table);
  // A full disk still lets the folder make an empty file: only the system's
  // own error tells it from a folder that refuses writes. (The system's
  // error is read for the codes of a failed system call alone: after any
  // other failure it is whatever an earlier call left.)
  const bool system_call = error.ErrorCode == kura::KURA_WRITEERR || error.ErrorCode == kura::KURA_OSUNKNOWN;
  if (system_call && IsDiskFull(error.OSErrorCode)) return DiskFullCause(folder.empty() ? table : folder);
  switch (error.ErrorCode) {
    case kura::KURA_HEADERCORRUPT:
    case kura::KURA_OLDVERSION:
      if (IsJournalKeptAside(error)) return JournalCause(error);
      [[fallthrough]];
    case kura::KURA_FILECORRUPT:
    case kura::KURA_MEMOCORRUPT:
    case kura::KURA_INDEXCORRUPT:
    case kura::KURA_INVALIDBLOBOFFSET:
    case kura::KURA_INVALIDBLOBLEN:
      return Named("テーブル", table) + "のファイルが壊れています。" + kRunRepair;
    case kura::KURA_WRITEERR:
    case kura::KURA_FILENOACCESS:
    case kura::KURA_NOTSUFFTABLERIGHTS:
    case kura::KURA_OSEACCES: {
      const std::optional<std::string> refusal = FolderWriteRefusal(folder);
      // The engine's sharing refusal shares the code of a denied access.
      if (!refusal && error.ErrorCode == kura::KURA_OSEACCES) {
        return Named("テーブル", table) +
               "は他のユーザーか他のプログラムが使用中です。使っている画面やプログラムを閉じてから、もう一度実行してください。";
      }
      return FolderCause(folder.empty() ? table : folder, refusal);
    }
    case kura::KURA_LOCKED:
    case kura::KURA_LOCKTIMEOUT:
    case kura::KURA_NEEDEXCLACCESS:
    case kura::KURA_RECLOCKFAILED:
    case kura::KURA_TABLEOPEN:
      return Named("テーブル", table) +
             "は他のユーザーか他のプログラムが使用中です。しばらく待つか、使っている画面やプログラムを閉じてから、もう一度実行してください。";
    case kura::KURA_OSENOENT:
      return Named("テーブル", table) + "のファイルが見つかりません。データパスのフォルダが正しいか確かめてください。";
    case kura::KURA_KEYVIOL:
      return Named("テーブル", table) + "に同じ番号のデータがすでにあるため、書き込めませんでした。番号を確かめてください。";
    case kura::KURA_INVALIDFILTER:
    case kura::KURA_NOSUCHFILTER:
    case kura::KURA_SQLPARSE:
    case kura::KURA_INVALIDFIELDNAME:
      return Named("テーブル", table) +
             "からデータを読み出せませんでした（読み出す条件が表の形と合いません）。プログラムを起動し直して"
             "もう一度実行してください。" + kAskSupport;
    default:
      return "データの読み書きでエラーが発生しました（" + Named("テーブル", table) + "、エラー番号 " +
             std::to_string(error.ErrorCode) + "）。もう一度実行しても" + kAskSupport;
  }
}

// The changes a failure took back ("3 change(s) made since the table was
// last written were taken back…" in the error's message item): the table
// is as it was last written, and the user must know how much to type again.
std::string TakeBackNote(const kura::EKuraEngineError& error) {
  const std::string& message = error.Message;
  if (message.find(" were taken back") == std::string::npos) return {};
  std::size_t digits = 0;
  while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9') ++digits;
  if (digits == 0) return {};
  return "\n" + Named("テーブル", TableOf(error.Table)) + "は最後に書き込んだときの状態に戻り、その後の変更 " +
         message.substr(0, digits) + " 件は取り消されました。取り消された入力を確かめて、入力し直してください。";
}

// "'<text>' is not a valid <kind>…": a typed text that did not read as a
// value, whoever raised it.
bool ConversionCause(const std::string& text, std::string& cause) {
  const std::size_t marker = text.find("' is not a valid ");
  const std::size_t open = text.find('\'');
  if (marker == std::string::npos || open == std::string::npos || open >= marker) return false;
  const std::string value = AsUtf8(text.substr(open + 1, marker - open - 1));
  const std::string kind = text.substr(marker + 17);
  std::string as = "数値";
  std::string how = "半角の数字で入力し直してください。";
  if (kind.rfind("date", 0) == 0 || kind.rfind("time", 0) == 0) {
    as = "日付";
    how = "「2026/04/01」のように入力し直してください。";
  } else if (kind.rfind("boolean", 0) == 0) {
    as = "はい・いいえ";
    how = "入力を確かめてください。";
  }
  cause = "入力された「" + value + "」は" + as + "として読めません。" + how;
  return true;
}

TFailureMessage General(const std::string& raw) {
  return {std::string("処理中にエラーが発生しました。もう一度実行しても") + kAskSupport, raw};
}

}  // namespace

bool IsDiskFull(int os_error) { return os_error == ENOSPC || os_error == EDQUOT; }

std::string DiskFullCause(const std::string& folder) {
  return Named("フォルダ", folder) +
         "のあるディスクに空きがないため、データを書き込めません。不要なファイルを削除してディスクに空きを作ってから、"
         "もう一度実行してください。";
}

bool IsForeignText(const std::string& text) {
  // Latin letters without a Japanese character: English, however short.
  const bool all_ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (all_ascii && std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
    return true;
  // Between Japanese characters, three words of Latin letters are prose; a
  // name ('FlgB', denpyou1.DAT) or a path (/home/books/2026/) is not.
  int words = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      words = 0;
      ++i;
      continue;
    }
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    int letters = 0;
    bool path = false;
    while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80 && !std::isspace(static_cast<unsigned char>(text[j]))) {
      letters += std::isalpha(static_cast<unsigned char>(text[j])) ? 1 : 0;
      path = path || text[j] == '/' || text[j] == '\\';
      ++j;
    }
    if (letters >= 2 && !path && ++words >= 3) return true;
    i = j;
  }
  return false;
}

TFailureMessage DescribeFailure(const std::exception& error) {
  const std::string raw = error.what();
  if (const auto* engine = dynamic_cast<const kura::EKuraEngineError*>(&error)) {
    return {EngineCause(*engine) + TakeBackNote(*engine), raw};
  }
  if (const auto* file = dynamic_cast<const EFileFailure*>(&error)) return {file->Cause(), raw};
  std::string cause;
  if (ConversionCause(raw, cause)) return {cause, raw};
  if (dynamic_cast<const std::bad_alloc*>(&error)) {
    return {"メモリが足りません。ほかのプログラムを閉じてから、もう一度実行してください。", raw};
  }
  // The standard library's own words ("stoi", "vector::at") are never the
  // user's: a program fault.
  if (dynamic_cast<const std::logic_error*>(&error) || dynamic_cast<const std::out_of_range*>(&error)) {
    return General(raw);
  }
  if (raw.empty() || IsForeignText(raw)) return General(raw);
  return {AsUtf8(raw), {}};
}

TFailureMessage DescribeSourceFailure(const std::exception& error, const std::string& source,
                                      const std::string& remedy) {
  TFailureMessage failure = DescribeFailure(error);
  const auto* engine = dynamic_cast<const kura::EKuraEngineError*>(&error);
  if (engine == nullptr || !IsDamage(*engine)) return failure;
  const std::string folder = FolderOf(engine->Table);
  failure.Cause = Named("フォルダ", folder.empty() ? source : folder) + "の" + Named("テーブル", TableOf(engine->Table)) +
                  "のファイルが壊れています。" + remedy;
  return failure;
}

TFailureMessage DescribeWriteFailure(const std::exception& error, const std::string& folder) {
  TFailureMessage failure = DescribeFailure(error);
  if (const std::optional<std::string> refusal = FolderWriteRefusal(folder)) {
    failure.Cause = FolderCause(AsUtf8(folder), refusal);
    failure.Details = error.what();
  }
  return failure;
}

std::optional<std::string> FolderWriteWarning(const std::string& folder) {
  const std::optional<std::string> refusal = FolderWriteRefusal(folder);
  if (!refusal) return std::nullopt;
  return FolderCause(AsUtf8(folder), refusal);
}

TFailureMessage DescribeFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return DescribeFailure(failure);
  } catch (...) {
    return General("unknown exception");
  }
}

Cp932String FailureText(const Cp932String& lead, const TFailureMessage& failure) {
  Cp932String cause;
  try {
    cause = Cp932String::FromUtf8(failure.Cause);
  } catch (const platform::ECp932ConversionError&) {
    cause = Cp932String::FromUtf8(std::string("処理中にエラーが発生しました。") + kAskSupport);
  }
  if (lead.empty()) return cause;
  return Cp932String(lead.bytes() + "\n" + cause.bytes());
}

Cp932String FailureDetails(const TFailureMessage& failure) {
  try {
    return Cp932String::FromUtf8(failure.Details);
  } catch (const platform::ECp932ConversionError&) {
    // The engine's CP932 bytes (a Japanese table name) are shown as they are.
    return Cp932String(failure.Details);
  }
}

void ShowFailure(const TFailureMessage& failure, const Cp932String& lead, platform::TMsgDlgType type) {
  platform::MessageRequest request;
  request.Type = type;
  request.Text = FailureText(lead, failure);
  request.Details = FailureDetails(failure);
  platform::ShowMessageBox(request);
}

void ShowFailure(const std::exception& error, const Cp932String& lead, platform::TMsgDlgType type) {
  ShowFailure(DescribeFailure(error), lead, type);
}

}  // namespace app
