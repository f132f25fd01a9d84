#pragma once
// The layouts older folders are upgraded to, and the ALTER statements that
// add the fields older layouts lack. A table whose fields only grow is
// altered in place; one whose texts widen is migrated into a table of the
// new layout created under a passing name (`Head$`, `BUMON$`, `Regist$`,
// `kamoku2$$`) that then takes the old name.

#include <string>
#include <vector>

#include "app/tables/table_layout.h"
#include "platform/os/cp932.h"

namespace app {

// The layouts the moves create, each under its passing name.
const TTableLayout& HeadUpgradeLayout();     // `Head$`
const TTableLayout& BumonUpgradeLayout();    // `BUMON$`
const TTableLayout& RegistUpgradeLayout();   // `Regist$`
const TTableLayout& Kamoku2UpgradeLayout();  // `kamoku2$$`

// A table as an older program version left it in database `Database`
// ("AAA", "WWW", "HM"): what each upgrade step recognises and starts from.
struct TOlderLayout {
  std::string Database;
  TTableLayout Layout;
};
// One older version per table the upgrade changes, oldest first where a
// table has several steps.
const std::vector<TOlderLayout>& OlderLayouts();
// The older version of `table` in `database` (names without regard to case).
const TTableLayout& OlderLayout(const std::string& database, const std::string& table);

// `Head$`: the header record with `法人名` widened to 100 (data and work folder).
const platform::Cp932String& MdfHeadScript();
// `BUMON$`: the six-field departments of the first upgrade (`Path` of 200).
const platform::Cp932String& BumonUpgradeScript();
// `Regist$`: the program folder's settings store with texts of 100.
const platform::Cp932String& RegistUpgradeScript();
// `kamoku2$$`: the fund chart with `FlgI` and its indexes "CCode" and
// "FlgCBcode".
const platform::Cp932String& Makekamoku2Script();

// ALTER TABLE statements, CP932.
const platform::Cp932String& HeadMAddPathName3();   // program folder's HeadM
const platform::Cp932String& MkamokuAddActuals();   // 前年実績, 差異２, 実績比
const platform::Cp932String& KamokuAddDisplayMarks();  // B00 to B25 as INTEGER
// The journal's indexes on each side's account within a department, which
// keep an account's sums (the voucher screen's budget popup) from reading
// the whole journal.
const platform::Cp932String& JournalAddCodeIndexes();
const platform::Cp932String& TekiyouAddBMNFlg();    // work folder's TEKIYOU

}  // namespace app
