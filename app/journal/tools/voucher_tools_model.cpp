// The tools window's journal operations. The renumbering copies the journal
// to WTBL7 with the new numbers and puts it in the journal's place only when
// every line arrived; the deletions and class changes run in one transaction
// of the data folder's database.

#include "app/journal/tools/voucher_tools_model.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "app/core/text_helpers.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/journal/tools/entry_aids_rebuild.h"
#include "app/journal/tools/renumbering.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace app {

namespace voucher_tools_parts {

// Reads journal lines from denpyou1, works out the changes and writes them back through queries
// that Prepare ties to a session, a database and a statement. Typed text goes through Whole,
// refusals are shown in a message box, and Ask comes before the first write unless the renumbering
// was told to skip it. The renumbering, the rebuilding of the entry aids and the bulk tax setting
// leave the calculation to PlanRenumbering, RebuildEntryAids and BulkTaxLine; the other operations
// are plain SQL statements.
constexpr const char* kLineFields[] = {"SNo",      "Sub_No",   "hizuke", "Lcode", "Rcode", "LHcode",
                                       "RHcode",   "Lkingaku", "Rkingaku", "tekiyou1", "tekiyou2", "LflgS",
                                       "RflgS",    "FlgT",     "FlgU",   "FlgV",  "FlgW"};
// Button1Click addresses these names by position: 0 is SNo, 1 is Sub_No, 2 is hizuke and 13 is
// FlgT, so a new name belongs at the end. The renumbered copy is filled from this list alone; a
// journal column not named here would arrive there without its value.
constexpr std::size_t kLineFieldCount = std::size(kLineFields);

// Converts the UTF-8 literals of this source to CP932 for message boxes and for SQL with Japanese
// column names. Text read from a table is CP932 already and must not pass through here.
Cp932String J(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// Leaves the query closed, so the caller still binds its parameters and then calls Open or
// ExecSQL.
void Prepare(kura::TKuraQuery& q, const char* database, const std::string& sql) {
  q.SetSessionName("BBB");
  q.SetDatabaseName(database);
  q.SetSQL(sql);
}

// Gives no value for text that is not a whole number, such as "3x", so callers can refuse it
// before they ask or write anything.
std::optional<int> Whole(const Cp932String& text) {
  const auto value = WholeNumberText(TrimSpaces(text));
  // The range is checked before the cast narrows the value: 3000000000 is above 2147483647 and
  // counts as no number instead of turning into some other one.
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

// Keeps a null field apart from a stored 0, which matters for FlgT, where 0 is a department, and
// for the tax classes, where null means that none is set.
std::optional<int> WholeField(platform::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return f.AsInteger();
}

// Null and blank both become the empty string. Account codes of the journal and of kamoku are
// trimmed alike here, so padding does not keep them from matching.
std::string Trimmed(platform::TField& f) { return f.IsNull() ? std::string() : TrimSpaces(f.AsString()).bytes(); }

// Binds in both cases, because Button8Click reuses one query: a parameter left alone would still
// hold the class of the line before.
void SetOptional(platform::TParam& p, std::optional<int> v) {
  if (v)
    p.SetAsInteger(*v);
  else
    p.SetAsString(Cp932String());  // an empty string binds as no value
}

// Runs `work` in one transaction of the data folder's database; a failure
// rolls back and surfaces.
template <typename Work>
void InTransaction(TProgram& program, Work work) {
  InJournalTransaction(*program.DM().KuraDatabase1, work);
}

}  // namespace voucher_tools_parts

using namespace voucher_tools_parts;

bool VoucherToolsModel::Ask(const std::string& question, bool warning, bool all_departments) {
  std::string text = question;
  if (all_departments && program_.Settings().DeptPasswordMode == 1)
    text += "\n（この操作はすべての部門の伝票が対象です。）";
  // Only Yes counts as consent; any other way out of the box is a refusal.
  return platform::MessageDlg(J(text), warning ? platform::TMsgDlgType::mtWarning : platform::TMsgDlgType::mtConfirmation,
                              platform::mbYesNo) == platform::mrYes;
}

void VoucherToolsModel::Tell(const std::string& utf8) { platform::ShowMessage(J(utf8)); }

// Reads the whole journal into memory, has the new numbers planned, stores the numbering option,
// and then builds the renumbered table beside the old one before swapping them.
bool VoucherToolsModel::Button1Click(int numbering) {
  if (!skip_confirmation_ && !Ask("伝票番号を日付順に付け直します。")) return false;
  // The skip holds for one renumbering only; the next one asks again unless the flag is set anew.
  skip_confirmation_ = false;
  // Every line with its fields as stored, in the order of the date index.
  std::vector<std::array<platform::TVariant, kLineFieldCount>> values;
  // Runs parallel to values: index n means the same journal line in values, lines and
  // plan.numbers.
  std::vector<TRenumberLine> lines;
  {
    kura::TKuraQuery read;
    // Date comes before number, so a voucher with lines on two dates is met at two places in the
    // sequence. Within one date the old SNo and Sub_No keep its lines together and in order.
    Prepare(read, "AAA", "SELECT * FROM denpyou1 ORDER BY hizuke, SNo, Sub_No");
    read.Open();
    std::array<platform::TField*, kLineFieldCount> fields{};
    for (std::size_t i = 0; i < kLineFieldCount; ++i) fields[i] = read.FieldByName(kLineFields[i]);
    for (read.First(); !read.Eof(); read.Next()) {
      auto& row = values.emplace_back();
      for (std::size_t i = 0; i < kLineFieldCount; ++i) row[i] = fields[i]->Value();
      // A null department is handed on as no value, so the plan can tell it from department 0.
      lines.push_back({fields[0]->AsInteger(), fields[2]->AsDateTime(), WholeField(*fields[13])});
    }
    read.Close();
  }
  // Refused before anything changes: neither the numbering option nor the
  // journal is touched.
  const TRenumberPlan plan = PlanRenumbering(lines, numbering == 1 ? 1 : 0);
  if (!plan.Ok()) {
    platform::MessageDlg(J(plan.Error), platform::TMsgDlgType::mtError, platform::mbOK);
    return false;
  }
  // Anything other than 1 counts as 0, the same reduction the plan was made with, so the stored
  // option and the new numbers agree.
  const int pm1 = numbering == 1 ? 1 : 0;
  if (StoreNumbering) {
    StoreNumbering(pm1);
  } else {
    kura::TKuraQuery head;
    Prepare(head, "AAA", "UPDATE Head SET PM1 = :PM1");
    head.ParamByName("PM1").SetAsInteger(pm1);
    head.ExecSQL();
  }
  // The date display and fiscal start are passed back unchanged; only the numbering differs in the
  // reloaded settings.
  program_.ReloadFiscalSettings(pm1, program_.Settings().DateDisplayMode, program_.Settings().FiscalStart);

  // The copy has the journal's own indexes, so that it reads as fast once
  // it has taken the journal's place.
  RemakeTable("AAA", JournalCopyLayout());
  {
    kura::TKuraTable copy;
    PointTable(copy, "AAA", "WTBL7");
    copy.Open();
    std::array<platform::TField*, kLineFieldCount> fields{};
    for (std::size_t i = 0; i < kLineFieldCount; ++i) fields[i] = copy.FieldByName(kLineFields[i]);
    for (std::size_t n = 0; n < values.size(); ++n) {
      copy.Append();
      fields[0]->SetAsInteger(plan.numbers[n].SNo);
      fields[1]->SetAsInteger(plan.numbers[n].Sub_No);
      for (std::size_t i = 2; i < kLineFieldCount; ++i) fields[i]->SetValue(values[n][i]);
      copy.Post();
    }
    copy.Close();
  }
  // The copy takes the journal's place only when it holds every line the
  // journal holds now.
  const int copied = RowCountOf("AAA", "WTBL7");
  const int stored = RowCountOf("AAA", "denpyou1");
  // Two comparisons catch two different cases: a line that did not reach the copy, and a journal
  // that changed since it was read. With 8 lines read and copied while a ninth was added, copied
  // is 8 and stored is 9, so the copy is dropped and the journal stays.
  if (copied != static_cast<int>(values.size()) || copied != stored) {
    DeleteTable("AAA", "WTBL7");
    platform::MessageDlg(J("伝票の写しの件数が元の伝票と合わないため、付け替えを中止しました。伝票は変更されていません。"),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    return false;
  }
  // The old table goes first because the rename needs its name to be free.
  DeleteTable("AAA", "denpyou1");
  RenameTable("AAA", "WTBL7", "denpyou1");
  return true;
}

// Both bounds are included. When the first is above the second, no line matches and nothing is
// deleted, yet the window still closes.
bool VoucherToolsModel::Button3Click(const Cp932String& from, const Cp932String& to) {
  const std::optional<int> low = Whole(from), high = Whole(to);
  if (!low || !high) {
    Tell("伝票番号の範囲は数字で指定してください。");
    return false;
  }
  if (!Ask("指定した範囲の伝票を削除します。")) return false;
  InTransaction(program_, [&] {
    kura::TKuraQuery del;
    Prepare(del, "AAA", "Delete From denpyou1 where SNo>= :PM1 and SNo<=:PM2");
    del.ParamByName("PM1").SetAsInteger(*low);
    del.ParamByName("PM2").SetAsInteger(*high);
    del.ExecSQL();
  });
  return true;
}

bool VoucherToolsModel::Button2Click() {
  if (!Ask("学習箱の再構築を実行します。", false, false)) return false;
  std::vector<TAidsLine> lines;
  {
    kura::TKuraQuery read;
    Prepare(read, "AAA", "SELECT SNo, Sub_No, Lcode, Rcode, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo, Sub_No");
    read.Open();
    for (read.First(); !read.Eof(); read.Next())
      lines.push_back({Trimmed(*read.FieldByName("Lcode")), Trimmed(*read.FieldByName("Rcode")),
                       Trimmed(*read.FieldByName("tekiyou1")), WholeField(*read.FieldByName("FlgT")).value_or(0)});
    read.Close();
  }
  const TEntryAids aids = RebuildEntryAids(lines);
  kura::TKuraQuery write;
  // One query serves all the statements. It is closed before its SQL changes, and binding follows
  // SetSQL because the parameters belong to the new statement.
  auto run = [&](const std::string& sql, const std::function<void(kura::TKuraQuery&)>& bind) {
    write.Close();
    write.SetSQL(sql);
    bind(write);
    write.ExecSQL();
  };
  // Sets only session and database; run supplies each statement, so this must come before its
  // first call.
  Prepare(write, "WWW", "");
  // The old rows go before the inserts, since numbering starts again and would otherwise mix with
  // the earlier entries.
  for (const char* table : {"WKTBL0", "WKTBL1", "tekiyou"})
    run(std::string("DELETE FROM ") + table, [](kura::TKuraQuery&) {});
  for (std::size_t n = 0; n < aids.frequent.size(); ++n)
    run("INSERT INTO WKTBL0 (renNo, code1) VALUES (:renNo, :code1)", [&](kura::TKuraQuery& q) {
      // renNo counts from 1, so aids.frequent[0] is stored as number 1.
      q.ParamByName("renNo").SetAsInteger(static_cast<int>(n) + 1);
      // Wraps the bytes as they are; they came from the journal in CP932.
      q.ParamByName("code1").SetAsString(Cp932String(aids.frequent[n]));
    });
  for (const TCounterAccount& c : aids.counters)
    run("INSERT INTO WKTBL1 (code1, renNo, code2) VALUES (:code1, :renNo, :code2)", [&](kura::TKuraQuery& q) {
      q.ParamByName("code1").SetAsString(Cp932String(c.code1));
      q.ParamByName("renNo").SetAsInteger(c.renNo);
      q.ParamByName("code2").SetAsString(Cp932String(c.code2));
    });
  const std::string insert_text =
      J("INSERT INTO tekiyou (code1, code2, RenNo, 摘要名, BMNFlg) VALUES (:code1, :code2, :RenNo, :text, :BMNFlg)")
          .bytes();
  for (const TRebuiltText& t : aids.texts)
    run(insert_text, [&](kura::TKuraQuery& q) {
      q.ParamByName("code1").SetAsString(Cp932String(t.code1));
      q.ParamByName("code2").SetAsString(Cp932String(t.code2));
      q.ParamByName("RenNo").SetAsInteger(t.RenNo);
      q.ParamByName("text").SetAsString(Cp932String(t.text));
      q.ParamByName("BMNFlg").SetAsInteger(t.BMNFlg);
    });
  return true;
}

// Blanks the sub-account codes on whichever side of a line the account stands, after checking in
// kamoku that the account no longer keeps sub-accounts.
bool VoucherToolsModel::Button7Click(const Cp932String& code_text) {
  const Cp932String code = TrimSpaces(code_text);
  if (code.empty()) {
    Tell("勘定科目が指定されていません。");
    return false;
  }
  kura::TKuraQuery chart;
  Prepare(chart, "AAA", J("SELECT FlgD, 科目名 FROM kamoku WHERE code = :code").bytes());
  chart.ParamByName("code").SetAsString(code);
  chart.Open();
  // An account missing from the chart is not refused: the question then shows its code in place of
  // a name, and codes left on its lines can still be removed.
  const bool found = !chart.Eof();
  const std::optional<int> flg_d = found ? WholeField(*chart.FieldByName("FlgD")) : std::nullopt;
  const Cp932String name = found ? RemoveSpaces(chart.FieldByName(J("科目名").bytes())->AsString()) : Cp932String();
  chart.Close();
  // An empty optional does not equal 1, so a null FlgD or an unknown account passes this check.
  if (flg_d == 1) {
    Tell("補助科目がついている科目ですので処理を中止します。");
    return false;
  }
  const std::string question = (found ? name.ToUtf8() : code.ToUtf8()) + "の補助コードをすべて削除します。";
  if (!Ask(question, true)) return false;
  InTransaction(program_, [&] {
    // Each side is matched by its own account. For debit 50100 with 001 and credit 10110 with 002,
    // clearing 50100 empties LHcode and leaves 002.
    for (const char* sql : {"UPDATE denpyou1 SET LHcode = NULL WHERE Lcode = :code",
                            "UPDATE denpyou1 SET RHcode = NULL WHERE Rcode = :code"}) {
      kura::TKuraQuery update;
      Prepare(update, "AAA", sql);
      update.ParamByName("code").SetAsString(code);
      update.ExecSQL();
    }
  });
  return false;  // the window stays open
}

bool VoucherToolsModel::Button8Click(platform::TDateTime from, platform::TDateTime to, TBulkTaxChoice choice,
                                     const Cp932String& lowest_text, const Cp932String& highest_text) {
  // ClearAll takes no bounds, so the typed texts are not read. The zeros keep both optionals
  // filled, as they are dereferenced for every choice further down.
  std::optional<int> lowest = 0, highest = 0;
  if (choice != TBulkTaxChoice::ClearAll) {
    lowest = Whole(lowest_text);
    highest = Whole(highest_text);
    if (!lowest || !highest) {
      Tell("消費税区分コードは数字で指定してください。");
      return false;
    }
  }
  if (!Ask("消費税区分を一括設定します。")) return false;
  // Keyed by trimmed account code. The flag in TTaxAccount is true only when FlgG is 1, so null
  // counts as false.
  TTaxChart chart;
  {
    kura::TKuraQuery read;
    Prepare(read, "AAA", "SELECT code, FlgF, FlgG FROM kamoku");
    read.Open();
    for (read.First(); !read.Eof(); read.Next())
      chart[Trimmed(*read.FieldByName("code"))] =
          TTaxAccount{WholeField(*read.FieldByName("FlgF")), WholeField(*read.FieldByName("FlgG")) == 1};
    read.Close();
  }
  // Carries the line's key next to its tax data, since BulkTaxLine does not get the numbers but
  // the UPDATE needs them.
  struct TKeyed {
    int SNo, Sub_No;
    TTaxLine line;
  };
  std::vector<TKeyed> lines;
  {
    kura::TKuraQuery read;
    Prepare(read, "AAA",
            "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, LflgS, RflgS FROM denpyou1 "
            "WHERE hizuke >= :PM1 AND hizuke <= :PM2 ORDER BY hizuke, SNo, Sub_No");
    read.ParamByName("PM1").SetAsDate(from);
    read.ParamByName("PM2").SetAsDate(to);
    read.Open();
    // Rounds instead of cutting, so an amount read as 499.9999 becomes 500 and not 499. A null
    // amount stays without a value, distinct from zero yen.
    auto amount = [](platform::TField& f) -> std::optional<Yen> {
      if (f.IsNull()) return std::nullopt;
      return static_cast<Yen>(std::llround(f.AsFloat()));
    };
    for (read.First(); !read.Eof(); read.Next()) {
      TTaxLine l{Trimmed(*read.FieldByName("Lcode")), Trimmed(*read.FieldByName("Rcode")),
                 amount(*read.FieldByName("Lkingaku")), amount(*read.FieldByName("Rkingaku")),
                 WholeField(*read.FieldByName("LflgS")), WholeField(*read.FieldByName("RflgS"))};
      lines.push_back({read.FieldByName("SNo")->AsInteger(), read.FieldByName("Sub_No")->AsInteger(), l});
    }
    read.Close();
  }
  InTransaction(program_, [&] {
    kura::TKuraQuery update;
    Prepare(update, "AAA",
            "UPDATE denpyou1 SET LflgS = :LflgS, RflgS = :RflgS WHERE SNo = :SNo AND Sub_No = :Sub_No");
    for (const TKeyed& k : lines) {
      const TTaxLine after = BulkTaxLine(k.line, chart, choice, *lowest, *highest);
      // Lines whose classes come out the same are not written.
      if (after == k.line) continue;
      update.Close();
      SetOptional(update.ParamByName("LflgS"), after.LflgS);
      SetOptional(update.ParamByName("RflgS"), after.RflgS);
      update.ParamByName("SNo").SetAsInteger(k.SNo);
      update.ParamByName("Sub_No").SetAsInteger(k.Sub_No);
      update.ExecSQL();
    }
  });
  return true;
}

// Replaces one class by another on both sides of the journal, with no limit by date or department.
// Blank input and input that is not a number get different messages, and both are refused before
// the question.
bool VoucherToolsModel::Button13Click(const Cp932String& old_text, const Cp932String& new_text) {
  if (TrimSpaces(old_text).empty() || TrimSpaces(new_text).empty()) {
    Tell("消費税コードが指定されていませんので変更を実行できませんでした。");
    return false;
  }
  const std::optional<int> old_class = Whole(old_text), new_class = Whole(new_text);
  if (!old_class || !new_class) {
    Tell("消費税コードは数字で指定してください。");
    return false;
  }
  if (!Ask("消費税区分を変更しますので、必ずバックアップを取ってください。復元は出来ません。実行してもよいですか？", true))
    return false;
  InTransaction(program_, [&] {
    // The sides change independently: for 1 to 11, a line with 1 on the left and 2 on the right
    // becomes 11 and 2.
    for (const char* sql : {"UPDATE denpyou1 SET LflgS = :New WHERE LflgS = :Old",
                            "UPDATE denpyou1 SET RflgS = :New WHERE RflgS = :Old"}) {
      kura::TKuraQuery update;
      Prepare(update, "AAA", sql);
      update.ParamByName("New").SetAsInteger(*new_class);
      update.ParamByName("Old").SetAsInteger(*old_class);
      update.ExecSQL();
    }
  });
  return false;
}

}  // namespace app
