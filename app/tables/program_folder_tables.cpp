/*
 * Declares the layouts once, on first call, and derives the creation script from the same list, so
 * a column changed there changes the script too. `PathRec` stays out of that list and reaches its
 * table through DefineTable instead.
 */
#include "app/tables/program_folder_tables.h"

#include <string>

#include "app/tables/layout_tables.h"
#include "app/tables/shared_columns.h"
#include "engine/components/kura_table.h"

namespace app {

const std::vector<TTableLayout>& ProgramFolderLayouts() {
  static const std::vector<TTableLayout> layouts = {
      Table("HeadM",
            Joined({{Text("法人名", 100), Text("施設名", 100), Text("代表者", 20), Text("郵便番号", 15),
                     Text("住所", 100), Text("電話", 15)},
                    Numbered("PM", 1, 15, TColumnType::Integer),
                    {Text("PassWord", 10), Text("PassWord1", 10), Text("PassWord2", 10), Flag("PassCheck")},
                    Numbered("PathName", 1, 3, TColumnType::Character, 100)}),
            {}),
      {"Regist", SettingsColumns(10, 50), {"ID"}, true, {}},
  };
  return layouts;
}

const TTableLayout& PathRecLayout() {
  static const TTableLayout layout =
      Table("PathRec", {Int("No"), Text("会計年度", 50), Text("データパス名", 100)}, {"No"});
  return layout;
}

const platform::Cp932String& MakeHeadMScript() {
  // The text is generated on the first call and kept, so the returned reference stays good for
  // later calls.
  static const platform::Cp932String script = CreateScript(ProgramFolderLayouts());
  return script;
}

void DefinePathRec(kura::TKuraTable& table) { DefineTable(table, PathRecLayout()); }

}  // namespace app
