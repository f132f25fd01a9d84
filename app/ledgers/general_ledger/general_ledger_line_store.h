#pragma once
// The journal lines of a general-ledger build kept compact: the figures of
// each line in a small record and its codes and descriptions in one shared
// buffer, so that a build over every account of a large year holds a few
// dozen bytes a line rather than a dozen strings. A ledger takes its own
// lines back whole (TLedgerLine) only while it is being made.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/ledgers/general_ledger/general_ledger_rows.h"

namespace app {

class TLedgerLineStore {
 public:
  // Keeps the line's figures, codes and descriptions (names are not kept:
  // they come from the charts when the line is taken back).
  void Add(const TLedgerLine& line);
  std::size_t size() const { return lines_.size(); }

  // The line as it was added, without the names of its accounts.
  TLedgerLine Line(std::size_t index) const;
  std::string_view DebitCode(std::size_t index) const { return Text(index, kLcode); }
  std::string_view CreditCode(std::size_t index) const { return Text(index, kRcode); }
  std::string_view DebitSubCode(std::size_t index) const { return Text(index, kLHcode); }
  std::string_view CreditSubCode(std::size_t index) const { return Text(index, kRHcode); }

 private:
  enum TText { kLcode, kRcode, kLHcode, kRHcode, kTekiyou1, kTekiyou2, kTextCount };
  struct TRecord {
    platform::TDateTime hizuke = 0;
    TCurrency Lkingaku = 0, Rkingaku = 0;
    std::int32_t SNo = 0, Sub_No = 0;
    std::int32_t LflgS = 0, RflgS = 0;
    std::int32_t FlgU = 0, FlgV = 0;
    std::uint64_t text_at = 0;
    std::uint32_t text_size[kTextCount] = {};
    // Which of the optional fields hold a value.
    bool has_Lkingaku = false, has_Rkingaku = false, has_LflgS = false, has_RflgS = false;
  };
  std::string_view Text(std::size_t index, TText text) const;

  std::vector<TRecord> lines_;
  std::string texts_;
};

}  // namespace app
