// Runs the account totals of one department on a data folder and prints
// the work chart's total columns as JSON. A test tool, not a feature of the
// program.
//   totals_run --data FOLDER [--init] [--consolidate] [--journal]
//              [--dept N --from YYYY-MM-DD --to YYYY-MM-DD [--adjust M] [--unsettled M] [--raw]]
//   totals_run --data FOLDER --breakdown --from YYYY-MM-DD --to YYYY-MM-DD
//              [--adjust M] [--unsettled M] [--omit-unlisted]
//   totals_run --data FOLDER --carry-over --to YYYY-MM-DD [--dept N]
// --init first creates the data folder's tables that are missing, as the
// program's start-up does (alone, it stops there). The totals count from
// the fiscal start in the folder's Head (April 1 of the period's fiscal
// year when none is stored), build the department's work chart and work
// journal in a work folder of their own, and end with the display tidying
// of the period dialogs. --consolidate first runs the consolidation of the
// departments with the columns `BUMON` holds (as the consolidation list
// leaves them when closed unchanged), so that --dept 0 totals the
// consolidated corporation; --journal adds the work journal's lines; --raw
// leaves out the display tidying that follows the totals. Output:
//   {"accounts":[{"code":..,"name":..,"FlgA":..,...,"予算":..,...,"比":..}],
//    "sub_accounts":[{"code":..,"sub":..,"name":..,"予算":..,...,"比":..}],
//    "fund_lines":[{"SNo":..,...,"当初予算":..,"補正額１":..,...,"期首繰越":..,...}],
//    "descriptions":[{"code":..,"FlgC":..,"name":..,"前残高":..,...,"Cnt":..}],  (WTBL7)
//    "journal":[{"SNo":..,"Sub_No":..,"Lcode":..,...,"FlgT":..}]}  (with --journal)
// --breakdown consolidates the departments with the columns `BUMON` holds and
// runs the department breakdown for the period (--omit-unlisted: the rows
// with `FlgH` 999 or 990 left out); output:
//   {"columns":[{"k":1,"dept":..,"name":..,"F1":..}],
//    "accounts":[{"code":..,"name":..,"FlgA":..,...,"部門合計":..,"予算":..,"前残高":..,"予算差異":..,
//                 "columns":[{"部門":..,"予算":..,"残高":..}, one per consolidation column]}],
//    "fund_lines":[{"SNo":..,"code":..,... as the accounts}]}
// --carry-over runs the new year's carry-over with the closing date --to on
// a copy of the data folder (the folder given is left as it was): every
// department's chart carried and the journal cut and numbered afresh;
// output the carried chart of department --dept (0 when not given) and the
// new journal:
//   {"accounts":[{"code":..,"name":..,"FlgA":..,"FlgB":..,"当初予算":..,"予算":..,"期首繰越":..}],
//    "sub_accounts":[...], "fund_lines":[...],
//    "journal":[{"SNo":..,"Sub_No":..,"hizuke":"YYYY-MM-DD",...,"FlgT":..}]}
// texts in UTF-8, amounts in yen, empty values null. Exit status 0, 2 for a
// wrong command line, 1 with the message on standard error otherwise.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/program/program.h"
#include "app/tables/make_table.h"
#include "app/totals/breakdown_totals.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/carry_over.h"
#include "app/totals/consolidation_charts.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/consolidation_journal.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace {

using platform::Cp932String;
using platform::TField;

constexpr char kUsage[] =
    "usage: totals_run --data FOLDER [--init] [--consolidate] [--journal] [--dept N --from YYYY-MM-DD --to YYYY-MM-DD "
    "[--adjust 0|1|2] [--unsettled 0|1] [--raw]]\n"
    "       totals_run --data FOLDER --breakdown --from YYYY-MM-DD --to YYYY-MM-DD [--adjust 0|1|2] "
    "[--unsettled 0|1] [--omit-unlisted]\n"
    "       totals_run --data FOLDER --carry-over --to YYYY-MM-DD [--dept N]\n";

struct TOptions {
  std::string data;
  bool init = false;
  bool consolidate = false;
  bool journal = false;
  bool breakdown = false;
  bool omit_unlisted = false;
  std::optional<int> dept;
  std::string from, to;
  int adjust = 0;
  int unsettled = 0;
  bool raw = false;
  bool carry_over = false;
};

std::optional<int> Number(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<platform::TDateTime> DateOf(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = Number(text.substr(0, 4), 1, 9999);
  const auto month = Number(text.substr(5, 2), 1, 12);
  const auto day = Number(text.substr(8, 2), 1, 31);
  platform::TDateTime value = 0;
  if (!year || !month || !day || !platform::TryEncodeDate(*year, *month, *day, value)) return std::nullopt;
  return value;
}

// The options, or the first wrong argument named in `wrong`.
std::optional<TOptions> ParseOptions(int argc, char** argv, std::string& wrong) {
  TOptions options;
  auto refuse = [&wrong](const std::string& why) {
    wrong = why;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    const bool takes_value = arg == "--data" || arg == "--dept" || arg == "--from" || arg == "--to" ||
                             arg == "--adjust" || arg == "--unsettled";
    if (takes_value && !has_value) return refuse(std::string(arg) + " needs a value");
    if (arg == "--init") {
      options.init = true;
    } else if (arg == "--consolidate") {
      options.consolidate = true;
    } else if (arg == "--journal") {
      options.journal = true;
    } else if (arg == "--breakdown") {
      options.breakdown = true;
    } else if (arg == "--omit-unlisted") {
      options.omit_unlisted = true;
    } else if (arg == "--carry-over") {
      options.carry_over = true;
    } else if (arg == "--raw") {
      options.raw = true;
    } else if (arg == "--data") {
      options.data = argv[++i];
    } else if (arg == "--dept") {
      options.dept = Number(argv[++i], 0, app::TProgram::MaxDeptCount);
      if (!options.dept) return refuse("--dept takes a department 0 to 20, not '" + std::string(argv[i]) + "'");
    } else if (arg == "--from") {
      options.from = argv[++i];
      if (!DateOf(options.from)) return refuse("--from takes a date YYYY-MM-DD, not '" + options.from + "'");
    } else if (arg == "--to") {
      options.to = argv[++i];
      if (!DateOf(options.to)) return refuse("--to takes a date YYYY-MM-DD, not '" + options.to + "'");
    } else if (arg == "--adjust") {
      const auto mode = Number(argv[++i], 0, 2);
      if (!mode) return refuse("--adjust takes 0, 1 or 2, not '" + std::string(argv[i]) + "'");
      options.adjust = *mode;
    } else if (arg == "--unsettled") {
      const auto mode = Number(argv[++i], 0, 1);
      if (!mode) return refuse("--unsettled takes 0 or 1, not '" + std::string(argv[i]) + "'");
      options.unsettled = *mode;
    } else {
      return refuse("unknown argument '" + std::string(arg) + "'");
    }
  }
  if (options.data.empty()) return refuse("--data FOLDER is missing");
  // The carry-over counts the whole year up to its closing date.
  if (options.carry_over) {
    if (options.to.empty()) return refuse("--carry-over needs --to");
    if (!options.from.empty()) return refuse("--carry-over takes no --from");
    if (options.breakdown) return refuse("--carry-over takes no --breakdown");
    if (options.consolidate) return refuse("--carry-over takes no --consolidate");
    if (options.journal) return refuse("--carry-over takes no --journal: it prints the new journal");
    if (options.raw) return refuse("--carry-over takes no --raw");
    if (options.omit_unlisted) return refuse("--carry-over takes no --omit-unlisted");
    if (options.adjust != 0 || options.unsettled != 0) return refuse("--carry-over takes no --adjust or --unsettled");
    return options;
  }
  // The breakdown is the consolidated corporation's: no department, its own
  // consolidation.
  if (options.breakdown) {
    if (options.dept) return refuse("--breakdown takes no --dept");
    if (options.consolidate) return refuse("--breakdown takes no --consolidate");
    if (options.journal) return refuse("--breakdown takes no --journal");
    if (options.from.empty() || options.to.empty()) return refuse("--breakdown needs --from and --to");
    return options;
  }
  if (options.omit_unlisted) return refuse("--omit-unlisted goes only with --breakdown");
  if (options.raw && !options.dept) return refuse("--raw goes only with --dept");
  const bool totals = options.dept || !options.from.empty() || !options.to.empty();
  if (totals && !options.dept) return refuse("--from and --to need --dept");
  if (totals && (options.from.empty() || options.to.empty())) return refuse("--dept needs --from and --to");
  if (!totals && !options.init) return refuse("nothing to do: give --init or --dept with --from and --to");
  return options;
}

std::string JsonText(std::string_view utf8) {
  std::string out = "\"";
  for (const unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Name(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// A value of the work chart as JSON: texts as UTF-8, flags as integers,
// amounts in yen (a fraction of a yen, never written by the program, is
// kept as a decimal), the ratio as a number.
std::string JsonValue(const TField& field) {
  if (field.IsNull()) return "null";
  switch (field.DataType()) {
    case platform::ftString:
    case platform::ftFixedChar:
      return JsonText(field.AsString().ToUtf8());
    case platform::ftCurrency: {
      const platform::TCurrency value = field.AsCurrency();
      if (value % platform::kCurrencyScale == 0) return std::to_string(value / platform::kCurrencyScale);
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value) / platform::kCurrencyScale);
      return buffer;
    }
    case platform::ftFloat: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", field.AsFloat());
      return buffer;
    }
    case platform::ftDate:
    case platform::ftDateTime: {
      int year = 0, month = 0, day = 0;
      platform::TryDecodeDate(field.AsDateTime(), year, month, day);
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
      return JsonText(buffer);
    }
    default:
      return std::to_string(field.AsLargeInt());
  }
}

std::string Rows(const char* table_name, std::initializer_list<std::pair<const char*, const char*>> columns,
                 const char* database = "WWW") {
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName(database);
  table.SetTableName(table_name);
  table.Open();
  std::string out = "[";
  for (table.First(); !table.Eof(); table.Next()) {
    out += out.size() > 1 ? ",\n{" : "\n{";
    bool first = true;
    for (const auto& [key, column] : columns) {
      out += (first ? "" : ",") + JsonText(key) + ":" + JsonValue(*table.FieldByName(Name(column)));
      first = false;
    }
    out += "}";
  }
  table.Close();
  return out + "]";
}

// A breakdown table's rows: the named columns, then the consolidation
// columns' three amounts.
std::string BreakdownRows(const char* table_name, std::initializer_list<std::pair<const char*, const char*>> columns,
                          int count) {
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName(table_name);
  table.Open();
  std::string out = "[";
  for (table.First(); !table.Eof(); table.Next()) {
    out += out.size() > 1 ? ",\n{" : "\n{";
    for (const auto& [key, column] : columns) out += JsonText(key) + ":" + JsonValue(*table.FieldByName(Name(column))) + ",";
    out += "\"columns\":[";
    for (int k = 1; k <= count; ++k) {
      out += k > 1 ? ",{" : "{";
      bool first = true;
      for (const char* kind : {"部門", "予算", "残高"}) {
        out += (first ? "" : ",") + JsonText(kind) + ":" + JsonValue(*table.FieldByName(app::BreakdownColumnName(kind, k)));
        first = false;
      }
      out += "}";
    }
    out += "]}";
  }
  table.Close();
  return out + "]";
}

std::string BreakdownOutput(app::TDM& dm, const TOptions& options, const app::TCorporationSettings& settings) {
  const app::TDeptColumns columns = app::ReadConsolidationColumns().Columns;
  const platform::TDateTime from = *DateOf(options.from);
  const platform::TDateTime to = *DateOf(options.to);
  const app::TBreakdownChoices choices{{options.adjust, options.unsettled, 0, 0}, options.omit_unlisted};
  // As the breakdown dialog runs it: the consolidation counts its lines for
  // CalcA as it writes them.
  app::THeigou2(dm, columns, settings.ProductCode).MergeCharts();
  app::TBreakdownLines written(from, to, choices.modes);
  app::THeigou3(dm, columns).MergeVouchers({}, &written);
  app::TBreakdownTotals totals;
  totals.CalcA(from, to, columns, choices, written);
  totals.CalcB(from, to, columns, choices);
  totals.CalcG(columns);
  totals.CalcE(columns);

  const int count = std::clamp(columns.DeptColumnCount, 0, 20);
  std::string out = "{\"columns\":[";
  for (int k = 1; k <= count; ++k) {
    const auto& texts = columns.DeptColumns[k];
    const std::optional<int> dept = app::ColumnDept(columns, k);
    out += std::string(k > 1 ? "," : "") + "{\"k\":" + std::to_string(k) +
           ",\"dept\":" + (dept ? std::to_string(*dept) : "null") + ",\"name\":" + JsonText(texts[1].ToUtf8()) +
           ",\"F1\":" + (texts[2].bytes().empty() ? "null" : texts[2].bytes()) + "}";
  }
  out += "],\n\"accounts\":" +
         BreakdownRows("Bumonbetu", {{"code", "code"}, {"name", "科目名"}, {"FlgA", "FlgA"}, {"FlgB", "FlgB"},
                                     {"FlgC", "FlgC"}, {"FlgE", "FlgE"}, {"FlgG", "FlgG"}, {"FlgH", "FlgH"},
                                     {"部門合計", "部門合計"}, {"予算", "予算"}, {"前残高", "前残高"},
                                     {"予算差異", "予算差異"}},
                       count) +
         ",\n\"fund_lines\":" +
         BreakdownRows("Bumonbetu2", {{"SNo", "SNo"}, {"code", "code"}, {"name", "科目名"}, {"FlgA", "FlgA"},
                                      {"FlgB", "FlgB"}, {"FlgC", "FlgC"}, {"FlgH", "FlgH"}, {"部門合計", "部門合計"},
                                      {"予算", "予算"}, {"前残高", "前残高"}, {"予算差異", "予算差異"}},
                       count);
  return out + "}\n";
}

// The fiscal start stored in the data folder's Head; without one, April 1
// of the fiscal year the period starts in.
platform::TDateTime CountingStart(app::TDM& dm, platform::TDateTime period_start) {
  dm.MHead->Open();
  const TField* stored = dm.MHead->IsEmpty() ? nullptr : dm.MHead->FieldByName(Name("会計期首"));
  const std::optional<platform::TDateTime> fiscal_start =
      stored && !stored->IsNull() ? std::optional(stored->AsDateTime()) : std::nullopt;
  dm.MHead->Close();
  if (fiscal_start) return *fiscal_start;
  int year = 0, month = 0, day = 0;
  platform::TryDecodeDate(period_start, year, month, day);
  platform::TDateTime april = 0;
  platform::TryEncodeDate(month >= 4 ? year : year - 1, 4, 1, april);
  return april;
}

std::string WithSlash(std::string path) { return path.empty() || path.back() == '/' ? path : path + "/"; }

// The carry-over as the new fiscal year's screen runs it, with the closing
// date --to, then the carried chart of --dept and the new journal.
std::string CarryOverOutput(app::TDM& dm, const TOptions& options) {
  const platform::TDateTime closing = *DateOf(options.to);
  const platform::TDateTime fiscal_start = CountingStart(dm, closing);
  dm.MHead->Open();
  const TField* pm1 = dm.MHead->IsEmpty() ? nullptr : dm.MHead->FieldByName("PM1");
  const int head_pm1 = pm1 && !pm1->IsNull() ? static_cast<int>(pm1->AsInteger()) : 0;
  dm.MHead->Close();
  if (const auto refusal = app::CheckVoucherRenumbering(closing, head_pm1))
    throw std::runtime_error(refusal->Message().bytes());
  app::TCalc1 calc(dm);
  const app::TCarryJournalSums sums(dm, fiscal_start, closing);
  for (int dept = 0; dept <= app::TProgram::MaxDeptCount; ++dept) app::CarryDepartment(dm, calc, sums, dept);
  calc.CalcB2(closing, head_pm1);
  dm.LoadDeptChart(options.dept.value_or(0));
  return "{\"accounts\":" +
         Rows("kamoku", {{"code", "code"}, {"name", "科目名"}, {"FlgA", "FlgA"}, {"FlgB", "FlgB"},
                         {"当初予算", "当初予算"}, {"予算", "予算"}, {"期首繰越", "期首繰越"}}) +
         ",\n\"sub_accounts\":" +
         Rows("hojokamoku", {{"code", "kamoku_CD"}, {"sub", "hojo_CD"}, {"name", "補助科目名"}, {"予算", "予算"},
                             {"期首繰越", "期首繰越"}}) +
         ",\n\"fund_lines\":" +
         Rows("kamoku2", {{"SNo", "SNo"}, {"code", "code"}, {"name", "科目名"}, {"FlgA", "FlgA"},
                          {"FlgC", "FlgC"}, {"当初予算", "当初予算"}, {"予算", "予算"}, {"期首繰越", "期首繰越"}}) +
         ",\n\"journal\":" +
         Rows("denpyou1", {{"SNo", "SNo"}, {"Sub_No", "Sub_No"}, {"hizuke", "hizuke"}, {"Lcode", "Lcode"},
                           {"Rcode", "Rcode"}, {"Lkingaku", "Lkingaku"}, {"Rkingaku", "Rkingaku"}, {"FlgT", "FlgT"}},
              "AAA") +
         "}\n";
}

int Run(const TOptions& options) {
  if (!std::filesystem::is_directory(options.data)) throw std::runtime_error("no data folder " + options.data);
  // The program and work folders are the tool's own, removed at the end.
  std::string scratch = (std::filesystem::temp_directory_path() / "totals_run.XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) throw std::runtime_error("cannot make a work folder");
  struct TRemove {
    std::string path;
    ~TRemove() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove{scratch};
  const std::string program_dir = WithSlash(scratch);
  std::filesystem::create_directory(program_dir + "WKData");

  std::string output;
  {
    app::TProgram program(program_dir);
    // The carry-over rewrites the journal it is given: it gets a copy.
    std::string data = options.data;
    if (options.carry_over) {
      data = program_dir + "carried";
      std::filesystem::copy(options.data, data, std::filesystem::copy_options::recursive);
    }
    program.OpenDataFolder(WithSlash(data), program_dir + "WKData/");
    app::TCorporationSettings settings;
    settings.ProductCode = Cp932String(app::kProductCodeQ7K3);
    program.ReloadSettings(settings);
    app::TMakeTable make_table(program);
    if (options.init) make_table.MakeDataTables();
    if (options.breakdown) {
      make_table.MakeWorkTables();
      output = BreakdownOutput(program.DM(), options, settings);
    }
    if (options.carry_over) {
      make_table.MakeWorkTables();
      output = CarryOverOutput(program.DM(), options);
    } else if (options.dept) {
      make_table.MakeWorkTables();
      app::TDM& dm = program.DM();
      const platform::TDateTime from = *DateOf(options.from);
      const platform::TDateTime to = *DateOf(options.to);
      // Department 0's work charts are the consolidation's when asked for,
      // else its own: loaded like any department's.
      if (options.consolidate) {
        const app::TDeptColumns columns = app::ReadConsolidationColumns().Columns;
        app::THeigou2(dm, columns, program.Settings().ProductCode).MergeCharts();
        app::THeigou3(dm, columns).MergeVouchers();
      } else if (*options.dept == 0) {
        dm.LoadDeptChart(0);
        dm.BuildWorkJournal(0);
      }
      // In the period dialogs' order: the fund totals read the account
      // columns, and the tidying comes last.
      const app::TVoucherModes modes{options.adjust, options.unsettled, 0};
      app::TCalc1 calc(dm);
      app::TCalc2 funds(dm);
      calc.CalcA(CountingStart(dm, from), from, to, *options.dept, modes);
      funds.CalcA(CountingStart(dm, from), from, to, modes, calc.FundPairs());
      // --raw: the columns as the totals computed them, before the tidying
      // (zeros for empty amounts, level-9 rows emptied).
      if (!options.raw) {
        calc.CalcC();
        funds.CalcC();
      }
      output = "{\"accounts\":" +
               Rows("kamoku", {{"code", "code"}, {"name", "科目名"}, {"FlgA", "FlgA"}, {"FlgB", "FlgB"},
                               {"FlgC", "FlgC"}, {"FlgG", "FlgG"}, {"当初予算", "当初予算"},
                               {"補正額１", "補正額１"}, {"補正額２", "補正額２"}, {"補正額３", "補正額３"},
                               {"補正額４", "補正額４"}, {"補正額５", "補正額５"}, {"予算", "予算"}, {"期首繰越", "期首繰越"},
                               {"前残高", "前残高"}, {"借方", "借方"}, {"貸方", "貸方"}, {"残高", "残高"},
                               {"残高合計", "残高合計"}, {"差異", "差異"}, {"比", "比"}}) +
               ",\n\"sub_accounts\":" +
               Rows("hojokamoku", {{"code", "kamoku_CD"}, {"sub", "hojo_CD"}, {"name", "補助科目名"},
                                   {"予算", "予算"}, {"期首繰越", "期首繰越"}, {"前残高", "前残高"}, {"借方", "借方"},
                                   {"貸方", "貸方"}, {"残高", "残高"}, {"残高合計", "残高合計"},
                                   {"差異", "差異"}, {"比", "比"}}) +
               ",\n\"fund_lines\":" +
               Rows("kamoku2", {{"SNo", "SNo"}, {"code", "code"}, {"name", "科目名"}, {"FlgA", "FlgA"},
                                {"FlgB", "FlgB"}, {"FlgC", "FlgC"}, {"FlgH", "FlgH"}, {"当初予算", "当初予算"},
                                {"補正額１", "補正額１"}, {"補正額２", "補正額２"}, {"補正額３", "補正額３"},
                                {"補正額４", "補正額４"}, {"補正額５", "補正額５"}, {"予算", "予算"},
                                {"期首繰越", "期首繰越"}, {"前残高", "前残高"}, {"借方", "借方"}, {"貸方", "貸方"}, {"残高", "残高"},
                                {"残高合計", "残高合計"}, {"差異", "差異"}, {"比", "比"}}) +
               ",\n\"descriptions\":" +
               Rows("WTBL7", {{"code", "code"}, {"FlgC", "FlgC"}, {"name", "tekiyoumei"}, {"前残高", "kin0"},
                              {"借方", "kinL"}, {"貸方", "kinR"}, {"残高合計", "kin1"}, {"残高", "kin2"},
                              {"Cnt", "Cnt"}});
      // The journal as the totals left it: the consolidated one after
      // --consolidate (a department's own journal is rebuilt by CalcA).
      if (options.journal)
        output += ",\n\"journal\":" +
                  Rows("denpyou1", {{"SNo", "SNo"}, {"Sub_No", "Sub_No"}, {"Lcode", "Lcode"}, {"Rcode", "Rcode"},
                                    {"Lkingaku", "Lkingaku"}, {"Rkingaku", "Rkingaku"}, {"FlgT", "FlgT"}});
      output += "}\n";
    }
  }
  kura::FinalizeSessions();
  std::fwrite(output.data(), 1, output.size(), stdout);
  return 0;
}

// Messages of the engine are CP932 text; others are UTF-8 already.
std::string MessageText(const char* message) {
  try {
    return platform::Cp932ToUtf8(message);
  } catch (const std::exception&) {
    return message;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string wrong;
  const std::optional<TOptions> options = ParseOptions(argc, argv, wrong);
  if (!options) {
    std::cerr << "totals_run: " << wrong << "\n" << kUsage;
    return 2;
  }
  try {
    return Run(*options);
  } catch (const std::exception& error) {
    std::cerr << "totals_run: " << MessageText(error.what()) << "\n";
    return 1;
  }
}
