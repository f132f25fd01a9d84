#include "app/ledgers/general_ledger/general_ledger_line_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// A line with every field that the store keeps, names left empty.
TLedgerLine StoredLine(int sno, const char* debit, const char* credit, const std::string& text1) {
  TLedgerLine line;
  line.SNo = sno;
  line.Sub_No = sno % 3 + 1;
  line.hizuke = 45383 + sno;
  line.Lcode = Cp932String(debit);
  line.Rcode = Cp932String(credit);
  line.tekiyou1 = Cp932String::FromUtf8(text1);
  return line;
}

void ExpectSameLine(const TLedgerLine& want, const TLedgerLine& got) {
  EXPECT_EQ(want.SNo, got.SNo);
  EXPECT_EQ(want.Sub_No, got.Sub_No);
  EXPECT_EQ(want.hizuke, got.hizuke);
  EXPECT_EQ(want.Lcode, got.Lcode);
  EXPECT_EQ(want.Rcode, got.Rcode);
  EXPECT_EQ(want.LHcode, got.LHcode);
  EXPECT_EQ(want.RHcode, got.RHcode);
  EXPECT_EQ(want.Lkingaku, got.Lkingaku);
  EXPECT_EQ(want.Rkingaku, got.Rkingaku);
  EXPECT_EQ(want.tekiyou1.ToUtf8(), got.tekiyou1.ToUtf8());
  EXPECT_EQ(want.tekiyou2.ToUtf8(), got.tekiyou2.ToUtf8());
  EXPECT_EQ(want.LflgS, got.LflgS);
  EXPECT_EQ(want.RflgS, got.RflgS);
  EXPECT_EQ(want.FlgU, got.FlgU);
  EXPECT_EQ(want.FlgV, got.FlgV);
}

// Each line comes back as it went in, whatever its neighbours hold: empty
// and long texts, empty and zero amounts, tax marks on either side.
TEST(LedgerLineStore, GivesBackEachLineAsAdded) {
  std::vector<TLedgerLine> lines;
  lines.push_back(StoredLine(1, "111", "511", "授業料　四月分"));
  {
    TLedgerLine line = StoredLine(2, "112", "111", "");
    line.LHcode = Cp932String("01");
    line.RHcode = Cp932String("0002");
    line.Lkingaku = 0;  // a zero amount is not an empty one
    line.LflgS = 0;
    lines.push_back(line);
  }
  {
    TLedgerLine line = StoredLine(3, "", "", std::string(30, 'x') + "と長い摘要の続きがここまである");
    line.tekiyou2 = Cp932String::FromUtf8("二行目");
    line.Lkingaku = 123456789012LL;
    line.Rkingaku = -5;
    line.RflgS = 2;
    line.FlgU = 1;
    line.FlgV = 1;
    lines.push_back(line);
  }
  lines.push_back(StoredLine(4, "99999", "1", "末"));

  TLedgerLineStore store;
  for (const TLedgerLine& line : lines) store.Add(line);
  ASSERT_EQ(store.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    ExpectSameLine(lines[i], store.Line(i));
    EXPECT_EQ(lines[i].Lcode.bytes(), store.DebitCode(i));
    EXPECT_EQ(lines[i].Rcode.bytes(), store.CreditCode(i));
    EXPECT_EQ(lines[i].LHcode.bytes(), store.DebitSubCode(i));
    EXPECT_EQ(lines[i].RHcode.bytes(), store.CreditSubCode(i));
    EXPECT_TRUE(store.Line(i).Lkamokumei.empty());
  }
}

}  // namespace
}  // namespace app
