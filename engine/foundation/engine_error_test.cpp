/*
 * Drives the engine's error functions through real raises and direct context writes, then compares
 * exact texts, codes and sizes. The context is shared by the whole process and outlives the
 * exception, so several checks read it back after the catch. Each test therefore sets its own
 * context before reading and does not rely on what an earlier one left.
 */
#include "engine/foundation/engine_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace kura {
namespace {

// Raises and returns the exception's text.
std::string Raised(std::uint16_t code, const TErrorItems& items) {
  // The catch takes only the engine's own exception type, so any other type escapes and fails the
  // calling test.
  try {
    RaiseEngineError(code, items);
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, code);
    return e.what();
  }
  // Reached only if the raise returns or the catch is bypassed; the empty text then also fails the
  // caller's comparison.
  ADD_FAILURE() << "nothing raised";
  return {};
}

TEST(EngineErrorTest, MessagesFromContext) {
  // The cases cover placeholders filled out of item order, a message that ignores the supplied
  // server or table, and codes that fall back to the unknown-error text, including 0 and the named
  // code 11284.
  struct Case {
    std::uint16_t code;
    TErrorItems items;
    std::string text;
  } cases[] = {
      {8709, {.table = "t"}, "Kura Engine Error # 8709 No current record in the table 't'"},
      {9729, {.table = "parts", .index = "ByName"},
       "Kura Engine Error # 9729 Duplicate key found in the index 'ByName' of the table 'parts'"},
      {10023, {.table = "a", .field = "3", .index = "ix"},
       "Kura Engine Error # 10023 Invalid field number '3' specified in the index 'ix' for the "
       "table 'a'"},
      {11290, {.server = "srv"}, "Kura Engine Error # 11290 The user name is either invalid or blank"},
      {11288, {.server = "s", .user = "u", .database = "d"},
       "Kura Engine Error # 11288 The user 'u' is not authorized to perform this operation with "
       "the database 'd' on the database server at 's'"},
      {10051, {.table = "x", .message = "bad"},
       "Kura Engine Error # 10051 Filter error for the table 'x' - bad"},
      {0, {.table = "x"}, "Kura Engine Error # 0 An unknown error occurred"},
      {11284, {}, "Kura Engine Error # 11284 An unknown error occurred"},
      {1234, {}, "Kura Engine Error # 1234 An unknown error occurred"},
      {10758, {.table = "x"}, "Kura Engine Error # 10758 The database engine is not initialized"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Raised(c.code, c.items), c.text);
  }
}

TEST(EngineErrorTest, OsErrorCodeFillsUnknownOsError) {
  // The raise takes the system error from errno, so this must be set directly before it, with no
  // call between that could change it.
  errno = 1392;
  try {
    RaiseEngineError(KURA_OSUNKNOWN, {.table = "orders"});
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(GetErrorMessage(KURA_OSUNKNOWN),
              "An unknown operating system error 1392 occurred with the table 'orders'");
    EXPECT_EQ(e.OSErrorCode, 1392);
    EXPECT_EQ(e.Table, "orders");
    EXPECT_EQ(GetErrorContextItem(ecOSErrorCode), "1392");
  }
}

TEST(EngineErrorTest, ContextIsCarriedAndCut) {
  // At 300 characters the name exceeds the 255 bytes a context item keeps, so both the exception
  // and the stored context must show the cut.
  const std::string long_name(300, 'n');
  try {
    RaiseEngineError(KURA_KEYVIOL, "", "", "db", long_name, "f", "i", "m");
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.Table.size(), 255u);
    EXPECT_EQ(e.Database, "db");
    EXPECT_EQ(e.Field, "f");
    EXPECT_EQ(e.Index, "i");
    EXPECT_EQ(e.Message, "m");
  }
  EXPECT_EQ(GetErrorContextItem(ecTable).size(), 255u);
  EXPECT_EQ(GetErrorContextItem(9), "");
  EXPECT_EQ(GetErrorContextItem(-1), "");

  // Holds 254 characters plus the terminating NUL. The full text would be 51 characters before the
  // table name, 255 of name and a closing quote, 307 in all, so it must be cut.
  char dest[255];
  GetErrorMessage(KURA_KEYVIOL, dest);
  EXPECT_EQ(std::string(dest).size(), kMaxErrorMessageLength);
  EXPECT_EQ(std::string(dest).substr(0, 33), "Duplicate key found in the index ");
}

TEST(EngineErrorTest, CutKeepsDoubleByteCharactersWhole) {
  // 128 double-byte characters: a cut at 255 bytes must drop the last whole.
  std::string name;
  // The second byte, 0x5C, is also an ASCII backslash, so the cut has to follow lead bytes rather
  // than judge a byte alone. 256 bytes shrink to 254, not 255.
  for (int i = 0; i < 128; ++i) name += "\x95\x5C";
  SetErrorContext(KURA_EOF, 0, 0, "", "", "", name, "", "", "");
  EXPECT_EQ(GetErrorContextItem(ecTable).size(), 254u);
}

TEST(EngineErrorTest, NamesAndCodes) {
  EXPECT_EQ(GetErrorName(0), "KURA_NONE");
  EXPECT_EQ(GetErrorName(9729), "KURA_KEYVIOL");
  EXPECT_EQ(GetErrorName(15878), "KURA_CANNOTLOADLDDRV");
  EXPECT_EQ(GetErrorName(1234), "");
  EXPECT_EQ(GetRequestName(0), "REQUEST_RECONNECT");
  EXPECT_EQ(GetRequestName(116), "REQUEST_EXPORTTABLE");
  // 117 lies in a gap between known request codes, while 139 is just past the last one checked.
  EXPECT_EQ(GetRequestName(117), "");
  EXPECT_EQ(GetRequestName(120), "REQUEST_TEXTINDEXPARAMS");
  EXPECT_EQ(GetRequestName(138), "REQUEST_DELETERECORDBLOCK");
  EXPECT_EQ(GetRequestName(139), "");

  try {
    RaiseEngineError(KURA_TABLEFULL, {.table = "t"});
  } catch (const std::exception& e) {
    EXPECT_EQ(GetExceptionErrorCode(e), 9479);
  }
  // An exception of a foreign type carries no engine code, so the fallback is expected.
  EXPECT_EQ(GetExceptionErrorCode(std::runtime_error("x")), KURA_OSUNKNOWN);
}

TEST(EngineErrorTest, ClearErrorContext) {
  // Every item gets a non-empty or non-zero value, so one that is left uncleared shows up below.
  SetErrorContext(KURA_EOF, 5, 6, "a", "b", "c", "d", "e", "f", "g");
  ClearErrorContext();
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(GetErrorContextItem(i), "") << i;
  EXPECT_EQ(GetErrorContextItem(7), "0");
  EXPECT_EQ(GetErrorContextItem(8), "0");
}

}  // namespace
}  // namespace kura
