#pragma once
// The rebuild of the entry aids from the journal: the frequent debit
// accounts (WKTBL0), the counter accounts of each debit account (WKTBL1) and
// the learning box (tekiyou), worked out in one pass over the lines in
// voucher-number order.

#include <string>
#include <vector>

namespace app {

struct TAidsLine {
  std::string Lcode, Rcode, tekiyou1;  // CP932, trimmed
  int FlgT = 0;
};

struct TCounterAccount {
  std::string code1;
  int renNo = 0;
  std::string code2;
  friend bool operator==(const TCounterAccount&, const TCounterAccount&) = default;
};

struct TRebuiltText {
  std::string code1, code2;
  int RenNo = 0;
  std::string text;
  int BMNFlg = 0;
  friend bool operator==(const TRebuiltText&, const TRebuiltText&) = default;
};

struct TEntryAids {
  std::vector<std::string> frequent;  // WKTBL0 code1 by renNo 1, 2, ...
  std::vector<TCounterAccount> counters;
  std::vector<TRebuiltText> texts;
};

// Past 40 frequent accounts, each new account replaces the 41st, so the
// list holds the first 40 met and the last one met after them. Empty codes
// and texts are learned like any other; a text is cut after its first "／".
TEntryAids RebuildEntryAids(const std::vector<TAidsLine>& lines);

}  // namespace app
