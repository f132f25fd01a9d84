// Runs one SQL text on a data folder and prints the last SELECT's rows as
// JSON: {"columns":[...],"rows":[[...],...]}. A test tool, not a feature of
// the program.
//   sql_run --data FOLDER [--file SQLFILE]
//   sql_run --data FOLDER --batch
// The text comes from the file or from standard input; statements are
// separated by ";". Exit status 0, or 1 with the engine's message on
// standard error. With --batch, standard input holds several texts, each ended
// by a line "--;;", run one after the other on one open folder; each prints one
// line: the rows as above, {} after a text that is not a SELECT, or
// {"error":"..."} with the engine's message. A test that runs hundreds of texts
// so starts one program instead of hundreds.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/date_time.h"
#include "engine/foundation/engine_library.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "platform/os/cp932.h"

namespace {

std::string JsonText(std::string_view utf8) {
  std::string out = "\"";
  for (const unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A stored value that is not CP932 shows with U+FFFD where it is broken.
std::string Cp932Json(std::string_view cp932) { return JsonText(platform::Cp932ToUtf8ForDisplay(cp932)); }

std::string Number(long double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
  return error == std::errc() ? std::string(buffer, end) : "null";
}

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DateText(std::int32_t days) {
  int year = 0, month = 0, day = 0;
  if (!kura::TryDecodeDayCount(days, year, month, day)) return "null";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return std::string("\"") + buffer + "\"";
}

std::string TimeText(std::int32_t msecs, bool quoted) {
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (!kura::TryDecodeMSecs(msecs, hour, minute, second, msec)) return "null";
  const std::string text = Two(hour) + ":" + Two(minute) + ":" + Two(second);
  return quoted ? "\"" + text + "\"" : text;
}

// One value of the record, as JSON.
std::string ValueText(kura::TDataCursor& cursor, std::uint16_t n, const std::uint8_t* record) {
  using namespace kura;
  const TFieldDescriptor desc = cursor.GetFieldDesc(n);
  TExpTreeHolder node(NewExpToken());
  node->Kind = kKindColumn;
  node->FieldNumber = n;
  node->DataType = desc.FieldType;
  node->SubType = desc.SubType;
  node->ValueSize = desc.PhysicalSize;
  node->Scale = desc.PhysicalDecimals;
  cursor.ReadCursorFieldValue(n, record, *node);
  if (node->IsNull != 0) return "null";
  switch (desc.FieldType) {
    case kFieldTypeString:
      return Cp932Json(NodeText(*node));
    case kFieldTypeBlob:
      if (desc.SubType == kSubTypeMemo) {
        return Cp932Json(std::string_view(reinterpret_cast<const char*>(node->Value.data()),
                                          node->ValueSize > 0 ? node->ValueSize - 1 : 0));
      }
      return JsonText("<blob>");
    case kFieldTypeBoolean:
      return NodeHeldTrue(*node) ? "true" : "false";
    case kFieldTypeSmallInt: case kFieldTypeInteger: case kFieldTypeWord: case kFieldTypeLargeInt:
      return std::to_string(NodeInteger(*node));
    case kFieldTypeFloat: case kFieldTypeBCD:
      return Number(NodeFloat(*node));
    case kFieldTypeDate:
      return DateText(static_cast<std::int32_t>(NodeInteger(*node)));
    case kFieldTypeTime:
      return TimeText(static_cast<std::int32_t>(NodeInteger(*node)), true);
    case kFieldTypeTimestamp: {
      TTimeStamp stamp{};
      if (!TryMSecsToTimeStamp(static_cast<double>(NodeFloat(*node)), stamp)) return "null";
      const std::string date = DateText(stamp.Date);
      if (date == "null") return date;
      return date.substr(0, date.size() - 1) + " " + TimeText(stamp.Time, false) + "\"";
    }
    default:
      return JsonText("<bytes>");
  }
}

// Text given in UTF-8 is taken to CP932; text that is not UTF-8 is taken as
// CP932 already.
std::string SqlText(const std::string& text) {
  try {
    return platform::Utf8ToCp932(text);
  } catch (...) {
    return text;
  }
}

std::string ResultJson(kura::TDataCursor& cursor) {
  std::string out = "{\"columns\":[";
  for (std::uint16_t n = 1; n <= cursor.GetCursorFieldCount(); ++n) {
    if (n > 1) out += ",";
    out += Cp932Json(cursor.GetFieldDesc(n).Name);
  }
  out += "],\"rows\":[";
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.SetToBegin();
  bool first = true;
  while (cursor.GetNextRecord(record.data()) == 0) {
    out += first ? "[" : ",[";
    first = false;
    for (std::uint16_t n = 1; n <= cursor.GetCursorFieldCount(); ++n) {
      if (n > 1) out += ",";
      out += ValueText(cursor, n, record.data());
    }
    out += "]";
  }
  return out + "]}";
}

// Runs one SQL text; the rows of its SELECT as JSON, "{}" for another statement.
std::string RunText(kura::TDataDirectory* directory, const std::string& text) {
  kura::TQueryStatement statement(directory);
  statement.Prepare(SqlText(text));
  kura::TDataCursor* result = nullptr;
  statement.Execute(result);
  if (statement.Kind == kura::kSqlSelect && result != nullptr) return ResultJson(*result);
  return "{}";
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// The texts of a batch: each ends at a line holding only "--;;".
std::vector<std::string> BatchTexts(const std::string& input) {
  std::vector<std::string> texts;
  std::istringstream lines(input);
  std::string line;
  std::string text;
  while (std::getline(lines, line)) {
    if (line == "--;;") {
      texts.push_back(text);
      text.clear();
    } else {
      text += line + "\n";
    }
  }
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) texts.push_back(text);
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: sql_run --data FOLDER [--file SQLFILE | --batch]\n";
  std::string folder;
  std::string file;
  bool batch = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--file" && i + 1 < argc) {
      file = argv[++i];
    } else if (arg == "--batch") {
      batch = true;
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  if (folder.empty() || (batch && !file.empty())) {
    std::cerr << usage;
    return 2;
  }
  std::string text;
  if (file.empty()) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << file << "\n";
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int status = 0;
  kura::StartEngineLibrary();
  {
    kura::TDataSession session(false);
    kura::TDataDirectory* directory = session.OpenDataDirectory("", folder);
    if (batch) {
      for (const std::string& one : BatchTexts(text)) {
        try {
          PrintLine(RunText(directory, one));
        } catch (const kura::EKuraEngineError& e) {
          PrintLine("{\"error\":" + JsonText(platform::Cp932ToUtf8ForDisplay(e.what())) + "}");
        }
      }
    } else {
      try {
        const std::string result = RunText(directory, text);
        if (result != "{}") PrintLine(result);
      } catch (const kura::EKuraEngineError& e) {
        // A message quotes the text it failed at, broken bytes included.
        std::cerr << platform::Cp932ToUtf8ForDisplay(e.what()) << "\n";
        status = 1;
      }
    }
    session.CloseDataDirectory(directory);
  }
  kura::StopEngineLibrary();
  return status;
}
