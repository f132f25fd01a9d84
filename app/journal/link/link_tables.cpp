/*
 * Moves the link rows between the database tables and memory, and keeps them in step with two
 * charts. Readers run a sorted query and turn each record into a trimmed row. Writers find a
 * record by its product key, edit or append it, and share one routine that fills the fields, so
 * the per-kind differences in field names sit in one place. Refreshing writes the product side
 * only, and the name check then reads linked rows, looks them up in the school chart and saves
 * them whole. The tables must have been created before a read or write.
 */
#include "app/journal/link/link_tables.h"

#include <set>

#include "app/core/text_helpers.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/tables/layout_tables.h"
#include "app/tables/link_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

// The order matches the slots of TLinkFlags, so index 3 is G in the field names and in the rows
// alike.
const std::array<const char*, 5> kLinkFlagLetters = {"A", "B", "C", "G", "H"};

// `Link` has one set of flags and names it without a side prefix. Index 0 gives FlgA for `Link`
// and SFlgA for the other kinds.
std::string SFlagName(TLinkKind kind, std::size_t i) {
  return (kind == TLinkKind::Link ? std::string("Flg") : std::string("SFlg")) + kLinkFlagLetters[i];
}
std::string GFlagName(std::size_t i) { return std::string("GFlg") + kLinkFlagLetters[i]; }

// A missing field and a null one both come back as no value, which keeps an empty flag distinct
// from a stored 0.
std::optional<int> LinkOptInt(platform::TField* f) {
  if (f == nullptr || f->IsNull()) return std::nullopt;
  return f->AsInteger();
}
Cp932String LinkText(platform::TField* f) { return f == nullptr || f->IsNull() ? Cp932String() : TrimSpaces(f->AsString()); }

// Empty text is stored as null, the counterpart of LinkText, which reads null back as empty text.
void LinkSetText(platform::TField& f, const Cp932String& text) {
  if (text.empty())
    f.Clear();
  else
    f.SetAsString(text);
}
void LinkSetInt(platform::TField& f, const std::optional<int>& v) {
  if (v)
    f.SetAsInteger(*v);
  else
    f.Clear();
}

// Fund kinds are keyed by line number and account kinds by code. The row's product side must
// therefore be filled before any lookup.
platform::TVariant LinkKeyOf(TLinkKind kind, const TLinkRow& row) {
  return IsFundKind(kind) ? platform::TVariant(row.SNo) : platform::TVariant(row.SCode);
}

// Codes hold 5 bytes and names 40, cut on a character boundary.
Cp932String LinkFit(const Cp932String& text, std::size_t bytes) { return Cp932String(platform::Cp932Cut(text.bytes(), bytes)); }

// Expects the table to be in edit or append state already; posting is left to the caller. With
// `school_side` false the Gkamoku and GFlg fields are not touched, so an existing link survives a
// change on the product side.
void LinkWriteRow(kura::TKuraTable& t, TLinkKind kind, const TLinkRow& row, bool school_side) {
  const bool fund = IsFundKind(kind);
  if (fund) t.FieldByName("Skamoku_SNo")->SetAsInteger(row.SNo);
  if (t.FindField("Skamoku_CD")) LinkSetText(*t.FieldByName("Skamoku_CD"), LinkFit(row.SCode, 5));
  LinkSetText(*t.FieldByName("Skamokumei"), LinkFit(row.SName, 40));
  for (std::size_t i = 0; i < 5; ++i) {
    if (kind == TLinkKind::Link && i == 3) continue;  // FlgG stays empty
    LinkSetInt(*t.FieldByName(SFlagName(kind, i)), row.S[i]);
  }
  if (!school_side) return;
  if (fund) LinkSetInt(*t.FieldByName("Gkamoku_SNo"), row.GSNo);
  LinkSetText(*t.FieldByName("Gkamoku_CD"), LinkFit(row.GCode, 5));
  LinkSetText(*t.FieldByName("Gkamokumei"), LinkFit(row.GName, 40));
  // `Link` has no school flags to write, matching ReadLinkRows, which does not ask for GFlg fields
  // there.
  if (kind != TLinkKind::Link)
    for (std::size_t i = 0; i < 5; ++i) LinkSetInt(*t.FieldByName(GFlagName(i)), row.G[i]);
}

}  // namespace

const char* LinkTableName(TLinkKind kind) {
  switch (kind) {
    case TLinkKind::Link: return "Link";
    case TLinkKind::LinkCF: return "LinkCF";
    case TLinkKind::LinkD: return "LinkD";
    case TLinkKind::LinkCFD: return "LinkCFD";
  }
  return "";
}

void CreateLinkTables() {
  for (const TTableLayout& layout : LinkLayouts()) MakeOrUpgradeTable("AAA", layout);
}

void CreateScratchTables() {
  for (const TTableLayout& layout : LinkScratchLayouts()) CreateMissingTable("WWW", layout);
}

// Rows come back in key order. A null Skamoku_SNo reads as 0, while a null Gkamoku_SNo stays
// without a value and so counts as not linked.
std::vector<TLinkRow> ReadLinkRows(TLinkKind kind) {
  const bool fund = IsFundKind(kind);
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL(std::string("Select * From ") + LinkTableName(kind) + (fund ? " Order By Skamoku_SNo" : " Order By Skamoku_CD"));
  q.Open();
  std::vector<TLinkRow> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    TLinkRow r;
    if (fund) {
      r.SNo = LinkOptInt(q.FieldByName("Skamoku_SNo")).value_or(0);
      r.GSNo = LinkOptInt(q.FieldByName("Gkamoku_SNo"));
    }
    r.SCode = LinkText(q.FieldByName("Skamoku_CD"));
    r.SName = LinkText(q.FieldByName("Skamokumei"));
    r.GCode = LinkText(q.FieldByName("Gkamoku_CD"));
    r.GName = LinkText(q.FieldByName("Gkamokumei"));
    for (std::size_t i = 0; i < 5; ++i) {
      r.S[i] = LinkOptInt(q.FieldByName(SFlagName(kind, i)));
      if (kind != TLinkKind::Link) r.G[i] = LinkOptInt(q.FieldByName(GFlagName(i)));
    }
    rows.push_back(std::move(r));
  }
  q.Close();
  return rows;
}

void SaveLinkRow(TLinkKind kind, const TLinkRow& row) {
  kura::TKuraTable t;
  PointTable(t, "AAA", LinkTableName(kind));
  t.Open();
  if (t.FindKey({LinkKeyOf(kind, row)}))
    t.Edit();
  else
    t.Append();
  // The school side is written too, so a row with an empty GCode or GSNo clears the stored link.
  // Callers pass a complete row, not just the changed part.
  LinkWriteRow(t, kind, row, true);
  t.Post();
  t.Close();
}

void EmptyLinkTable(TLinkKind kind) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL(std::string("Delete From ") + LinkTableName(kind));
  q.ExecSQL();
}

std::vector<TChartLine> ReadProductChart(const std::string& database, const std::string& table, bool fund) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName(database);
  q.SetSQL("Select * From " + table + (fund ? " Order By SNo" : " Order By code"));
  q.Open();
  std::vector<TChartLine> lines;
  const std::string name_field = Cp932Name("科目名");
  for (q.First(); !q.Eof(); q.Next()) {
    TChartLine l;
    if (fund) l.SNo = LinkOptInt(q.FieldByName("SNo")).value_or(0);
    l.code = LinkText(q.FieldByName("code"));
    l.name = LinkText(q.FieldByName(name_field));
    // FindField is used here so that a chart without one of the flag columns still reads:
    // LinkOptInt turns the null pointer into an empty flag.
    for (std::size_t i = 0; i < 5; ++i) l.flags[i] = LinkOptInt(q.FindField(std::string("Flg") + kLinkFlagLetters[i]));
    lines.push_back(std::move(l));
  }
  q.Close();
  return lines;
}

// `kamoku2` has the same column names as the product's fund chart, and `kamoku` those of its
// account chart, so one reader serves both sides.
std::vector<TChartLine> ReadSchoolChart(bool fund) { return ReadProductChart("AAA", fund ? "kamoku2" : "kamoku", fund); }

// Works in two passes over one open table: first write every product line, then drop rows whose
// key is not in the list. An empty `product` therefore deletes all rows, links included.
void RefreshLinkRows(kura::TKuraDatabase& database, TLinkKind kind, const std::vector<TChartLine>& product) {
  const bool fund = IsFundKind(kind);
  std::set<std::string> keys;
  std::set<int> numbers;
  // Only the set that fits the kind is filled; the deletion pass below consults the same one.
  for (const TChartLine& l : product) (fund ? (void)numbers.insert(l.SNo) : (void)keys.insert(l.code.bytes()));
  InJournalTransaction(database, [&] {
    kura::TKuraTable t;
    PointTable(t, "AAA", LinkTableName(kind));
    t.Open();
    for (const TChartLine& l : product) {
      TLinkRow r;
      r.SNo = l.SNo;
      r.SCode = l.code;
      r.SName = l.name;
      r.S = l.flags;
      if (t.FindKey({LinkKeyOf(kind, r)}))
        t.Edit();
      else
        t.Append();
      LinkWriteRow(t, kind, r, false);
      t.Post();
    }
    // The loop header has no step because Delete leaves the cursor on the following row. Calling
    // Next after a delete would skip a row: with rows 1, 2, 3 and 2 deleted, the cursor already
    // stands on 3.
    for (t.First(); !t.Eof();) {
      // The stored key goes through the same null and trim handling as the product's, so a null
      // number is compared as 0 and padding does not make a code look gone.
      const bool gone = fund ? numbers.count(LinkOptInt(t.FieldByName("Skamoku_SNo")).value_or(0)) == 0
                             : keys.count(LinkText(t.FieldByName("Skamoku_CD")).bytes()) == 0;
      if (gone)
        t.Delete();
      else
        t.Next();
    }
    t.Close();
  });
}

// A broken link loses only its name. Its school code or number stays in the row, so the message
// returns at each check until the link is changed or the line exists again.
std::vector<Cp932String> CheckLinkNames(TLinkKind kind) {
  const bool fund = IsFundKind(kind);
  const std::vector<TChartLine> chart = ReadSchoolChart(fund);
  std::vector<Cp932String> messages;
  for (TLinkRow row : ReadLinkRows(kind)) {
    // Passing this test guarantees that GSNo holds a value for fund kinds, which the dereferences
    // below rely on.
    if (!row.Linked(fund)) continue;
    const TChartLine* found = nullptr;
    for (const TChartLine& l : chart)
      if (fund ? l.SNo == *row.GSNo : l.code == row.GCode) {
        found = &l;
        break;
      }
    row.GName = found ? found->name : Cp932String();
    if (!found)
      messages.push_back(Cp932String(Cp932String::FromUtf8("社福コード").bytes() +
                                     (fund ? std::to_string(row.SNo) : row.SCode.bytes()) +
                                     Cp932String::FromUtf8("に連結している学校コード").bytes() +
                                     (fund ? std::to_string(*row.GSNo) : row.GCode.bytes()) +
                                     Cp932String::FromUtf8("は存在しませんのでご確認ください。").bytes()));
    SaveLinkRow(kind, row);
  }
  return messages;
}

}  // namespace app
