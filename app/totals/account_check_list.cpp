#include "app/totals/account_check_list.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace app {

namespace account_check_list {

using platform::TField;

// The flags each group carries, in the order of the table: `FlgE` before
// `FlgD`, as the print's layout expects them.
constexpr const char* kFlags[] = {"FlgA", "FlgB", "FlgC", "FlgE", "FlgD", "FlgG", "FlgH"};
constexpr int kFlagCount = 7;

// A chart row as the list copies it: code, name and the seven flags.
struct TChartEntry {
  platform::Cp932String code, name;
  std::array<std::optional<int>, kFlagCount> flags;
};

TChartEntry ReadEntry(kura::TKuraTable& table) {
  TChartEntry entry;
  entry.code = table.FieldByName("code")->AsString();
  entry.name = table.FieldByName(EngineName("科目名"))->AsString();
  for (int i = 0; i < kFlagCount; ++i) {
    const TField* field = table.FieldByName(kFlags[i]);
    if (!field->IsNull()) entry.flags[i] = field->AsInteger();
  }
  return entry;
}

// Writes `entry` into the group whose fields are named `code`, `name` and
// prefix + flag.
void WriteEntry(kura::TKuraTable& wtbl, const TChartEntry& entry, const char* code, const char* name,
                const std::string& prefix) {
  wtbl.FieldByName(code)->SetAsString(entry.code);
  wtbl.FieldByName(name)->SetAsString(entry.name);
  for (int i = 0; i < kFlagCount; ++i) {
    TField* field = wtbl.FieldByName(prefix + kFlags[i]);
    if (entry.flags[i]) field->SetAsInteger(*entry.flags[i]);
    else field->Clear();
  }
}

// The fund lines as the list looks them up, read once in (`FlgC`, `code`)
// order: the first line of each side and code, the last line of each
// `FlgH`.
struct TFundLines {
  std::map<std::pair<int, std::string>, TChartEntry> by_side_code;
  std::map<int, TChartEntry> last_of_flgh;
};

TFundLines ReadFundLines(kura::TKuraTable& kamoku2) {
  TFundLines lines;
  kamoku2.SetIndexName("CCode");
  kamoku2.Open();
  TField* side = kamoku2.FieldByName("FlgC");
  TField* flg_h = kamoku2.FieldByName("FlgH");
  for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
    const TChartEntry entry = ReadEntry(kamoku2);
    if (!side->IsNull()) lines.by_side_code.try_emplace({side->AsInteger(), entry.code.bytes()}, entry);
    if (!flg_h->IsNull()) lines.last_of_flgh.insert_or_assign(flg_h->AsInteger(), entry);
  }
  kamoku2.Close();
  kamoku2.SetIndexName("");
  return lines;
}

}  // namespace account_check_list

TCalcM::TCalcM(TDM& dm, platform::TComponent* owner) : platform::TComponent(owner) {
  (void)dm;  // the tables are the data module's folders "AAA" and "WWW"
  SetName("CalcM");
  KamokuTB = MakeTable("KamokuTB", "AAA", "kamoku");
  Kamoku2TB = MakeTable("Kamoku2TB", "AAA", "kamoku2");
  WTBLTB = MakeTable("WTBLTB", "WWW", "WTBL");
}

TCalcM::~TCalcM() = default;

kura::TKuraTable* TCalcM::MakeTable(const char* name, const char* database, const char* table) {
  auto* component = new kura::TKuraTable(this);
  component->SetName(name);
  PointTable(*component, database, table);
  return component;
}

void TCalcM::BuildAccountCheckList() {
  using namespace account_check_list;
  TClosingTables closing{KamokuTB, Kamoku2TB, WTBLTB};
  WTBLTB->Close();
  try {
    WTBLTB->DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // A table that is not there yet (or cannot go): creating it says more.
  }
  DefineTable(*WTBLTB, AccountCheckListLayout());
  WTBLTB->CreateTable();

  const TFundLines lines = ReadFundLines(*Kamoku2TB);
  OpenPreferringExclusive(*WTBLTB);
  KamokuTB->SetIndexName("");
  KamokuTB->Open();
  for (KamokuTB->First(); !KamokuTB->Eof(); KamokuTB->Next()) {
    const TChartEntry account = ReadEntry(*KamokuTB);
    // The new table has no row of the code yet; the chart's key keeps the
    // codes unique.
    WTBLTB->Append();
    WriteEntry(*WTBLTB, account, "code", "kamoku", "");
    const std::optional<int>& level = account.flags[0];
    const std::optional<int>& link = account.flags[6];
    if (level && *level == 0) {
      const std::string& code = account.code.bytes();
      if (const auto left = lines.by_side_code.find({0, code}); left != lines.by_side_code.end())
        WriteEntry(*WTBLTB, left->second, "codeL", "kamokuL", "L");
      if (const auto right = lines.by_side_code.find({1, code}); right != lines.by_side_code.end())
        WriteEntry(*WTBLTB, right->second, "codeR", "kamokuR", "R");
      // Linked by `FlgH`: the last line of the same `FlgH` wins.
      if (link && *link > 20)
        if (const auto linked = lines.last_of_flgh.find(*link); linked != lines.last_of_flgh.end())
          WriteEntry(*WTBLTB, linked->second, "codeR", "kamokuR", "R");
    }
    WTBLTB->Post();
  }
}

}  // namespace app
