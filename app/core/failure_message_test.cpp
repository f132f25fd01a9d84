/*
 * Checks the Japanese causes, the engine's or system's own text kept as details, and the box and
 * log that carry both. Some tests build real tables in a temporary folder, spoil something there
 * and let the engine raise by itself. The others raise engine errors or wrap exceptions directly,
 * so that codes and errno values hard to provoke can be tried too. Several run a table of cases in
 * one loop, where SCOPED_TRACE names the case that failed.
 */
#include "app/core/failure_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/file_failure.h"
#include "app/core/message_log.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "engine/foundation/engine_error.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A folder of real table files on which the engine's own failures happen as
// a user's books meet them.
class EngineFailureTest : public platform::testing::TempFolderTest {
 protected:
  // Gives the owner's rights back, since one test takes the write right from the folder and its
  // files could then not be removed by an ordinary user. This runs before the base class's
  // destructor, and also after a test that stopped early. Ending the sessions keeps them out of
  // the next test.
  ~EngineFailureTest() override {
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
    kura::FinalizeSessions();
  }

  // Binds a new table object to `name` in the test's folder and leaves Open or CreateTable to the
  // caller. The database name is the folder without its last character, the closing slash.
  std::unique_ptr<kura::TKuraTable> Table(const std::string& name) {
    auto table = std::make_unique<kura::TKuraTable>();
    std::string folder = Folder();
    folder.pop_back();
    table->SetDatabaseName(folder);
    table->SetTableName(name);
    return table;
  }

  // A small table of two integer fields, keyed on the first, with one row.
  void Create(const std::string& name, const char* first, const char* second) {
    // Only the key gets a value, so the row is 1 and an unset second field. Closing at the end
    // lets a test damage or protect the files and open them again with a table object of its own.
    auto table = Table(name);
    table->FieldDefs().Add(first, platform::ftInteger, 0);
    table->FieldDefs().Add(second, platform::ftInteger, 0);
    table->IndexDefs().Add("", first, platform::ixPrimary | platform::ixUnique);
    table->CreateTable();
    table->Open();
    table->Append();
    table->Fields()[0]->SetAsInteger(1);
    table->Post();
    table->Close();
  }

  // Overwrites one byte in place. Opening for reading as well as writing keeps the rest, as output
  // alone would empty the file first; the file must exist already, since this mode does not create
  // it.
  void WriteByte(const std::string& file, std::streamoff offset, char byte) {
    std::fstream out(File(file), std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.put(byte);
  }

  // Runs `action`, which must raise, and describes what it raised.
  static TFailureMessage Raised(const std::function<void()>& action) {
    // Exceptions not derived from std::exception pass through to the test framework. When nothing
    // is raised, the failure is recorded without stopping, and the caller's checks run on an empty
    // message.
    try {
      action();
    } catch (const std::exception& error) {
      return DescribeFailure(error);
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
  }
};

// Each case prepares the folder, then fails inside Raised, so it does not matter which call of
// `Fail` raises. All fragments in `Said` must be in the cause; `EngineText` is looked for in the
// details.
TEST_F(EngineFailureTest, EachEngineFailureIsToldByItsCauseWithTheEngineTextBehindDetails) {
  struct Case {
    const char* Situation;
    std::function<void()> Prepare;
    std::function<void()> Fail;
    std::vector<std::string> Said;
    const char* EngineText;
  };
  const std::vector<Case> cases = {
      {"a filter on a field the table lacks",
       [this] { Create("Mhojokamoku", "B_ID", "kamoku_CD"); },
       [this] {
         // The table was made with B_ID and kamoku_CD only, so FlgB matches no field of it.
         auto table = Table("Mhojokamoku");
         table->SetFilterText(platform::Cp932String("FlgB=1"));
         table->SetFiltered(true);
         table->Open();
       },
       {"テーブル「Mhojokamoku」からデータを読み出せませんでした", "ヴェルミドにお知らせください"},
       "Kura Engine Error # 10051"},
      {"a damaged version byte in the table's header",
       [this] {
         Create("denpyou1", "SNo", "Sub_No");
         WriteByte("denpyou1.DAT", 8, 9);
       },
       [this] { Table("denpyou1")->Open(); },
       {"テーブル「denpyou1」のファイルが壊れています。", "「破損ファイルの修復」を実行してください。"},
       "Kura Engine Error # 12035"},
      {"a table whose files are gone", [] {},
       [this] { Table("kamoku")->Open(); },
       {"テーブル「kamoku」のファイルが見つかりません。"},
       "Kura Engine Error # 11010"},
      {"a crash's journal beside a table restored from a backup",
       [this] {
         Create("denpyou1", "SNo", "Sub_No");
         // A journal in use that was made against other files: its stamp
         // matches nothing here.
         std::ofstream journal(File("denpyou1.JNL"), std::ios::binary);
         const char header[24] = {'K', 'U', 'R', 'A', 'J', 'N', 'L', '2', 0, 0, 0, 0, 0, 0, 0, 0,
                                  0,   0,   0,   0,   1,   0,   0,   0};
         // The stream closes when this lambda ends, so the header is in the file before `Fail`
         // opens the table beside it.
         journal.write(header, sizeof header);
       },
       [this] { Table("denpyou1")->Open(); },
       {"テーブル「denpyou1」の横に、以前に異常終了したときの書きかけの記録（ジャーナル）",
        "「denpyou1.JNL.BAD」として別に残しました", "今のデータはそのまま無事です"},
       "Kura Engine Error # 8961"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Situation);
    // The cases share one folder and two of them create denpyou1, so each has to start with an
    // empty one.
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) std::filesystem::remove(entry);
    c.Prepare();
    const TFailureMessage failure = Raised([&] { c.Fail(); });
    for (const std::string& said : c.Said) EXPECT_THAT(failure.Cause, HasSubstr(said));
    // The fragments cover only parts of the sentence; this looks through the whole of it for
    // English.
    EXPECT_FALSE(IsForeignText(failure.Cause)) << failure.Cause;
    EXPECT_THAT(failure.Details, HasSubstr(c.EngineText));
    kura::FinalizeSessions();
  }
}

// Writes refused on the folder: mode bits a user without rights meets, and
// read-only table files, which refuse writes even to the administrator.
TEST_F(EngineFailureTest, AFolderThatCannotBeWrittenIsNamed) {
  // The table has to be made while the folder still takes new files; the rights are removed
  // afterwards.
  Create("denpyou1", "SNo", "Sub_No");
  for (const char* file : {"denpyou1.DAT", "denpyou1.IDX"}) {
    std::filesystem::permissions(File(file), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
  }
  // Read and execute let the owner list the folder and reach its files, but not create or remove
  // any.
  std::filesystem::permissions(Folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  TFailureMessage failure;
  try {
    // Any step from Open to Post may be the one refused; the same sentence is expected for each.
    auto table = Table("denpyou1");
    table->Open();
    table->Append();
    table->Fields()[0]->SetAsInteger(2);
    table->Post();
    ADD_FAILURE() << "the write went through";
  } catch (const std::exception& error) {
    failure = DescribeWriteFailure(error, Folder());
  }
  EXPECT_THAT(failure.Cause, HasSubstr("フォルダ「" + Folder() + "」は読み取り専用ですので、データを書き込めません。"));
  EXPECT_FALSE(failure.Details.empty()) << "what the engine said stays behind 詳細";
}

// Causes are compared whole here, so a changed sentence must be changed in this table too.
// `KeepsDetails` asks only whether there are details at all; it is false where the text was
// Japanese already and became the cause itself.
TEST(FailureMessageTest, ConversionAndProgramTextsNeverReachTheUserInEnglish) {
  struct Case {
    const char* Situation;
    std::exception_ptr Error;
    std::string Cause;
    bool KeepsDetails;
  };
  // The typed value moves from the English text into the sentence: "'2026/13/40' is not a valid
  // date" gives 「2026/13/40」 and a model date. Texts without such a value, like "stoi", get the
  // general sentence. The thrown int 42 has no text of its own, yet details are still expected for
  // it.
  const std::vector<Case> cases = {
      {"a typed full-width number", std::make_exception_ptr(std::runtime_error("'１５' is not a valid integer value")),
       "入力された「１５」は数値として読めません。半角の数字で入力し直してください。", true},
      {"a date that does not read", std::make_exception_ptr(std::runtime_error("'2026/13/40' is not a valid date")),
       "入力された「2026/13/40」は日付として読めません。「2026/04/01」のように入力し直してください。", true},
      {"a float of a grid's layout", std::make_exception_ptr(std::invalid_argument("'x' is not a valid floating point value")),
       "入力された「x」は数値として読めません。半角の数字で入力し直してください。", true},
      {"the standard library's own words", std::make_exception_ptr(std::invalid_argument("stoi")),
       "処理中にエラーが発生しました。もう一度実行しても直らないときは、「詳細」の内容をヴェルミドにお知らせください。", true},
      {"English prose from the program", std::make_exception_ptr(std::runtime_error("Invalid argument to date encode")),
       "処理中にエラーが発生しました。もう一度実行しても直らないときは、「詳細」の内容をヴェルミドにお知らせください。", true},
      {"the program's own Japanese message",
       std::make_exception_ptr(std::runtime_error("科目コード「10100」は登録されていません。")),
       "科目コード「10100」は登録されていません。", false},
      {"a Japanese message naming a field", std::make_exception_ptr(std::runtime_error("項目 'FlgB' が見つかりません")),
       "項目 'FlgB' が見つかりません", false},
      {"not an exception at all", std::make_exception_ptr(42),
       "処理中にエラーが発生しました。もう一度実行しても直らないときは、「詳細」の内容をヴェルミドにお知らせください。", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Situation);
    const TFailureMessage failure = DescribeFailure(c.Error);
    EXPECT_EQ(failure.Cause, c.Cause);
    EXPECT_EQ(!failure.Details.empty(), c.KeepsDetails);
  }
}

// A write that failed after changes had returned takes them back: the
// engine counts them in its message item, and the user must learn how many
// inputs are gone.
TEST(FailureMessageTest, ChangesTakenBackAreCountedInJapanese) {
  struct Case {
    const char* Situation;
    std::uint16_t Code;
    std::string Message;
    const char* Said;  // nullptr: nothing about changes taken back
  };
  // The number in "3 change(s) …" must come out as 3 件, and the path as the bare table name
  // denpyou1. The second case has another code and no reason after the count, so the sentence may
  // depend on neither. "short write" alone carries no count.
  const std::vector<Case> cases = {
      {"three changes of a write that failed", kura::KURA_WRITEERR,
       "3 change(s) made since the table was last written were taken back: short write",
       "テーブル「denpyou1」は最後に書き込んだときの状態に戻り、その後の変更 3 件は取り消されました。"},
      {"one change, a folder that vanished", kura::KURA_OSENOENT,
       "1 change(s) made since the table was last written were taken back",
       "その後の変更 1 件は取り消されました。"},
      {"a write error without a take-back", kura::KURA_WRITEERR, "short write", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Situation);
    TFailureMessage failure;
    try {
      kura::RaiseEngineError(c.Code, {.table = "/books/2026/denpyou1.DAT", .message = c.Message});
    } catch (const std::exception& error) {
      failure = DescribeFailure(error);
    }
    if (c.Said) {
      EXPECT_THAT(failure.Cause, HasSubstr(c.Said));
      EXPECT_THAT(failure.Cause, HasSubstr("入力し直してください"));
    } else {
      EXPECT_THAT(failure.Cause, Not(HasSubstr("取り消されました")));
    }
    EXPECT_FALSE(IsForeignText(failure.Cause)) << failure.Cause;
  }
}

// Raises an engine error with errno set just before, so that no earlier call's value slips into
// the case, and returns what is told for it. Pass 0 for no system error. The result is empty if
// nothing was raised.
TFailureMessage DescribedEngineError(std::uint16_t code, int os_error, const std::string& table) {
  try {
    errno = os_error;
    kura::RaiseEngineError(code, {.table = table});
  } catch (const std::exception& error) {
    return DescribeFailure(error);
  }
  return {};
}

// A full disk lets a folder make an empty file, so only the system's error
// carried with the engine's tells it; after a failure that was no system
// call, what errno holds is an earlier call's and says nothing.
TEST(FailureMessageTest, AFailedWriteOnADiskWithoutRoomTellsTheFullDisk) {
  const std::string full = "フォルダ「/books/2026/」のあるディスクに空きがないため、データを書き込めません。";
  const struct {
    const char* situation;
    std::uint16_t code;
    int os_error;
    bool full;
  } cases[] = {
      {"a write, no room", kura::KURA_WRITEERR, ENOSPC, true},
      {"a write, the user's quota spent", kura::KURA_WRITEERR, EDQUOT, true},
      {"another system failure, no room", kura::KURA_OSUNKNOWN, ENOSPC, true},
      {"a write failing otherwise", kura::KURA_WRITEERR, EIO, false},
      {"a key violation after an earlier full write", kura::KURA_KEYVIOL, ENOSPC, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    const TFailureMessage failure = DescribedEngineError(c.code, c.os_error, "/books/2026/denpyou1.JNL");
    // rfind from position 0 matches only at the very start, so more text may follow the sentence.
    // The key violation also runs with errno at ENOSPC but expects no match: the engine's code
    // decides whether errno counts.
    EXPECT_EQ(failure.Cause.rfind(full, 0) == 0, c.full) << failure.Cause;
    EXPECT_THAT(failure.Details, HasSubstr("Kura Engine Error"));
  }
}

// A damaged table of another folder is that folder's, with what the user can
// do there in place of the repair, which mends only the folder in use.
TEST(FailureMessageTest, ADamagedSourceFolderIsNamedWithTheCallersRemedy) {
  const auto source = [](std::uint16_t code, const std::string& table) {
    try {
      kura::RaiseEngineError(code, {.table = table});
    } catch (const std::exception& error) {
      return DescribeSourceFailure(error, "/media/usb/2023/", "出力し直してください。");
    }
    return TFailureMessage{};
  };
  const std::string told = "フォルダ「/media/usb/2023/」のテーブル「denpyou1」のファイルが壊れています。出力し直してください。";
  // Three codes share one sentence, while the details still tell them apart by number.
  for (const std::uint16_t code : {kura::KURA_FILECORRUPT, kura::KURA_HEADERCORRUPT, kura::KURA_OLDVERSION}) {
    const TFailureMessage failure = source(code, "/media/usb/2023/denpyou1.DAT");
    EXPECT_EQ(failure.Cause, told);
    EXPECT_THAT(failure.Details, HasSubstr("Kura Engine Error # " + std::to_string(code)));
  }
  // A table the engine names without its folder is the source's.
  EXPECT_EQ(source(kura::KURA_FILECORRUPT, "denpyou1").Cause, told);
  // A locked table is not a damaged one, so the remedy must stay out and the cause equal the one
  // DescribeFailure gives.
  EXPECT_EQ(source(kura::KURA_LOCKED, "/media/usb/2023/denpyou1.DAT").Cause,
            DescribedEngineError(kura::KURA_LOCKED, 0, "/media/usb/2023/denpyou1.DAT").Cause);
}

// The system's reasons are said in Japanese; its own words stay behind 詳細.
TEST(FailureMessageTest, FileFailuresSayTheSystemsReasonInJapanese) {
  struct Case {
    int Error;
    std::string Cause;
  };
  // ENOENT names the folder "/books/2026/" where the others name the file. EXDEV has no reason of
  // its own and shows the default ending.
  const std::vector<Case> cases = {
      {ENOSPC, "注記を保存できません。「/books/2026/cyuki1.txt」のディスクに空きがありません。"},
      {EACCES, "注記を保存できません。「/books/2026/cyuki1.txt」に書き込む権限がありません。"},
      {EROFS, "注記を保存できません。「/books/2026/cyuki1.txt」は読み取り専用の場所にあります。"},
      {ENOENT, "注記を保存できません。フォルダ「/books/2026/」がありません。"},
      {EISDIR, "注記を保存できません。「/books/2026/cyuki1.txt」はファイルではなくフォルダーです。"},
      {EIO, "注記を保存できません。「/books/2026/cyuki1.txt」の読み書きで装置のエラーが起きました (ディスクや接続を確かめてください)。"},
      {EXDEV, "注記を保存できません。「/books/2026/cyuki1.txt」を使えません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Error);
    const TFailureMessage failure =
        DescribeFailure(std::make_exception_ptr(EFileFailure("注記を保存できません。", "/books/2026/cyuki1.txt", c.Error)));
    EXPECT_EQ(failure.Cause, c.Cause);
    EXPECT_FALSE(IsForeignText(failure.Cause));
    // Details are the exception's what(). Asking strerror here as well keeps the check independent
    // of the platform's wording.
    EXPECT_EQ(failure.Details, "/books/2026/cyuki1.txt: " + std::string(std::strerror(c.Error)));
  }
}

TEST(FailureMessageTest, EnglishProseIsToldFromJapaneseWithNames) {
  struct Case {
    const char* Text;
    bool Foreign;
  };
  // Japanese characters alone do not clear a text: the one starting "table XXXXBUMON, row 3" is
  // foreign although it ends in Japanese. Latin names inside a Japanese sentence are accepted,
  // even a path with a blank such as "/home/school books/".
  for (const Case& c : {Case{"Kura Engine Error # 10051 Filter error", true},
                        Case{"[エラー] '15' is not a valid integer value", true},
                        Case{"disk full", true},
                        Case{"12/40", false},
                        Case{"table XXXXBUMON, row 3: field F1: 'abc' は項目 'F1' の有効な整数値ではありません", true},
                        Case{"フォルダ「/home/school books/kura-data/2026/」に書き込めません", false},
                        Case{"項目 'FlgB' が見つかりません", false},
                        Case{"データフォルダの denpyou1.DAT", false},
                        Case{"", false}}) {
    EXPECT_EQ(IsForeignText(c.Text), c.Foreign) << c.Text;
  }
}

// The box: the screen's own message first, the cause after it, the
// engine's text behind 詳細 and in the program folder's log.
TEST_F(EngineFailureTest, TheBoxKeepsTheScreensMessageAndLogsTheDetails) {
  // Records the boxes, so it must exist before ShowFailure is called.
  platform::testing::ScriptedMessageBoxes boxes;
  LogMessageDetailsIn(Folder());
  const TFailureMessage failure = Raised([&] { Table("kamoku")->Open(); });
  ShowFailure(failure, platform::Cp932String::FromUtf8("問題が発生！！"));
  // The log setting would outlive this test, so it is cleared ahead of the ASSERT below, which
  // leaves the test on failure and would skip a later reset.
  platform::SetMessageDetailsLog({});
  // The lines below read the first box, so the test stops here unless there is exactly one.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "問題が発生！！\nテーブル「kamoku」のファイルが見つかりません。"
                              "データパスのフォルダが正しいか確かめてください。");
  EXPECT_EQ(boxes.boxes()[0].Type, platform::TMsgDlgType::mtError);
  EXPECT_THAT(boxes.boxes()[0].Details.ToUtf8(), HasSubstr("Kura Engine Error # 11010"));
  std::ifstream in(File(kMessageLogName), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The lead was handed over as CP932 but is looked for in UTF-8, so the log has to hold UTF-8.
  EXPECT_THAT(log, HasSubstr("問題が発生！！"));
  EXPECT_THAT(log, HasSubstr("Kura Engine Error # 11010"));
}

}  // namespace
}  // namespace app
