#pragma once
// The tables of the link imports of the social-welfare product: the link
// tables of the data folder that map the product's accounts and fund lines
// onto this program's chart (`Link`, `LinkCF` of the direct route, `LinkD`,
// `LinkCFD` of the converter route), and the work folder's scratch tables the
// converter's six files are read into (`SDBumon` ... `SDdenpyou1`). The link
// screens make them when missing; they are not part of the folders' start-up
// scripts.

#include <vector>

#include "app/tables/table_layout.h"

namespace app {

// `Link`, `LinkD`, `LinkCF`, `LinkCFD` (data folder).
const std::vector<TTableLayout>& LinkLayouts();
// `SDBumon`, `SDkamoku`, `SDkamoku2`, `SDMkamoku`, `SDMkamoku2`, `SDdenpyou1`
// (work folder), their fields in the order of the converter's files.
const std::vector<TTableLayout>& LinkScratchLayouts();

}  // namespace app
