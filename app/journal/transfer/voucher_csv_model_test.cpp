// The voucher CSV screen on fresh folders: the byte-exact export, the
// overwrite-sync import that makes the same journal again, the append mode's
// numbering, and files refused whole before anything is written.

#include "app/journal/transfer/voucher_csv_model.h"

#include <gtest/gtest.h>

#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/program.h"
#include "platform/ui/modal_result.h"

namespace app {
namespace {

using testing::TransferLine;
using testing::RunSql;
using Table = std::vector<std::vector<std::string>>;

// The seventeen column names, quoted and ended by CR LF. The export test compares whole files with
// this text, so a change in column order, quoting or line ending shows up there.
const char kVoucherCsvHeader[] =
    "\"SNo\",\"Sub_No\",\"hizuke\",\"Lcode\",\"Rcode\",\"LHcode\",\"RHcode\",\"Lkingaku\",\"Rkingaku\","
    "\"tekiyou1\",\"tekiyou2\",\"LflgS\",\"RflgS\",\"FlgT\",\"FlgU\",\"FlgV\",\"FlgW\"\r\n";

// Each helper builds a new model, so nothing carries over between imports except what is in the
// database. Paths pushed to `files_` are what the model's file dialog returns, and `boxes_`
// collects the messages shown.
class VoucherCsvTest : public testing::TransferFolderTest {
 protected:
  // Two vouchers in three lines. The descriptions contain a quote and a comma, the two characters
  // that a CSV file can carry only inside quoted text, and the last line adds a sub-account and a
  // tax flag.
  std::vector<testing::TBookLine> Sample() {
    testing::TBookLine with_sub = TransferLine(2, 1, "2024-04-11", 2, "10120", "40100", 3000, "1,000円分");
    with_sub.LHcode = "001";
    with_sub.LflgS = 1;
    return {TransferLine(1, 1, "2024-04-10", 1, "50210", "10110", 1200, "文具\"Ａ\"の代金"),
            TransferLine(1, 2, "2024-04-10", 1, "50220", "10110", 800), with_sub};
  }
  // Leaves ImportDeptIndex at 0. That is enough under a single voucher sequence, where the model
  // looks at neither the department's index nor its ID text.
  int Import(const std::string& file, int mode) {
    VoucherCsvModel model(Program(), Chooser());
    model.ImportDeptIdText = Program().Department().DeptIdText;
    model.ImportMode = mode;
    files_.push_back(Path(file));
    boxes_.Answer(platform::mrOk);
    return model.Button5Click();
  }
  // Sets the department twice over: the ID text decides which lines of the file are taken, and the
  // index decides the range of new numbers and whose keys may be overwritten.
  void ImportAs(int dept, const std::string& file, int mode, int* written) {
    VoucherCsvModel model(Program(), Chooser());
    model.ImportDeptIdText = Cp932String(std::to_string(dept));
    model.ImportDeptIndex = dept;
    model.ImportMode = mode;
    files_.push_back(Path(file));
    *written = model.Button5Click();
  }
  void Export(const char* from, const char* to, const std::string& file) {
    VoucherCsvModel model(Program(), Chooser());
    files_.push_back(Path(file));
    model.Button1Click(Cp932String(from), Cp932String(to));
  }
};

TEST_F(VoucherCsvTest, ExportWritesTheHeaderQuotedTextsBlankFieldsAndCrLf) {
  WriteJournal(Sample());
  Export("1", "2", "Denpyo.CSV");
  EXPECT_EQ(offered_.at(0).bytes(), "Denpyo.CSV");
  EXPECT_EQ(boxes_.texts().back(), "ＣＳＶ出力が完了しました。");
  // An empty text is written as a pair of quotes, while an empty number or flag leaves nothing
  // between the commas. Each line ends in a comma because the last column, FlgW, is blank. The
  // quotes around Ａ are doubled inside the quoted description.
  const std::string expected =
      std::string(kVoucherCsvHeader) +
      "1,1,\"2024/04/10\",\"50210\",\"10110\",\"\",\"\",1200,1200,\"文具\"\"Ａ\"\"の代金\",\"\",,,1,0,0,\r\n"
      "1,2,\"2024/04/10\",\"50220\",\"10110\",\"\",\"\",800,800,\"\",\"\",,,1,0,0,\r\n"
      "2,1,\"2024/04/11\",\"10120\",\"40100\",\"001\",\"\",3000,3000,\"1,000円分\",\"\",1,,2,0,0,\r\n";
  EXPECT_EQ(ReadFile("Denpyo.CSV"), Cp932String::FromUtf8(expected).bytes());

  // A range without lines: the header alone; a cancelled dialog writes nothing.
  Export("50", "60", "empty.CSV");
  EXPECT_EQ(ReadFile("empty.CSV"), kVoucherCsvHeader);
  VoucherCsvModel model(Program(), Chooser());
  // No path is queued for this call, because the text "x" has to be refused before the file dialog
  // is asked.
  model.Button1Click(Cp932String("x"), Cp932String("2"));
  EXPECT_NE(boxes_.texts().back().find("整数"), std::string::npos);
}

TEST_F(VoucherCsvTest, OverwriteSyncIntoAnEmptyCopyMakesTheSameJournal) {
  WriteJournal(Sample());
  Export("0", "999999", "all.CSV");
  const Table before = Journal();
  // With the table emptied, every line goes through the append path of the import. The second
  // import below finds every key in place and goes through the edit path.
  RunSql("AAA", "DELETE FROM denpyou1");
  EXPECT_EQ(Import("all.CSV", kOverwriteSyncMode), 3);
  EXPECT_EQ(Journal(), before);
  // Imported again into the same journal: nothing changes.
  EXPECT_EQ(Import("all.CSV", kOverwriteSyncMode), 3);
  EXPECT_EQ(Journal(), before);
  EXPECT_NE(boxes_.texts().back().find("書き込んだ行 3、読み飛ばした行 0"), std::string::npos);
}

TEST_F(VoucherCsvTest, AppendTwiceGivesTheVouchersTwiceUnderNewNumbers) {
  WriteJournal(Sample());
  Export("0", "999999", "all.CSV");
  EXPECT_EQ(Import("all.CSV", kAppendMode), 3);
  EXPECT_EQ(Import("all.CSV", kAppendMode), 3);
  const Table journal = Brief();
  ASSERT_EQ(journal.size(), 9u);
  // The sample has voucher 1 with two lines and voucher 2 with one. The first import numbers them
  // 3 and 4, the second 5 and 6, each time going on from the highest number present.
  const std::vector<std::string> numbers = {"1", "1", "2", "3", "3", "4", "5", "5", "6"};
  for (std::size_t i = 0; i < journal.size(); ++i) EXPECT_EQ(journal[i][0], numbers[i]) << i;
  EXPECT_EQ(journal[3][6], "文具\"Ａ\"の代金");
  EXPECT_EQ(journal[5][6], "1,000円分");
}

// Stopped at the first line, a middle one or after the last, in either
// mode, the import leaves the journal as it was.
TEST_F(VoucherCsvTest, AStoppedImportLeavesTheJournalAsItWas) {
  WriteJournal(Sample());
  Export("0", "999999", "all.CSV");
  const Table before = Journal();
  for (const int mode : {kAppendMode, kOverwriteSyncMode}) {
    // Three lines make the import report 0, 1, 2 and finally 3. Stopping at 0 comes before the
    // first write, at 1 after one line is posted, and at 3 after all of them are posted but before
    // the transaction ends.
    for (const int stop_at : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(mode) + " stopped at " + std::to_string(stop_at));
      VoucherCsvModel model(Program(), Chooser());
      model.ImportDeptIdText = Program().Department().DeptIdText;
      model.ImportMode = mode;
      // Starts at a value the import cannot report, so the later comparison with 3 also proves
      // that the step was called.
      int last_total = -1;
      model.ImportSteps = [&](int done, int total) {
        last_total = total;
        return done != stop_at;
      };
      files_.push_back(Path("all.CSV"));
      EXPECT_EQ(model.Button5Click(), 0);
      EXPECT_EQ(last_total, 3);
      EXPECT_EQ(boxes_.texts().back(), "データ読込を中止しました。仕訳は読み込む前のままです。");
      EXPECT_EQ(Journal(), before);
    }
  }
}

TEST_F(VoucherCsvTest, AppendStartsAVoucherWheneverColumnOneChanges) {
  // The one voucher in place makes the import's first new number 2.
  WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 1)});
  // The sub-accounts the codes below come to, so that the rules let them in.
  RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD) VALUES ('10120', '007')");
  RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD) VALUES ('10120', '000')");
  WriteFile("groups.CSV", std::string(kVoucherCsvHeader) +
                              "5,1,\"2024/05/01\",\"10120\",\"10120\",\"7\",\"x\",10,10,\"a\",\"\",,,1,0,0,0\r\n"
                              "5,2,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",20,20,\"b\",\"\",,,1,0,0,0\r\n"
                              "7,1,\"2024/05/02\",\"50210\",\"10110\",\"\",\"\",30,30,\"c\",\"\",,,1,0,0,0\r\n"
                              "5,1,\"2024/05/03\",\"50210\",\"10110\",\"\",\"\",40,40,\"d\",\"\",,,1,0,0,0\r\n"
                              "\r\n"
                              "9,1,\"2024/05/04\",\"50210\",\"10110\",\"\",\"\",50,50,\"e\",\"\",,,1,0,0,0\r\n");
  // Five lines are in the file but four are written, because nothing after the blank line is read.
  // The second run of 5 follows a 7 and therefore becomes a voucher of its own, number 4.
  EXPECT_EQ(Import("groups.CSV", kAppendMode), 4);
  EXPECT_EQ(Brief(), (Table{{"1", "1", "2024/04/01", "50210", "10110", "1", "", "1"},
                            {"2", "1", "2024/05/01", "10120", "10120", "10", "a", "1"},
                            {"2", "2", "2024/05/01", "50210", "10110", "20", "b", "1"},
                            {"3", "1", "2024/05/02", "50210", "10110", "30", "c", "1"},
                            {"4", "1", "2024/05/03", "50210", "10110", "40", "d", "1"}}));
  // Sub-account 7 is stored as 007, text that is not a number as 000.
  EXPECT_EQ(Rows("AAA", "SELECT LHcode, RHcode FROM denpyou1 WHERE SNo = 2 AND Sub_No = 1"),
            (Table{{"007", "000"}}));
}

TEST_F(VoucherCsvTest, PerDepartmentAppendTakesOnlyTheDepartmentsLinesInItsRange) {
  WriteJournal({TransferLine(10004, 1, "2024-04-01", 1, "50210", "10110", 1)}, 1);
  // Column 14 holds 3, 03 and 1. Department 3 takes the first line alone, since the comparison is
  // made on text, and the other two count as skipped.
  WriteFile("dept.CSV", std::string(kVoucherCsvHeader) +
                            "1,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"a\",\"\",,,3,0,0,0\r\n"
                            "1,2,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",20,20,\"b\",\"\",,,03,0,0,0\r\n"
                            "2,1,\"2024/05/02\",\"50210\",\"10110\",\"\",\"\",30,30,\"c\",\"\",,,1,0,0,0\r\n");
  int written = 0;
  ImportAs(3, "dept.CSV", kAppendMode, &written);
  EXPECT_EQ(written, 1);
  // Department 3 has no voucher yet, so its numbering starts right after its offset. The 10004 of
  // department 1 plays no part in it.
  EXPECT_EQ(Value("AAA", "SELECT SNo FROM denpyou1 WHERE FlgT = 3"), "30001");
  EXPECT_NE(boxes_.texts().back().find("書き込んだ行 1、読み飛ばした行 2"), std::string::npos);
  // Department 1 continues after its 10004.
  ImportAs(1, "dept.CSV", kAppendMode, &written);
  EXPECT_EQ(Value("AAA", "SELECT MAX(SNo) FROM denpyou1 WHERE FlgT = 1"), "10005");
  // A file whose lines are all another department's says nothing was written.
  ImportAs(4, "dept.CSV", kAppendMode, &written);
  EXPECT_EQ(written, 0);
  EXPECT_NE(boxes_.texts().back().find("書き込んだ行はありません"), std::string::npos);
}

TEST_F(VoucherCsvTest, ANegativeAmountExportedComesBackTheSame) {
  // The amount is negative on both sides, so the voucher still balances and the import has no rule
  // to refuse it by.
  WriteJournal({TransferLine(1, 1, "2024-04-10", 1, "10110", "40100", -300, "返金")});
  Export("0", "999999", "negative.CSV");
  EXPECT_NE(ReadFile("negative.CSV").find(",-300,-300,"), std::string::npos);
  const Table before = Journal();
  RunSql("AAA", "DELETE FROM denpyou1");
  EXPECT_EQ(Import("negative.CSV", kOverwriteSyncMode), 1);
  EXPECT_EQ(Journal(), before);
}

TEST_F(VoucherCsvTest, ABadFileWritesNothingAndNamesItsLine) {
  // A line that is valid by itself. It is placed before and after the bad one, so an import that
  // wrote line by line would be caught by the comparison of the journal.
  const std::string good = "1,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"a\",\"\",,,1,0,0,0\r\n";
  struct Case {
    const char* name;
    std::string second_line;
    const char* named;
  } cases[] = {
      {"a date that is not one", "1,2,\"2024/13/45\",\"50210\",\"10110\",\"\",\"\",20,20,\"b\",\"\",,,1,0,0,0\r\n",
       "3 行目の 3 列目"},
      {"an amount that is not a number", "1,2,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",2x,20,\"b\",\"\",,,1,0,0,0\r\n",
       "3 行目の 8 列目"},
      {"an amount beyond what the books hold exactly",
       "1,2,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",\"１４，４１１，５１８，８０７，５８６\",20,\"b\",\"\",,,1,0,0,0\r\n",
       "3 行目の 8 列目（借方金額）「１４，４１１，５１８，８０７，５８６」は扱える金額（14,411,518,807,585円）を超えます。"},
      {"a line longer than 500 characters",
       "1,2,\"2024/05/01\",\"" + std::string(90, 'x') + "\",\"" + std::string(90, 'x') + "\",\"" +
           std::string(90, 'x') + "\",\"" + std::string(90, 'x') + "\",\"" + std::string(90, 'x') + "\",\"" +
           std::string(90, 'x') + "\"\r\n",
       "3 行目が 500 文字"},
      {"a value longer than 100 characters", "1,2,\"" + std::string(101, 'y') + "\"\r\n", "3 行目に 100 文字"},
      {"a tax class beyond a small integer",
       "1,2,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",20,20,\"b\",\"\",70000,,1,0,0,0\r\n", "3 行目の 12 列目"},
      {"more than 301 values", [] {
         // A leading value and 301 commas make 302 values, one more than the limit allows.
         std::string line = "1";
         for (int i = 0; i < 301; ++i) line += ",";
         return line + "\r\n";
       }(),
       "3 行目の項目数が 301"},
      {"an unclosed quote", "1,2,\"2024/05/01\r\n", "引用符"},
  };
  for (const Case& c : cases) {
    WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 1)});
    const Table before = Journal();
    WriteFile("bad.CSV", std::string(kVoucherCsvHeader) + good + c.second_line + good);
    // Both modes run on the same journal. This works because the first one must leave it
    // unchanged, which is checked before the second starts.
    for (int mode : {kOverwriteSyncMode, kAppendMode}) {
      EXPECT_EQ(Import("bad.CSV", mode), 0) << c.name;
      EXPECT_EQ(Journal(), before) << c.name;
      EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos) << c.name << ": " << boxes_.texts().back();
    }
  }
}

TEST_F(VoucherCsvTest, ADescriptionIsCutAt40BytesOnACharacterBoundary) {
  WriteJournal({});
  std::string long_text = "a";
  // In CP932 the letter takes one byte and each あ two, so the text is 41 bytes long. A plain cut
  // at 40 would split the last character; cutting on a boundary leaves the letter and nineteen
  // characters, 39 bytes.
  for (int i = 0; i < 20; ++i) long_text += "あ";
  WriteFile("long.CSV", std::string(kVoucherCsvHeader) + "1,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"" +
                            long_text + "\",\"\",,,1,0,0,0\r\n");
  EXPECT_EQ(Import("long.CSV", kAppendMode), 1);
  std::string cut = "a";
  for (int i = 0; i < 19; ++i) cut += "あ";
  EXPECT_EQ(Value("AAA", "SELECT tekiyou1 FROM denpyou1"), cut);
}

TEST_F(VoucherCsvTest, OverwriteSyncRefusesAKeyOfAnotherDepartmentBeforeWriting) {
  WriteJournal({TransferLine(30001, 1, "2024-04-01", 3, "50210", "10110", 1)}, 1);
  // Both lines claim department 2. The key 20001-1 is free, but 30001-1 belongs to department 3,
  // and that one clash must keep the free line from being written as well.
  WriteFile("clash.CSV", std::string(kVoucherCsvHeader) +
                             "20001,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"a\",\"\",,,2,0,0,0\r\n"
                             "30001,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"b\",\"\",,,2,0,0,0\r\n");
  const Table before = Journal();
  int written = 0;
  ImportAs(2, "clash.CSV", kOverwriteSyncMode, &written);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Journal(), before);
  EXPECT_NE(boxes_.texts().back().find("3 行目"), std::string::npos) << boxes_.texts().back();
}

// Each line that breaks the books' rules refuses the file in both modes,
// naming its line and column; the journal stays as it was.
TEST_F(VoucherCsvTest, ALineAgainstTheBooksRulesRefusesTheFileNamingItsLineAndColumn) {
  const std::string good = "1,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"a\",\"\",,,1,0,0,0\r\n";
  // Each text listed for a case must appear in the one message shown. Cases with several texts
  // check that the rules report every breach together and do not end at the first.
  struct Case {
    const char* name;
    std::string bad_lines;
    std::vector<const char*> named;
  } cases[] = {
      {"unbalanced", "2,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",100,90,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 1 列目（伝票番号）「2」：この伝票は借方合計 100 と貸方合計 90 が一致しません。"}},
      {"codes without amounts", "2,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",,,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 8 列目（借方金額）「」：", "3 行目の 9 列目（貸方金額）「」："}},
      {"an amount without a code", "2,1,\"2024/05/01\",\"\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 4 列目（借方科目）「」：金額があるのに科目コードがありません。"}},
      {"before the fiscal start", "2,1,\"2024/03/31\",\"50210\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 3 列目（日付）「2024/03/31」：会計期首よりも古い日付です。"}},
      {"a blank date", "2,1,\"\",\"50210\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 3 列目（日付）「」：日付がありません。"}},
      {"department 25", "2,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,25,0,0,0\r\n",
       {"3 行目の 14 列目（部門）「25」："}},
      {"an unknown account", "2,1,\"2024/05/01\",\"99999\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 4 列目（借方科目）「99999」：科目にないコードです。"}},
      {"a missing sub-account", "2,1,\"2024/05/01\",\"10120\",\"40100\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 6 列目（借方補助）「」："}},
      {"a sub-account the account does not keep",
       "2,1,\"2024/05/01\",\"10120\",\"40100\",\"999\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 6 列目（借方補助）「999」：この科目の補助科目にないコードです。"}},
      {"a sub-account where none is kept",
       "2,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"1\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"3 行目の 7 列目（貸方補助）「1」："}},
      {"department 0 on accounts not apportioned",
       "2,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,0,0,0,0\r\n", {"3 行目の 14 列目（部門）「0」："}},
      {"two dates in one voucher",
       "2,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n"
       "2,2,\"2024/05/02\",\"50210\",\"10110\",\"\",\"\",10,10,\"\",\"\",,,1,0,0,0\r\n",
       {"4 行目の 3 列目（日付）「2024/05/02」："}},
      {"every breach at once",
       "2,1,\"2024/05/01\",\"99999\",\"10110\",\"\",\"\",100,90,\"\",\"\",,,1,0,0,0\r\n"
       "3,1,\"\",\"10120\",\"40100\",\"\",\"\",10,10,\"\",\"\",,,25,0,0,0\r\n",
       {"3 行目の 1 列目", "3 行目の 4 列目", "4 行目の 3 列目", "4 行目の 6 列目", "4 行目の 14 列目"}},
  };
  for (const Case& c : cases) {
    WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 1)});
    const Table before = Journal();
    WriteFile("rules.CSV", std::string(kVoucherCsvHeader) + good + c.bad_lines);
    for (int mode : {kOverwriteSyncMode, kAppendMode}) {
      EXPECT_EQ(Import("rules.CSV", mode), 0) << c.name;
      EXPECT_EQ(Journal(), before) << c.name;
      const std::string said = boxes_.texts().back();
      // The messages quote the file's own text in both modes. In the append mode voucher 2 of the
      // file would become number 3, after the 1 in the journal and the 2 given to the valid
      // voucher, yet the message still says 「2」.
      for (const char* named : c.named) EXPECT_NE(said.find(named), std::string::npos) << c.name << ": " << said;
    }
  }

  // The table of bad lines every writer refuses, each as the file's line 3.
  for (const testing::TBadLine& bad : testing::BadLines()) {
    const VoucherLine v = testing::BadVoucherLine(bad, 2, 1);
    auto quoted = [](const Cp932String& text) { return "\"" + text.ToUtf8() + "\""; };
    // An amount or flag without a value is written as nothing between the commas, which the import
    // reads back as blank and not as 0.
    auto whole = [](const auto& value) { return value ? std::to_string(*value) : std::string(); };
    const std::string line = "2,1,\"" + platform::FormatDateTime("yyyy/mm/dd", v.hizuke) + "\"," + quoted(v.Lcode) +
                             "," + quoted(v.Rcode) + "," + quoted(v.LHcode) + "," + quoted(v.RHcode) + "," +
                             whole(v.Lkingaku) + "," + whole(v.Rkingaku) + ",\"\",\"\"," + whole(v.LflgS) + "," +
                             whole(v.RflgS) + ",1,0,0,0\r\n";
    // Puts together the exact start of the expected message: line, column, field name, quoted
    // value and cause. A bad line without a value of its own is quoted by its voucher number, the
    // 2 chosen above.
    const std::string named = "3 行目の " + std::to_string(bad.Column) + " 列目（" +
                              kJournalFieldNames[static_cast<std::size_t>(bad.Column - 1)] + "）「" +
                              (bad.Value ? bad.Value : "2") + "」：" + bad.Cause;
    WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 1)});
    const Table before = Journal();
    WriteFile("rules.CSV", std::string(kVoucherCsvHeader) + good + line);
    for (int mode : {kOverwriteSyncMode, kAppendMode}) {
      EXPECT_EQ(Import("rules.CSV", mode), 0) << bad.Name;
      EXPECT_EQ(Journal(), before) << bad.Name;
      EXPECT_NE(boxes_.texts().back().find(named), std::string::npos) << bad.Name << ": " << boxes_.texts().back();
    }
  }
}

// In the overwrite-sync mode the vouchers are checked as they would stand:
// a file line that unbalances a voucher whose other lines the journal keeps,
// or gives it a second department, refuses the file.
TEST_F(VoucherCsvTest, OverwriteSyncChecksTheVouchersWithTheLinesTheJournalKeeps) {
  // Voucher 5 is split into a debit line and a credit line of 300 each, so it balances only when
  // both are counted together. A file holding one of them can be judged only along with the other,
  // which stays in the journal.
  testing::TBookLine debit = TransferLine(5, 1, "2024-05-01", 1, "50210", "", 300);
  debit.Rkingaku = 0;
  testing::TBookLine credit = TransferLine(5, 2, "2024-05-01", 1, "", "10110", 300);
  credit.Lkingaku = 0;
  struct Case {
    const char* name;
    const char* line;
    const char* named;
  } cases[] = {
      {"unbalanced", "5,2,\"2024/05/01\",\"\",\"10110\",\"\",\"\",,250,\"\",\"\",,,1,0,0,0\r\n",
       "2 行目の 1 列目（伝票番号）「5」：この伝票は借方合計 300 と貸方合計 250 が一致しません。"},
      {"another department", "5,1,\"2024/05/01\",\"50210\",\"\",\"\",\"\",300,,\"\",\"\",,,2,0,0,0\r\n",
       "仕訳帳の伝票番号 5 の 2 行目の部門「1」"},
  };
  for (const Case& c : cases) {
    WriteJournal({debit, credit});
    // The fixture's lines carry an amount on both sides. The side without an account is set to
    // NULL here, so that the lines are truly one-sided, as the file's blank amounts are.
    RunSql("AAA", "UPDATE denpyou1 SET Rkingaku = NULL WHERE Sub_No = 1");
    RunSql("AAA", "UPDATE denpyou1 SET Lkingaku = NULL WHERE Sub_No = 2");
    const Table before = Journal();
    WriteFile("sync.CSV", std::string(kVoucherCsvHeader) + c.line);
    EXPECT_EQ(Import("sync.CSV", kOverwriteSyncMode), 0) << c.name;
    EXPECT_EQ(Journal(), before) << c.name;
    EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos) << c.name << ": " << boxes_.texts().back();
  }
  // A line that keeps the voucher whole is written.
  WriteFile("fine.CSV", std::string(kVoucherCsvHeader) +
                            "5,2,\"2024/05/01\",\"\",\"10110\",\"\",\"\",,300,\"直し\",\"\",,,1,0,0,0\r\n");
  EXPECT_EQ(Import("fine.CSV", kOverwriteSyncMode), 1);
  EXPECT_EQ(Value("AAA", "SELECT tekiyou1 FROM denpyou1 WHERE SNo = 5 AND Sub_No = 2"), "直し");
}

// A file written without its header line loses none of its lines: a first
// line that starts with a voucher number is read as a line.
TEST_F(VoucherCsvTest, AFileWithoutItsHeaderLineLosesNoLine) {
  for (int mode : {kOverwriteSyncMode, kAppendMode}) {
    WriteJournal({});
    WriteFile("bare.CSV", "1,1,\"2024/05/01\",\"50210\",\"10110\",\"\",\"\",10,10,\"a\",\"\",,,1,0,0,0\r\n"
                          "2,1,\"2024/05/02\",\"50210\",\"10110\",\"\",\"\",20,20,\"b\",\"\",,,1,0,0,0\r\n");
    EXPECT_EQ(Import("bare.CSV", mode), 2) << mode;
    EXPECT_EQ(Brief(), (Table{{"1", "1", "2024/05/01", "50210", "10110", "10", "a", "1"},
                              {"2", "1", "2024/05/02", "50210", "10110", "20", "b", "1"}}))
        << mode;
    EXPECT_NE(boxes_.texts().back().find("書き込んだ行 2、読み飛ばした行 0"), std::string::npos) << mode;
  }
}

// Whatever the export writes, its import reads back to the same journal:
// negative amounts of every size, one-sided lines, flags and sub-accounts.
TEST_F(VoucherCsvTest, ExportThenImportReproducesTheJournalExactly) {
  std::vector<testing::TBookLine> lines;
  // The vouchers are numbered from 1 without gaps on purpose. The append mode gives numbers of its
  // own from 1 in an empty journal, and only with such a sequence can it reproduce the same
  // journal as overwrite-sync.
  int number = 0;
  for (Yen amount : {Yen{-1}, Yen{-300}, Yen{-1234567}, Yen{-98765432109}, Yen{0}, Yen{1234567}}) {
    ++number;
    lines.push_back(TransferLine(number, 1, "2024-06-01", 2, "50210", "10110", amount, "返金"));
  }
  // The seventh voucher has one debit and one credit line of -500, which balance together. Both
  // carry the same date and department, and the import refuses a voucher whose lines differ in
  // either.
  testing::TBookLine debit = TransferLine(++number, 1, "2024-06-02", 2, "10120", "", -500, "片側");
  debit.LHcode = "002";
  debit.LflgS = 3;
  debit.FlgU = 1;
  testing::TBookLine credit = TransferLine(number, 2, "2024-06-02", 2, "", "40100", -500);
  credit.RflgS = 1;
  credit.FlgU = 1;
  lines.push_back(debit);
  lines.push_back(credit);
  for (int mode : {kOverwriteSyncMode, kAppendMode}) {
    WriteJournal(lines);
    // Clears the amount on the side that has no account. An amount without an account code is a
    // breach, so the exported file would otherwise be refused on its way back in.
    RunSql("AAA", "UPDATE denpyou1 SET Rkingaku = NULL WHERE Rcode IS NULL OR Rcode = ''");
    RunSql("AAA", "UPDATE denpyou1 SET Lkingaku = NULL WHERE Lcode IS NULL OR Lcode = ''");
    Export("0", "999999", "round.CSV");
    const Table before = Journal();
    RunSql("AAA", "DELETE FROM denpyou1");
    EXPECT_EQ(Import("round.CSV", mode), static_cast<int>(lines.size())) << mode << ": " << boxes_.texts().back();
    EXPECT_EQ(Journal(), before) << mode;
  }
}

TEST_F(VoucherCsvTest, AnOverwriteSyncRoundTripKeepsFlgWAsTheScreenStoredIt) {
  // The voucher screen stores FlgW 0; a line another writer left without
  // one keeps none.
  WriteJournal(Sample());
  RunSql("AAA", "UPDATE denpyou1 SET FlgW = 0 WHERE SNo = 1");
  Export("0", "999999", "round.CSV");
  const Table before = Journal();
  // Index 16 is FlgW, the seventeenth column. Row 0 belongs to voucher 1, set to 0 above, and row
  // 2 to voucher 2, left blank. These two checks make sure that the test starts with both kinds.
  ASSERT_EQ(before[0][16], "0");
  ASSERT_EQ(before[2][16], "");
  // The first import edits lines that exist and the second, after the delete, appends them. A
  // blank FlgW has to stay blank on both paths.
  EXPECT_EQ(Import("round.CSV", kOverwriteSyncMode), 3);
  EXPECT_EQ(Journal(), before);
  RunSql("AAA", "DELETE FROM denpyou1");
  EXPECT_EQ(Import("round.CSV", kOverwriteSyncMode), 3);
  EXPECT_EQ(Journal(), before);
}

TEST_F(VoucherCsvTest, FullWidthDigitsInADateAreReadAsTheScreenReadsThem) {
  // Full-width digits and slashes and surrounding spaces are accepted. Month 13 is refused even in
  // full-width digits, and so is a date written with 年, 月 and 日.
  const struct {
    const char* date;
    const char* stored;  // empty: refused
  } cases[] = {
      {"２０２４/０６/０６", "2024/06/06"},
      {"２０２４／０６／０７", "2024/06/07"},
      {" 2024/06/08 ", "2024/06/08"},
      {"２０２４/１３/０６", ""},
      {"２０２４年６月６日", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    WriteJournal({});
    // The amounts use full-width digits and a full-width comma, so an accepted line also shows
    // that １，０００ is read as 1000.
    WriteFile("wide.CSV", std::string(kVoucherCsvHeader) + "1,1,\"" + c.date +
                              "\",\"50210\",\"10110\",\"\",\"\",\"１，０００\",\"１，０００\",\"a\",\"\",,,1,0,0,0\r\n");
    if (*c.stored) {
      EXPECT_EQ(Import("wide.CSV", kOverwriteSyncMode), 1) << boxes_.texts().back();
      const Table journal = Brief();
      ASSERT_EQ(journal.size(), 1u);
      EXPECT_EQ(journal[0][2], c.stored);
      EXPECT_EQ(journal[0][5], "1000");
    } else {
      EXPECT_EQ(Import("wide.CSV", kOverwriteSyncMode), 0);
      EXPECT_TRUE(Journal().empty());
      // The value quoted as the file holds it, not as it was read.
      EXPECT_NE(boxes_.texts().back().find(std::string("2 行目の 3 列目（日付）「") + c.date + "」は日付として読めません。"),
                std::string::npos)
          << boxes_.texts().back();
    }
  }
}

TEST_F(VoucherCsvTest, TheImportModeIsKeptBetweenShowings) {
  WriteJournal({});
  {
    VoucherCsvModel model(Program(), Chooser());
    // Nothing has been stored yet in this folder, so the model must come up in overwrite-sync.
    model.FormActivate();
    EXPECT_EQ(model.ImportMode, kOverwriteSyncMode);
    model.ImportMode = kAppendMode;
    model.FormClose();
  }
  // A separate model with the default mode, so the append mode can reach it only through the row
  // that FormClose wrote.
  VoucherCsvModel again(Program(), Chooser());
  again.FormActivate();
  EXPECT_EQ(again.ImportMode, kAppendMode);
}

}  // namespace
}  // namespace app

