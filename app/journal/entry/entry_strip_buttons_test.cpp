// The voucher screen's strip buttons on a fresh folder: the unsaved-voucher
// question before every button but the journal book, the tools window and
// the full set-up after it, the template's classes as proposals, and the slip
// settings shown only under the two products that have them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// One line of department 3's journal, 50100 against 10110 with the same amount on both sides. It
// carries Sub_No 1, so each call makes a complete, balanced voucher of a single line.
testing::TBookLine StripLine(int sno, const char* date, testing::Yen amount) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = 1;
  line.date = date;
  line.FlgT = 3;
  line.Lcode = "50100";
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

// Runs the model without its view, on a book whose highest voucher number is 30002, so a new
// voucher gets 30003. The clock stands at 15 June 2024, inside the fiscal year that starts on 1
// April. state_ is declared before model_ because the model works on it by reference, which also
// lets the tests plant and read voucher lines directly.
class EntryStripTest : public testing::MastersFolderTest {
 protected:
  EntryStripTest() {
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    book.lines = {StripLine(30001, "2024-05-01", 500), StripLine(30002, "2024-04-01", 700)};
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
  }

  // Makes the same calls as the window, FormCreate and then FormShow, here with a screen height of
  // 768. Mode and voucher number go to the program first, as FormShow takes neither. A failed
  // ASSERT_TRUE leaves only this helper, and the calling test goes on.
  void Open(int mode, const char* open_no = "") {
    Program().SetEntryMode(mode);
    Program().SetOpenVoucherNo(Cp932String(open_no));
    model_.FormCreate();
    ASSERT_TRUE(model_.FormShow(768));
  }
  // A new voucher with a debit amount typed and not written.
  void TypeUnsaved() {
    // The two amounts are equal so that the voucher balances when the test answers はい and has it
    // written.
    TDenpyou3& line = state_.VoucherBuffer[0];
    line.Lcode = Cp932String("50100");
    line.Rcode = Cp932String("10110");
    line.Lkingaku = line.Rkingaku = Cp932String("900");
  }

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
  TEntryScreenState state_;
  EntryScreenModel model_{Program(), state_};
};

TEST_F(EntryStripTest, EveryButtonButTheJournalBookOffersToWriteAnUnsavedVoucher) {
  struct Case {
    const char* name;
    const char* screen;
    std::function<void(EntryScreenModel&)> click;
    bool asks;
  } cases[] = {
      {"補助作業", "TInput_Work2", [](EntryScreenModel& m) { m.Button7Click(); }, true},
      {"雛型登録", "TShiwakeMem3", [](EntryScreenModel& m) { m.BitBtn8Click(); }, true},
      {"伝票印刷", "TInput3PForm", [](EntryScreenModel& m) { m.Button5Click(); }, true},
      {"日記帳印刷", "Tinput3PForm2", [](EntryScreenModel& m) { m.Button8Click(); }, false},
      {"調　書", "Tcyosyosettei", [](EntryScreenModel& m) { m.Button9Click(); }, true},
  };
  // Each case opens the screen again as a new voucher, so nothing the previous button left behind
  // counts. The answers are scripted before the click, because the question and the modal screen
  // both run inside it.
  for (const Case& c : cases) {
    Open(1);
    TypeUnsaved();
    screens_.Answer(c.screen, platform::mrCancel);
    if (c.asks) boxes_.Answer(platform::mrNo);
    // The box service keeps the texts of all cases so far; only those beyond this count belong to
    // the click being tested.
    const std::size_t before = boxes_.texts().size();
    c.click(model_);
    const std::vector<std::string> all = boxes_.texts();
    const std::vector<std::string> texts(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(texts, c.asks ? std::vector<std::string>{"入力されたデータはまだ保存されていませんので、保存します。"}
                            : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(screens_.shown().back().Name, c.screen) << c.name;
  }
  // Yes writes the voucher before the screen opens.
  Open(1);
  TypeUnsaved();
  // The handler runs at the moment the slip settings would be on the screen. Finding 30003 with
  // 900 in the journal there proves that the write came before the screen, not after it.
  screens_.OnShow("Tcyosyosettei", [this] {
    EXPECT_EQ(Rows("AAA", "Select Lkingaku From denpyou1 Where SNo=30003"), (std::vector<std::vector<std::string>>{{"900"}}));
    return platform::mrCancel;
  });
  boxes_.Answer(platform::mrYes);
  model_.Button9Click();
}

TEST_F(EntryStripTest, TheToolsWindowIsFollowedByAFullSetUpOnANewVoucher) {
  Open(0, "30001");
  ASSERT_EQ(model_.CurrentVoucherNo(), 30001);
  // The tools renumber the department's vouchers by date meanwhile.
  screens_.OnShow("TInput_Work2", [] {
    // Renumbering 30001 to 30005 leaves two vouchers, 30002 and 30005. The next new number is then
    // 30006, where stale tables would still give 30003.
    testing::RunSql("AAA", "Update denpyou1 Set SNo=30005 Where SNo=30001");
    return platform::mrCancel;
  });
  model_.Button7Click();
  EXPECT_EQ(model_.EntryMode(), 1);
  EXPECT_EQ(model_.CurrentVoucherNo(), 30006) << "the journal was read afresh";
  EXPECT_EQ(model_.VoucherCount(), 2);
  EXPECT_EQ(Program().Department().DeptIndex, 3);
  EXPECT_EQ(state_.EntrySetupFlag, 0);
}

TEST_F(EntryStripTest, AChosenTemplateFillsANewVoucherWithItsClassesAsProposals) {
  struct Case {
    const char* name;
    int mode;
    const char* expected_code;  // line 1's debit after the template
  } cases[] = {{"new voucher", 1, "50210"}, {"existing voucher", 0, "50100"}};
  // With a new voucher the debit code becomes the template's 50210, and its class 5 turns up as
  // the proposal LflgF. With voucher 30001 the dialog only stores a template, so the code stays
  // 50100.
  for (const Case& c : cases) {
    Open(c.mode, "30001");
    screens_.OnShow("TShiwakeMem3", [this] {
      // What the template dialog leaves: in new-voucher mode a chosen
      // template's lines, otherwise the voucher stored as a template.
      if (Program().VoucherModes().EntryMode == 1) {
        TDenpyou3& line = state_.VoucherBuffer[0];
        line.Lcode = Cp932String("50210");
        line.LflgS = Cp932String("5");
        line.RflgS = Cp932String();
      }
      TAccountPick pick = Program().Pick();
      pick.TemplateResult = 1;
      Program().SetPick(pick);
      return platform::mrOk;
    });
    model_.BitBtn8Click();
    const TDenpyou3& line = model_.Line(0);
    EXPECT_EQ(line.Lcode.bytes(), c.expected_code) << c.name;
    if (c.mode == 1) {
      EXPECT_EQ(line.LflgF.bytes(), "5") << c.name;
      EXPECT_TRUE(line.RflgF.empty()) << c.name;
      EXPECT_EQ(line.SNo, model_.CurrentVoucherNo()) << c.name;
      EXPECT_EQ(model_.Focus(), TEntryFocus::Day) << c.name;
    }
  }
}

TEST_F(EntryStripTest, SlipSettingsOnlyUnderTheirTwoProducts) {
  // SlipButtonVisible reads the product code at each call, so the screen need not be opened again
  // between the codes.
  for (auto [code, visible] : {std::pair("vesQ7K3", false), std::pair("vesM7K2", true), std::pair("vesM7K3", true),
                               std::pair("vesN8K3", false)}) {
    Program().SetProductCode(Cp932String(code));
    EXPECT_EQ(model_.SlipButtonVisible(), visible) << code;
  }
}

}  // namespace
}  // namespace app
