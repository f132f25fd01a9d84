#pragma once
// The fields of a journal line that a totals pass reads for every line,
// looked up by name once per pass.

#include "app/totals/field_bytes.h"
#include "platform/data/field.h"

namespace app {

struct TJournalLineFields {
  platform::TField *hizuke, *lkingaku, *rkingaku, *flg_t, *flg_u, *flg_v;
  TFieldBytes lcode, rcode;
  explicit TJournalLineFields(platform::TDataSet& journal)
      : hizuke(journal.FieldByName("hizuke")),
        lkingaku(journal.FieldByName("Lkingaku")),
        rkingaku(journal.FieldByName("Rkingaku")),
        flg_t(journal.FieldByName("FlgT")),
        flg_u(journal.FieldByName("FlgU")),
        flg_v(journal.FieldByName("FlgV")),
        lcode(*journal.FieldByName("Lcode")),
        rcode(*journal.FieldByName("Rcode")) {}
};

}  // namespace app
