/*
 * Holds the layouts and SQL texts that bring the tables of older folders up to date. Most layouts
 * are derived from the current folder tables by renaming, resizing or dropping columns and
 * indexes, so a change there carries into the upgrade as well. The script functions hand one
 * upgrade layout to CreateScript; the statements that add columns read their types from the
 * current layout, except for the display marks, which are spelled out. Results live in
 * function-local statics built at the first call, so the returned references stay valid while the
 * program runs.
 */
#include "app/tables/upgrade_layouts.h"

#include <strings.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/tables/data_folder_tables.h"
#include "app/tables/program_folder_tables.h"
#include "app/tables/shared_columns.h"
#include "app/tables/work_folder_tables.h"

namespace app {

namespace {

// "Alter Table <table> Add <column> <type>, Add ..." for the columns `names`
// of the table's current layout, so that the added fields are the declared
// ones. Column names stand bare: the SQL dialect reads a double-quoted text
// in a column definition as a text constant, not as a name.
platform::Cp932String AddColumnsStatement(const TTableLayout& layout, const std::vector<std::string>& names) {
  std::string text = "Alter Table " + layout.Name;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const TColumn& column = layout.Column(names[i]);
    // The first item opens with " Add " and the later ones with ", Add ", so three names give one
    // statement with three clauses. `names` must not be empty, or the bare table name is left.
    text += (i == 0 ? " Add " : ", Add ") + column.Name + " " + ColumnTypeText(column);
  }
  return platform::Cp932String::FromUtf8(text);
}

}  // namespace

const TTableLayout& HeadUpgradeLayout() {
  static const TTableLayout layout = Table("Head$", HeaderColumns(100), {});
  return layout;
}

const TTableLayout& BumonUpgradeLayout() {
  // `code`, `Bumonmei` and `Path` with F1 to F3 make the six fields. They are listed here, not
  // taken from a current layout, so this table does not follow later changes to the current
  // departments.
  static const TTableLayout layout =
      Table("BUMON$",
            Joined({{Int("code"), Text("Bumonmei", 40), Text("Path", 200)}, Numbered("F", 1, 3, TColumnType::Integer)}),
            {"code"});
  return layout;
}

const TTableLayout& RegistUpgradeLayout() {
  // Filled member by member and not through Table(), so the values must keep the order in which
  // TTableLayout declares its members.
  static const TTableLayout layout = {"Regist$", SettingsColumns(10, 100), {"ID"}, true, {}};
  return layout;
}

const TTableLayout& Kamoku2UpgradeLayout() {
  // Taken from the current layout under the passing name, so that a migrated kamoku2 has the
  // columns and indexes a new folder's has.
  static const TTableLayout layout = FindLayout(DataFolderLayouts(), "kamoku2").Named("kamoku2$$");
  return layout;
}

const std::vector<TOlderLayout>& OlderLayouts() {
  static const std::vector<TOlderLayout> layouts = [] {
    const std::vector<TTableLayout>& data = DataFolderLayouts();
    const std::vector<TTableLayout>& work = WorkFolderLayouts();
    const std::vector<TTableLayout>& program = ProgramFolderLayouts();
    TTableLayout oldest_head = FindLayout(data, "Head");
    // Numbered serves here for the names 職印１ to 職印５ alone; its type and width are not used. The
    // shared layout stays as it is, since `oldest_head` is a copy.
    for (const TColumn& seal : Numbered("職印", 1, 5, TColumnType::Character, 0, TNumbering::FullWidth))
      oldest_head = oldest_head.Resized(seal.Name, 6);
    TColumns display_marks = Numbered("B", 0, 25, TColumnType::Smallint, 0, TNumbering::TwoDigits);
    std::vector<std::string> display_mark_names;
    for (const TColumn& mark : display_marks) display_mark_names.push_back(mark.Name);
    // The columns dropped here must be the ones the statements below add (PathName3, the three
    // Mkamoku actuals, BMNFlg, B00 to B25), and Lcode and Rcode the indexes that
    // JournalAddCodeIndexes makes; otherwise an altered table would lack a field or be given one
    // twice. The "WWW" `head` and `kamoku` start from the data folder's layouts, not from the work
    // folder's.
    return std::vector<TOlderLayout>{
        {"AAA", oldest_head},
        {"AAA", BumonUpgradeLayout().Named("BUMON").Resized("Path", 50)},
        {"AAA", FindLayout(data, "kamoku").Without(display_mark_names)},
        {"AAA", FindLayout(data, "kamoku2").Without({"FlgI"})},
        {"AAA", FindLayout(data, "Mkamoku").Without({"前年実績", "差異２", "実績比"})},
        {"AAA", FindLayout(data, "denpyou1").WithoutIndexes({"Lcode", "Rcode"})},
        {"WWW", FindLayout(data, "Head").Named("head")},
        {"WWW", FindLayout(data, "kamoku")},
        {"WWW", FindLayout(work, "TEKIYOU").Without({"BMNFlg"})},
        {"HM", FindLayout(program, "HeadM").Without({"PathName3"})},
        {"HM", FindLayout(program, "Regist")},
    };
  }();
  return layouts;
}

const TTableLayout& OlderLayout(const std::string& database, const std::string& table) {
  for (const TOlderLayout& older : OlderLayouts()) {
    // The database must match exactly, the table without regard to case: "WWW" with "Head" finds
    // the entry `head`.
    if (older.Database == database && strcasecmp(older.Layout.Name.c_str(), table.c_str()) == 0) return older.Layout;
  }
  throw std::out_of_range("no older layout " + table);
}

const platform::Cp932String& MdfHeadScript() {
  static const platform::Cp932String script = CreateScript({HeadUpgradeLayout()});
  return script;
}

const platform::Cp932String& BumonUpgradeScript() {
  static const platform::Cp932String script = CreateScript({BumonUpgradeLayout()});
  return script;
}

const platform::Cp932String& RegistUpgradeScript() {
  static const platform::Cp932String script = CreateScript({RegistUpgradeLayout()});
  return script;
}

const platform::Cp932String& Makekamoku2Script() {
  static const platform::Cp932String script = CreateScript({Kamoku2UpgradeLayout()});
  return script;
}

const platform::Cp932String& HeadMAddPathName3() {
  static const platform::Cp932String statement =
      AddColumnsStatement(FindLayout(ProgramFolderLayouts(), "HeadM"), {"PathName3"});
  return statement;
}

const platform::Cp932String& MkamokuAddActuals() {
  static const platform::Cp932String statement =
      AddColumnsStatement(FindLayout(DataFolderLayouts(), "Mkamoku"), {"前年実績", "差異２", "実績比"});
  return statement;
}

const platform::Cp932String& JournalAddCodeIndexes() {
  static const platform::Cp932String statements = [] {
    const TTableLayout& journal = FindLayout(DataFolderLayouts(), "denpyou1");
    std::string text;
    for (const TIndexLayout& index : journal.Indexes) {
      // The journal's other indexes are left out, as the older layout already has them.
      if (index.Name != "Lcode" && index.Name != "Rcode") continue;
      std::string columns;
      for (const std::string& column : index.Columns) columns += (columns.empty() ? "" : ", ") + column;
      // The separator goes between statements, so two indexes give one ";\n" and none at the end.
      if (!text.empty()) text += ";\n";
      text += "CREATE INDEX IF NOT EXISTS " + index.Name + " ON " + journal.Name + " (" + columns + ")";
    }
    // Takes the bytes without a conversion from UTF-8, so the names used here have to be plain
    // ASCII.
    return platform::Cp932String(text);
  }();
  return statements;
}

// "Alter Table kamoku " followed by "Add B%.2d Integer, " for 00 to 25: the
// item list ends at the statement's end after the last comma. The older
// folders' marks are INTEGER, as this statement has always added them,
// where a new folder's are SMALLINT: the statement stays as it was.
const platform::Cp932String& KamokuAddDisplayMarks() {
  static const platform::Cp932String statement = [] {
    std::string text = "Alter Table kamoku ";
    for (int number = 0; number <= 25; ++number) {
      // "%.2d" pads 0 to "B00"; a clause is 17 characters long and fits with its end mark.
      char clause[32];
      std::snprintf(clause, sizeof clause, "Add B%.2d Integer, ", number);
      text += clause;
    }
    return platform::Cp932String(text);
  }();
  return statement;
}

const platform::Cp932String& TekiyouAddBMNFlg() {
  static const platform::Cp932String statement =
      AddColumnsStatement(FindLayout(WorkFolderLayouts(), "TEKIYOU"), {"BMNFlg"});
  return statement;
}

}  // namespace app
