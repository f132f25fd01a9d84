/*
 * Tests the conversion of older books from source folder to target tables, and the description
 * splitter on its own. The fixture writes small source tables, drives the V9 or W9 model with
 * scripted message boxes, and reads the targets back as joined texts. Tests of finished runs check
 * the numbers, figures and messages left behind. Refusal tests take a snapshot with Targets after
 * preparing the fault and expect the same snapshot after the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/upkeep/conv_v_to_x_model.h"
#include "app/upkeep/conv_w_to_x_model.h"
#include "app/upkeep/description_split.h"
#include "app/upkeep/older_books.h"
#include "app/upkeep/testing/older_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::Sjis;
using testing::TOlderCells;
using testing::WriteOlder;

// The rows of a target table as "a|b|c" texts of the named columns (UTF-8),
// in the table's key order.
std::vector<std::string> Rows(const char* database, const char* table, std::vector<const char*> columns) {
  kura::TKuraTable component;
  component.SetSessionName("BBB");
  component.SetDatabaseName(database);
  component.SetTableName(table);
  component.Open();
  std::vector<std::string> rows;
  for (component.First(); !component.Eof(); component.Next()) {
    std::string row;
    for (const char* column : columns) {
      // The position counts as well as the text so far, so an empty first column still leaves its
      // bar: an empty GID followed by 3 and 月謝 gives "|3|月謝".
      if (!row.empty() || column != columns.front()) row += '|';
      // A cleared field reads as empty text and a stored 0 as "0", a difference many expectations
      // below rest on.
      row += component.FieldByName(Cp932String::FromUtf8(column).bytes())->AsString().ToUtf8();
    }
    rows.push_back(row);
  }
  component.Close();
  return rows;
}

// A posting account of the older chart.
TOlderCells Account(const std::string& code, const std::string& name, int flg_c) {
  // Sets no figures; a test adds those to the returned cells, as WriteDeptBooks does for the cash
  // account.
  return {{"code", code}, {"科目名", Sjis(name)}, {"FlgA", 0}, {"FlgB", 2}, {"FlgC", flg_c}};
}

// Holds the source writers, the two runners and the scripted services they share. A writer may be
// called again on the same folder to restore its tables, and a test may overwrite a single table
// afterwards to make its variant.
class OlderBooksTest : public testing::TotalsFolderTest {
 protected:
  // A book of one department (V9 form) in `folder`: the chart with figures,
  // vouchers and templates.
  // `unknown_account` adds a figures row for an account no chart holds.
  void WriteDeptBooks(const std::string& folder, int voucher, bool unknown_account = false) {
    std::filesystem::create_directories(folder);
    TOlderCells cash = Account("10110", "現金", 1);
    // The two amounts differ, so figures landing in each other's column would show.
    cash["予算"] = 500000;
    cash["期首繰越"] = 120000;
    cash["注記"] = Sjis("手許");
    TOlderCells unknown = Account("99999", "なし", 1);
    unknown["予算"] = 7;
    // 40100 gets no figures here; the V9 test expects its amounts as 0 on department 1 and empty
    // on the departments without books.
    std::vector<TOlderCells> accounts{cash, Account("40100", "授業料収入", 0)};
    if (unknown_account) accounts.push_back(unknown);
    WriteOlder(folder, AccountFiguresLayout(), accounts);
    // FlgC and code must equal those in WriteChart, because the conversion pairs fund lines by
    // them.
    WriteOlder(folder, FundFiguresLayout(),
               {{{"SNo", 1}, {"科目名", Sjis("授業料収入")}, {"FlgC", 1}, {"code", "40100"}, {"予算", 900}}});
    WriteOlder(folder, SubAccountFiguresLayout(),
               {{{"kamoku_CD", "10110"}, {"hojo_CD", "001"}, {"補助科目名", Sjis("小口")}, {"期首繰越", 300}}});
    // FlgT is 0 in the source, so a department number seen in the target must come from the
    // conversion. The debit amount of 0 is there to be emptied.
    WriteOlder(folder, VoucherLayout(),
               {{{"SNo", voucher}, {"Sub_No", 2}, {"hizuke", "2015-04-10"}, {"Lcode", "10110"}, {"Rcode", "40100"},
                 {"Lkingaku", 0}, {"Rkingaku", 5000}, {"LflgS", 0}, {"FlgT", 0}, {"tekiyou", Sjis("授業料")}}});
    WriteOlder(folder, TemplateHeadLayout(), {{{"ID", 3}, {"Name", Sjis("月謝")}}});
    // Lkingaku and LflgS are both 0 on purpose: the amount has to survive in a template while the
    // flag is emptied.
    WriteOlder(folder, TemplateLineLayout(),
               {{{"SNo", 3}, {"Sub_No", 1}, {"Lcode", "10110"}, {"Lkingaku", 0}, {"Rkingaku", 800}, {"LflgS", 0},
                 {"RflgS", 2}, {"Lkamoku", Sjis("現金")}, {"tekiyou", Sjis("月謝")}}});
  }

  // The chart in its chart form (W9 "data0").
  void WriteChart(const std::string& folder) {
    std::filesystem::create_directories(folder);
    // Uses the same codes as WriteDeptBooks but no figures, so that a department's rows find their
    // partners by key.
    WriteOlder(folder, AccountChartLayout(), {Account("10110", "現金", 1), Account("40100", "授業料収入", 0)});
    WriteOlder(folder, FundChartLayout(), {{{"SNo", 1}, {"科目名", Sjis("授業料収入")}, {"FlgC", 1}, {"code", "40100"}}});
    WriteOlder(folder, SubAccountChartLayout(), {{{"kamoku_CD", "10110"}, {"hojo_CD", "001"}, {"補助科目名", Sjis("小口")}}});
  }

  void WriteDepartments(const std::string& folder, const std::vector<std::pair<int, std::string>>& departments) {
    std::filesystem::create_directories(folder);
    std::vector<TOlderCells> rows;
    for (const auto& [code, name] : departments) {
      TOlderCells row{{"code", code}};
      // An empty name leaves the cell unset, yet the row is written, which gives an unnamed
      // department.
      if (!name.empty()) row["Bumonmei"] = Sjis(name);
      rows.push_back(row);
    }
    WriteOlder(folder, DepartmentLayout(), rows);
  }

  // Everything the converters may write, for the unchanged-folder checks.
  std::vector<std::vector<std::string>> Targets() {
    // Compares the named columns only; a change in another column would go unnoticed unless it is
    // added here.
    return {Rows("AAA", "kamoku", {"code", "科目名"}), Rows("AAA", "Mkamoku", {"B_ID", "code", "予算"}),
            Rows("AAA", "kamoku2", {"SNo"}),          Rows("AAA", "Mkamoku2", {"B_ID", "SNo"}),
            Rows("AAA", "hojokamoku", {"kamoku_CD"}), Rows("AAA", "Mhojokamoku", {"B_ID", "kamoku_CD"}),
            Rows("AAA", "denpyou1", {"SNo", "Sub_No"}), Rows("AAA", "BUMON", {"code", "Bumonmei"}),
            Rows("WWW", "DMemH", {"ID"}),             Rows("WWW", "DMem", {"SNo", "Sub_No"})};
  }

  // Runs the V9 conversion of `folder`, answering the question with `answer`.
  void RunV9(const std::string& folder, bool expect_question = true) {
    TConvVtoXModel model(books_.Program());
    model.SetEdit1(Cp932String::FromUtf8(folder));
    // Queued before the click, because the click runs the whole conversion including its question.
    // The refusal tests pass false, since those runs end before anything is asked.
    if (expect_question) boxes_.Answer(platform::mrYes);
    model.BitBtn1Click();
    // Holds for refused runs too: the form asks to be closed either way.
    EXPECT_TRUE(model.CloseRequested());
  }

  // `data` is the folder holding data0, data1 and so on; `program` is the folder with the
  // department list.
  void RunW9(const std::string& data, const std::string& program, bool expect_question = true) {
    TConvWtoXModel model(books_.Program());
    model.SetEdit1(Cp932String::FromUtf8(data));
    model.SetEdit2(Cp932String::FromUtf8(program));
    if (expect_question) boxes_.Answer(platform::mrYes);
    model.BitBtn1Click();
    EXPECT_TRUE(model.CloseRequested());
    // The model ends with this function, so its folder text is kept for the test that checks the
    // trimming.
    edit1_after_ = model.Edit1().ToUtf8();
  }

  // Gives an empty text when no box was shown, so a failed expectation is reported instead of
  // back() being called on an empty list.
  std::string LastMessage() const { return boxes_.texts().empty() ? std::string() : boxes_.texts().back(); }

  platform::testing::ScriptedMessageBoxes boxes_;
  // Depth 0 after a run means that each start of the busy cursor was matched by an end.
  platform::testing::CountingBusyCursor cursor_;
  std::string edit1_after_;
};

TEST(DescriptionSplitTest, CutsAtFortyBytesOnACharacterBoundary) {
  const std::string a45(45, 'a');
  const std::string lead = "\x88\x9f";   // a double-byte character
  const std::string equal = "\x81\x81";  // "＝": its trail byte is also a lead byte
  // With 39 single bytes in front, a double-byte character would take bytes 40 and 41, so it moves
  // whole to the second half and the first keeps 39 bytes. With 38 in front it ends exactly at
  // byte 40 and stays. The "＝" case fails for a splitter that looks at byte 40 alone, since 0x81
  // would pass for a lead byte there.
  const struct {
    const char* name;
    std::string text, first, second;
  } cases[] = {
      {"45 single bytes", a45, std::string(40, 'a'), "aaaaa"},
      {"exactly 40", std::string(40, 'b'), std::string(40, 'b'), ""},
      {"lead byte at 40", std::string(39, 'c') + lead + "zz", std::string(39, 'c'), lead + "zz"},
      {"trail byte at 40", std::string(38, 'd') + equal + "yy", std::string(38, 'd') + equal, "yy"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto [first, second] = SplitDescription(c.text);
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(second, c.second) << c.name;
  }
}

// One folder supplies both the chart and the books of department 1, so the same source tables are
// expected in the chart targets and in the department targets.
TEST_F(OlderBooksTest, V9BooksBecomeTheChartAndDepartmentOne) {
  const std::string v9 = Folder() + "v9/";
  WriteDeptBooks(v9, 25);
  RunV9(v9);
  EXPECT_NE(LastMessage().find("V9版ソフトのデータはX9版ソフトのデータに変換されました。"), std::string::npos);
  // The busy cursor must be gone once the run is over.
  EXPECT_EQ(cursor_.depth(), 0);

  EXPECT_EQ(Rows("AAA", "kamoku", {"code", "科目名", "FlgC"}),
            (std::vector<std::string>{"10110|現金|1", "40100|授業料収入|0"}));
  // Three rows per account; the figures only on department 1.
  EXPECT_EQ(Rows("AAA", "Mkamoku", {"B_ID", "code", "予算", "期首繰越", "注記"}),
            (std::vector<std::string>{"0|10110|||", "0|40100|||", "1|10110|500000|120000|手許", "1|40100|0|0|",
                                      "2|10110|||", "2|40100|||"}));
  // The three rows share the chart's SNo and code; the budget of 900 reaches department 1 alone,
  // matched by FlgC 1 and code 40100.
  EXPECT_EQ(Rows("AAA", "Mkamoku2", {"B_ID", "SNo", "code", "予算"}),
            (std::vector<std::string>{"0|1|40100|", "1|1|40100|900", "2|1|40100|"}));
  EXPECT_EQ(Rows("AAA", "Mhojokamoku", {"B_ID", "hojo_CD", "補助科目名", "期首繰越"}),
            (std::vector<std::string>{"0|001|小口|", "1|001|小口|300", "2|001|小口|"}));
  // Voucher 25 line 2 is voucher 10025 line 2 of department 1; an amount
  // of 0 is empty.
  EXPECT_EQ(Rows("AAA", "denpyou1", {"SNo", "Sub_No", "FlgT", "Lkingaku", "Rkingaku", "tekiyou1", "hizuke"}),
            (std::vector<std::string>{"10025|2|1||5000|授業料|2015/04/10"}));
  // Templates keep their amounts; a tax class of 0 is empty.
  EXPECT_EQ(Rows("WWW", "DMemH", {"GID", "ID", "Name"}), (std::vector<std::string>{"|3|月謝"}));
  // LflgS was 0 and comes back empty, RflgS was 2 and stays, and the debit amount keeps its 0.
  EXPECT_EQ(Rows("WWW", "DMem", {"SNo", "Lkingaku", "Rkingaku", "LflgS", "RflgS", "Lkamoku", "tekiyou1"}),
            (std::vector<std::string>{"3|0|800||2|現金|月謝"}));
}

TEST_F(OlderBooksTest, LinesThatBreakTheBooksRulesAreKeptAndEachIsListedAfterTheConversion) {
  const std::string v9 = Folder() + "v9/";
  WriteDeptBooks(v9, 25);
  // The chart has a total line above its two accounts.
  TOlderCells total = Account("10000", "流動資産計", 1);
  // Replaces the 0 set by Account, which makes 10000 a line that vouchers may not be posted to.
  total["FlgA"] = 3;
  // Overwrites the account table WriteDeptBooks has just written; the other tables of the folder
  // stay in use.
  WriteOlder(v9, AccountFiguresLayout(), {total, Account("10110", "現金", 1), Account("40100", "授業料収入", 0)});
  // Voucher 25 has a debit code without its amount; 22 more vouchers of
  // one line each take 40100 without any counter side; voucher 52 is
  // posted to the total line.
  std::vector<TOlderCells> vouchers{{{"SNo", 25}, {"Sub_No", 2}, {"hizuke", "2024-04-10"}, {"Lcode", "10110"},
                                     {"Rcode", "40100"}, {"Lkingaku", 0}, {"Rkingaku", 5000}, {"FlgT", 0}}};
  // Numbers 30 to 51 make 22 vouchers, each with one error: a debit total of 0 against a credit
  // total of 100.
  for (int n = 30; n < 52; ++n)
    vouchers.push_back({{"SNo", n}, {"Sub_No", 1}, {"hizuke", "2024-05-01"}, {"Rcode", "40100"}, {"Rkingaku", 100},
                        {"FlgT", 0}});
  // Both sides carry 100, so this voucher balances and its one error is the account 10000.
  vouchers.push_back({{"SNo", 52}, {"Sub_No", 1}, {"hizuke", "2024-05-01"}, {"Lcode", "10000"}, {"Rcode", "40100"},
                      {"Lkingaku", 100}, {"Rkingaku", 100}, {"FlgT", 0}});
  WriteOlder(v9, VoucherLayout(), vouchers);
  RunV9(v9);
  // 1 + 22 + 1 vouchers of one line each: a line that breaks a rule is reported but not dropped.
  EXPECT_EQ(Rows("AAA", "denpyou1", {"SNo"}).size(), 24u) << "the older books are kept whole";

  const platform::MessageRequest& closing = boxes_.boxes().back();
  const std::string text = closing.Text.ToUtf8();
  EXPECT_NE(text.find("V9版ソフトのデータはX9版ソフトのデータに変換されました。"), std::string::npos);
  // The 25 errors are two for voucher 25 (missing amount and unequal totals), 22 for vouchers 30
  // to 51 and one for voucher 52. Numbers appear as converted, so 25 reads 10025.
  EXPECT_NE(text.find("変換した伝票のうち、伝票の決まりに合わない行があります（25件）。伝票入力画面で訂正してください。\n"
                      "伝票番号 10025 の 2 行目の借方金額「」：科目コードがあるのに金額がありません。\n"
                      "伝票番号 10025：この伝票は借方合計 0 と貸方合計 5,000 が一致しません。\n"
                      "伝票番号 10030：この伝票は借方合計 0 と貸方合計 100 が一致しません。"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ほかに 5 件の誤りがあります。"), std::string::npos) << "the box lists the first 20";
  // Behind 詳細, every one of them.
  const std::string details = closing.Details.ToUtf8();
  // The details have one line per error and no line break at the end, hence the added 1.
  EXPECT_EQ(std::count(details.begin(), details.end(), '\n') + 1, 25);
  EXPECT_NE(details.find("伝票番号 10051：この伝票は借方合計 0 と貸方合計 100 が一致しません。"), std::string::npos);
  EXPECT_NE(details.find("伝票番号 10052 の 1 行目の借方科目「10000」：見出しか合計の科目ですので、仕訳には使えません。"),
            std::string::npos)
      << details;
}

TEST_F(OlderBooksTest, ARefusedRunLeavesEveryTargetAsItWas) {
  const std::string v9 = Folder() + "v9/";
  WriteDeptBooks(v9, 25);
  // A chart already there, which a refusal must leave as it is.
  testing::TBook book = testing::BookA();
  // The book must bring a chart but no voucher lines: existing vouchers are themselves a reason
  // for refusal and would hide the source errors of the first two cases.
  book.lines.clear();
  Write(book);
  const struct {
    const char* name;
    std::function<void()> prepare;
    const char* message;
  } cases[] = {
      {"missing source table", [&] { std::filesystem::remove(v9 + "DMem.DB"); }, "DMem.DB が見つからないか、読めません。"},
      {"damaged source table", [&] { std::ofstream(v9 + "kamoku2.DB") << "broken"; }, "kamoku2.DB が見つからないか"},
      {"a voucher line already there",
       [&] { testing::RunSql("AAA", "INSERT INTO denpyou1 (SNo, Sub_No) VALUES (1, 1)"); },
       "このデータフォルダには既に既存のデータがありますので、この処理は実行できません。"},
  };
  // The source folder is written afresh for each case, which undoes the removed or damaged file.
  // The inserted voucher line is not undone, so that case has to stay last.
  for (const auto& c : cases) {
    WriteDeptBooks(v9, 25);
    c.prepare();
    // Taken after the preparation, so that the voucher line inserted by the last case belongs to
    // the expected state.
    const auto before = Targets();
    RunV9(v9, false);
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.name << ": " << LastMessage();
    EXPECT_EQ(Targets(), before) << c.name;
  }
}

// The work folder's template table gone: the vouchers are written before the
// templates fail, and the run still leaves a folder the conversion may run
// on again.
TEST_F(OlderBooksTest, AWriteThatFailsPartWayLeavesTheFolderNewForAnotherRun) {
  const std::string v9 = Folder() + "v9/";
  WriteDeptBooks(v9, 25);
  testing::RunSql("WWW", "DROP TABLE DMem");
  // Calls the model directly because the click is expected to throw, while RunV9 counts on it
  // returning.
  TConvVtoXModel model(books_.Program());
  model.SetEdit1(Cp932String::FromUtf8(v9));
  boxes_.Answer(platform::mrYes);
  EXPECT_ANY_THROW(model.BitBtn1Click());
  // The vouchers had been written by then, so an empty journal shows that the cleanup ran.
  EXPECT_EQ(Rows("AAA", "denpyou1", {"SNo"}), std::vector<std::string>{});
  // The busy cursor has to end on the way out of an exception as well.
  EXPECT_EQ(cursor_.depth(), 0);
}

TEST_F(OlderBooksTest, ATemplateThatCannotBeConvertedIsNamed) {
  const std::string v9 = Folder() + "v9/";
  WriteDeptBooks(v9, 25);
  // 0x85 0x40 is no CP932 character.
  WriteOlder(v9, TemplateLineLayout(),
             {{{"SNo", 3}, {"Sub_No", 1}, {"tekiyou", Sjis("月謝")}}, {{"SNo", 4}, {"Sub_No", 1}, {"tekiyou", "\x85\x40"}}});
  RunV9(v9);
  // A bad text in a template does not refuse the run: it is counted and named in the closing
  // message. Rows are counted from 1, so the second line written is named 2行目.
  EXPECT_NE(LastMessage().find("変換できなかった伝票テンプレート（1件）"), std::string::npos) << LastMessage();
  EXPECT_NE(LastMessage().find("DMem.DB 2行目"), std::string::npos) << LastMessage();
  // The good line with number 3 is still converted.
  EXPECT_EQ(Rows("WWW", "DMem", {"SNo"}), (std::vector<std::string>{"3"}));
}

TEST_F(OlderBooksTest, AnAccountNameCp932CannotHoldRefusesTheRunNamingTableAndRow) {
  const std::string v9 = Folder() + "v9/";
  WriteDeptBooks(v9, 25);
  // The same two bytes as in the template test, but in an account name: here they stop the run
  // before the question, and nothing is written.
  WriteOlder(v9, AccountFiguresLayout(), {Account("10110", "現金", 1), {{"code", "10120"}, {"科目名", "\x85\x40"}}});
  const auto before = Targets();
  RunV9(v9, false);
  EXPECT_NE(LastMessage().find("kamoku.DB 2行目"), std::string::npos) << LastMessage();
  EXPECT_EQ(Targets(), before);
}

TEST_F(OlderBooksTest, W9NamedDepartmentsKeepTheirNumbers) {
  const std::string w9 = Folder() + "w9/";
  const std::string program = Folder() + "w9prog/";
  WriteChart(w9 + "data0/");
  // Passing true adds account 99999, which data0 does not have, so its budget of 7 must not turn
  // up in Mkamoku.
  WriteDeptBooks(w9 + "data1/", 3, true);
  WriteDeptBooks(w9 + "data2/", 7);
  WriteDeptBooks(w9 + "data5/", 9);
  // Departments 3 and 4 are unnamed and have no folder. The gap shows that department 5 keeps its
  // number instead of moving up.
  WriteDepartments(program, {{0, "法人本部"}, {1, "小学校"}, {2, "中学校"}, {3, ""}, {4, ""}, {5, "幼稚園"}});
  RunW9(w9, program);
  // The question lists every department converted, also one after an
  // unnamed one.
  ASSERT_GE(boxes_.texts().size(), 2u);
  // The first box is the question, the closing message comes after it.
  const std::string question = boxes_.texts()[0];
  EXPECT_NE(question.find("Ｗ９データの変換を実行してもいいですか。"), std::string::npos);
  for (const char* line : {"1　小学校", "2　中学校", "5　幼稚園"}) EXPECT_NE(question.find(line), std::string::npos) << line;

  // The list is copied whole, unnamed departments included, although these get no chart rows
  // below.
  EXPECT_EQ(Rows("AAA", "BUMON", {"code", "Bumonmei"}),
            (std::vector<std::string>{"0|法人本部", "1|小学校", "2|中学校", "3|", "4|", "5|幼稚園"}));
  // The figures row of an account the chart lacks is left out.
  EXPECT_EQ(Rows("AAA", "Mkamoku", {"B_ID", "code", "予算"}),
            (std::vector<std::string>{"0|10110|", "0|40100|", "1|10110|500000", "1|40100|0", "2|10110|500000",
                                      "2|40100|0", "5|10110|500000", "5|40100|0"}));
  // Department 0 has chart rows but no books, so its budget stays empty.
  EXPECT_EQ(Rows("AAA", "Mkamoku2", {"B_ID", "予算"}),
            (std::vector<std::string>{"0|", "1|900", "2|900", "5|900"}));
  // Vouchers 3, 7 and 9 become 3 + 10000, 7 + 20000 and 9 + 50000.
  EXPECT_EQ(Rows("AAA", "denpyou1", {"SNo", "Sub_No", "FlgT"}),
            (std::vector<std::string>{"10003|2|1", "20007|2|2", "50009|2|5"}));
  // Each department's templates; a key a lower department added is kept.
  EXPECT_EQ(Rows("WWW", "DMem", {"SNo"}), (std::vector<std::string>{"3"}));
}

TEST_F(OlderBooksTest, W9WithoutANameForDepartmentZeroStillConvertsTheNamedOnes) {
  const std::string w9 = Folder() + "w9/";
  const std::string program = Folder() + "w9prog/";
  WriteChart(w9 + "data0/");
  WriteDeptBooks(w9 + "data1/", 3);
  // Department 0 has a row but no name, and the chart in data0 is still expected to be used.
  WriteDepartments(program, {{0, ""}, {1, "小学校"}});
  // Typed with a final separator, which is trimmed.
  RunW9(w9, program);
  EXPECT_EQ(edit1_after_, Folder() + "w9");
  EXPECT_EQ(Rows("AAA", "kamoku", {"code"}), (std::vector<std::string>{"10110", "40100"}));
  // Department 0 gets its chart rows despite the blank name.
  EXPECT_EQ(Rows("AAA", "Mkamoku", {"B_ID", "code"}),
            (std::vector<std::string>{"0|10110", "0|40100", "1|10110", "1|40100"}));
  EXPECT_EQ(Rows("AAA", "denpyou1", {"SNo", "FlgT"}), (std::vector<std::string>{"10003|1"}));
}

TEST_F(OlderBooksTest, W9RefusalsChangeNothing) {
  const std::string w9 = Folder() + "w9/";
  const std::string program = Folder() + "w9prog/";
  WriteChart(w9 + "data0/");
  WriteDeptBooks(w9 + "data1/", 3);
  // Department 2 is named although its folder does not exist yet; the first two cases depend on
  // that.
  WriteDepartments(program, {{0, "法人本部"}, {1, "小学校"}, {2, "中学校"}});
  const struct {
    const char* name;
    std::function<void()> prepare;
    const char* message;
  } cases[] = {
      {"voucher 10000", [&] { WriteDeptBooks(w9 + "data2/", 10000); }, "部門2の伝票番号10000"},
      {"a named department without its folder", [&] { std::filesystem::remove_all(w9 + "data2/"); },
       "data2/kamoku.DB が見つからないか"},
      {"no department list", [&] { std::filesystem::remove(program + "Bumon.DB"); }, "Bumon.DB が見つからないか"},
  };
  // The cases build on each other, as nothing is restored in between. The first creates data2 with
  // voucher 10000, the first number above the allowed range, and the second removes that folder
  // again. The third takes away the department list, which the earlier ones need, so it must stay
  // last.
  for (const auto& c : cases) {
    c.prepare();
    // Read before each run, so a change made by an earlier case would not be blamed on a later
    // one.
    const auto before = Targets();
    RunW9(w9, program, false);
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.name << ": " << LastMessage();
    EXPECT_EQ(Targets(), before) << c.name;
  }
}

}  // namespace
}  // namespace app
