#pragma once
// The link lists: "科目連結一覧表" of `Link` in product-code order
// (reports/journal/link_list.json) and the converter route's table of
// `LinkD` or `LinkCFD` with both sides' flags
// (reports/journal/link_list_converter.json).

#include "app/journal/link/link_tables.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

platform::TPreparedReport PrepareLinkList();
void PreviewLinkList(QWidget* owner);

// `kind` LinkD or LinkCFD.
platform::TPreparedReport PrepareConverterLinkList(TLinkKind kind);
void PreviewConverterLinkList(TLinkKind kind, QWidget* owner);

}  // namespace app
