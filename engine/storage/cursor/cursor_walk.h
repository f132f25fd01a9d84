#pragma once
// What the cursor's positioning routines share: a walk over the leaves of
// the active index (a held cache page, an entry in it and the logical record
// number of that entry), and the restart that a page read reporting another
// program's change asks for. A routine that is restarted has stored nothing:
// it begins again from the position the change detection left.

#include <cstdint>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"

namespace kura {

// Thrown out of a pass when a page read found the table changed.
struct TRestartWalk {};

struct TDataCursor::TLeafWalk {
  explicit TLeafWalk(TIndexFile* owner) : file(owner) {}
  ~TLeafWalk() { file->ReleasePage(page); }
  TLeafWalk(const TLeafWalk&) = delete;
  TLeafWalk& operator=(const TLeafWalk&) = delete;

  void Hold(TPage* next) {
    file->ReleasePage(page);
    page = next;
  }
  const std::uint8_t* Key() const { return page->GetKey(entry); }
  std::uint32_t Record() const { return page->GetNumber(entry); }

  TIndexFile* file;
  TPage* page = nullptr;
  std::uint32_t entry = 0;
  std::uint32_t recno = 0;
};

// Runs one pass of a positioning routine until it gets through without a
// change report.
template <class TPass>
auto RunRestarting(TPass&& pass) {
  for (;;) {
    try {
      return pass();
    } catch (const TRestartWalk&) {
      // The walk saw the table change under it: another pass.
      continue;
    }
  }
}

}  // namespace kura
