/*
 * Tests the data-path screen and the register of fiscal years through their models, with scripted
 * message boxes, folder picker and clock. A typical test prepares folders under the program
 * folder, queues the answers to expected questions, presses a button on a fresh model, and then
 * compares four outcomes: the messages shown, PathName1 in headM, the program's data path and the
 * owner code in the folder. Both screens must refuse the same folders with the same words, except
 * that a missing folder can be created only from the data-path screen.
 */
#include "app/shell/data_path_model.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "app/shell/path_register_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::mrCancel;
using platform::mrNo;
using platform::mrYes;

// The model lives for one call only, so what carries over from one TypeAndAccept to the next is
// headM, the register, the folders and the program's settings.
class DataPathTest : public shell_testing::ShellTest {
 protected:
  // Types `path` into a fresh screen and presses OK.
  bool TypeAndAccept(const std::string& path) {
    DataPathModel model(Program());
    model.FormActivate();
    // Replaces the text FormActivate offered, so an empty path really reaches OKClick as empty.
    model.SetPathText(Cp932String::FromUtf8(path));
    return model.OKClick(nullptr);
  }
};

TEST_F(DataPathTest, TheScreenOffersThisFiscalYearsFolderWithoutStoringIt) {
  struct Case {
    int Year, Month, Day;
    const char* Offered;
  };
  // The fiscal year turns on 1 March: 28 February 2027 still belongs to 2026, the next day to
  // 2027.
  for (const Case& c : {Case{2026, 12, 14, "2026/"}, Case{2027, 1, 15, "2026/"}, Case{2027, 2, 28, "2026/"},
                        Case{2027, 3, 1, "2027/"}}) {
    clock_.clock().SetLocalNow({c.Year, c.Month, c.Day, 9, 0, 0, 0});
    DataPathModel model(Program());
    model.FormActivate();
    EXPECT_EQ(model.PathText().ToUtf8(), c.Offered);
    EXPECT_EQ(model.ExampleLabels()[0].ToUtf8(), std::string("(例１) ") + c.Offered);
    EXPECT_NE(model.ExampleLabels()[2].ToUtf8().find(c.Offered), std::string::npos);
  }
  // Four activations have offered a folder by now, and none may have written it.
  EXPECT_EQ(HeadMText("PathName1"), "");
  SetHeadMText("PathName1", "2015/");
  DataPathModel model(Program());
  model.FormActivate();
  // The clock still stands at 1 March 2027, so "2027/" would appear here if the stored path did
  // not take precedence.
  EXPECT_EQ(model.PathText().ToUtf8(), "2015/");
  EXPECT_EQ(model.ProgramDir(), ProgramDir());
}

TEST_F(DataPathTest, ANewFolderIsMadeOnlyAfterYes) {
  struct Case {
    platform::TModalResult Answer;
    bool Accepted;
  };
  // Yes has to come last: it creates the folder, and an existing folder is no longer asked about.
  // The name is typed without '/' and stored with it.
  for (const Case& c : {Case{mrNo, false}, Case{mrCancel, false}, Case{mrYes, true}}) {
    boxes_.Answer(c.Answer);
    EXPECT_EQ(TypeAndAccept("2016"), c.Accepted);
    EXPECT_EQ(std::filesystem::is_directory(ProgramDir() + "2016"), c.Accepted);
    EXPECT_EQ(HeadMText("PathName1"), c.Accepted ? "2016/" : "");
    EXPECT_EQ(Program().Folders().DataPath, c.Accepted ? ProgramDir() + "2016/" : "");
  }
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>(3, "新規にデータフォルダを作成しますがよろしいですか。"));
  EXPECT_EQ(boxes_.boxes()[0].Buttons, platform::mbYesNoCancel);
}

TEST_F(DataPathTest, ExistingFoldersByOwner) {
  struct Case {
    const char* Folder;
    const char* Owner;        // nullptr: a folder without `head`
    bool Accepted;
    const char* OwnerAfter;   // the folder's Head.PassWord afterwards
    const char* Message;      // nullptr: none
  };
  // Owner codes are compared without regard to case, and a matching code is left as it was
  // written. An empty code is claimed, so "unowned" ends up with this product's code.
  const Case cases[] = {
      {"plain", nullptr, false, nullptr, "この会計のデータディレクトリではありませんので、ご確認ください。"},
      {"foreign", "vesT8K4", false, "vesT8K4", "他の製品のデータフォルダですので、使用できません。"},
      {"ours", "vesQ7K3", true, "vesQ7K3", nullptr},
      {"ours-in-capitals", "VESQ7K3", true, "VESQ7K3", nullptr},
      {"unowned", "", true, "vesQ7K3", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    const std::string folder = ProgramDir() + c.Folder + "/";
    // A bare directory has no head table, which is what makes it no data folder.
    if (c.Owner == nullptr) std::filesystem::create_directories(folder);
    else MakeDataFolder(folder, c.Owner);
    // Both places are reset for each case, so an acceptance in an earlier case cannot pass for one
    // in this case, and a refusal must leave "before/" in both.
    SetHeadMText("PathName1", "before/");
    Program().SetDataPath(ProgramDir() + "before/");
    // The recorded texts pile up over the cases, so each case counts only what it adds.
    const std::size_t boxes_before = boxes_.texts().size();
    EXPECT_EQ(TypeAndAccept(std::string(c.Folder) + "/"), c.Accepted);
    EXPECT_EQ(HeadMText("PathName1"), c.Accepted ? std::string(c.Folder) + "/" : "before/");
    EXPECT_EQ(Program().Folders().DataPath, c.Accepted ? folder : ProgramDir() + "before/");
    if (c.OwnerAfter) {
      EXPECT_EQ(OwnerOf(folder), c.OwnerAfter);
    }
    if (c.Message) {
      ASSERT_EQ(boxes_.texts().size(), boxes_before + 1);
      EXPECT_EQ(boxes_.texts().back(), c.Message);
    } else {
      EXPECT_EQ(boxes_.texts().size(), boxes_before);
    }
  }
}

// A folder the books cannot be written to is refused by name before it is
// taken: nothing stored, nobody's folder claimed. The mode bits hold even
// for the administrator, whose writes the system would let through.
TEST_F(DataPathTest, AFolderThatCannotBeWrittenIsRefusedByName) {
  namespace fs = std::filesystem;
  // Read bits without any write bit. The folder case adds the owner's execute bit, without which
  // the files inside could not be reached at all.
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    const char* Folder;
    std::function<void(const std::string&)> MakeReadOnly;
    const char* Why;
  };
  // The first case locks the folder itself; the second leaves the folder writable and locks one
  // file in it, which the message must then name.
  const Case cases[] = {
      {"locked",
       [&](const std::string& folder) { fs::permissions(folder, read_only | fs::perms::owner_exec); },
       "は読み取り専用です"},
      {"files-locked", [&](const std::string& folder) { fs::permissions(folder + "head.DAT", read_only); },
       "に読み取り専用のファイル（head.DAT）があります"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    const std::string folder = ProgramDir() + c.Folder + "/";
    MakeDataFolder(folder, "");
    c.MakeReadOnly(folder);
    SetHeadMText("PathName1", "before/");
    Program().SetDataPath(ProgramDir() + "before/");
    EXPECT_FALSE(TypeAndAccept(std::string(c.Folder) + "/"));
    // Write access returns before the first assertion that can leave the test, so a failure does
    // not strand a locked folder.
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(folder + "head.DAT", fs::perms::owner_read | fs::perms::owner_write);
    // Guards the calls to back() below, which need at least one recorded box.
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_EQ(boxes_.texts().back(), "データフォルダ「" + folder + "」" + c.Why +
                                         "ので、データパスには使えません。書き込めるフォルダを選んでください。");
    EXPECT_EQ(boxes_.boxes().back().Type, platform::TMsgDlgType::mtWarning);
    EXPECT_EQ(HeadMText("PathName1"), "before/");
    EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "before/");
    EXPECT_EQ(OwnerOf(folder), "") << "a refused folder is not claimed";
  }
}

TEST_F(DataPathTest, AbsolutePathsEmptyTextAndTooLongPaths) {
  // Nothing typed: the screen stays, silently.
  EXPECT_FALSE(TypeAndAccept(""));
  EXPECT_TRUE(boxes_.texts().empty());

  // OKClick keeps an absolute path absolute; only browsing shortens one. The folder does not exist
  // yet, hence the Yes.
  const std::string outside = File("elsewhere/2026");
  boxes_.Answer(mrYes);
  EXPECT_TRUE(TypeAndAccept(outside));
  EXPECT_EQ(HeadMText("PathName1"), outside + "/");
  EXPECT_EQ(Program().Folders().DataPath, outside + "/");

  // 100 bytes with the final '/' fit; 101 do not, and nothing is made.
  const std::string fits = std::string(99, 'a');
  // No answer is queued for this one, because the length is refused before the question about
  // creating a folder.
  const std::string too_long = std::string(100, 'b');
  boxes_.Answer(mrYes);
  EXPECT_TRUE(TypeAndAccept(fits));
  EXPECT_EQ(HeadMText("PathName1"), fits + "/");
  EXPECT_FALSE(TypeAndAccept(too_long));
  EXPECT_FALSE(std::filesystem::exists(ProgramDir() + too_long));
  EXPECT_EQ(HeadMText("PathName1"), fits + "/");
  EXPECT_EQ(boxes_.texts().back(), "データパス名が長すぎます。100バイト以内にしてください。");
  // A double-byte name counts its bytes: 50 full-width characters and '/'.
  std::string fifty;
  // In CP932 each of these characters takes two bytes, so the path has 101 bytes with '/'. A count
  // of characters would find 51 and let it through.
  for (int i = 0; i < 50; ++i) fifty += "会";
  EXPECT_FALSE(TypeAndAccept(fifty));
}

TEST_F(DataPathTest, BrowsingMakesFoldersInsideTheProgramFolderRelative) {
  struct Case {
    std::optional<std::string> Chosen;
    const char* Expected;
  };
  const std::string program = ProgramDir();
  // An empty choice is a picker closed without a folder, which must leave the text alone. The
  // sibling shares the program folder's whole name as a prefix but continues with '-' where '/' is
  // required.
  const Case cases[] = {
      {program + "2027", "2027/"},
      {program + "nendo/2028", "nendo/2028/"},
      {std::string("/srv/kaikei"), "/srv/kaikei/"},
      {program.substr(0, program.size() - 1) + "-old/2020", nullptr},  // a sibling, not inside
      {std::nullopt, "unchanged/"},
  };
  for (const Case& c : cases) {
    DataPathModel model(Program());
    // FormActivate is left out, so this text is what a cancelled picker has to preserve.
    model.SetPathText(Cp932String("unchanged/"));
    picker_.Choose(c.Chosen ? std::optional<Cp932String>(Cp932String::FromUtf8(*c.Chosen)) : std::nullopt);
    model.BrowseClick(nullptr);
    // A null expectation means the chosen path comes back whole with '/' added; it depends on the
    // temporary folder and cannot be a literal.
    const std::string expected = c.Expected ? c.Expected : *c.Chosen + "/";
    EXPECT_EQ(model.PathText().ToUtf8(), expected);
  }
  EXPECT_EQ(picker_.captions().front(), "フォルダ参照");
}

TEST_F(DataPathTest, AnAcceptedFolderIsEnteredInTheRegisterOnce) {
  // Reads the register back through a table of its own, one "number|fiscal year|path" string for
  // each row, so that order, numbering and content are compared together.
  const auto register_rows = [] {
    kura::TKuraTable path_rec;
    path_rec.SetSessionName("BBB");
    path_rec.SetDatabaseName("HM");
    path_rec.SetTableName("PathRec");
    path_rec.Open();
    std::vector<std::string> rows;
    for (path_rec.First(); !path_rec.Eof(); path_rec.Next())
      rows.push_back(std::to_string(path_rec.FieldByName("No")->AsInteger()) + "|" +
                     path_rec.FieldByName(Cp932String::FromUtf8("会計年度").bytes())->AsString().ToUtf8() + "|" +
                     path_rec.FieldByName(Cp932String::FromUtf8("データパス名").bytes())->AsString().ToUtf8());
    path_rec.Close();
    return rows;
  };
  const std::vector<std::string> first = {"1|2026 年度会計|2026/"};
  // The first folder, made here.
  boxes_.Answer(mrYes);
  ASSERT_TRUE(TypeAndAccept("2026"));
  EXPECT_EQ(register_rows(), first);
  // Chosen again, by the same or another name of the folder: still once.
  MakeDataFolder(ProgramDir() + "2026/", "vesQ7K3");
  // All three spellings resolve to the same folder. It was given a head table just before, since
  // an existing folder without one would be refused and the register never reached.
  for (const std::string& again : {std::string("2026/"), std::string("2026"), ProgramDir() + "2026"}) {
    SCOPED_TRACE(again);
    ASSERT_TRUE(TypeAndAccept(again));
    EXPECT_EQ(register_rows(), first);
  }
  // A refused folder is not entered; another accepted one follows.
  std::filesystem::create_directories(ProgramDir() + "plain");
  EXPECT_FALSE(TypeAndAccept("plain/"));
  MakeDataFolder(ProgramDir() + "2025/", "vesQ7K3");
  ASSERT_TRUE(TypeAndAccept("2025/"));
  // The year's title is built from the text as typed: "2026" gave "2026 年度会計", while "2025/" keeps
  // its slash in the title. The path column has the final '/' in both rows.
  EXPECT_EQ(register_rows(), (std::vector<std::string>{"1|2026 年度会計|2026/", "2|2025/ 年度会計|2025/"}));
}

class PathRegisterTest : public shell_testing::ShellTest {
 protected:
  void AddRow(PathRegisterModel& model, const std::string& year, const std::string& path) {
    // AddClick creates the row and gives it its number; the row is then reopened for editing to
    // fill in the two text fields.
    model.AddClick();
    kura::TKuraTable& rows = model.PathRec();
    rows.Edit();
    rows.FieldByName(Cp932String::FromUtf8("会計年度").bytes())->SetAsString(Cp932String::FromUtf8(year));
    rows.FieldByName(Cp932String::FromUtf8("データパス名").bytes())->SetAsString(Cp932String::FromUtf8(path));
    rows.Post();
  }
  int CurrentNo(PathRegisterModel& model) { return model.PathRec().FieldByName("No")->AsInteger(); }
};

TEST_F(PathRegisterTest, AnEmptyRegisterNumbersItsRowsFromOne) {
  PathRegisterModel model(Program());
  model.FormActivate();
  EXPECT_TRUE(model.PathRec().IsEmpty());
  model.AddClick();
  EXPECT_EQ(CurrentNo(model), 1);
  model.AddClick();
  EXPECT_EQ(CurrentNo(model), 2);
  // Delete asks first; only Yes deletes.
  boxes_.Answer(mrNo);
  model.DeleteClick(nullptr);
  EXPECT_EQ(model.PathRec().RecordCount(), 2);
  boxes_.Answer(mrYes);
  model.DeleteClick(nullptr);
  EXPECT_EQ(model.PathRec().RecordCount(), 1);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>(2, "カーソルポインタがあるレコードを削除します。"));
  // The number follows from the rows that remain: with row 2 deleted and row 1 left, the next row
  // is 2 again, not 3.
  model.AddClick();
  EXPECT_EQ(CurrentNo(model), 2);
}

TEST_F(PathRegisterTest, SelectingAFolderChecksItAsTheDataPathScreenDoes) {
  MakeDataFolder(ProgramDir() + "2016/", "vesQ7K3");
  MakeDataFolder(ProgramDir() + "2015/", "VESq7k3");
  MakeDataFolder(ProgramDir() + "sibling/", "vesT8K4");
  std::filesystem::create_directories(ProgramDir() + "plain");
  {
    // This model fills the register and is closed before the cases open theirs. The rows are
    // numbered 1 to 6 in the order added, and the cases refer to them by those numbers.
    PathRegisterModel model(Program());
    model.FormActivate();
    AddRow(model, "2015年度", "2015");
    AddRow(model, "2016年度", "2016/");
    AddRow(model, "兄弟製品", "sibling/");
    AddRow(model, "データなし", "plain/");
    AddRow(model, "ない", "missing/");
    AddRow(model, "書けない", "locked/");
    model.FormClose();
  }
  // A folder nobody may write: refused by name, as the data-path screen does.
  MakeDataFolder(ProgramDir() + "locked/", "vesQ7K3");
  // Read and execute without write: the folder can be entered and its tables read, but nothing can
  // be created in it.
  std::filesystem::permissions(ProgramDir() + "locked/", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
  // Makes row 2 the folder in use, the row on which each newly opened register must stand.
  Program().SetDataPath(ProgramDir() + "2016/");
  SetHeadMText("PathName1", "2016/");

  struct Case {
    int No;
    bool Accepted;
    std::string Message;  // empty: none
  };
  // The accepted row comes last, because it moves the data path away from 2016, which the refused
  // cases and the opening position rely on.
  const Case cases[] = {
      {3, false, "他の製品のデータフォルダですので、使用できません。"},
      {4, false, "この会計のデータディレクトリではありませんので、ご確認ください。"},
      {5, false, "データパス名が不正ですので、選択できません。"},
      {6, false,
       "データフォルダ「" + ProgramDir() +
           "locked/」は読み取り専用ですので、データパスには使えません。書き込めるフォルダを選んでください。"},
      {1, true, ""},  // the owner's code in other capitals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.No);
    PathRegisterModel model(Program());
    model.FormActivate();
    EXPECT_EQ(CurrentNo(model), 2) << "the register opens on the folder in use";
    EXPECT_EQ(model.PreviousDataPath(), ProgramDir() + "2016/");
    // SelectClick works on the row under the cursor, so moving the cursor is the way to choose.
    ASSERT_TRUE(model.PathRec().Locate("No", platform::TVariant(c.No), 0));
    const std::size_t boxes_before = boxes_.texts().size();
    EXPECT_EQ(model.SelectClick(nullptr), c.Accepted);
    if (!c.Message.empty()) {
      ASSERT_EQ(boxes_.texts().size(), boxes_before + 1);
      EXPECT_EQ(boxes_.texts().back(), c.Message);
      EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "2016/");
      EXPECT_EQ(HeadMText("PathName1"), "2016/");
    }
  }
  // Row 1 was entered as "2015" without a slash; the selection adds it before storing.
  EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "2015/");
  EXPECT_EQ(HeadMText("PathName1"), "2015/");
  EXPECT_EQ(OwnerOf(ProgramDir() + "sibling/"), "vesT8K4");
  // Gives write access back, without which the files in the folder could not be deleted.
  std::filesystem::permissions(ProgramDir() + "locked/", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace app
